/*
 * Shows the text whole while it fits and cut when it does not. Painting and the tool tip both ask
 * shownText, so they agree on whether the text is cut at the present width.
 */
#include "ElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    // Otherwise QLabel would guess the format, and a text with tags such as <b> could lose them.
    setTextFormat(Qt::PlainText);
    setText(text);
}

QRect ElidedLabel::textRect() const
{
    const int m = margin();
    return contentsRect().adjusted(m, m, -m, -m);
}

QString ElidedLabel::shownText() const
{
    const QString full = text();
    const int width = textRect().width();
    if (fontMetrics().horizontalAdvance(full) <= width)
        return full;
    // In a very small label the margins can make the width negative.
    return fontMetrics().elidedText(full, Qt::ElideRight, std::max(0, width));
}

void ElidedLabel::paintEvent(QPaintEvent *event)
{
    const QString shown = shownText();
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    // The cut form is painted directly; setting it as the text would lose the full one that the
    // tip and a later, wider paint need.
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, textRect(), int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), shown, foregroundRole());
}

bool ElidedLabel::event(QEvent *event)
{
    // A tool tip of its own wins; otherwise a cut text shows whole in the tip.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (shownText() == text()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
        }
        return true;
    }
    return QLabel::event(event);
}

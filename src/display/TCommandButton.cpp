/*
 * A click runs the stored handler with the button itself as argument. The outcome of a send comes
 * in through showSendState, which keeps state and detail until a single-shot timer clears them.
 * Painting and the tool tip both read that state and both use shownText, so they agree on whether
 * the caption is cut.
 */
#include "TCommandButton.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolTip>

TCommandButton::TCommandButton(QWidget *owner)
    : QPushButton(owner)
{
    connect(this, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function would throw.
        if (FClickHandler)
            FClickHandler(this);
    });
    FSendStateTimer.setSingleShot(true);
    connect(&FSendStateTimer, &QTimer::timeout, this, [this] { showSendState(SendState::None, QString()); });
}

void TCommandButton::showSendState(SendState state, const QString &detail)
{
    FSendState = state;
    FSendDetail = detail;
    // Starting a running timer restarts it, so a newer result gets its full time and an older
    // timeout cannot clear it early.
    if (state == SendState::None)
        FSendStateTimer.stop();
    else
        FSendStateTimer.start(state == SendState::Failed ? 10000 : 3000); // a failure stays longer
    update();
}

void TCommandButton::initStyleOption(QStyleOptionButton *option) const
{
    QPushButton::initStyleOption(option);
    // Styles draw focus only after focus moved by keyboard; the panel's first
    // button gets focus when the window is activated, and Space would then send
    // its command unseen.
    if (hasFocus())
        option->state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
}

QString TCommandButton::shownText() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const int width = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width();
    const QString full = text();
    if (fontMetrics().horizontalAdvance(full) <= width)
        return full;
    // A button narrower than its style's frame can give a negative width.
    return fontMetrics().elidedText(full, Qt::ElideRight, std::max(0, width));
}

void TCommandButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The base class filled in the full caption; the cut one replaces it for drawing only, and
    // text() stays whole.
    option.text = shownText();
    painter.drawControl(QStyle::CE_PushButton, option);
    if (FSendState == SendState::None)
        return;
    const QColor mark = FSendState == SendState::Sent ? QColor(0x2e, 0x7d, 0x32) : QColor(0xc6, 0x28, 0x28);
    // In a 100 by 30 button the bar covers x 3 to 96 and y 25 to 27.
    const QRect bar = rect().adjusted(3, 0, -3, -2);
    painter.fillRect(QRect(bar.left(), bar.bottom() - 2, bar.width(), 3), mark);
}

bool TCommandButton::event(QEvent *event)
{
    // A tool tip of its own wins; otherwise a cut caption shows whole in the tip.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        QStringList tip;
        if (shownText() != text())
            tip.append(text());
        if (FSendState != SendState::None)
            tip.append(FSendDetail);
        // With nothing to tell, an old tip is hidden and the ignored event passes on to the parent
        // widget.
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), tip.join(u'\n'), this);
        }
        return true;
    }
    return QPushButton::event(event);
}

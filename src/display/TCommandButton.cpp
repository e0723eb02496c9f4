#include "TCommandButton.h"

#include <QHelpEvent>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolTip>

TCommandButton::TCommandButton(QWidget *owner)
    : QPushButton(owner)
{
    connect(this, &QPushButton::clicked, this, [this] {
        if (FClickHandler)
            FClickHandler(this);
    });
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
    return fontMetrics().elidedText(full, Qt::ElideRight, std::max(0, width));
}

void TCommandButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shownText();
    painter.drawControl(QStyle::CE_PushButton, option);
}

bool TCommandButton::event(QEvent *event)
{
    // A tool tip of its own wins; otherwise a cut caption shows whole in the tip.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const QString full = text();
        if (shownText() == full) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), full, this);
        }
        return true;
    }
    return QPushButton::event(event);
}

/*
 * The fill lives in the palette's Window role, where color() reads it back, and resize events
 * become resized().
 */
#include "TPanel.h"

#include <QPalette>
#include <QResizeEvent>

TPanel::TPanel(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
}

void TPanel::setColor(const QColor &c)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, c.isValid() ? c : QPalette().color(QPalette::Window));
    setPalette(p);
    setAutoFillBackground(true);
    update();
}

QColor TPanel::color() const
{
    return palette().color(QPalette::Window);
}

void TPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // An event repeating the last size is dropped, so handlers do not arrange their children again
    // for nothing.
    if (event->size() == FLastSize)
        return;
    FLastSize = event->size();
    Q_EMIT resized();
}

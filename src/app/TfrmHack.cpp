/*
 * Sets up a small top-level window that centres itself over its owner whenever it is shown; the
 * owner is no Qt parent, so it does not delete the form.
 */
#include "TfrmHack.h"

#include <QShowEvent>

TfrmHack::TfrmHack(QWidget *owner)
    : QWidget(nullptr, Qt::Window)
    , FOwner(owner)
{
    setObjectName(QStringLiteral("frmHack"));
    setWindowTitle(QStringLiteral("frmHack"));
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    setFont(f);
    resize(125, 100);
}

void TfrmHack::showEvent(QShowEvent *event)
{
    if (FOwner) {
        const QRect owner = FOwner->frameGeometry();
        move(owner.center() - QPoint(width() / 2, height() / 2));
    }
    QWidget::showEvent(event);
}

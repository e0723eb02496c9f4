/*
 * Passes the owner to TPanel and leaves NX null.
 */
#include "TNumiraPanel.h"

TNumiraPanel::TNumiraPanel(QWidget *owner)
    : TPanel(owner)
{
}

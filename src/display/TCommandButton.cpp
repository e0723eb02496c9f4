#include "TCommandButton.h"

TCommandButton::TCommandButton(QWidget *owner)
    : QPushButton(owner)
{
    connect(this, &QPushButton::clicked, this, [this] {
        if (FClickHandler)
            FClickHandler(this);
    });
}

#include "TColorDialog.h"

#include "ModalRunner.h"

TColorDialog::TColorDialog(QWidget *parent)
    : QColorDialog(parent)
{
    setObjectName(QStringLiteral("ColorDialog"));
    // The same dialog on every desktop, and one that tests can fill.
    setOption(QColorDialog::DontUseNativeDialog);
    setColor(clBlack);
}

void TColorDialog::setColor(TColor c)
{
    FColor = c;
    FPreset = ColorToQColor(c);
    if (!FPreset.isValid())
        FPreset = Qt::black; // "no colour" has nothing to show; black stands in
    setCurrentColor(FPreset);
}

TColor TColorDialog::Color() const
{
    const QColor chosen = currentColor();
    if (chosen == FPreset)
        return FColor;
    return ColorFromQColor(chosen);
}

bool TColorDialog::execute()
{
    if (ModalRunner::run(this))
        return true;
    setColor(FColor); // cancelled: back to the preset
    return false;
}

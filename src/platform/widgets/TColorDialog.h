#pragma once
// The colour dialog, preset with a program colour. A system colour accepted without
// a change comes back as the same system colour, not as today's RGB value of it.

#include "TColor.h"

#include <QColorDialog>

class TColorDialog : public QColorDialog
{
    Q_OBJECT
public:
    explicit TColorDialog(QWidget *parent = nullptr);

    void setColor(TColor c);
    TColor Color() const;

    // Runs the dialog through ModalRunner; true when the user accepted it. When
    // cancelled, the dialog holds its values from before the run again.
    bool execute();

private:
    TColor FColor = clBlack;
    QColor FPreset;
};

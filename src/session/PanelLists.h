#pragma once
// The panel's three lists, as its file keeps them and the dialog's grids edit
// them: the lines' captions with their dimensions, the format string of each
// caption, and the buttons' captions with their commands. Applying a list gives
// the model's lines and buttons what it holds.

#include "TabulonModel.h"

class PanelModel;

class PanelLists
{
public:
    explicit PanelLists(PanelModel &model);
    PanelLists(const PanelLists &) = delete;
    PanelLists &operator=(const PanelLists &) = delete;

    TabulonModel &captions() { return FCaptions; }
    TabulonModel &formatStrings() { return FFormatStrings; }
    TabulonModel &buttons() { return FButtons; }
    const TabulonModel &captions() const { return FCaptions; }
    const TabulonModel &formatStrings() const { return FFormatStrings; }
    const TabulonModel &buttons() const { return FButtons; }

    // Every line gets a row in the captions list, so that a line just added shows
    // a caption and a value at once: its own caption where it has one (its stored
    // settings), else "Line n", made unique ignoring case as lines are found.
    void addCaptionRows();
    // Row i's caption and dimension onto line i, with the value last shown under
    // that caption (the values remember each caption's last value); every caption
    // gets a format string, "%6.2f" where it has none.
    void applyCaptions();
    // Each line takes the format string of its caption and shows its number through it.
    void applyFormatStrings();
    // Row i's caption and command onto button i; a row without a caption leaves its
    // button as it is, and a command is looked up by its caption.
    void applyButtonCaptions();

private:
    PanelModel &FModel;
    TabulonModel FCaptions;
    TabulonModel FFormatStrings;
    TabulonModel FButtons;
};

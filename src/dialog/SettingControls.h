#pragma once
// Which control of the configuration dialog shows each setting. Adding a setting
// is one row of the key table (ARXAccess.h) plus one row here, or a row in the
// list below and its lines in TfrmConfiguration.cpp. A mistyped key or control
// name fails to compile, and so does a key listed nowhere or twice (the switches
// in TfrmConfiguration.cpp).

#include "PanelSettings.h"

// X(Key, Control): a setting shown by one control of the dialog, a member of
// TfrmConfiguration. A check box holds a Boolean, an up-down or a combo box (its
// index) an Integer. Each row ties the control to the panel model's setting both
// ways: the user's change is in the setting at once, a new setting shows in the
// control. Applied in this order, which is the key table's.
#define ORVANE_SETTING_CONTROLS(X)                       \
    X(EnableTitle, EnableTitleCheckBox)                  \
    X(EnableWindowTitle, EnableWindowTitleCheckBox)      \
    X(MarginAboveTitle, MarginAboveTitleUpDown)          \
    X(MarginBelowTitle, MarginBelowTitleUpDown)          \
    X(MarginCaptions, MargCaptionUpDown)                 \
    X(PosFirstCaption, PosFirstCaptionUpDown)            \
    X(LineHeight, LineDistanceUpDown)                    \
    X(NoOfLines, NoOfLinesUpDown)                        \
    X(PosCaptions, PosCaptionsUpDown)                    \
    X(PosValues, PosValuesUpDown)                        \
    X(ConfirmClose, ConfirmCloseCheckBox)                \
    X(AutoSave, AutoSaveCheckBox)                        \
    X(SendUnknownCmdResponse, SendUnknownCmdCheckBox)    \
    X(SendSetValueOKCmdResponse, SendSetValueOKCheckBox) \
    X(Topmost, TopmostCheckBox)                          \
    X(ShowButtons, ShowBtnsCheckBox)                     \
    X(PosShowButtons, PanelPosComboBox)                  \
    X(WidthShowButtons, WHUpDown)                        \
    X(NoOfButtons, NoOfButtonsUpDown)                    \
    X(PosFirstButton, PosFirstBtnUpDown)                 \
    X(ButtonSpacing, ButtonSpacingUpDown)                \
    X(ButtonHeight, ButtonHeightUpDown)                  \
    X(ButtonWidth, ButtonWidthUpDown)

// The settings no single control holds: the titles (the main window's label and
// caption), the fonts and colours (fields of the dialog set through its font and
// colour dialogs) and the window's place and size. Each is applied and collected
// by name in TfrmConfiguration.cpp.
// Grouped by what they belong to, which the formatter would not keep.
// clang-format off
#define ORVANE_SETTING_ELSEWHERE(X)                                                          \
    X(Title) X(WindowTitle)                                                                  \
    X(ButtonFontName) X(ButtonFontSize) X(ButtonFontColor)                                   \
    X(XPos) X(YPos) X(Height) X(Width)                                                       \
    X(BackgroundColor)                                                                       \
    X(TitleFontName) X(TitleFontSize) X(TitleFontColor)                                      \
    X(LinesFontName) X(LinesFontSize) X(LinesFontColor)
// clang-format on

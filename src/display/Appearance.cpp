// Fonts, colours and window options.
#include "TfrmConfiguration.h"
#include "TfrmMain.h"

void TfrmConfiguration::SetTitleFont(const QString &, int, TColor) {}
void TfrmConfiguration::SetLinesFont(const QString &, int, TColor) {}
void TfrmConfiguration::SetButtonFont(const QString &, int, TColor) {}
void TfrmConfiguration::SetBackgroundColor(TColor) {}
void TfrmConfiguration::ApplyTopmost() {}
void TfrmConfiguration::ApplyWindowTitle() {}
void TfrmConfiguration::btnSetTitleFontClick() {}
void TfrmConfiguration::btnSetLinesFontClick() {}
void TfrmConfiguration::btnSetButtonsFontClick() {}
void TfrmConfiguration::btnSetBackgroundColorClick() {}
void TfrmConfiguration::TopmostCheckBoxClick() {}
void TfrmConfiguration::EnableWindowTitleCheckBoxClick() {}
void TfrmConfiguration::WindowTitleEditChange() {}
void TfrmConfiguration::connectAppearanceHandlers() {}

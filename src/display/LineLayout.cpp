// Title area and value lines: how many lines exist and where they sit.
#include "TfrmConfiguration.h"
#include "TfrmMain.h"

void TfrmMain::AdjustLineCount() {}
void TfrmConfiguration::LayoutLines() {}
void TfrmConfiguration::EnableTitleCheckBoxClick() {}
void TfrmConfiguration::TitleEditChange() {}
void TfrmConfiguration::MarginAboveTitleEditChange() {}
void TfrmConfiguration::MarginBelowTitleEditChange() {}
void TfrmConfiguration::MargCaptionEditChange() {}
void TfrmConfiguration::PosFirstCaptionEditChange() {}
void TfrmConfiguration::LineDistanseEditChange() {}
void TfrmConfiguration::PosCaptionsEditChange() {}
void TfrmConfiguration::PosValuesEditChange() {}
void TfrmConfiguration::NoOfLinesUpDownClick() {}
void TfrmConfiguration::connectLineHandlers() {}

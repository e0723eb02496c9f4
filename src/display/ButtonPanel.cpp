// The command button panel.
#include "TfrmConfiguration.h"
#include "TfrmMain.h"

void TfrmMain::AdjustButtonCount() {}
void TfrmMain::PlaceButtonsPanel() {}
void TfrmMain::ButtonsPanelResize() {}
void TfrmConfiguration::ArrangeButtons() {}
void TfrmConfiguration::ResizeButtons() {}
void TfrmConfiguration::ApplyShowButtons() {}
void TfrmConfiguration::ApplyButtonCaptions() {}
void TfrmConfiguration::ButtonCLickEvent(TCommandButton *) {}
void TfrmConfiguration::ShowBtnsCheckBoxClick() {}
void TfrmConfiguration::PanelPosComboBoxChange() {}
void TfrmConfiguration::WidthHeightEditChange() {}
void TfrmConfiguration::NoOfButtonsEditChange() {}
void TfrmConfiguration::NoOfButtonsUpDownClick() {}
void TfrmConfiguration::PosFirstBtnEditChange() {}
void TfrmConfiguration::ButtonSpacingEditChange() {}
void TfrmConfiguration::ButtonHeightEditChange() {}
void TfrmConfiguration::ButtonCaptionsTabulonUserChange() {}
void TfrmConfiguration::connectButtonHandlers() {}

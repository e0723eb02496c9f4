// Moving the plain settings between the store, the dialog's controls and the main window.
#include "ARXAccess.h"
#include "ArxXInifile.h"
#include "TCommandButton.h"
#include "TNumiraPanel.h"
#include "TUpDown.h"
#include "TfrmConfiguration.h"
#include "TfrmMain.h"
#include "WindowOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// What the screen uses: an edit holding no number keeps the last number it held,
// and the layout was built from that.
int positionOf(const TUpDown *upDown)
{
    return upDown->PositionOrLast();
}

} // namespace

void TfrmMain::ApplyConfiguration()
{
    TfrmConfiguration *d = frmConfiguration;
    LineCount = 0;
    ButtonCount = 0;
    BindStore(Store.get());

    d->EnableTitleCheckBox->setChecked(GetEnableTitle());
    const QString title = GetTitle();
    TitleLabel->setText(title);
    d->TitleEdit->setText(title);
    d->EnableWindowTitleCheckBox->setChecked(GetEnableWindowTitle());
    d->ApplyWindowTitle();
    d->WindowTitleEdit->setText(GetWindowTitle());

    d->MarginAboveTitleUpDown->setPosition(GetMarginAboveTitle());
    d->MarginBelowTitleUpDown->setPosition(GetMarginBelowTitle());
    d->MargCaptionUpDown->setPosition(GetMarginCaptions());
    d->PosFirstCaptionUpDown->setPosition(GetPosFirstCaption());
    d->LineDistanceUpDown->setPosition(GetLineHeight());
    d->NoOfLinesUpDown->setPosition(GetNoOfLines());
    d->PosCaptionsUpDown->setPosition(GetPosCaptions());
    d->PosValuesUpDown->setPosition(GetPosValues());

    d->ConfirmCloseCheckBox->setChecked(GetConfirmClose());
    d->AutoSaveCheckBox->setChecked(GetAutoSave());
    d->SendUnknownCmdCheckBox->setChecked(GetSendUnknownCmdResponse());
    d->SendSetValueOKCheckBox->setChecked(GetSendSetValueOKCmdResponse());
    d->TopmostCheckBox->setChecked(GetTopmost());
    d->ShowBtnsCheckBox->setChecked(GetShowButtons());

    // A side outside the list selects nothing; collecting then stores -1.
    const int side = GetPosShowButtons();
    d->PanelPosComboBox->setCurrentIndex(side >= 0 && side < d->PanelPosComboBox->count() ? side : -1);

    d->WHUpDown->setPosition(GetWidthShowButtons());
    d->NoOfButtonsUpDown->setPosition(GetNoOfButtons());
    d->PosFirstBtnUpDown->setPosition(GetPosFirstButton());
    d->ButtonSpacingUpDown->setPosition(GetButtonSpacing());
    d->ButtonHeightUpDown->setPosition(GetButtonHeight());
    d->ButtonWidthUpDown->setPosition(GetButtonWidth());

    PlaceButtonsPanel();
    for (TCommandButton *button : CommandButtons)
        delete button;
    CommandButtons.clear();
    AdjustButtonCount();
    d->ArrangeButtons();
    d->ApplyShowButtons();
    d->SetButtonFont(GetButtonFontName(), GetButtonFontSize(), GetButtonFontColor());
    d->ApplyButtonCaptions();

    setLeft(GetXPos());
    setTop(GetYPos());
    setHeight(GetHeight());
    setWidth(GetWidth());

    for (TNumiraPanel *panel : LinePanels)
        delete panel;
    LinePanels.clear();
    AdjustLineCount();
    d->LayoutLines();
    d->ApplyCaptions();
    d->ApplyFormatStrings();

    d->SetBackgroundColor(GetBackgroundColor());
    d->SetTitleFont(GetTitleFontName(), GetTitleFontSize(), GetTitleFontColor());
    d->SetLinesFont(GetLinesFontName(), GetLinesFontSize(), GetLinesFontColor());
    d->ApplyTopmost();
}

void TfrmMain::CollectConfiguration()
{
    if (Store->GetXml().isEmpty())
        return;
    TfrmConfiguration *d = frmConfiguration;
    BindStore(Store.get());

    SetEnableTitle(d->EnableTitleCheckBox->isChecked());
    SetTitle(TitleLabel->text());
    SetEnableWindowTitle(d->EnableWindowTitleCheckBox->isChecked());
    SetWindowTitle(WindowOptions::title(this));
    SetMarginAboveTitle(positionOf(d->MarginAboveTitleUpDown));
    SetMarginBelowTitle(positionOf(d->MarginBelowTitleUpDown));
    SetMarginCaptions(positionOf(d->MargCaptionUpDown));
    SetPosFirstCaption(positionOf(d->PosFirstCaptionUpDown));
    SetLineHeight(positionOf(d->LineDistanceUpDown));
    SetNoOfLines(positionOf(d->NoOfLinesUpDown));
    SetPosCaptions(positionOf(d->PosCaptionsUpDown));
    SetPosValues(positionOf(d->PosValuesUpDown));
    SetBackgroundColor(d->FBackgroundColor);
    SetTitleFontName(d->FTitleFontName);
    SetTitleFontSize(d->FTitleFontSize);
    SetTitleFontColor(d->FTitleFontColor);
    SetLinesFontName(d->FLinesFontName);
    SetLinesFontSize(d->FLinesFontSize);
    SetLinesFontColor(d->FLinesFontColor);
    SetConfirmClose(d->ConfirmCloseCheckBox->isChecked());
    SetAutoSave(d->AutoSaveCheckBox->isChecked());
    SetSendUnknownCmdResponse(d->SendUnknownCmdCheckBox->isChecked());
    SetSendSetValueOKCmdResponse(d->SendSetValueOKCheckBox->isChecked());
    SetTopmost(d->TopmostCheckBox->isChecked());
    SetShowButtons(d->ShowBtnsCheckBox->isChecked());
    SetPosShowButtons(d->PanelPosComboBox->currentIndex());
    SetWidthShowButtons(positionOf(d->WHUpDown));
    SetNoOfButtons(positionOf(d->NoOfButtonsUpDown));
    SetPosFirstButton(positionOf(d->PosFirstBtnUpDown));
    SetButtonFontName(d->FButtonFontName);
    SetButtonFontSize(d->FButtonFontSize);
    SetButtonFontColor(d->FButtonFontColor);
    SetButtonSpacing(positionOf(d->ButtonSpacingUpDown));
    SetButtonHeight(positionOf(d->ButtonHeightUpDown));
    SetButtonWidth(positionOf(d->ButtonWidthUpDown));
    SetXPos(Left());
    SetYPos(Top());
    SetHeight(Height());
    SetWidth(Width());
}

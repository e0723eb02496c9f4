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

// Up-down positions are what the controls hold; an edit holding no number keeps
// the key's default rather than inventing a value.
int positionOr(const TUpDown *upDown, const QString &key)
{
    if (const std::optional<int> position = upDown->Position())
        return *position;
    for (const SettingKey &k : SettingKeys()) {
        if (k.name == key)
            return k.defaultValue.toInt();
    }
    return 0;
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
    SetMarginAboveTitle(positionOr(d->MarginAboveTitleUpDown, QStringLiteral("MarginAboveTitle")));
    SetMarginBelowTitle(positionOr(d->MarginBelowTitleUpDown, QStringLiteral("MarginBelowTitle")));
    SetMarginCaptions(positionOr(d->MargCaptionUpDown, QStringLiteral("MarginCaptions")));
    SetPosFirstCaption(positionOr(d->PosFirstCaptionUpDown, QStringLiteral("PosFirstCaption")));
    SetLineHeight(positionOr(d->LineDistanceUpDown, QStringLiteral("LineHeight")));
    SetNoOfLines(positionOr(d->NoOfLinesUpDown, QStringLiteral("NoOfLines")));
    SetPosCaptions(positionOr(d->PosCaptionsUpDown, QStringLiteral("PosCaptions")));
    SetPosValues(positionOr(d->PosValuesUpDown, QStringLiteral("PosValues")));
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
    SetWidthShowButtons(positionOr(d->WHUpDown, QStringLiteral("WidthShowButtons")));
    SetNoOfButtons(positionOr(d->NoOfButtonsUpDown, QStringLiteral("NoOfButtons")));
    SetPosFirstButton(positionOr(d->PosFirstBtnUpDown, QStringLiteral("PosFirstButton")));
    SetButtonFontName(d->FButtonFontName);
    SetButtonFontSize(d->FButtonFontSize);
    SetButtonFontColor(d->FButtonFontColor);
    SetButtonSpacing(positionOr(d->ButtonSpacingUpDown, QStringLiteral("ButtonSpacing")));
    SetButtonHeight(positionOr(d->ButtonHeightUpDown, QStringLiteral("ButtonHeight")));
    SetButtonWidth(positionOr(d->ButtonWidthUpDown, QStringLiteral("ButtonWidth")));
    SetXPos(Left());
    SetYPos(Top());
    SetHeight(Height());
    SetWidth(Width());
}

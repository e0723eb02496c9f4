// The command button panel: how many buttons exist, where the panel is docked,
// where the buttons sit in it and what a pressed button sends.
#include "Dock.h"
#include "MqttBridge.h"
#include "ErrorGuard.h"
#include "MessageBoxes.h"
#include "PanelModel.h"
#include "PanelSession.h"
#include "TCommandButton.h"
#include "TNexoCmdProtocol5X.h"
#include "TPanel.h"
#include "TTabulon2.h"
#include "TUpDown.h"
#include "TfrmConfiguration.h"
#include "TfrmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>

namespace {

// Sides of the panel, as the items of PanelPosComboBox.
enum PanelSide { SideLeft = 0, SideRight = 1, SideTop = 2, SideBottom = 3 };

constexpr int FallbackButtonHeight = 22;
constexpr int FallbackButtonWidth = 70;

} // namespace

void TfrmMain::AdjustButtonCount()
{
    const TfrmConfiguration *d = FConfiguration;
    const int n = d->FPanel->settings().NoOfButtons;
    const int h = d->ButtonHeightUpDown->Position().value_or(FallbackButtonHeight);
    const int w = d->ButtonWidthUpDown->Position().value_or(FallbackButtonWidth);
    if (n == ButtonCount)
        return;

    if (n < ButtonCount) {
        // The list keeps its length; entries from n on are left empty.
        for (qsizetype k = n; k < CommandButtons.size(); ++k) {
            delete CommandButtons[k];
            CommandButtons[k] = nullptr;
        }
    } else {
        // Slots past the old count are empty after a smaller count; a button
        // still found there is stale and must not leak.
        for (qsizetype k = n; k < CommandButtons.size(); ++k)
            delete CommandButtons[k];
        CommandButtons.resize(n, nullptr);
        for (int i = ButtonCount; i < n; ++i) {
            delete CommandButtons[i];
            auto *button = new TCommandButton(ButtonsPanel);
            button->resize(w, h);
            // Children created after their parent was shown stay hidden unless asked.
            button->show();
            CommandButtons[i] = button;
        }
    }
    // The model's buttons match the widgets: rebuilt ones start blank.
    PanelModel *panel = FConfiguration->FPanel;
    panel->setButtonCount(std::min(ButtonCount, n));
    panel->setButtonCount(n);
    ButtonCount = n;

    PlaceButtonsPanel();
    FConfiguration->ArrangeButtons();
}

void TfrmMain::PlaceButtonsPanel()
{
    const TfrmConfiguration *d = FConfiguration;
    const std::optional<int> size = d->WHUpDown->Position();
    switch (d->FPanel->settings().PosShowButtons) {
    case SideLeft:
        Dock::setAlign(ButtonsPanel, TAlign::Left);
        if (size)
            Dock::setWidth(ButtonsPanel, *size);
        break;
    case SideRight:
        Dock::setAlign(ButtonsPanel, TAlign::Right);
        if (size)
            Dock::setWidth(ButtonsPanel, *size);
        break;
    case SideTop:
        Dock::setAlign(ButtonsPanel, TAlign::Top);
        if (size)
            Dock::setHeight(ButtonsPanel, *size);
        break;
    case SideBottom:
        Dock::setAlign(ButtonsPanel, TAlign::Bottom);
        if (size)
            Dock::setHeight(ButtonsPanel, *size);
        break;
    default:
        break;
    }
}

void TfrmMain::ButtonsPanelResize()
{
    // The panel is resized while the forms are still being built or torn down.
    if (!FConfiguration)
        return;
    FConfiguration->ArrangeButtons();
}

void TfrmConfiguration::ArrangeButtons()
{
    const std::optional<int> first = PosFirstBtnUpDown->Position();
    const std::optional<int> spacing = ButtonSpacingUpDown->Position();
    // Without a readable start or gap the buttons keep their places.
    if (!first || !spacing)
        return;
    int p = *first;
    const int s = *spacing;
    const int side = FPanel->settings().PosShowButtons;
    if (side != SideLeft && side != SideRight && side != SideTop && side != SideBottom)
        return;
    const bool column = side == SideLeft || side == SideRight;
    const QList<TCommandButton *> &buttons = FMain->CommandButtons;
    for (int i = 0; i < FMain->ButtonCount && i < buttons.size(); ++i) {
        TCommandButton *button = buttons[i];
        if (!button)
            continue;
        if (column) {
            button->move(0, p);
            p += button->height() + s;
        } else {
            button->move(p, 0);
            p += button->width() + s;
        }
    }
}

void TfrmConfiguration::ResizeButtons()
{
    const std::optional<int> h = ButtonHeightUpDown->Position();
    const std::optional<int> w = ButtonWidthUpDown->Position();
    const QList<TCommandButton *> &buttons = FMain->CommandButtons;
    for (int i = 0; i < FMain->ButtonCount && i < buttons.size(); ++i) {
        TCommandButton *button = buttons[i];
        if (!button)
            continue;
        // A size the edit cannot give stays as it is.
        button->resize(w.value_or(button->width()), h.value_or(button->height()));
    }
}

void TfrmConfiguration::ApplyShowButtons()
{
    FMain->ButtonsPanel->setVisible(FPanel->settings().ShowButtons);
}

void TfrmConfiguration::ApplyButtonCaptions()
{
    FSession.lists().applyButtonCaptions();
}

void TfrmConfiguration::ShowButton(int Index)
{
    const QList<TCommandButton *> &buttons = FMain->CommandButtons;
    if (Index < 0 || Index >= FMain->ButtonCount || Index >= buttons.size() || !buttons[Index])
        return;
    const PanelButton &shown = FPanel->button(Index);
    // A blank entry is a button just built, which stays inert until it gets a caption.
    if (shown.Caption.isEmpty())
        return;
    TCommandButton *button = buttons[Index];
    button->setText(shown.Caption);
    button->Command = shown.Command;
    // The buttons outlive no dialog in a normal run; the guard covers teardown.
    button->setClickHandler([dialog = QPointer<TfrmConfiguration>(this)](TCommandButton *sender) {
        if (dialog)
            dialog->ButtonCLickEvent(sender);
    });
}

void TfrmConfiguration::ButtonCLickEvent(TCommandButton *Sender)
{
    if (!Sender || Sender->Command.isEmpty())
        return;
    const QString command = Sender->Command;
    const int index = int(FMain->CommandButtons.indexOf(Sender));
    // The question waits in a loop of its own, where a reload may rebuild the buttons.
    const QPointer<TCommandButton> asked(Sender);
    if (FPanel->buttonAsks(index) && (!ConfirmButtonCommand(Sender) || !asked))
        return;
    std::optional<MqttBridge::ButtonDelivery> mqtt;
    if (FMqtt)
        mqtt = FMqtt->buttonClicked(index + 1, command);
    const QPointer<TCommandButton> button(Sender);
    // The command went out when any path took it; with the bridge on, the tip names
    // each path and what became of it there.
    const auto show = [button, mqtt](bool delivered, const QString &detail) {
        if (!button)
            return;
        const bool taken = delivered || (mqtt && mqtt->taken);
        button->showSendState(taken ? TCommandButton::SendState::Sent : TCommandButton::SendState::Failed,
                              mqtt ? tr("TCP: %1\nMQTT: %2").arg(detail, mqtt->detail) : detail);
    };
    // The peer's answer may come later; what the broker took shows at once.
    if (mqtt && mqtt->taken)
        Sender->showSendState(TCommandButton::SendState::Sent, tr("TCP: not delivered yet\nMQTT: %1").arg(mqtt->detail));
    guarded(Sender->window(), [this, &command, &show] {
        try {
            NexoCmdProtocol5X->SendPacket(command, show);
        } catch (const NexoError &e) {
            show(false, e.message());
            throw;
        }
    });
}

void TfrmConfiguration::PressButton(int Number)
{
    const QList<TCommandButton *> &buttons = FMain->CommandButtons;
    const int index = Number - 1;
    if (index < 0 || index >= FMain->ButtonCount || index >= buttons.size() || !buttons[index])
        return;
    buttons[index]->click();
}

bool TfrmConfiguration::ConfirmButtonCommand(const TCommandButton *Sender)
{
    const QString text = tr("Send the command \"%1\" of the button \"%2\"?").arg(Sender->Command, Sender->text());
    return MessageBoxes::show({MessageBoxes::Kind::Confirmation,
                               text,
                               {MessageBoxes::Answer::Yes, MessageBoxes::Answer::No},
                               std::nullopt,
                               FMain})
           == MessageBoxes::Answer::Yes;
}

void TfrmConfiguration::ShowBtnsCheckBoxClick()
{
    ApplyShowButtons();
}

void TfrmConfiguration::PanelPosComboBoxChange()
{
    FMain->PlaceButtonsPanel();
}

void TfrmConfiguration::WidthHeightEditChange()
{
    FMain->PlaceButtonsPanel();
}

void TfrmConfiguration::NoOfButtonsEditChange()
{
    // Typing a count changes nothing until an arrow is pressed.
}

void TfrmConfiguration::NoOfButtonsUpDownClick()
{
    if (FPanel->settings().NoOfButtons == FMain->ButtonCount)
        return;
    try {
        FMain->AdjustButtonCount();
        // The new buttons take the panel's button font.
        ShowButtonFont(FPanel->buttonFont());
        ApplyButtonCaptions();
    } catch (...) {
        // A failed rebuild leaves the dialog usable; what was done before stays.
    }
}

void TfrmConfiguration::PosFirstBtnEditChange()
{
    if (!PosFirstBtnEdit->text().isEmpty())
        ArrangeButtons();
}

void TfrmConfiguration::ButtonSpacingEditChange()
{
    if (!ButtonSpacingEdit->text().isEmpty())
        ArrangeButtons();
}

void TfrmConfiguration::ButtonHeightEditChange()
{
    ResizeButtons();
}

void TfrmConfiguration::ButtonCaptionsTabulonUserChange()
{
    guarded(this, [this] { ApplyButtonCaptions(); });
}

void TfrmConfiguration::connectButtonHandlers()
{
    connect(ShowBtnsCheckBox, &QCheckBox::toggled, this, &TfrmConfiguration::ShowBtnsCheckBoxClick);
    connect(PanelPosComboBox, &QComboBox::currentIndexChanged, this, &TfrmConfiguration::PanelPosComboBoxChange);
    connect(PanelWHEdit, &QLineEdit::textChanged, this, &TfrmConfiguration::WidthHeightEditChange);
    connect(NoOfButtonsEdit, &QLineEdit::textChanged, this, &TfrmConfiguration::NoOfButtonsEditChange);
    connect(NoOfButtonsUpDown, &TUpDown::Click, this, &TfrmConfiguration::NoOfButtonsUpDownClick);
    connect(PosFirstBtnEdit, &QLineEdit::textChanged, this, &TfrmConfiguration::PosFirstBtnEditChange);
    connect(ButtonSpacingEdit, &QLineEdit::textChanged, this, &TfrmConfiguration::ButtonSpacingEditChange);
    connect(ButtonHeightEdit, &QLineEdit::textChanged, this, &TfrmConfiguration::ButtonHeightEditChange);
    connect(ButtonWidthEdit, &QLineEdit::textChanged, this, &TfrmConfiguration::ButtonHeightEditChange);
    connect(ButtonsTabulon, &TTabulon2::OnItemChange, this, &TfrmConfiguration::ButtonCaptionsTabulonUserChange);
    connect(FPanel, &PanelModel::buttonChanged, this, &TfrmConfiguration::ShowButton);
    // Queued, as a click comes: the press runs on its own turn, after the bridge's batch.
    if (FMqtt)
        connect(FMqtt, &MqttBridge::pressRequested, this, &TfrmConfiguration::PressButton, Qt::QueuedConnection);
}

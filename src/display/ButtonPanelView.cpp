#include "ButtonPanelView.h"

#include "Dock.h"
#include "ErrorGuard.h"
#include "MessageBoxes.h"
#include "MqttBridge.h"
#include "PanelModel.h"
#include "PanelSession.h"
#include "TColor.h"
#include "TCommandButton.h"
#include "TNexoCmdProtocol5X.h"
#include "TPanel.h"
#include "WidgetLook.h"

#include <QPointer>

#include <algorithm>

namespace {

// Sides of the panel, as the items of the dialog's side list hold them.
enum PanelSide { SideLeft = 0, SideRight = 1, SideTop = 2, SideBottom = 3 };

} // namespace

ButtonPanelView::ButtonPanelView(PanelSession &session, TPanel *panel)
    : FSession(session)
    , FModel(session.model())
    , FPanel(panel)
{
    connect(&FModel, &PanelModel::buttonCountChanged, this, &ButtonPanelView::followCount);
    connect(&FModel, &PanelModel::buttonChanged, this, &ButtonPanelView::showButton);
    connect(&FModel, &PanelModel::buttonFontChanged, this, &ButtonPanelView::showFont);
    connect(&FModel, &PanelModel::backgroundColorChanged, this, &ButtonPanelView::showBackground);
    connect(&FModel, &PanelModel::settingChanged, this, [this](SettingId id) {
        switch (id) {
        case SettingId::ShowButtons:
            showPanel();
            break;
        case SettingId::PosShowButtons:
        case SettingId::WidthShowButtons:
            placePanel();
            break;
        case SettingId::PosFirstButton:
        case SettingId::ButtonSpacing:
            arrange();
            break;
        case SettingId::ButtonHeight:
        case SettingId::ButtonWidth:
            // A new size grows the buttons in place; the next arrangement spaces them.
            resizeButtons();
            break;
        default:
            break;
        }
    });
    connect(FPanel, &TPanel::resized, this, &ButtonPanelView::arrange);
    // Queued, as a click comes: the press runs on its own turn, after the bridge's batch.
    connect(&session.mqtt(), &MqttBridge::pressRequested, this, &ButtonPanelView::press, Qt::QueuedConnection);

    placePanel();
    showPanel();
    showBackground();
    followCount();
}

ButtonPanelView::~ButtonPanelView()
{
    deleteButtons();
}

int ButtonPanelView::count() const
{
    return FModel.buttonCount();
}

TCommandButton *ButtonPanelView::button(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return FButtons.value(index);
}

void ButtonPanelView::followCount()
{
    const int n = count();
    // The list keeps its length on a smaller count; slots from n on are left empty.
    for (qsizetype k = n; k < FButtons.size(); ++k) {
        delete FButtons[k];
        FButtons[k] = nullptr;
    }
    if (FButtons.size() < n)
        FButtons.resize(n, nullptr);
    const PanelSettings &s = FModel.settings();
    for (int i = 0; i < n; ++i) {
        if (FButtons[i])
            continue;
        // Built blank, as the model's new buttons are; a caption dresses it later.
        auto *button = new TCommandButton(FPanel);
        button->resize(s.ButtonWidth, s.ButtonHeight);
        applyFont(button, FModel.buttonFont());
        // Children created after their parent was shown stay hidden unless asked.
        button->show();
        FButtons[i] = button;
    }
    arrange();
}

void ButtonPanelView::placePanel()
{
    const PanelSettings &s = FModel.settings();
    const int size = s.WidthShowButtons;
    switch (s.PosShowButtons) {
    case SideLeft:
        Dock::setAlign(FPanel, TAlign::Left);
        Dock::setWidth(FPanel, size);
        break;
    case SideRight:
        Dock::setAlign(FPanel, TAlign::Right);
        Dock::setWidth(FPanel, size);
        break;
    case SideTop:
        Dock::setAlign(FPanel, TAlign::Top);
        Dock::setHeight(FPanel, size);
        break;
    case SideBottom:
        Dock::setAlign(FPanel, TAlign::Bottom);
        Dock::setHeight(FPanel, size);
        break;
    default:
        break;
    }
}

void ButtonPanelView::arrange()
{
    const PanelSettings &s = FModel.settings();
    const int side = s.PosShowButtons;
    if (side != SideLeft && side != SideRight && side != SideTop && side != SideBottom)
        return;
    const bool column = side == SideLeft || side == SideRight;
    int p = s.PosFirstButton;
    for (int i = 0; i < count(); ++i) {
        TCommandButton *b = button(i);
        if (!b)
            continue;
        if (column) {
            b->move(0, p);
            p += b->height() + s.ButtonSpacing;
        } else {
            b->move(p, 0);
            p += b->width() + s.ButtonSpacing;
        }
    }
}

void ButtonPanelView::resizeButtons()
{
    const PanelSettings &s = FModel.settings();
    for (int i = 0; i < count(); ++i) {
        if (TCommandButton *b = button(i))
            b->resize(s.ButtonWidth, s.ButtonHeight);
    }
}

void ButtonPanelView::showPanel()
{
    FPanel->setVisible(FModel.settings().ShowButtons);
}

void ButtonPanelView::showButton(int index)
{
    TCommandButton *b = button(index);
    if (!b)
        return;
    const PanelButton &shown = FModel.button(index);
    // A blank entry is a button just built, which stays inert until it gets a caption.
    if (shown.Caption.isEmpty())
        return;
    b->setText(shown.Caption);
    b->Command = shown.Command;
    // The view deletes its buttons before it goes, so a click never outlives it.
    b->setClickHandler([this](TCommandButton *sender) { click(sender); });
}

void ButtonPanelView::click(TCommandButton *sender)
{
    if (!sender || sender->Command.isEmpty())
        return;
    const QString command = sender->Command;
    const int index = int(FButtons.indexOf(sender));
    // The question waits in a loop of its own, where a reload may rebuild the buttons.
    const QPointer<TCommandButton> button(sender);
    if (FModel.buttonAsks(index) && (!confirm(sender) || !button))
        return;
    guarded(sender->window(), [this, index, &command, button] {
        FSession.deliverButton(index + 1, command, [button](bool sent, const QString &detail) {
            if (button)
                button->showSendState(sent ? TCommandButton::SendState::Sent : TCommandButton::SendState::Failed,
                                      detail);
        });
    });
}

void ButtonPanelView::press(int number)
{
    if (TCommandButton *b = button(number - 1))
        b->click();
}

bool ButtonPanelView::confirm(const TCommandButton *sender)
{
    const QString text = tr("Send the command \"%1\" of the button \"%2\"?").arg(sender->Command, sender->text());
    return MessageBoxes::show({MessageBoxes::Kind::Confirmation,
                               text,
                               {MessageBoxes::Answer::Yes, MessageBoxes::Answer::No},
                               std::nullopt,
                               FPanel->window()})
           == MessageBoxes::Answer::Yes;
}

void ButtonPanelView::deleteButtons()
{
    for (TCommandButton *&b : FButtons) {
        delete b;
        b = nullptr;
    }
}

void ButtonPanelView::showFont(const PanelFont &font)
{
    for (TCommandButton *b : std::as_const(FButtons)) {
        // Slots past the count are empty after a smaller count.
        if (b)
            applyFont(b, font);
    }
}

void ButtonPanelView::applyFont(TCommandButton *button, const PanelFont &font) const
{
    WidgetLook::applyFont(button, font.Name, font.Size, font.Color, QPalette::ButtonText);
}

void ButtonPanelView::showBackground()
{
    // clDefault is no colour of the panel's own: the desktop's window colour.
    const TColor color = FModel.backgroundColor();
    WidgetLook::usePlainRoles(FPanel);
    FPanel->setColor(color == clDefault ? QColor() : ColorToQColor(color));
}

// Moving the plain settings between the store, the panel model's settings, the
// dialog's controls and the main window.
#include "ConfigurationDocument.h"
#include "LineSections.h"
#include "PanelModel.h"
#include "PanelSession.h"
#include "PanelSettings.h"
#include "SettingControls.h"
#include "TUpDown.h"
#include "TfrmConfiguration.h"
#include "TfrmMain.h"
#include "WindowOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

// A key left out of the switches below stops every build, not only the strict one.
#pragma GCC diagnostic error "-Wswitch"

namespace {

using Id = SettingId;

void show(QCheckBox *box, bool value)
{
    box->setChecked(value);
}

void show(TUpDown *upDown, qint32 value)
{
    upDown->setPosition(value);
}

// A side outside the list selects nothing; the setting then holds -1.
void show(QComboBox *box, qint32 value)
{
    box->setCurrentIndex(value >= 0 && value < box->count() ? value : -1);
}

bool heldBy(const QCheckBox *box)
{
    return box->isChecked();
}

// What the screen uses: an edit holding no number keeps the last number it held,
// and the layout was built from that. Peeked, so that following the edit leaves
// the number an arrow on an emptied edit starts from as the layout's own reads
// leave it.
qint32 heldBy(const TUpDown *upDown)
{
    return upDown->peekPosition();
}

qint32 heldBy(const QComboBox *box)
{
    return box->currentIndex();
}

// The control's change as the user makes it: a click, an arrow, a key typed in the
// up-down's edit, another item chosen.
template<class Slot>
void onUserChange(QCheckBox *box, QObject *context, Slot slot)
{
    QObject::connect(box, &QCheckBox::toggled, context, slot);
}

template<class Slot>
void onUserChange(TUpDown *upDown, QObject *context, Slot slot)
{
    QObject::connect(upDown->associate(), &QLineEdit::textChanged, context, slot);
}

template<class Slot>
void onUserChange(QComboBox *box, QObject *context, Slot slot)
{
    QObject::connect(box, &QComboBox::currentIndexChanged, context, slot);
}

template<Id Key>
const typename SettingField<Key>::Type &field(const PanelModel *panel)
{
    return panel->settings().*SettingField<Key>::member;
}

// An up-down holds its key's range, so what it shows is what loading allows.
template<Id Key>
void takeRange(TUpDown *upDown)
{
    constexpr std::optional<SettingRange> range = settingRange(Key);
    static_assert(range.has_value(), "a key shown by an up-down has a range in ORVANE_SETTING_RANGES");
    upDown->setRange(range->min, range->max);
}

template<Id Key>
void takeRange(QWidget *)
{
}

// The setting takes what the control holds now, and every change of it after. The
// connection ends with the model, which the dialog made, and deletes, before its
// controls.
template<Id Key, class Control>
void bind(PanelModel *panel, Control *control)
{
    takeRange<Key>(control);
    panel->setSetting<Key>(heldBy(control));
    onUserChange(control, panel, [panel, control] { panel->setSetting<Key>(heldBy(control)); });
}

// The setting changed: its control shows it, unless it holds it already (a value
// that came from the control, or an emptied edit still at that number). The
// setting then takes what the control made of it: a number held to the up-down's
// range, -1 for a side outside the list.
template<Id Key, class Control>
void showSetting(PanelModel *panel, Control *control)
{
    if (heldBy(control) != field<Key>(panel))
        show(control, field<Key>(panel));
    panel->setSetting<Key>(heldBy(control));
}

// The setting to value, which its control shows; an edit the user emptied is
// written again although the setting holds its number already.
template<Id Key, class Control>
void applyControl(PanelModel *panel, Control *control, const typename SettingField<Key>::Type &value)
{
    panel->setSetting<Key>(value);
    show(control, value);
}

// The titles go to the panel model, which the main window follows, at their
// place in the key table; the fonts, colours and the window's place and size are
// applied after the controls, as the lines and buttons they need are built.
void applyElsewhere(Id id, const PanelSettings &s, TfrmConfiguration *d)
{
    if (id == Id::Title) {
        d->FPanel->setTitle(s.Title);
        d->TitleEdit->setText(s.Title);
    } else if (id == Id::WindowTitle) {
        d->ApplyWindowTitle();
        d->FPanel->setWindowTitle(s.WindowTitle);
        d->WindowTitleEdit->setText(s.WindowTitle);
    }
}

// Every setting in key table order into the panel model's settings, and from
// there to its control or to the window.
void applyInTableOrder(const PanelSettings &s, TfrmConfiguration *d)
{
    PanelModel *panel = d->FPanel;
    for (int i = 0; i < SettingCount; ++i) {
        const Id id = Id(i);
        switch (id) {
#define ORVANE_APPLY_CONTROL(key, control)               \
    case Id::key:                                        \
        applyControl<Id::key>(panel, d->control, s.key); \
        break;
            ORVANE_SETTING_CONTROLS(ORVANE_APPLY_CONTROL)
#undef ORVANE_APPLY_CONTROL
#define ORVANE_APPLY_ELSEWHERE(key)        \
    case Id::key:                          \
        panel->setSetting<Id::key>(s.key); \
        applyElsewhere(id, s, d);          \
        break;
            ORVANE_SETTING_ELSEWHERE(ORVANE_APPLY_ELSEWHERE)
#undef ORVANE_APPLY_ELSEWHERE
        }
    }
}

} // namespace

void TfrmConfiguration::connectSettingControls()
{
#define ORVANE_BIND_CONTROL(key, control) bind<Id::key>(FPanel, control);
    ORVANE_SETTING_CONTROLS(ORVANE_BIND_CONTROL)
#undef ORVANE_BIND_CONTROL
    connect(FPanel, &PanelModel::settingChanged, this, [this](SettingId id) {
        switch (id) {
#define ORVANE_SHOW_CONTROL(key, control)      \
    case Id::key:                              \
        showSetting<Id::key>(FPanel, control); \
        break;
            ORVANE_SETTING_CONTROLS(ORVANE_SHOW_CONTROL)
#undef ORVANE_SHOW_CONTROL
#define ORVANE_SHOWN_ELSEWHERE(key) case Id::key:
            ORVANE_SETTING_ELSEWHERE(ORVANE_SHOWN_ELSEWHERE)
#undef ORVANE_SHOWN_ELSEWHERE
            break;
        }
    });
}

void TfrmConfiguration::ShowSettings(const PanelSettings &Settings)
{
    applyInTableOrder(Settings, this);
}

void TfrmMain::ApplyConfiguration()
{
    // The session applies the store to the model, which the views follow; the
    // dialog's controls show every setting, and the window takes its place.
    TfrmConfiguration *d = FConfiguration;
    const PanelSettings s = FSession.readSettings();
    FSession.applySettings(s);
    d->ShowSettings(s);
    PanelSession::Problems problems;
    FSession.applyButtons(s, problems);

    setLeft(s.XPos);
    setTop(s.YPos);
    setHeight(s.Height);
    setWidth(s.Width);

    FSession.applyLines(problems);
    LayoutLines();
    FSession.applyLook(s);
    d->ApplyTopmost();

    reportProblems(problems);
}

PanelSettings TfrmMain::collectSettings() const
{
    // The session's, with the place and size of this window.
    PanelSettings s = FSession.collectSettings();
    s.XPos = Left();
    s.YPos = Top();
    s.Height = Height();
    s.Width = Width();
    return s;
}

void TfrmMain::CollectConfiguration()
{
    TArxXInifile &store = document().store();
    if (store.GetXml().isEmpty())
        return;
    collectSettings().writeTo(store);
}

void TfrmMain::BuildConfiguration()
{
    document().build(collectSettings());
}

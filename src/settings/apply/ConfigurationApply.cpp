// Moving the plain settings between the store, the panel model's settings, the
// dialog's controls and the main window.
#include "ConfigurationDocument.h"
#include "LineSections.h"
#include "PanelModel.h"
#include "PanelSettings.h"
#include "SettingControls.h"
#include "TNumiraPanel.h"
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

// The lines and buttons were just rebuilt: a value the model already holds is
// drawn again for them, a new one is drawn by the model's signal.
template<class T, class Set, class Show>
void setAndDraw(const T &held, const T &value, Set set, Show draw)
{
    if (held == value)
        draw(value);
    else
        set(value);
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

// The settings no single control holds, as the window and the dialog's fields
// show them now. Every key not in the control table must have its case here.
void collectElsewhere(Id id, PanelSettings &s, const TfrmMain *m, const TfrmConfiguration *d)
{
    switch (id) {
#define ORVANE_COLLECT_CONTROL(key, control) case Id::key:
        ORVANE_SETTING_CONTROLS(ORVANE_COLLECT_CONTROL)
#undef ORVANE_COLLECT_CONTROL
        break;
    case Id::Title:
        s.Title = m->TitleLabel->text();
        break;
    case Id::WindowTitle:
        s.WindowTitle = WindowOptions::title(m);
        break;
    case Id::BackgroundColor:
        s.BackgroundColor = d->FPanel->backgroundColor();
        break;
    case Id::TitleFontName:
        s.TitleFontName = d->FPanel->titleFont().Name;
        break;
    case Id::TitleFontSize:
        s.TitleFontSize = d->FPanel->titleFont().Size;
        break;
    case Id::TitleFontColor:
        s.TitleFontColor = d->FPanel->titleFont().Color;
        break;
    case Id::LinesFontName:
        s.LinesFontName = d->FPanel->linesFont().Name;
        break;
    case Id::LinesFontSize:
        s.LinesFontSize = d->FPanel->linesFont().Size;
        break;
    case Id::LinesFontColor:
        s.LinesFontColor = d->FPanel->linesFont().Color;
        break;
    case Id::ButtonFontName:
        s.ButtonFontName = d->FPanel->buttonFont().Name;
        break;
    case Id::ButtonFontSize:
        s.ButtonFontSize = d->FPanel->buttonFont().Size;
        break;
    case Id::ButtonFontColor:
        s.ButtonFontColor = d->FPanel->buttonFont().Color;
        break;
    case Id::XPos:
        s.XPos = m->Left();
        break;
    case Id::YPos:
        s.YPos = m->Top();
        break;
    case Id::Height:
        s.Height = m->Height();
        break;
    case Id::Width:
        s.Width = m->Width();
        break;
    }
}

// The keys the controls show as the panel model holds them; the others from where
// they live.
PanelSettings collect(const TfrmMain *m, const TfrmConfiguration *d)
{
    PanelSettings s = d->FPanel->settings();
    for (int i = 0; i < SettingCount; ++i)
        collectElsewhere(Id(i), s, m, d);
    return s;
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

void TfrmMain::ApplyConfiguration()
{
    TfrmConfiguration *d = FConfiguration;
    TArxXInifile &store = document().store();
    PanelSettings s = PanelSettings::from(store);
    s.holdToRanges();
    s.addMissingTo(store);
    applyInTableOrder(s, d);

    // The buttons: the model's only, the main window's view follows. Every button
    // is built anew and blank, also for the same count, then dressed from the lists.
    PanelModel *panel = d->FPanel;
    panel->setButtonCount(0);
    panel->setButtonCount(s.NoOfButtons);
    panel->setButtonFont(PanelFont{s.ButtonFontName, s.ButtonFontSize, s.ButtonFontColor});
    d->ApplyButtonCaptions();
    d->ApplyButtonOptions();

    setLeft(s.XPos);
    setTop(s.YPos);
    setHeight(s.Height);
    setWidth(s.Width);

    // Every line is built anew from the store; the main window's lines follow.
    reportRejectedLines(LineSections::adjustLineCount(*panel, document().store(), true));
    LayoutLines();
    d->ApplyCaptions();
    d->ApplyFormatStrings();
    d->ApplyLineLimits();

    setAndDraw(
        panel->backgroundColor(), s.BackgroundColor, [panel](TColor c) { panel->setBackgroundColor(c); },
        [d](TColor c) { d->ShowBackgroundColor(c); });
    setAndDraw(
        panel->titleFont(), PanelFont{s.TitleFontName, s.TitleFontSize, s.TitleFontColor},
        [panel](const PanelFont &f) { panel->setTitleFont(f); }, [d](const PanelFont &f) { d->ShowTitleFont(f); });
    setAndDraw(
        panel->linesFont(), PanelFont{s.LinesFontName, s.LinesFontSize, s.LinesFontColor},
        [panel](const PanelFont &f) { panel->setLinesFont(f); }, [d](const PanelFont &f) { d->ShowLinesFont(f); });
    d->ApplyTopmost();
}

void TfrmMain::CollectConfiguration()
{
    TArxXInifile &store = document().store();
    if (store.GetXml().isEmpty())
        return;
    collect(this, FConfiguration).writeTo(store);
}

void TfrmMain::BuildConfiguration()
{
    document().build(collect(this, FConfiguration));
}

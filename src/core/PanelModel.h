#pragma once
// The panel as data: its title, value lines and command buttons, their fonts and
// the background colour, the plain settings (answer options of the remote commands
// included), the version line and the main window's visibility. The widgets show
// it and follow its signals; the remote commands read and change it (CommandExecutor).
//
// Every setter ignores a value equal to the current one and signals only real
// changes, so a view that writes back what it was told ends the exchange.

#include "ColorValue.h"
#include "LineCaptionIndex.h"
#include "LineHistory.h"
#include "LineLimits.h"
#include "NumiraConfig.h"
#include "PanelSettings.h"
#include "ValueMemory.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// One value line as the panel shows it.
struct PanelLine
{
    QString Caption;
    QString Dimension;
    QString Format; // the line's format string, applied to received values
    QString Text;   // the value text as shown
    TColor TagColor = clNone;
    // False while no line is on screen for this index (not built yet, or gone):
    // such a line is never found by its caption.
    bool Exists = false;

    friend bool operator==(const PanelLine &, const PanelLine &) = default;
};

// One command button: its caption and the packet text it sends.
struct PanelButton
{
    QString Caption;
    QString Command;

    friend bool operator==(const PanelButton &, const PanelButton &) = default;
};

// A font as the configuration names it: family, size in points, colour.
struct PanelFont
{
    QString Name;
    int Size = 0;
    TColor Color = clBlack;

    friend bool operator==(const PanelFont &, const PanelFont &) = default;
};

class PanelModel : public QObject
{
    Q_OBJECT
public:
    // What of a line changed.
    // Limits: the line's limits, stale and trend times or alarm packet; LimitState:
    // its value crossed a limit; Stale: its value went stale or fresh; History: a
    // new point was added to its history (a value that only replaced the newest
    // point signals nothing more than its text).
    enum class LinePart { Caption, Dimension, Format, Text, TagColor, Exists, Limits, LimitState, Stale, History };
    Q_ENUM(LinePart)

    explicit PanelModel(QObject *parent = nullptr);

    // The title above the lines, whether it is shown, and the main window's title.
    QString title() const { return FTitle; }
    void setTitle(const QString &title);
    bool titleShown() const { return FTitleShown; }
    void setTitleShown(bool shown);
    QString windowTitle() const { return FWindowTitle; }
    void setWindowTitle(const QString &title);

    // The fonts of the title, the value lines and the command buttons, and the
    // colour behind the title, the lines and the buttons.
    const PanelFont &titleFont() const { return FTitleFont; }
    void setTitleFont(const PanelFont &font);
    const PanelFont &linesFont() const { return FLinesFont; }
    void setLinesFont(const PanelFont &font);
    const PanelFont &buttonFont() const { return FButtonFont; }
    void setButtonFont(const PanelFont &font);
    TColor backgroundColor() const { return FBackgroundColor; }
    void setBackgroundColor(TColor color);

    // Buttons 0..buttonCount()-1, as they show. Buttons added by setButtonCount
    // are blank; buttons beyond a smaller count are dropped.
    int buttonCount() const { return int(FButtons.size()); }
    void setButtonCount(int count);
    // The button at index; a button past the end reads as a blank one.
    const PanelButton &button(int index) const;
    // Out-of-range indexes are ignored.
    void setButton(int index, const PanelButton &button);
    // Whether a click on the button asks before its command is sent. A button
    // added by setButtonCount does not ask; out-of-range indexes read false and
    // are ignored.
    bool buttonAsks(int index) const;
    void setButtonAsks(int index, bool asks);

    // Lines 0..lineCount()-1. Lines added by setLineCount do not exist until
    // setLine marks them so; lines beyond a smaller count are dropped.
    int lineCount() const { return int(FLines.size()); }
    void setLineCount(int count);
    // The line at index; a line past the end reads as an empty, absent line.
    const PanelLine &line(int index) const;
    // Replaces every part of the line; out-of-range indexes are ignored.
    void setLine(int index, const PanelLine &line);
    void setCaption(int index, const QString &caption);
    void setDimension(int index, const QString &dimension);
    void setFormat(int index, const QString &format);
    // A text set outright shows a number when it reads as one (ReadsAsDecimalNumber);
    // the same text again keeps what was known of it.
    void setText(int index, const QString &text);
    // number: the text shows a number (a value that read as one, through the line's format).
    void setText(int index, const QString &text, bool number);
    void setTagColor(int index, TColor color);
    void setExists(int index, bool exists);

    // A line's own configuration, as its section in the file holds it: read into
    // the line (its caption, dimension, format string and tag colour, and the line
    // exists from then on), and kept for what only the line has (its tag name).
    void setLineConfig(int index, const NumiraConfig &config);
    // The line's configuration as it is saved: its own, with what it shows now and
    // what every line takes from the panel (the lines font, the background, the
    // caption and value positions).
    NumiraConfig lineConfig(int index) const;

    // Whether the line's text shows a number: a received value that read as one,
    // through the line's format, or a text set as one.
    bool showsNumber(int index) const;
    // The line's text as the wire carries it, as GetValue answers it and the alarm
    // packet sends it: the text of a number with "." as the decimal separator
    // (DecimalToWire), any other text as it is.
    QString wireText(int index) const;
    // The first existing line, top down, whose caption equals caption ignoring
    // case by the default locale's rules, compared whole.
    std::optional<int> findLine(QStringView caption) const;

    // Limits, stale marking and history of line index; they come and go with the
    // line (a line dropped by a smaller count and added again starts without).
    // Out-of-range indexes read as off and are ignored. The limit state follows
    // every change of the text and of the limits.
    const LineLimits &limits(int index) const;
    void setLimits(int index, const LineLimits &limits);
    LimitState limitState(int index) const;
    bool isStale(int index) const;
    // Milliseconds since the line's text last changed or SetValue refreshed it.
    qint64 valueAgeMs(int index) const;
    const LineHistory &history(int index) const;
    void resetStats(int index);

    // A value SetValue received for the line, in the locale's decimal separator:
    // the line shows it through its format. A line that watches its values
    // (limits, a stale time or a trend) takes each value at once. Any other keeps
    // only the newest one until its text is read, so that a flood costs one
    // formatting per reading (a frame) instead of one per value: lineChanged(Text)
    // tells of the first, and the text read afterwards is the newest value's. A
    // value equal to the one the text shows changes and signals nothing.
    void receiveValue(int index, const QString &value);
    // SetValue reached the line (its text already set): the value is fresh again
    // and number, the value as received, joins the history when the line keeps a
    // trend. Without a number the line's text is read for one.
    void valueReceived(int index, std::optional<double> number = std::nullopt);
    // Whether the line's text shows a value received since the line was built
    // (receiveValue, an empty one included) rather than a text set outright, such
    // as the placeholder of a line no value has reached or a remembered text.
    bool showsReceivedValue(int index) const;
    // Marks the lines whose values have not been refreshed within their stale
    // time; the view calls it from a timer. True while any line has a stale time.
    bool checkStale();

    // The colours of value texts beyond a warning and an alarm limit.
    static constexpr TColor DefaultWarningColor = 0x00A5FF; // orange
    static constexpr TColor DefaultAlarmColor = clRed;
    TColor warningColor() const { return FWarningColor; }
    TColor alarmColor() const { return FAlarmColor; }
    void setLimitColors(TColor warning, TColor alarm);

    // The model's clock in milliseconds, steady; tests set their own.
    using Clock = std::function<qint64()>;
    void setClock(Clock clock);
    qint64 now() const;

    // The remembered values of the lines, by caption.
    ValueMemory &values() { return FValues; }
    const ValueMemory &values() const { return FValues; }

    // The plain settings, one field per key of the key table, holding its default
    // until set. The Configuration dialog keeps the fields of the keys its controls
    // show (SettingControls.h) live in both directions. The other fields hold what
    // the last configuration applied: their live values are the title, fonts and
    // colour above and the main window's place and size.
    const PanelSettings &settings() const { return FSettings; }
    // Sets the field of key Id; a value equal to the field's changes and signals
    // nothing. settingChanged(Id) follows a real change, and optionsChanged() too
    // when Id is an answer option.
    template<SettingId Id>
    void setSetting(const typename SettingField<Id>::Type &value);

    // Answer options: "OK" entries for SetValue and SetTagColor, and the answer to
    // a command of no known name. The settings' SendSetValueOKCmdResponse and
    // SendUnknownCmdResponse.
    bool sendSetValueOK() const { return FSettings.SendSetValueOKCmdResponse; }
    void setSendSetValueOK(bool on) { setSetting<SettingId::SendSetValueOKCmdResponse>(on); }
    bool sendUnknownCommand() const { return FSettings.SendUnknownCmdResponse; }
    void setSendUnknownCommand(bool on) { setSetting<SettingId::SendUnknownCmdResponse>(on); }

    // The version line GetVersion answers.
    QString versionLine() const { return FVersionLine; }
    void setVersionLine(const QString &line);

    // Whether the main window is visible now, as its view reports it.
    bool windowVisible() const { return FWindowVisible; }
    void setWindowVisible(bool visible);
    // Asks the view to hide the main window or to show it again (in whatever state
    // it had, minimised or maximised included).
    void requestShow(bool visible);

Q_SIGNALS:
    void titleChanged(const QString &title);
    void titleShownChanged(bool shown);
    void windowTitleChanged(const QString &title);
    void titleFontChanged(const PanelFont &font);
    void linesFontChanged(const PanelFont &font);
    void buttonFontChanged(const PanelFont &font);
    void backgroundColorChanged(TColor color);
    void buttonChanged(int index);
    void buttonCountChanged(int count);
    void buttonAsksChanged(int index);
    void lineChanged(int index, PanelModel::LinePart what);
    void lineCountChanged(int count);
    void optionsChanged();
    void settingChanged(SettingId id);
    void showRequested(bool visible);
    void limitColorsChanged();
    // checkStale() ran: the ages of stale values moved on.
    void staleChecked();
    // The line entered or left the alarm state: text is its alarm packet, ready to
    // send, its value with "." as the decimal separator.
    void alarmPacket(int index, const QString &text);
    // receiveValue took value for the line (every one, an equal one too), after
    // its text and limit state followed it: for a recorder of the values.
    void valueArrived(int index, const QString &value);

private:
    // What the model keeps of a line beside what it shows.
    struct LineWatch
    {
        LineLimits Limits;
        LimitState State = LimitState::Normal;
        bool Stale = false;
        qint64 LastValueMs = 0;
        LineHistory History;
    };

    // A value received for a line that does not watch its values, and the one its
    // text shows (valid while the text came from a received value). Pending is
    // meaningful only while IsPending; otherwise it keeps its room for the next.
    struct ReceivedValue
    {
        QString Pending;
        bool IsPending = false;
        QString Shown;
        bool ShowsReceived = false;
        bool ShowsNumber = false; // of the text shown: showsNumber()
        // The text shows a value SetValue sent, not one set outright.
        bool FromValue = false;
    };

    PanelLine *at(int index);
    // receiveValue for an index in range.
    void takeValue(int index, const QString &value);
    // Formats the line's pending value, if any, into its text.
    void settle(int index) const;
    LineWatch *watch(int index);
    // packet: the alarm packet's pattern for this change.
    void evaluateLimits(int index, const QString &packet);
    template<class T>
    void setPart(int index, T PanelLine::*member, const T &value, LinePart what);

    QString FTitle;
    bool FTitleShown = false;
    QString FWindowTitle;
    PanelFont FTitleFont;
    PanelFont FLinesFont;
    PanelFont FButtonFont;
    TColor FBackgroundColor = clBlack;
    QList<PanelButton> FButtons;
    // One entry per button.
    QList<bool> FButtonAsks;
    // Mutable for settle(): a line's text is formatted from its pending value when read.
    mutable QList<PanelLine> FLines;
    // What setLineConfig last gave each line.
    QList<NumiraConfig> FLineConfigs;
    mutable std::vector<ReceivedValue> FReceived;
    mutable LineCaptionIndex FIndex;
    ValueMemory FValues;
    PanelSettings FSettings;
    QString FVersionLine;
    bool FWindowVisible = false;
    std::vector<LineWatch> FWatch;
    TColor FWarningColor = DefaultWarningColor;
    TColor FAlarmColor = DefaultAlarmColor;
    Clock FClock;
};

template<SettingId Id>
void PanelModel::setSetting(const typename SettingField<Id>::Type &value)
{
    auto &field = FSettings.*SettingField<Id>::member;
    if (field == value)
        return;
    field = value;
    Q_EMIT settingChanged(Id);
    if constexpr (Id == SettingId::SendSetValueOKCmdResponse || Id == SettingId::SendUnknownCmdResponse)
        Q_EMIT optionsChanged();
}

/*
 * Keeps the state a panel shows and emits signals when it changes. A received value takes one of
 * two paths: on a line whose limits are all at their defaults it waits as raw text and is
 * formatted by settle when someone reads the line, while on other lines it is formatted, judged
 * and noted at once. Changes to a line's parts run through setPart, which keeps the pending value,
 * the caption index and the limit state in step. Stale times need checkStale to be called again
 * and again, as no timer runs here.
 */
#include "PanelModel.h"

#include "DecimalSeparator.h"
#include "LineText.h"
#include "ReadNumber.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace {

const PanelLine NoLine;
const PanelButton NoButton;
const LineLimits NoLimits;
const LineHistory NoHistory;

// Read for every value of a line with a trend or stale time: the coarse clock
// costs a fraction of the precise one, and a few milliseconds of resolution are
// well below a frame.
qint64 steadyMs()
{
#ifdef CLOCK_MONOTONIC_COARSE
    // Only differences between these times mean anything, as the starting point is arbitrary. 12 s
    // and 345678901 ns give 12345. If the coarse clock cannot be read, the steady clock below
    // serves instead.
    timespec ts{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) == 0)
        return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
#endif
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A flood writes one line's value over and over: its characters go into the
// room it already holds alone, so the value costs no memory of its own.
void assignKeepingRoom(QString &to, const QString &from)
{
    // A string that shares its characters would have to copy them before being written to, so it
    // is assigned instead, as is one with too little room.
    if (to.isDetached() && to.capacity() >= from.size() && !to.isNull()) {
        to.resize(from.size());
        std::copy(from.cbegin(), from.cend(), to.begin());
    } else {
        to = from;
    }
}

} // namespace

PanelModel::PanelModel(QObject *parent)
    : QObject(parent)
{
}

void PanelModel::setTitle(const QString &title)
{
    // An equal value ends here without a signal, and the new one is stored before the signal goes
    // out, so a slot that reads the model back sees it. The setters below follow the same order.
    if (title == FTitle)
        return;
    FTitle = title;
    Q_EMIT titleChanged(title);
}

void PanelModel::setTitleShown(bool shown)
{
    if (shown == FTitleShown)
        return;
    FTitleShown = shown;
    Q_EMIT titleShownChanged(shown);
}

void PanelModel::setWindowTitle(const QString &title)
{
    if (title == FWindowTitle)
        return;
    FWindowTitle = title;
    Q_EMIT windowTitleChanged(title);
}

void PanelModel::setTitleFont(const PanelFont &font)
{
    if (font == FTitleFont)
        return;
    FTitleFont = font;
    Q_EMIT titleFontChanged(font);
}

void PanelModel::setLinesFont(const PanelFont &font)
{
    if (font == FLinesFont)
        return;
    FLinesFont = font;
    Q_EMIT linesFontChanged(font);
}

void PanelModel::setButtonFont(const PanelFont &font)
{
    if (font == FButtonFont)
        return;
    FButtonFont = font;
    Q_EMIT buttonFontChanged(font);
}

void PanelModel::setBackgroundColor(TColor color)
{
    if (color == FBackgroundColor)
        return;
    FBackgroundColor = color;
    Q_EMIT backgroundColorChanged(color);
}

void PanelModel::setButtonCount(int count)
{
    count = std::max(0, count);
    if (count == buttonCount())
        return;
    // Both lists must keep the same length, and both are resized before the signal; new buttons do
    // not ask.
    FButtons.resize(count);
    FButtonAsks.resize(count, false);
    Q_EMIT buttonCountChanged(count);
}

bool PanelModel::buttonAsks(int index) const
{
    return index >= 0 && index < FButtonAsks.size() && FButtonAsks.at(index);
}

void PanelModel::setButtonAsks(int index, bool asks)
{
    if (index < 0 || index >= FButtonAsks.size() || FButtonAsks.at(index) == asks)
        return;
    FButtonAsks[index] = asks;
    Q_EMIT buttonAsksChanged(index);
}

const PanelButton &PanelModel::button(int index) const
{
    return index >= 0 && index < buttonCount() ? FButtons.at(index) : NoButton;
}

void PanelModel::setButton(int index, const PanelButton &button)
{
    if (index < 0 || index >= buttonCount() || FButtons.at(index) == button)
        return;
    FButtons[index] = button;
    Q_EMIT buttonChanged(index);
}

void PanelModel::setLineCount(int count)
{
    count = std::max(0, count);
    if (count == lineCount())
        return;
    // These four run in parallel, one entry per line, and much of the code checks an index against
    // lineCount alone before using the others. All have to be resized before the signal lets a
    // slot in.
    FLines.resize(count);
    FLineConfigs.resize(count);
    FWatch.resize(size_t(count));
    FReceived.resize(size_t(count));
    FIndex.invalidate();
    Q_EMIT lineCountChanged(count);
}

// Reading a line is what formats a value still waiting, so code that needs the current text must
// come through here or call settle first. The reference points into FLines and may not outlive a
// change of the line count.
const PanelLine &PanelModel::line(int index) const
{
    if (index < 0 || index >= lineCount())
        return NoLine;
    settle(index);
    return FLines.at(index);
}

// Turns the pending raw value into the shown text. It sends no signal, because takeValue announced
// the change when the value began to wait; this also lets const readers call it. The index must be
// in range.
void PanelModel::settle(int index) const
{
    ReceivedValue &r = FReceived[size_t(index)];
    if (!r.IsPending)
        return;
    PanelLine &l = FLines[index];
    l.Text = LineText(l.Format, r.Pending);
    r.ShowsNumber = ReadsAsDecimalNumber(r.Pending);
    // The shown value's room takes the next pending one.
    r.Shown.swap(r.Pending);
    r.IsPending = false;
    // From here on Shown is the raw value behind the text, which lets takeValue recognise a repeat
    // without formatting it.
    r.ShowsReceived = true;
}

// valueArrived goes out for each value of an existing line, even a repeat that changes nothing,
// whereas lineChanged reports only changes.
void PanelModel::receiveValue(int index, const QString &value)
{
    if (index < 0 || index >= lineCount())
        return;
    takeValue(index, value);
    // After the line took it: the limit state is the value's own.
    Q_EMIT valueArrived(index, value);
}

void PanelModel::takeValue(int index, const QString &value)
{
    const LineLimits &limits = FWatch[size_t(index)].Limits;
    if (!(limits == NoLimits)) {
        // Every value counts: for the limits, the stale time and the history. No
        // value waits here: setting the limits settled it.
        const QString &format = FLines.at(index).Format;
        const bool trend = limits.TrendSeconds > 0;
        // The number is read only if a format or the history will use it.
        const std::optional<double> number = format.isEmpty() && !trend ? std::nullopt : ReadNumber(value);
        setText(index, LineText(format, value, number), ReadsAsDecimalNumber(value));
        // Has to follow setText, which marks the text as not coming from a value.
        FReceived[size_t(index)].FromValue = true;
        // With a trend but no number in the value, valueReceived tries the shown text instead.
        valueReceived(index, trend ? number : std::nullopt);
        return;
    }
    ReceivedValue &r = FReceived[size_t(index)];
    r.FromValue = true;
    // The line has been announced as changed and not read since, so the newer value just replaces
    // the waiting one. A thousand values between two reads cost one signal and one formatting.
    if (r.IsPending) {
        assignKeepingRoom(r.Pending, value);
        return;
    }
    // Raw value is compared with raw value. After a format change ShowsReceived is false, so the
    // same value is taken again and shown in the new format.
    if (r.ShowsReceived && r.Shown == value)
        return;
    // Stored before the signal, since a slot that reads the line settles it at once.
    assignKeepingRoom(r.Pending, value);
    r.IsPending = true;
    Q_EMIT lineChanged(index, LinePart::Text);
}

PanelLine *PanelModel::at(int index)
{
    return index >= 0 && index < lineCount() ? &FLines[index] : nullptr;
}

template<class T>
void PanelModel::setPart(int index, T PanelLine::*member, const T &value, LinePart what)
{
    PanelLine *l = at(index);
    if (!l)
        return;
    ReceivedValue &r = FReceived[size_t(index)];
    // Done before the comparison below, because an equal text must still drop a waiting value. If
    // the line shows 5 while 7 waits, setting the text to 5 sends no signal, yet the 7 must not
    // appear later.
    if (what == LinePart::Text) {
        // A text set outright replaces a value still pending.
        r.Pending = QString();
        r.IsPending = false;
        r.ShowsReceived = false;
        r.FromValue = false;
    } else if (what == LinePart::Format) {
        // A pending value was received under the format it is shown in.
        settle(index);
        r.ShowsReceived = false;
    }
    if (l->*member == value)
        return;
    l->*member = value;
    // findLine looks only at captions and at whether a line exists, so other parts leave its index
    // valid.
    if (what == LinePart::Caption || what == LinePart::Exists)
        FIndex.invalidate();
    // The text's own signal comes first; a change of limit state and an alarm packet follow from
    // evaluateLimits.
    Q_EMIT lineChanged(index, what);
    if (what == LinePart::Text)
        evaluateLimits(index, FWatch[size_t(index)].Limits.AlarmPacket);
}

void PanelModel::setLine(int index, const PanelLine &line)
{
    setPart(index, &PanelLine::Exists, line.Exists, LinePart::Exists);
    setPart(index, &PanelLine::Caption, line.Caption, LinePart::Caption);
    setPart(index, &PanelLine::Dimension, line.Dimension, LinePart::Dimension);
    setPart(index, &PanelLine::Format, line.Format, LinePart::Format);
    // The text comes after caption and format: it may set off an alarm packet, which carries the
    // caption, and a waiting value is settled by the format change before the text discards it.
    setText(index, line.Text);
    setPart(index, &PanelLine::TagColor, line.TagColor, LinePart::TagColor);
}

void PanelModel::setCaption(int index, const QString &caption)
{
    setPart(index, &PanelLine::Caption, caption, LinePart::Caption);
}

void PanelModel::setDimension(int index, const QString &dimension)
{
    setPart(index, &PanelLine::Dimension, dimension, LinePart::Dimension);
}

void PanelModel::setFormat(int index, const QString &format)
{
    setPart(index, &PanelLine::Format, format, LinePart::Format);
}

void PanelModel::setText(int index, const QString &text)
{
    const PanelLine *l = at(index);
    if (!l)
        return;
    // An unchanged text keeps its flag, which may stem from the raw value rather than from the
    // formatted text.
    setText(index, text, l->Text == text ? FReceived[size_t(index)].ShowsNumber : ReadsAsDecimalNumber(text));
}

void PanelModel::setText(int index, const QString &text, bool number)
{
    if (!at(index))
        return;
    // Set first: the alarm packet that may follow reads it.
    FReceived[size_t(index)].ShowsNumber = number;
    setPart(index, &PanelLine::Text, text, LinePart::Text);
}

bool PanelModel::showsNumber(int index) const
{
    if (index < 0 || index >= lineCount())
        return false;
    // The flag belongs to the shown text, so a waiting value has to be settled before it is read.
    settle(index);
    return FReceived[size_t(index)].ShowsNumber;
}

QString PanelModel::wireText(int index) const
{
    const QString &text = line(index).Text;
    // Only a text that came from a number is converted; in other texts a comma is left as it is.
    return showsNumber(index) ? DecimalToWire(text) : text;
}

void PanelModel::setTagColor(int index, TColor color)
{
    setPart(index, &PanelLine::TagColor, color, LinePart::TagColor);
}

void PanelModel::setExists(int index, bool exists)
{
    setPart(index, &PanelLine::Exists, exists, LinePart::Exists);
}

void PanelModel::setLineConfig(int index, const NumiraConfig &config)
{
    if (index < 0 || index >= lineCount())
        return;
    // The whole configuration is kept, as lineConfig starts from it and replaces only what the
    // panel can change. The line itself starts with an empty text, which also drops a waiting
    // value.
    FLineConfigs[index] = config;
    setLine(index, {config.CaptionString, config.Dimension, config.FormatString, QString(), config.TagColor, true});
}

NumiraConfig PanelModel::lineConfig(int index) const
{
    NumiraConfig c = FLineConfigs.value(index);
    const PanelLine &shown = line(index);
    c.CaptionString = shown.Caption;
    c.Dimension = shown.Dimension;
    c.FormatString = shown.Format;
    c.TagColor = shown.TagColor;
    // Font, background and margins are the panel's, the same for each line, and replace whatever
    // the line's own configuration held.
    c.FontName = FLinesFont.Name;
    c.FontSize = FLinesFont.Size;
    c.FontColor = FLinesFont.Color;
    c.BackgroundColor = FBackgroundColor;
    c.LeftMargin = FSettings.PosCaptions;
    c.RightDivider = FSettings.PosValues;
    return c;
}

std::optional<int> PanelModel::findLine(QStringView caption) const
{
    return FIndex.find(caption, lineCount(), [this](int i) -> std::optional<QString> {
        // Reads FLines directly rather than through line(), so a search by caption does not format
        // waiting values.
        const PanelLine &l = FLines.at(i);
        return l.Exists ? std::optional<QString>(l.Caption) : std::nullopt;
    });
}

void PanelModel::setVersionLine(const QString &line)
{
    FVersionLine = line;
}

void PanelModel::setWindowVisible(bool visible)
{
    // Only notes the state; requestShow below only asks for a change through its signal and leaves
    // this flag alone.
    FWindowVisible = visible;
}

void PanelModel::requestShow(bool visible)
{
    Q_EMIT showRequested(visible);
}

PanelModel::LineWatch *PanelModel::watch(int index)
{
    return index >= 0 && size_t(index) < FWatch.size() ? &FWatch[size_t(index)] : nullptr;
}

const LineLimits &PanelModel::limits(int index) const
{
    return index >= 0 && size_t(index) < FWatch.size() ? FWatch[size_t(index)].Limits : NoLimits;
}

void PanelModel::setLimits(int index, const LineLimits &limits)
{
    LineWatch *found = watch(index);
    if (!found || found->Limits == limits)
        return;
    LineWatch &w = *found;
    // The stale time runs from now when it is first turned on, or an old time of arrival could
    // make the line stale at once. Changing one running stale time to another keeps the age.
    const bool staleStarts = limits.StaleSeconds > 0 && w.Limits.StaleSeconds == 0;
    // Limits removed while in alarm still tell the peer that the alarm is over.
    const QString packet = limits.AlarmPacket.isEmpty() ? w.Limits.AlarmPacket : limits.AlarmPacket;
    w.Limits = limits;
    w.History.setWindowSeconds(limits.TrendSeconds);
    if (staleStarts)
        w.LastValueMs = now();
    Q_EMIT lineChanged(index, LinePart::Limits);
    // Judges the text under the new limits but from the old state, so the deadband may still hold
    // it. It also settles a waiting value, which takeValue relies on once limits are set.
    evaluateLimits(index, packet);
    // Applies a changed stale time at once: cut from 60 to 10 seconds, it makes a value 30 seconds
    // old stale now.
    checkStale();
}

LimitState PanelModel::limitState(int index) const
{
    return index >= 0 && size_t(index) < FWatch.size() ? FWatch[size_t(index)].State : LimitState::Normal;
}

bool PanelModel::isStale(int index) const
{
    return index >= 0 && size_t(index) < FWatch.size() && FWatch[size_t(index)].Stale;
}

// Means something only while a stale time or trend is set, since valueReceived does not note the
// time of arrival otherwise.
qint64 PanelModel::valueAgeMs(int index) const
{
    return index >= 0 && size_t(index) < FWatch.size() ? now() - FWatch[size_t(index)].LastValueMs : 0;
}

const LineHistory &PanelModel::history(int index) const
{
    return index >= 0 && size_t(index) < FWatch.size() ? FWatch[size_t(index)].History : NoHistory;
}

void PanelModel::resetStats(int index)
{
    if (LineWatch *w = watch(index))
        w->History.resetStats(now());
}

// Judges the shown text, not the raw value, and signals only when the state differs. The packet
// pattern is a parameter because setLimits may need the one from the limits just removed.
void PanelModel::evaluateLimits(int index, const QString &packet)
{
    LineWatch *w = watch(index);
    if (!w)
        return;
    settle(index);
    const PanelLine &l = FLines.at(index);
    const LimitState from = w->State;
    const LimitState to = EvaluateLimitsText(w->Limits, l.Text, from);
    if (to == from)
        return;
    // Stored before the signals, so a slot that asks for limitState gets the new state.
    w->State = to;
    Q_EMIT lineChanged(index, LinePart::LimitState);
    if (SendsAlarmPacket(from, to) && !packet.isEmpty())
        // The value goes out as GetValue answers it: a number with "." whatever the locale.
        Q_EMIT alarmPacket(index, AlarmPacketText(packet, l.Caption, to, wireText(index),
                                                  QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)));
}

bool PanelModel::showsReceivedValue(int index) const
{
    return index >= 0 && index < lineCount() && FReceived[size_t(index)].FromValue;
}

void PanelModel::valueReceived(int index, std::optional<double> number)
{
    LineWatch *w = watch(index);
    // Without a stale time or a trend there is nothing to note: setLimits starts
    // the stale timing afresh when it is turned on.
    if (!w || (w->Limits.StaleSeconds <= 0 && w->Limits.TrendSeconds <= 0))
        return;
    const qint64 t = now();
    w->LastValueMs = t;
    // A new value ends staleness right away instead of waiting for the next checkStale.
    if (w->Stale) {
        w->Stale = false;
        Q_EMIT lineChanged(index, LinePart::Stale);
    }
    if (w->Limits.TrendSeconds <= 0)
        return;
    if (!number)
        number = ReadNumber(line(index).Text);
    // A value replacing the newest point came with a new text, which repaints the
    // line anyway; only a new point is worth a signal.
    if (number && w->History.add(t, *number))
        Q_EMIT lineChanged(index, LinePart::History);
}

// Returns whether a line has a stale time at all, which tells the caller if further checks are of
// use. A line without one loses its stale mark here.
bool PanelModel::checkStale()
{
    const qint64 t = now();
    bool timing = false;
    for (size_t i = 0; i < FWatch.size(); ++i) {
        LineWatch &w = FWatch[i];
        const int seconds = w.Limits.StaleSeconds;
        timing = timing || seconds > 0;
        // The limit itself counts as stale: with 5 seconds, an age of 4999 ms is fresh and 5000 ms
        // is stale.
        const bool stale = seconds > 0 && t - w.LastValueMs >= qint64(seconds) * 1000;
        if (stale != w.Stale) {
            w.Stale = stale;
            Q_EMIT lineChanged(int(i), LinePart::Stale);
        }
    }
    // Sent on each call, changes or not.
    Q_EMIT staleChecked();
    return timing;
}

void PanelModel::setLimitColors(TColor warning, TColor alarm)
{
    if (warning == FWarningColor && alarm == FAlarmColor)
        return;
    FWarningColor = warning;
    FAlarmColor = alarm;
    Q_EMIT limitColorsChanged();
}

void PanelModel::setClock(Clock clock)
{
    // Times already noted are not converted, so a clock changed while values are held mixes two
    // scales in their ages. An empty clock brings back the steady one.
    FClock = std::move(clock);
}

qint64 PanelModel::now() const
{
    return FClock ? FClock() : steadyMs();
}

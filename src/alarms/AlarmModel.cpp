/*
 * Runs one alarm state machine per panel line. A change of limits in the panel model reaches
 * noteCondition, which evaluates the line at once or lets it wait out the frame; evaluate compares
 * the present condition with the stored state, and setState stores the new state, writes the
 * history record and emits the signals. Operators act through acknowledge, shelve and unshelve,
 * which end in setState as well. While a line is shelved, evaluate leaves it alone until unshelve
 * looks at it afresh. Unacknowledged alarms can be saved as JSON and put back by restore.
 */
#include "AlarmModel.h"

#include "PanelModel.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// What line() returns for an index out of range; it returns a reference, so this has to outlive
// the call.
const AlarmModel::LineAlarm NoLine;

const QString VersionKey = QStringLiteral("version");
const QString AlarmsKey = QStringLiteral("alarms");
const QString CaptionKey = QStringLiteral("caption");
const QString StateKey = QStringLiteral("state");
const QString PriorityKey = QStringLiteral("priority");
const QString ValueKey = QStringLiteral("value");
const QString SinceKey = QStringLiteral("since");

} // namespace

AlarmModel::AlarmModel(PanelModel &model, QObject *parent)
    : QObject(parent)
    , FModel(model)
{
    FFrameTimer.setSingleShot(true);
    connect(&FFrameTimer, &QTimer::timeout, this, &AlarmModel::flushPending);
    FShelveTimer.setInterval(1000);
    connect(&FShelveTimer, &QTimer::timeout, this, &AlarmModel::checkShelving);
    connect(&FModel, &PanelModel::lineChanged, this,
            [this](int index, PanelModel::LinePart what) { onLineChanged(index, int(what)); });
    connect(&FModel, &PanelModel::lineCountChanged, this, &AlarmModel::onLineCount);
    // The signals tell only of later changes, so the lines already in the panel are taken over
    // here.
    onLineCount(FModel.lineCount());
}

void AlarmModel::setClock(Clock clock)
{
    FClock = std::move(clock);
}

qint64 AlarmModel::now() const
{
    return FClock ? FClock() : QDateTime::currentMSecsSinceEpoch();
}

const AlarmModel::LineAlarm &AlarmModel::line(int index) const
{
    return index >= 0 && index < lineCount() ? FLines[size_t(index)] : NoLine;
}

// The pointer goes into FLines and is void once onLineCount resizes it.
AlarmModel::LineAlarm *AlarmModel::at(int index)
{
    return index >= 0 && index < lineCount() ? &FLines[size_t(index)] : nullptr;
}

// Lines cut off lose their alarms without a history record; lines added are evaluated at once, so
// one already beyond a limit starts in alarm.
void AlarmModel::onLineCount(int count)
{
    const int old = lineCount();
    FLines.resize(size_t(std::max(count, 0)));
    FChangedMs.resize(FLines.size(), 0);
    // A waiting index must still name a line: with 9 waiting and the count down to 8, it is
    // dropped.
    for (auto it = FPending.begin(); it != FPending.end();)
        it = *it >= count ? FPending.erase(it) : std::next(it);
    const bool lost = count < old;
    for (int i = old; i < count; ++i)
        evaluate(i);
    if (lost)
        Q_EMIT unacknowledgedChanged();
}

void AlarmModel::onLineChanged(int index, int what)
{
    // Other parts of a line cannot alter its condition. A value that moves within the same limits
    // therefore costs nothing here and leaves the stored alarm value as it was.
    const auto part = PanelModel::LinePart(what);
    if (part == PanelModel::LinePart::LimitState || part == PanelModel::LinePart::Limits
        || part == PanelModel::LinePart::Exists)
        noteCondition(index);
}

void AlarmModel::noteCondition(int index)
{
    if (!at(index))
        return;
    const qint64 t = now();
    // A change time of 0 means the line has not changed state yet, so its first alarm is never
    // delayed. A negative difference means the clock was set back; the line is then evaluated at
    // once rather than held until the clock catches up.
    const qint64 since = t - FChangedMs[size_t(index)];
    // Within the frame of the last change the line waits: a flood that crosses a
    // limit on every value changes its state once per frame, not once per value.
    if (FChangedMs[size_t(index)] != 0 && since >= 0 && since < FrameMs) {
        // One timer serves all waiting lines, and a line that joins while it runs does not restart
        // it. A first change 30 ms into the frame waits FrameMs - 30 ms.
        FPending.insert(index);
        if (!FFrameTimer.isActive())
            FFrameTimer.start(int(FrameMs - since));
        return;
    }
    evaluate(index);
}

void AlarmModel::flushPending()
{
    FFrameTimer.stop();
    // The set is taken out before the loop: evaluate emits signals, and a slot that causes another
    // change may insert into FPending, which must not be the set being walked.
    const QSet<int> pending = std::exchange(FPending, {});
    for (int index : pending)
        evaluate(index);
}

// A line that no longer exists counts as having no condition, so its active alarm returns or
// clears like any other.
AlarmPriority AlarmModel::condition(int index) const
{
    if (!FModel.line(index).Exists)
        return AlarmPriority::None;
    return AlarmPriorityOf(FModel.limitState(index), line(index).WarningsAlarm);
}

// Compares only the condition of this moment with the stored state. A limit crossed and left again
// while the line waited in its frame leaves no trace.
void AlarmModel::evaluate(int index)
{
    LineAlarm *a = at(index);
    if (!a || a->Shelved)
        return;
    const AlarmPriority c = condition(index);
    const bool active = c != AlarmPriority::None;
    switch (a->State) {
    case AlarmState::Normal:
        if (active)
            setState(index, AlarmState::ActiveUnacknowledged, c, AlarmEvent::Activated);
        break;
    // When the condition goes, the alarm stays until acknowledged and keeps its last priority,
    // since the condition no longer supplies one.
    case AlarmState::ActiveUnacknowledged:
        if (!active)
            setState(index, AlarmState::ReturnedUnacknowledged, a->Priority, AlarmEvent::Returned);
        else if (c != a->Priority)
            setState(index, AlarmState::ActiveUnacknowledged, c, AlarmEvent::PriorityChanged);
        break;
    // Acknowledged alarms clear without another acknowledgement. A falling priority keeps the
    // acknowledgement, a rising one drops it; the comparison needs the enum's numbers to rise with
    // severity.
    case AlarmState::ActiveAcknowledged:
        if (!active)
            setState(index, AlarmState::Normal, AlarmPriority::None, AlarmEvent::Cleared);
        else if (int(c) > int(a->Priority))
            // A higher priority is a new alarm the operator has not seen.
            setState(index, AlarmState::ActiveUnacknowledged, c, AlarmEvent::Activated);
        else if (c != a->Priority)
            setState(index, AlarmState::ActiveAcknowledged, c, AlarmEvent::PriorityChanged);
        break;
    case AlarmState::ReturnedUnacknowledged:
        if (active)
            setState(index, AlarmState::ActiveUnacknowledged, c, AlarmEvent::Activated);
        break;
    }
}

// Needs a valid index; the callers check it. The state is stored before record runs, because
// record copies it from the line, and the signals come last so that slots find both the line and
// the history up to date.
void AlarmModel::setState(int index, AlarmState state, AlarmPriority priority, AlarmEvent event, const QString &by)
{
    LineAlarm &a = FLines[size_t(index)];
    const bool wasUnacknowledged = IsUnacknowledged(a.State);
    const qint64 t = now();
    // SinceMs and Value belong to the start of the present state, so a mere change of priority
    // keeps them. Shelved and Unshelved are named because they may go from Normal to Normal, which
    // the comparison of states would miss.
    if (a.State != state || event == AlarmEvent::Activated || event == AlarmEvent::Shelved
        || event == AlarmEvent::Unshelved) {
        a.SinceMs = t;
        a.Value = FModel.wireText(index).trimmed();
    }
    a.State = state;
    a.Priority = priority;
    // Only changes caused by the condition start a frame; an operator's action does not delay the
    // next alarm. A clock reading of 0 is stored as 1, as 0 stands for "not changed yet".
    if (event != AlarmEvent::Acknowledged && event != AlarmEvent::Shelved && event != AlarmEvent::Unshelved)
        FChangedMs[size_t(index)] = t == 0 ? 1 : t;
    record(index, event, by);
    Q_EMIT alarmChanged(index);
    // Also sent when an alarm stays unacknowledged but changes priority, so a listener may get it
    // with the count unchanged.
    if (wasUnacknowledged || IsUnacknowledged(state))
        Q_EMIT unacknowledgedChanged();
}

void AlarmModel::record(int index, AlarmEvent event, const QString &by)
{
    const LineAlarm &a = FLines[size_t(index)];
    AlarmRecord r;
    r.TimeMs = now();
    r.Line = index;
    r.Caption = FModel.line(index).Caption;
    r.Event = event;
    r.State = a.State;
    r.Priority = a.Priority;
    r.Value = FModel.wireText(index).trimmed();
    r.By = by;
    FHistory.add(r);
    // Passes on the stored record, whose texts are cut to length, not the local one. It is a
    // reference into the history and lasts only until that record is dropped.
    Q_EMIT recordAdded(FHistory.at(FHistory.size() - 1));
}

void AlarmModel::setWarningsAlarm(int index, bool on)
{
    LineAlarm *a = at(index);
    if (!a || a->WarningsAlarm == on)
        return;
    a->WarningsAlarm = on;
    // Takes effect at once, without waiting for a frame.
    evaluate(index);
}

void AlarmModel::setBlink(bool on)
{
    if (FBlink == on)
        return;
    FBlink = on;
    Q_EMIT optionsChanged();
}

void AlarmModel::setNotify(bool on)
{
    if (FNotify == on)
        return;
    FNotify = on;
    Q_EMIT optionsChanged();
}

AlarmModel::Result AlarmModel::acknowledge(int index, const QString &by)
{
    LineAlarm *a = at(index);
    if (!a)
        return Result::NoSuchLine;
    if (a->State == AlarmState::Normal)
        return Result::NotInAlarm;
    if (a->State == AlarmState::ActiveAcknowledged)
        return Result::AlreadyAcknowledged;
    // Set before setState, so that slots of alarmChanged already see who acknowledged and when.
    a->AcknowledgedBy = by.left(AlarmHistory::MaxFieldChars);
    a->AcknowledgedMs = now();
    // An alarm restored at start, or whose return waits in its frame, is judged by
    // its condition now: acknowledged and still active, or over.
    const AlarmPriority c = condition(index);
    if (c != AlarmPriority::None)
        setState(index, AlarmState::ActiveAcknowledged, c, AlarmEvent::Acknowledged, by);
    else
        setState(index, AlarmState::Normal, AlarmPriority::None, AlarmEvent::Acknowledged, by);
    return Result::Done;
}

int AlarmModel::acknowledgeAll(const QString &by)
{
    int count = 0;
    for (int i = 0; i < lineCount(); ++i) {
        // acknowledge is asked only for unacknowledged lines, so no refusals arise and the count
        // is that of the alarms changed.
        if (IsUnacknowledged(FLines[size_t(i)].State) && acknowledge(i, by) == Result::Done)
            ++count;
    }
    return count;
}

// Shelving a line again is allowed: it replaces the time and the name and adds another record.
AlarmModel::Result AlarmModel::shelve(int index, int seconds, const QString &by)
{
    LineAlarm *a = at(index);
    if (!a)
        return Result::NoSuchLine;
    if (seconds < 1 || seconds > MaxShelveSeconds)
        return Result::BadTime;
    // Nothing is lost by dropping a waiting change, since unshelve evaluates the line by its
    // condition at that time.
    FPending.remove(index);
    a->Shelved = true;
    // Widened before multiplying, so that the milliseconds cannot overflow an int.
    a->ShelvedUntilMs = now() + qint64(seconds) * 1000;
    a->ShelvedBy = by.left(AlarmHistory::MaxFieldChars);
    setState(index, AlarmState::Normal, AlarmPriority::None, AlarmEvent::Shelved, by);
    if (!FShelveTimer.isActive())
        FShelveTimer.start();
    return Result::Done;
}

AlarmModel::Result AlarmModel::unshelve(int index, const QString &by)
{
    LineAlarm *a = at(index);
    if (!a)
        return Result::NoSuchLine;
    // NotInAlarm here means "not shelved"; AlarmCommands::unshelve turns it into its own word.
    if (!a->Shelved)
        return Result::NotInAlarm;
    a->Shelved = false;
    a->ShelvedUntilMs = 0;
    a->ShelvedBy.clear();
    // The state is Normal already; the call is made for its record and signals. If the condition
    // still holds, the history gets two records, Unshelved and then Activated.
    setState(index, AlarmState::Normal, AlarmPriority::None, AlarmEvent::Unshelved, by);
    // Back in annunciation: a condition still there is an alarm the operator has not seen.
    evaluate(index);
    return Result::Done;
}

// Runs once a second, so a shelving ends at the first tick at or after its time. Once a pass finds
// no line still shelved, the timer stops until shelve starts it again.
void AlarmModel::checkShelving()
{
    const qint64 t = now();
    bool any = false;
    for (int i = 0; i < lineCount(); ++i) {
        const LineAlarm &a = FLines[size_t(i)];
        if (!a.Shelved)
            continue;
        if (a.ShelvedUntilMs <= t)
            unshelve(i, tr("time up"));
        else
            any = true;
    }
    if (!any)
        FShelveTimer.stop();
}

QList<int> AlarmModel::currentAlarms() const
{
    QList<int> out;
    for (int i = 0; i < lineCount(); ++i) {
        if (FLines[size_t(i)].State != AlarmState::Normal)
            out.append(i);
    }
    std::stable_sort(out.begin(), out.end(), [this](int x, int y) {
        const LineAlarm &a = FLines[size_t(x)];
        const LineAlarm &b = FLines[size_t(y)];
        if (a.Priority != b.Priority)
            return int(a.Priority) > int(b.Priority);
        return a.SinceMs < b.SinceMs;
    });
    return out;
}

int AlarmModel::unacknowledgedCount() const
{
    return int(
        std::count_if(FLines.begin(), FLines.end(), [](const LineAlarm &a) { return IsUnacknowledged(a.State); }));
}

QByteArray AlarmModel::unacknowledgedJson() const
{
    QJsonArray alarms;
    for (int i = 0; i < lineCount(); ++i) {
        const LineAlarm &a = FLines[size_t(i)];
        if (!IsUnacknowledged(a.State))
            continue;
        alarms.append(QJsonObject{{CaptionKey, FModel.line(i).Caption},
                                  {StateKey, AlarmStateName(a.State)},
                                  {PriorityKey, AlarmPriorityName(a.Priority)},
                                  {ValueKey, a.Value},
                                  {SinceKey, AlarmTimeText(a.SinceMs)}});
    }
    // Nothing to save gives empty bytes, not an empty list. restore would report those as no JSON
    // text, so a caller has to treat them apart.
    if (alarms.isEmpty())
        return {};
    return QJsonDocument(QJsonObject{{VersionKey, 1}, {AlarmsKey, alarms}}).toJson(QJsonDocument::Indented);
}

// The lines must exist before this is called, as alarms are matched by caption. Only a text
// unreadable as a whole sets error; a single unusable entry is skipped and merely missing from the
// restored count.
AlarmModel::RestoreResult AlarmModel::restore(const QByteArray &json)
{
    RestoreResult result;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        result.error = tr("it is no JSON text (%1 at byte %2)").arg(error.errorString()).arg(error.offset);
        return result;
    }
    // A missing version reads as 0 and is refused like a wrong one.
    if (!doc.isObject() || doc.object().value(VersionKey).toInt() != 1 || !doc.object().value(AlarmsKey).isArray()) {
        result.error = tr("it is no list of alarms of version 1");
        return result;
    }
    for (const QJsonValue &v : doc.object().value(AlarmsKey).toArray()) {
        const QJsonObject o = v.toObject();
        const std::optional<int> index = FModel.findLine(o.value(CaptionKey).toString());
        const std::optional<AlarmState> state = AlarmStateFromName(o.value(StateKey).toString());
        const std::optional<AlarmPriority> priority = AlarmPriorityFromName(o.value(PriorityKey).toString());
        const std::optional<qint64> since = AlarmTimeFromText(o.value(SinceKey).toString());
        if (!index || !state || !IsUnacknowledged(*state) || !priority || *priority == AlarmPriority::None || !since)
            continue;
        LineAlarm &a = FLines[size_t(*index)];
        // What the running panel has found already wins over the saved text. This also makes the
        // second of two entries for one line fall away.
        if (a.State != AlarmState::Normal || a.Shelved)
            continue;
        // Set directly, because setState would overwrite the saved time and value with the present
        // ones. The condition is not looked at here: the alarm stands as saved until the line's
        // limits next change or someone acknowledges it.
        a.State = *state;
        a.Priority = *priority;
        a.Value = o.value(ValueKey).toString().left(AlarmHistory::MaxFieldChars);
        a.SinceMs = *since;
        record(*index, AlarmEvent::Restored, {});
        Q_EMIT alarmChanged(*index);
        ++result.restored;
    }
    if (result.restored > 0)
        Q_EMIT unacknowledgedChanged();
    return result;
}

/*
 * Turns a parsed alarm command into calls on the alarm model and a text answer. run picks the
 * handler by the command's index; the handler walks the parameters in order, finds each caption's
 * line through the panel model and appends one "key=result;" entry per parameter. A bad parameter
 * yields its own entry and does not stop the ones after it. The two static number helpers settle a
 * shelving time before shelve touches a line.
 */
#include "AlarmCommands.h"

#include "AlarmModel.h"
#include "CommandTable.h"
#include "PanelModel.h"
#include "ProtocolWords.h"

#include <algorithm>
#include <cmath>

namespace {

namespace W = ProtocolWords;

// Appends to what is there, so a handler calls it once per parameter to keep answer and request in
// step. The views are copied at once, which is why a temporary QString may be passed as result.
void addEntry(QString &parameters, QStringView key, QStringView result)
{
    parameters += key;
    parameters += QLatin1Char('=');
    parameters += result;
    parameters += QLatin1Char(';');
}

// The two results that share "Error" cannot tell the sender more: acknowledging takes no time, and
// an unknown caption is answered "Error" before the model is asked.
QStringView resultWord(AlarmModel::Result result)
{
    switch (result) {
    case AlarmModel::Result::Done:
        return W::OK;
    case AlarmModel::Result::NotInAlarm:
        return W::NotInAlarm;
    case AlarmModel::Result::AlreadyAcknowledged:
        return W::AlreadyAcknowledged;
    case AlarmModel::Result::NoSuchLine:
    case AlarmModel::Result::BadTime:
        break;
    }
    return W::Error;
}

} // namespace

AlarmCommands::AlarmCommands(AlarmModel &alarms, const PanelModel &model)
    : FAlarms(alarms)
    , FModel(model)
{
}

// Must name the same commands as the switch in run: one listed here but not there would be claimed
// and then get no answer.
bool AlarmCommands::isAlarmCommand(const QString &name)
{
    const CommandIndex index = LookupCommand(name);
    return index == CommandIndex::AckAlarm || index == CommandIndex::ShelveAlarm || index == CommandIndex::UnshelveAlarm;
}

std::optional<CommandAnswer> AlarmCommands::run(const QString &name, const QList<ValueRec> &values, const QString &by)
{
    switch (LookupCommand(name)) {
    case CommandIndex::AckAlarm:
        return acknowledge(values, by);
    case CommandIndex::ShelveAlarm:
        return shelve(values, by);
    case CommandIndex::UnshelveAlarm:
        return unshelve(values, by);
    default:
        return std::nullopt;
    }
}

// A caption given twice is run twice: the first entry is "OK", the second "AlreadyAcknowledged" if
// the condition still holds, or "NotInAlarm" if the first one ended the alarm.
std::optional<CommandAnswer> AlarmCommands::acknowledge(const QList<ValueRec> &values, const QString &by)
{
    QString P;
    for (const ValueRec &v : values) {
        if (W::sameWord(v.Name, W::All)) {
            addEntry(P, W::All, QString::number(FAlarms.acknowledgeAll(by)));
            continue;
        }
        if (!W::sameWord(v.Name, W::Value)) {
            addEntry(P, v.Name, W::Error);
            continue;
        }
        const std::optional<int> line = FModel.findLine(v.Value);
        addEntry(P, v.Value, line ? resultWord(FAlarms.acknowledge(*line, by)) : W::Error);
    }
    return CommandAnswer{W::AckAlarmResponse.toString(), P};
}

std::optional<CommandAnswer> AlarmCommands::shelve(const QList<ValueRec> &values, const QString &by)
{
    // One time for every caption of the command, wherever it stands among them.
    std::optional<int> seconds;
    int times = 0;
    for (const ValueRec &v : values) {
        if (W::sameWord(v.Name, W::Minutes)) {
            ++times;
            const std::optional<double> minutes = minutesOf(v.Value);
            seconds = minutes ? shelveSeconds(*minutes) : std::nullopt;
        }
    }
    // Two Minutes parameters void the time even when both are good: "Minutes=5;Minutes=10" leaves
    // times at 2, so nothing is shelved and both are answered "BadTime".
    if (times != 1)
        seconds.reset();
    QString P;
    for (const ValueRec &v : values) {
        if (W::sameWord(v.Name, W::Minutes)) {
            addEntry(P, v.Name, seconds ? W::OK : W::BadTime);
            continue;
        }
        if (!W::sameWord(v.Name, W::Value)) {
            addEntry(P, v.Name, W::Error);
            continue;
        }
        const std::optional<int> line = FModel.findLine(v.Value);
        if (!line)
            addEntry(P, v.Value, W::Error);
        else if (!seconds)
            addEntry(P, v.Value, W::BadTime);
        else
            addEntry(P, v.Value, FAlarms.shelve(*line, *seconds, by) == AlarmModel::Result::Done ? W::OK : W::Error);
    }
    return CommandAnswer{W::ShelveAlarmResponse.toString(), P};
}

std::optional<CommandAnswer> AlarmCommands::unshelve(const QList<ValueRec> &values, const QString &by)
{
    QString P;
    for (const ValueRec &v : values) {
        if (W::sameWord(v.Name, W::All)) {
            int count = 0;
            for (int i = 0; i < FAlarms.lineCount(); ++i) {
                // Testing Shelved first keeps the count to lines that really were shelved; an
                // alarm that comes back on unshelving does not change it.
                if (FAlarms.line(i).Shelved && FAlarms.unshelve(i, by) == AlarmModel::Result::Done)
                    ++count;
            }
            addEntry(P, W::All, QString::number(count));
            continue;
        }
        if (!W::sameWord(v.Name, W::Value)) {
            addEntry(P, v.Name, W::Error);
            continue;
        }
        const std::optional<int> line = FModel.findLine(v.Value);
        if (!line)
            addEntry(P, v.Value, W::Error);
        else
            addEntry(P, v.Value, FAlarms.unshelve(*line, by) == AlarmModel::Result::Done ? W::OK : W::NotShelved);
    }
    return CommandAnswer{W::UnshelveAlarmResponse.toString(), P};
}

std::optional<double> AlarmCommands::minutesOf(QStringView text)
{
    // Digits enough for any time, few enough that the number stays exact.
    constexpr qsizetype MaxDigits = 12;
    // Splits at the first point: "0.5" gives "0" and "5". "5." fails for its empty fraction, ".5"
    // for its empty whole part, and "1.2.3" because its fraction "2.3" is not all digits.
    const qsizetype point = text.indexOf(u'.');
    const QStringView whole = point < 0 ? text : text.first(point);
    const QStringView fraction = point < 0 ? QStringView() : text.sliced(point + 1);
    const auto digits = [](QStringView piece) {
        return std::all_of(piece.begin(), piece.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    if (whole.isEmpty() || whole.size() > MaxDigits || !digits(whole) || (point >= 0 && fraction.isEmpty())
        || fraction.size() > MaxDigits || !digits(fraction))
        return std::nullopt;
    bool ok = false;
    const double minutes = text.toDouble(&ok);
    return ok ? std::optional<double>(minutes) : std::nullopt;
}

std::optional<int> AlarmCommands::shelveSeconds(double minutes)
{
    // Written as a negation so that NaN is refused too. The upper bound is checked before
    // rounding, which keeps the cast to int in range.
    if (!(minutes > 0) || minutes * 60 > AlarmModel::MaxShelveSeconds + 0.5)
        return std::nullopt;
    const int seconds = int(std::lround(minutes * 60));
    // Rounding can still leave the range: 0.005 minutes is 0.3 s and becomes 0, refused, while
    // 0.01 minutes is 0.6 s and becomes 1, accepted.
    if (seconds < 1 || seconds > AlarmModel::MaxShelveSeconds)
        return std::nullopt;
    return seconds;
}

/*
 * Builds the JSON object of one line from the alarm model's record of it, without changing the
 * model. An index outside the lines gives the object of a default record, not an error.
 */
#include "AlarmJson.h"

#include "AlarmModel.h"

namespace alarmjson {

QJsonObject line(const AlarmModel &alarms, int index)
{
    const AlarmModel::LineAlarm &a = alarms.line(index);
    // Only an alarm still active was acknowledged by somebody; a Normal line has no alarm to name.
    const bool acknowledged = a.State == AlarmState::ActiveAcknowledged;
    // The flag decides, not the time: the model keeps the name and time of the last
    // acknowledgement after the alarm clears, and they must not show then.
    const auto time = [](bool has, qint64 ms) {
        return has ? QJsonValue(AlarmTimeText(ms)) : QJsonValue(QJsonValue::Null);
    };
    // All nine keys are present in each object; what does not apply is null, or empty text for
    // "since".
    return QJsonObject{{QStringLiteral("state"), AlarmStateName(a.State)},
                       {QStringLiteral("priority"), AlarmPriorityName(a.Priority)},
                       {QStringLiteral("value"), a.Value},
                       {QStringLiteral("since"), a.SinceMs == 0 ? QString() : AlarmTimeText(a.SinceMs)},
                       {QStringLiteral("acknowledged"), a.acknowledged()},
                       {QStringLiteral("shelved"), a.Shelved},
                       {QStringLiteral("shelvedUntil"), time(a.Shelved, a.ShelvedUntilMs)},
                       {QStringLiteral("acknowledgedBy"),
                        acknowledged ? QJsonValue(a.AcknowledgedBy) : QJsonValue(QJsonValue::Null)},
                       {QStringLiteral("acknowledgedAt"), time(acknowledged, a.AcknowledgedMs)}};
}

} // namespace alarmjson

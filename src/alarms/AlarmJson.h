#pragma once
// A line's alarm as JSON, for the views that read the alarms from afar (the
// browser view's API and stream): the names and texts of the MQTT bridge's
// "alarm/<caption>" topic, "state", "priority", "value", "since" (ISO 8601 in
// UTC, empty before the first change), "acknowledged" and "shelved", with
// "shelvedUntil" (ISO 8601 while shelved, else null), "acknowledgedBy" and
// "acknowledgedAt" (the last acknowledgement of an acknowledged alarm, else null).

#include <QJsonObject>

class AlarmModel;

namespace alarmjson {

QJsonObject line(const AlarmModel &alarms, int index);

} // namespace alarmjson

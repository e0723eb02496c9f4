#pragma once
// The words of alarm management: the state of a line's alarm, the priority of
// the condition that raised it and the events its history records.
//
// A line is Normal until its value goes beyond a limit that alarms; it is then
// active and unacknowledged until an operator acknowledges it. Acknowledged, it
// stays active until the value is back; back before the acknowledgement, it is
// returned but unacknowledged until then. A warning is an alarm of Low priority,
// an alarm limit one of High priority.

#include "LineLimits.h"

#include <QString>
#include <QStringView>

#include <optional>

enum class AlarmState { Normal, ActiveUnacknowledged, ActiveAcknowledged, ReturnedUnacknowledged };

// None: no limit that alarms is crossed.
enum class AlarmPriority { None = 0, Low = 1, High = 2 };

enum class AlarmEvent {
    Activated,       // Normal or returned -> active unacknowledged, or a higher priority while acknowledged
    PriorityChanged, // still active, now of another priority
    Returned,        // active unacknowledged -> returned unacknowledged
    Cleared,         // active acknowledged -> Normal
    Acknowledged,    // -> active acknowledged or Normal
    Shelved,         // taken out of annunciation for a time
    Unshelved,       // back in annunciation (its time is up, or asked)
    Restored,        // read back at start from the file beside the configuration
};

// "Normal", "ActiveUnacknowledged", "ActiveAcknowledged", "ReturnedUnacknowledged".
QString AlarmStateName(AlarmState state);
std::optional<AlarmState> AlarmStateFromName(QStringView name);
// "None", "Low", "High".
QString AlarmPriorityName(AlarmPriority priority);
std::optional<AlarmPriority> AlarmPriorityFromName(QStringView name);
// "Activated", "PriorityChanged", ...
QString AlarmEventName(AlarmEvent event);

// Whether the state waits for an acknowledgement.
bool IsUnacknowledged(AlarmState state);

// The priority a limit state raises: High beyond an alarm limit, Low beyond a
// warning limit when warnings alarm on the line, None otherwise.
AlarmPriority AlarmPriorityOf(LimitState state, bool warningsAlarm);

// A time in milliseconds since the epoch as ISO 8601 in UTC with milliseconds
// ("2027-01-03T20:40:00.123Z"), and back; nothing for a text that is no such time.
QString AlarmTimeText(qint64 msSinceEpoch);
std::optional<qint64> AlarmTimeFromText(const QString &text);

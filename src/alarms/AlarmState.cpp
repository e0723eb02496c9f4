/*
 * Gives the alarm enums their texts, ranks a limit state as a priority and converts times to and
 * from text. The name functions use an enumerator's value as its index in a table, and the reverse
 * lookups turn the index found back into the enumerator.
 */
#include "AlarmState.h"

#include <QDateTime>

namespace {

// The order must stay that of the enum in the header: a name out of place mislabels a state, and a
// missing one makes the lookup read past the end.
constexpr QStringView StateNames[] = {u"Normal", u"ActiveUnacknowledged", u"ActiveAcknowledged",
                                      u"ReturnedUnacknowledged"};
constexpr QStringView PriorityNames[] = {u"None", u"Low", u"High"};
constexpr QStringView EventNames[] = {u"Activated",    u"PriorityChanged", u"Returned",  u"Cleared",
                                      u"Acknowledged", u"Shelved",         u"Unshelved", u"Restored"};

} // namespace

QString AlarmStateName(AlarmState state)
{
    return StateNames[int(state)].toString();
}

std::optional<AlarmState> AlarmStateFromName(QStringView name)
{
    for (int i = 0; i < int(std::size(StateNames)); ++i) {
        // The match is exact, case included; "normal" yields nothing.
        if (name == StateNames[i])
            return AlarmState(i);
    }
    return std::nullopt;
}

QString AlarmPriorityName(AlarmPriority priority)
{
    return PriorityNames[int(priority)].toString();
}

std::optional<AlarmPriority> AlarmPriorityFromName(QStringView name)
{
    for (int i = 0; i < int(std::size(PriorityNames)); ++i) {
        if (name == PriorityNames[i])
            return AlarmPriority(i);
    }
    return std::nullopt;
}

QString AlarmEventName(AlarmEvent event)
{
    return EventNames[int(event)].toString();
}

bool IsUnacknowledged(AlarmState state)
{
    return state == AlarmState::ActiveUnacknowledged || state == AlarmState::ReturnedUnacknowledged;
}

AlarmPriority AlarmPriorityOf(LimitState state, bool warningsAlarm)
{
    if (IsAlarm(state))
        return AlarmPriority::High;
    if (IsWarning(state) && warningsAlarm)
        return AlarmPriority::Low;
    return AlarmPriority::None;
}

QString AlarmTimeText(qint64 msSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::UTC).toString(Qt::ISODateWithMs);
}

std::optional<qint64> AlarmTimeFromText(const QString &text)
{
    // The Z that AlarmTimeText writes marks the text as UTC; a text without an offset would be
    // taken as local time.
    const QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        return std::nullopt;
    return t.toMSecsSinceEpoch();
}

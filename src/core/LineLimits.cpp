/*
 * Checks a line's limits, turns a value into a limit state and builds the text sent when an alarm
 * starts or ends. LimitsError belongs before the rest: EvaluateLimits takes the limits as finite
 * and rising, with a deadband of 0 or more, and does not check them again. No state is kept here;
 * the caller hands back the previous one, and that decides whether the deadband applies.
 */
#include "LineLimits.h"

#include "ReadNumber.h"

#include <cmath>

namespace {

bool beyondHigh(const std::optional<double> &limit, double value, double deadband, bool held)
{
    return limit && (held ? value > *limit - deadband : value > *limit);
}

bool beyondLow(const std::optional<double> &limit, double value, double deadband, bool held)
{
    return limit && (held ? value < *limit + deadband : value < *limit);
}

bool finiteOrUnset(const std::optional<double> &v)
{
    return !v || std::isfinite(*v);
}

// Checks that each limit present is not above the next one present, in the
// order low alarm, low warning, high warning, high alarm.
bool ordered(const LineLimits &l)
{
    const std::optional<double> chain[] = {l.LowAlarm, l.LowWarning, l.HighWarning, l.HighAlarm};
    // The nearest limit set so far, so unset ones in between do not hide a wrong order: low alarm
    // 10 and high alarm 5 fail with both warnings unset.
    std::optional<double> last;
    for (const std::optional<double> &v : chain) {
        if (!v)
            continue;
        if (last && *v < *last)
            return false;
        last = v;
    }
    return true;
}

} // namespace

std::optional<QString> LimitsError(const LineLimits &l)
{
    // Comes first because NaN compares false with everything: it would slip through the order
    // check and the test for a negative deadband.
    if (!finiteOrUnset(l.LowAlarm) || !finiteOrUnset(l.LowWarning) || !finiteOrUnset(l.HighWarning)
        || !finiteOrUnset(l.HighAlarm) || !std::isfinite(l.Deadband))
        return QStringLiteral("a limit is not a finite number");
    if (!ordered(l))
        return QStringLiteral("the limits must rise from low alarm, low warning, high warning to high alarm");
    if (l.Deadband < 0)
        return QStringLiteral("the deadband must not be negative");
    if (l.StaleSeconds < 0 || l.StaleSeconds > LineLimits::MaxSeconds)
        return QStringLiteral("the stale time must be 0 to %1 seconds").arg(LineLimits::MaxSeconds);
    if (l.TrendSeconds < 0 || l.TrendSeconds > LineLimits::MaxSeconds)
        return QStringLiteral("the trend time must be 0 to %1 seconds").arg(LineLimits::MaxSeconds);
    return std::nullopt;
}

bool IsAlarm(LimitState state)
{
    return state == LimitState::LowAlarm || state == LimitState::HighAlarm;
}

bool IsWarning(LimitState state)
{
    return state == LimitState::LowWarning || state == LimitState::HighWarning;
}

QString LimitStateName(LimitState state)
{
    switch (state) {
    case LimitState::Normal:
        return QStringLiteral("Normal");
    case LimitState::LowWarning:
        return QStringLiteral("LowWarning");
    case LimitState::HighWarning:
        return QStringLiteral("HighWarning");
    case LimitState::LowAlarm:
        return QStringLiteral("LowAlarm");
    case LimitState::HighAlarm:
        return QStringLiteral("HighAlarm");
    }
    return {};
}

LimitState EvaluateLimits(const LineLimits &l, double value, LimitState previous)
{
    if (std::isnan(value))
        return LimitState::Normal;
    const double d = l.Deadband;
    // An alarm is held only by the same alarm, a warning by the warning or the alarm on its side.
    // With high warning 80, high alarm 90 and deadband 5, a fall from 92 to 78 ends the alarm but
    // gives HighWarning, since 78 is above 75.
    const bool wasHigh = previous == LimitState::HighWarning || previous == LimitState::HighAlarm;
    const bool wasLow = previous == LimitState::LowWarning || previous == LimitState::LowAlarm;
    // Alarms are tried before warnings, because a value beyond an alarm limit is normally beyond
    // the warning limit too.
    if (beyondHigh(l.HighAlarm, value, d, previous == LimitState::HighAlarm))
        return LimitState::HighAlarm;
    if (beyondLow(l.LowAlarm, value, d, previous == LimitState::LowAlarm))
        return LimitState::LowAlarm;
    if (beyondHigh(l.HighWarning, value, d, wasHigh))
        return LimitState::HighWarning;
    if (beyondLow(l.LowWarning, value, d, wasLow))
        return LimitState::LowWarning;
    return LimitState::Normal;
}

LimitState EvaluateLimitsText(const LineLimits &limits, QStringView text, LimitState previous)
{
    if (!limits.hasLimits())
        return LimitState::Normal;
    const std::optional<double> number = ReadNumber(text);
    return number ? EvaluateLimits(limits, *number, previous) : LimitState::Normal;
}

bool SendsAlarmPacket(LimitState from, LimitState to)
{
    // Steps between Normal and a warning send nothing; a fall from HighAlarm to HighWarning does.
    return from != to && (IsAlarm(from) || IsAlarm(to));
}

QString AlarmPacketText(const QString &pattern, const QString &caption, LimitState state, const QString &value,
                        const QString &time)
{
    // One pass, so a caption or value holding a placeholder is not replaced again.
    static const QString names[] = {QStringLiteral("%caption%"), QStringLiteral("%state%"), QStringLiteral("%value%"),
                                    QStringLiteral("%time%")};
    const QString values[] = {caption, LimitStateName(state), value.trimmed(), time};
    QString out;
    out.reserve(pattern.size() + 32);
    qsizetype i = 0;
    while (i < pattern.size()) {
        bool replaced = false;
        for (int k = 0; k < 4 && !replaced; ++k) {
            if (QStringView(pattern).mid(i).startsWith(names[k], Qt::CaseInsensitive)) {
                out += values[k];
                i += names[k].size();
                replaced = true;
            }
        }
        // A character that starts no placeholder is copied alone and the search goes on at the
        // next one: "%%Value%" with the value 12 gives "%12".
        if (!replaced)
            out += pattern.at(i++);
    }
    return out;
}

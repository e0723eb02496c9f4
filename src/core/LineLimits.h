#pragma once
// A line's limits and what follows from them: the limit state of a value, with a
// deadband against flicker, and the text of the packet sent when the line enters
// or leaves the alarm state.
//
// A value exactly at a limit is inside it: a line is beyond a high limit only
// when its value is greater than the limit, beyond a low one only when it is
// smaller. Once beyond, it stays so until the value is back inside by more than
// the deadband (at high limit - deadband or below, at low limit + deadband or
// above). A text that is no number has no limit state (Normal).

#include <QString>
#include <QStringView>

#include <optional>

struct LineLimits
{
    std::optional<double> LowAlarm;
    std::optional<double> LowWarning;
    std::optional<double> HighWarning;
    std::optional<double> HighAlarm;
    double Deadband = 0;
    int StaleSeconds = 0; // 0: values never go stale
    int TrendSeconds = 0; // 0: no history, no sparkline
    QString AlarmPacket;  // empty: nothing is sent

    // The largest stale and trend time, one day.
    static constexpr int MaxSeconds = 86400;

    bool isOff() const { return *this == LineLimits(); }
    bool hasLimits() const { return LowAlarm || LowWarning || HighWarning || HighAlarm; }

    friend bool operator==(const LineLimits &, const LineLimits &) = default;
};

// Why limits cannot be used (a low limit above a high one, a warning outside its
// alarm, a negative deadband or time, a time above MaxSeconds, a limit that is
// not finite); nothing when they can. Equal limits are allowed.
std::optional<QString> LimitsError(const LineLimits &limits);

enum class LimitState { Normal, LowWarning, HighWarning, LowAlarm, HighAlarm };

bool IsAlarm(LimitState state);
bool IsWarning(LimitState state);
// "Normal", "LowWarning", "HighWarning", "LowAlarm", "HighAlarm".
QString LimitStateName(LimitState state);

// The state of value under limits, given the state the line had before.
LimitState EvaluateLimits(const LineLimits &limits, double value, LimitState previous);
// As above for a value text, read as the panel reads numbers (ReadNumber); a text
// that is no number gives Normal.
LimitState EvaluateLimitsText(const LineLimits &limits, QStringView text, LimitState previous);

// Whether a change from one state to another sends the alarm packet: the line
// entered or left the alarm state, or jumped from one alarm to the other.
bool SendsAlarmPacket(LimitState from, LimitState to);

// The packet text with %caption%, %state%, %value% (trimmed) and %time% (the
// time of the change, as given: ISO 8601) replaced; other text, unknown
// placeholders included, stays as written.
QString AlarmPacketText(const QString &pattern, const QString &caption, LimitState state, const QString &value,
                        const QString &time = {});

#pragma once
// The fixed words of the remote command protocol, exactly as they travel.

#include <QStringView>

namespace ProtocolWords {

inline constexpr QStringView GetValueResponse = u"GetValueResponse";
inline constexpr QStringView SetValueResponse = u"SetValueResponse";
inline constexpr QStringView GetTagColorResponse = u"GetTagColorResponse";
inline constexpr QStringView SetTagColorResponse = u"SetTagColorResponse";
inline constexpr QStringView GetVersionResponse = u"GetVersionResponse";
inline constexpr QStringView ShowResponse = u"ShowResponse";
// Sent bare, with no parameters, for a command of no known name.
inline constexpr QStringView UnknownCommand = u"Unknown command";

inline constexpr QStringView Value = u"Value"; // request parameter name; the Show argument
inline constexpr QStringView OK = u"OK";
inline constexpr QStringView Error = u"Error";
inline constexpr QStringView Version = u"Version"; // GetVersion response parameter
inline constexpr QStringView Status = u"Status";   // Show response parameter and Show argument
inline constexpr QStringView Hide = u"Hide";
inline constexpr QStringView Normal = u"Normal";
inline constexpr QStringView Visible = u"Visible";
inline constexpr QStringView Hidden = u"Hidden";

// Alarm management: the answers of AckAlarm, ShelveAlarm and UnshelveAlarm, their
// parameters and their entries.
inline constexpr QStringView AckAlarmResponse = u"AckAlarmResponse";
inline constexpr QStringView ShelveAlarmResponse = u"ShelveAlarmResponse";
inline constexpr QStringView UnshelveAlarmResponse = u"UnshelveAlarmResponse";
inline constexpr QStringView All = u"All";
inline constexpr QStringView Minutes = u"Minutes";
inline constexpr QStringView NotInAlarm = u"NotInAlarm";
inline constexpr QStringView AlreadyAcknowledged = u"AlreadyAcknowledged";
inline constexpr QStringView NotShelved = u"NotShelved";
inline constexpr QStringView BadTime = u"BadTime";

// Protocol words match with the case of ASCII letters ignored and nothing else
// folded, so the panel's locale (a Turkish dotless i) never changes what a
// client's command means.
constexpr bool sameWord(QStringView received, QStringView word)
{
    if (received.size() != word.size())
        return false;
    const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    for (qsizetype i = 0; i < received.size(); ++i) {
        // Mostly sent as written here: folded only where they differ.
        const char16_t a = received[i].unicode();
        const char16_t b = word[i].unicode();
        if (a != b && fold(a) != fold(b))
            return false;
    }
    return true;
}

} // namespace ProtocolWords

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

inline constexpr QStringView Value = u"Value";     // request parameter name; the Show argument
inline constexpr QStringView OK = u"OK";
inline constexpr QStringView Error = u"Error";
inline constexpr QStringView Version = u"Version"; // GetVersion response parameter
inline constexpr QStringView Status = u"Status";   // Show response parameter and Show argument
inline constexpr QStringView Hide = u"Hide";
inline constexpr QStringView Normal = u"Normal";
inline constexpr QStringView Visible = u"Visible";
inline constexpr QStringView Hidden = u"Hidden";

} // namespace ProtocolWords

#pragma once
// The one table of remote command names.

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>

// Indexes of the table; Unknown is every other name, the empty one included.
enum class CommandIndex : int {
    GetValue = 0,
    SetValue = 1,
    GetTagColor = 2,
    SetTagColor = 3,
    GetVersion = 4,
    Show = 5,
    // Alarm management (AlarmCommands, orvane_alarms).
    AckAlarm = 6,
    ShelveAlarm = 7,
    UnshelveAlarm = 8,
    Unknown = 9,
};

inline constexpr size_t CommandCount = 9;

struct CommandEntry
{
    CommandIndex Index;
    QStringView Name;         // "GetValue"
    QStringView ResponseName; // "GetValueResponse"
};

// The known commands, in index order.
const std::array<CommandEntry, CommandCount> &CommandTable();

// The index of a command name: compared whole with the case of ASCII letters
// ignored, whatever the locale; no trimming, no prefixes (" GetValue" is Unknown).
CommandIndex LookupCommand(QStringView name);

// True for a name that is itself an answer: a response name (case ignored as
// for commands) or exactly "Unknown command". Answering one would let two
// panels answer each other for ever.
bool IsAnswerName(const QString &name);

// The response name of a known command; empty for Unknown.
QStringView ResponseNameOf(CommandIndex index);

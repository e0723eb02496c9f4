/*
 * Finds remote command names and their answer names by scanning one constant table, so a row added
 * there serves the lookup by name, the answer check and the lookup by index alike.
 */
#include "CommandTable.h"

#include "ProtocolWords.h"

namespace {

// Keep as many rows as CommandCount: a missing one would be zero-filled, and its empty name would
// make LookupCommand turn an empty name into GetValue.
constexpr std::array<CommandEntry, CommandCount> kCommands{{
    {CommandIndex::GetValue, u"GetValue", ProtocolWords::GetValueResponse},
    {CommandIndex::SetValue, u"SetValue", ProtocolWords::SetValueResponse},
    {CommandIndex::GetTagColor, u"GetTagColor", ProtocolWords::GetTagColorResponse},
    {CommandIndex::SetTagColor, u"SetTagColor", ProtocolWords::SetTagColorResponse},
    {CommandIndex::GetVersion, u"GetVersion", ProtocolWords::GetVersionResponse},
    {CommandIndex::Show, u"Show", ProtocolWords::ShowResponse},
    // Alarm management.
    {CommandIndex::AckAlarm, u"AckAlarm", ProtocolWords::AckAlarmResponse},
    {CommandIndex::ShelveAlarm, u"ShelveAlarm", ProtocolWords::ShelveAlarmResponse},
    {CommandIndex::UnshelveAlarm, u"UnshelveAlarm", ProtocolWords::UnshelveAlarmResponse},
}};

} // namespace

const std::array<CommandEntry, CommandCount> &CommandTable()
{
    return kCommands;
}

CommandIndex LookupCommand(QStringView name)
{
    for (const CommandEntry &c : kCommands) {
        if (ProtocolWords::sameWord(name, c.Name))
            return c.Index;
    }
    return CommandIndex::Unknown;
}

bool IsAnswerName(const QString &name)
{
    // Case counts here, unlike in the loop below: "unknown command" is no answer name,
    // "showresponse" is.
    if (name == ProtocolWords::UnknownCommand)
        return true;
    for (const CommandEntry &c : kCommands) {
        if (ProtocolWords::sameWord(name, c.ResponseName))
            return true;
    }
    return false;
}

QStringView ResponseNameOf(CommandIndex index)
{
    for (const CommandEntry &c : kCommands) {
        if (c.Index == index)
            return c.ResponseName;
    }
    // Unknown has no row, so it ends here.
    return {};
}

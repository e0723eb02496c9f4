#include "CommandTable.h"

#include "ProtocolWords.h"

#include <QLocale>

namespace {

constexpr std::array<CommandEntry, 6> kCommands{{
    {CommandIndex::GetValue, u"GetValue", ProtocolWords::GetValueResponse},
    {CommandIndex::SetValue, u"SetValue", ProtocolWords::SetValueResponse},
    {CommandIndex::GetTagColor, u"GetTagColor", ProtocolWords::GetTagColorResponse},
    {CommandIndex::SetTagColor, u"SetTagColor", ProtocolWords::SetTagColorResponse},
    {CommandIndex::GetVersion, u"GetVersion", ProtocolWords::GetVersionResponse},
    {CommandIndex::Show, u"Show", ProtocolWords::ShowResponse},
}};

} // namespace

const std::array<CommandEntry, 6> &CommandTable()
{
    return kCommands;
}

CommandIndex LookupCommand(const QString &name)
{
    const QLocale locale;
    const QString wanted = locale.toLower(name);
    for (const CommandEntry &c : kCommands) {
        if (locale.toLower(c.Name.toString()) == wanted)
            return c.Index;
    }
    return CommandIndex::Unknown;
}

QStringView ResponseNameOf(CommandIndex index)
{
    for (const CommandEntry &c : kCommands) {
        if (c.Index == index)
            return c.ResponseName;
    }
    return {};
}

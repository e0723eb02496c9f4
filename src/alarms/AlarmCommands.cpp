#include "AlarmCommands.h"

#include "AlarmModel.h"
#include "CommandTable.h"
#include "PanelModel.h"
#include "ProtocolWords.h"

namespace {

namespace W = ProtocolWords;

void addEntry(QString &parameters, QStringView key, QStringView result)
{
    parameters += key;
    parameters += QLatin1Char('=');
    parameters += result;
    parameters += QLatin1Char(';');
}

QStringView resultWord(AlarmModel::Result result)
{
    switch (result) {
    case AlarmModel::Result::Done:
        return W::OK;
    case AlarmModel::Result::NotInAlarm:
        return W::NotInAlarm;
    case AlarmModel::Result::AlreadyAcknowledged:
        return W::AlreadyAcknowledged;
    case AlarmModel::Result::NoSuchLine:
    case AlarmModel::Result::BadTime:
        break;
    }
    return W::Error;
}

} // namespace

AlarmCommands::AlarmCommands(AlarmModel &alarms, const PanelModel &model)
    : FAlarms(alarms)
    , FModel(model)
{
}

bool AlarmCommands::isAlarmCommand(const QString &name)
{
    return LookupCommand(name) == CommandIndex::AckAlarm;
}

std::optional<CommandAnswer> AlarmCommands::run(const QString &name, const QList<ValueRec> &values, const QString &by)
{
    if (LookupCommand(name) == CommandIndex::AckAlarm)
        return acknowledge(values, by);
    return std::nullopt;
}

std::optional<CommandAnswer> AlarmCommands::acknowledge(const QList<ValueRec> &values, const QString &by)
{
    QString P;
    for (const ValueRec &v : values) {
        if (W::sameWord(v.Name, W::All)) {
            addEntry(P, W::All, QString::number(FAlarms.acknowledgeAll(by)));
            continue;
        }
        if (!W::sameWord(v.Name, W::Value)) {
            addEntry(P, v.Name, W::Error);
            continue;
        }
        const std::optional<int> line = FModel.findLine(v.Value);
        addEntry(P, v.Value, line ? resultWord(FAlarms.acknowledge(*line, by)) : W::Error);
    }
    return CommandAnswer{W::AckAlarmResponse.toString(), P};
}

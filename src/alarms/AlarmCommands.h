#pragma once
// The alarm commands of the line protocol, run on the alarm model:
//
//   AckAlarm;Value=<caption>[;Value=<caption>...]   acknowledges those lines
//   AckAlarm;All=                                    acknowledges every alarm
//
// answered "AckAlarmResponse;" with an entry per parameter: "<caption>=OK;" for
// an alarm acknowledged, "<caption>=NotInAlarm;" for a line in no alarm,
// "<caption>=AlreadyAcknowledged;" for one acknowledged before,
// "<caption>=Error;" for a caption of no line, "All=<count>;" with the number of
// alarms acknowledged, and "<name>=Error;" for any other parameter. Only an
// entry "OK" or a count above 0 changed anything. Nothing is thrown.

#include "CommandExecutor.h"

#include <QList>
#include <QString>

class AlarmModel;
class PanelModel;

class AlarmCommands
{
public:
    AlarmCommands(AlarmModel &alarms, const PanelModel &model);

    // Whether name is one of these commands (ASCII case ignored, as every command).
    static bool isAlarmCommand(const QString &name);
    // Runs the command; by names who asked (the station).
    std::optional<CommandAnswer> run(const QString &name, const QList<ValueRec> &values, const QString &by);
    std::optional<CommandAnswer> acknowledge(const QList<ValueRec> &values, const QString &by);

private:
    AlarmModel &FAlarms;
    const PanelModel &FModel;
};

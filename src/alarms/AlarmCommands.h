#pragma once
// The alarm commands of the line protocol, run on the alarm model:
//
//   AckAlarm;Value=<caption>[;Value=<caption>...]   acknowledges those lines
//   AckAlarm;All=                                    acknowledges every alarm
//   ShelveAlarm;Value=<caption>[;...];Minutes=<m>    shelves those lines for m minutes
//   UnshelveAlarm;Value=<caption>[;Value=...]        puts those lines back in annunciation
//   UnshelveAlarm;All=                               every shelved line
//
// Each is answered "<Command>Response;" with an entry per parameter, in the
// order they came:
// - AckAlarm: "<caption>=OK;" for an alarm acknowledged, "<caption>=NotInAlarm;"
//   for a line in no alarm, "<caption>=AlreadyAcknowledged;" for one
//   acknowledged before, "All=<count>;" with the number of alarms acknowledged.
// - ShelveAlarm: "<caption>=OK;" for a line shelved, "Minutes=OK;" for the time
//   taken. The time is the command's one Minutes parameter (minutesOf, 1 s to
//   AlarmModel::MaxShelveSeconds); with none, several or one out of range nothing
//   is shelved: each caption and each Minutes is answered "BadTime".
// - UnshelveAlarm: "<caption>=OK;" for a line unshelved, "<caption>=NotShelved;"
//   for one that was not, "All=<count>;" with the number of lines unshelved.
// In each, "<caption>=Error;" names a caption of no line and "<name>=Error;" any
// other parameter. Only an entry "OK" of a caption or a count above 0 changed
// anything. Nothing is thrown.

#include "CommandExecutor.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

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
    std::optional<CommandAnswer> shelve(const QList<ValueRec> &values, const QString &by);
    std::optional<CommandAnswer> unshelve(const QList<ValueRec> &values, const QString &by);

    // A number of minutes as the commands and the MQTT topic take it: digits with
    // at most one "." and digits after it ("15", "0.5"), nothing else (no sign,
    // no blanks); nothing for any other text.
    static std::optional<double> minutesOf(QStringView text);
    // The minutes in whole seconds, rounded, when that is a shelving time (1 s to
    // AlarmModel::MaxShelveSeconds); nothing otherwise.
    static std::optional<int> shelveSeconds(double minutes);

private:
    AlarmModel &FAlarms;
    const PanelModel &FModel;
};

#pragma once
// The configuration section of the alarms' own settings:
//
//   <ARX name="Alarms">
//     <NTP_INT name="HistorySize" .../>     records the history keeps (1 to 100000)
//     <NTP_BOOL name="Blink" .../>          false: the banner does not blink
//     <NTP_BOOL name="Notify" .../>         true: desktop notifications while hidden
//     <ARX name="Line3">  WarningsAlarm (Boolean): false when the line alarms on
//                         its alarm limits only
//
// Only what differs from the defaults (1000 records, blinking, no notifications,
// warnings alarm) is listed,
// and a panel without such a setting has no section at all, so it saves as it
// did before these settings existed.

#include <QString>
#include <QStringList>

#include <vector>

class AlarmModel;
class PanelModel;
class TArx;

struct AlarmsSectionRead
{
    int HistorySize;
    bool Blink = true;
    bool Notify = false;
    std::vector<bool> WarningsAlarm; // one per line of the model; true where unset or unusable
    // One entry per setting that could not be used, naming it.
    QStringList Errors;
};

inline const QString AlarmsSectionName = QStringLiteral("Alarms");

// The section's text as a bag of its own, or empty when the panel needs none.
QString AlarmsSectionXml(const AlarmModel &alarms, const PanelModel &model);
AlarmsSectionRead ReadAlarmsSection(const TArx &store, const PanelModel &model);
// Applies what was read.
void ApplyAlarmsSection(const AlarmsSectionRead &read, AlarmModel &alarms);
// Copies into store's section what previous's section holds and this version does
// not write (unknown keys, subsections of no line), where store lacks it.
void KeepUnknownAlarmsSettings(TArx &store, const TArx &previous, int previousLineCount);

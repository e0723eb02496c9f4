#pragma once
// The configuration section of the lines' limits, stale and trend times, alarm
// packets and the two limit colours:
//
//   <ARX name="LineLimits">
//     <NTP_INT name="WarningColor" .../>  <NTP_INT name="AlarmColor" .../>
//     <ARX name="Line3">  LowAlarm, LowWarning, HighWarning, HighAlarm, Deadband
//                         (texts, numbers with "." whatever the locale),
//                         StaleSeconds, TrendSeconds (integers), AlarmPacket (text)
//
// A line lists only what is set; a line with nothing set is left out, and a panel
// with no line set and the default colours has no section at all, so it saves as
// it did before these settings existed.

#include "LineLimits.h"
#include "ColorValue.h"

#include <QString>
#include <QStringList>

#include <vector>

class PanelModel;
class TArx;

struct LimitsSectionRead
{
    std::vector<LineLimits> Lines; // one per line asked for; off where unset or unusable
    TColor WarningColor;
    TColor AlarmColor;
    // One entry per line (or colour) that could not be used, naming it.
    QStringList Errors;
};

inline const QString LimitsSectionName = QStringLiteral("LineLimits");

// The section's text as a bag of its own, or empty when the panel needs none.
QString LimitsSectionXml(const PanelModel &model);
// The section of store's root for lines 0..lineCount-1; captions name the lines in
// errors, and one error names the subsections of no line (Line0, one past the count).
LimitsSectionRead ReadLimitsSection(const TArx &store, const PanelModel &model);
// Copies into store's section what previous's section holds and this version does
// not know (keys, line subsections' keys, other subsections), where store lacks
// it, so a newer version's settings survive a save; known settings stay as written.
// A subsection of no line of previous's lineCount (Line0, one past the count) is
// copied whole, as read: ReadLimitsSection reported it and used none of it.
void KeepUnknownLimitsSettings(TArx &store, const TArx &previous, int previousLineCount);

#pragma once
// How the event log is shown: kept with the log's owner, which saves it, while the
// view that shows it may live in another library or not exist at all.

#include "EventLog.h"

struct EventLogViewSettings
{
    // The view clamps column widths to this range; the owner keeps them clamped alike.
    static constexpr int MinColumnWidth = 20;
    static constexpr int MaxColumnWidth = 2000;

    int maxEntries = EventLog::DefaultMaxEntries;
    bool autoScroll = true;
    int timeColumnWidth = 100;
    int stationColumnWidth = 140;
    bool operator==(const EventLogViewSettings &) const = default;
};

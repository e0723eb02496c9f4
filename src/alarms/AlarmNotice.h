#pragma once
// What a desktop notification tells of an alarm, and when one is due: an alarm
// that enters (Activated) while the panel's notifications are on and its window
// is hidden or minimised. Returns, acknowledgements and shelving are seen in the
// window and told by no notification.

#include "AlarmHistory.h"

#include <QString>

#include <optional>

struct AlarmNotice
{
    QString Summary;       // "Alarm: Temp"
    QString Body;          // "95 at 21:40:03 (Tank farm)"
    bool Critical = false; // an alarm limit, not a warning
};

// windowShown: the window is visible and not minimised. panel: the window's
// title, naming the panel in the body when it has one.
std::optional<AlarmNotice> AlarmNoticeFor(const AlarmRecord &record, bool notifyOn, bool windowShown,
                                          const QString &panel = {});

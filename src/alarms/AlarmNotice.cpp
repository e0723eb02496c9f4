/*
 * Turns one alarm record into the summary and body of a desktop notification, or into nothing when
 * none is due.
 */
#include "AlarmNotice.h"

#include <QDateTime>
#include <QObject>

std::optional<AlarmNotice> AlarmNoticeFor(const AlarmRecord &record, bool notifyOn, bool windowShown,
                                          const QString &panel)
{
    if (!notifyOn || windowShown || record.Event != AlarmEvent::Activated)
        return std::nullopt;
    AlarmNotice notice;
    notice.Critical = record.Priority == AlarmPriority::High;
    const QString caption = record.Caption.isEmpty() ? QObject::tr("line %1").arg(record.Line + 1) : record.Caption;
    notice.Summary = (notice.Critical ? QObject::tr("Alarm: %1") : QObject::tr("Warning: %1")).arg(caption);
    const QString time =
        QDateTime::fromMSecsSinceEpoch(record.TimeMs).toLocalTime().toString(QStringLiteral("HH:mm:ss"));
    // Both texts go in by one arg call, so a value holding "%2" stays as it is.
    notice.Body = QObject::tr("%1 at %2").arg(record.Value, time);
    if (!panel.isEmpty())
        notice.Body += QStringLiteral(" (%1)").arg(panel);
    return notice;
}

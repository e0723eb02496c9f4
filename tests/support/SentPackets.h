#pragma once
// What a protocol control's event log shows the panel sent, for the tests of
// the remote commands.

#include "EventLog.h"

#include <QString>
#include <QStringList>

// Every packet sent since the log was last emptied, "station: text", the peer
// named "peer"; the log is emptied.
inline QStringList takeSentPackets(EventLog &log, const QString &peer)
{
    QStringList out;
    for (int i = 0; i < log.count(); ++i) {
        const EventLogEntry &e = log.at(i);
        if (e.direction == EventLogEntry::Direction::Out)
            out.append((e.station == peer ? QStringLiteral("peer") : e.station) + QStringLiteral(": ") + e.text);
    }
    log.clear();
    return out;
}

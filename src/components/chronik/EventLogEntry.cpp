#include "EventLogEntry.h"

#include <QDateTime>

QString EventLogEntry::directionText(Direction direction)
{
    switch (direction) {
    case Direction::In:
        return QStringLiteral("IN");
    case Direction::Out:
        return QStringLiteral("OUT");
    case Direction::Error:
        return QStringLiteral("ERROR");
    case Direction::Info:
        return QStringLiteral("INFO");
    }
    return {};
}

QString EventLogEntry::hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QString EventLogEntry::toLogLine(bool withRaw) const
{
    QString line = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    line += u' ';
    line += directionText(direction).leftJustified(5);
    line += u' ';
    line += station.isEmpty() ? QStringLiteral("-") : station;
    line += u' ';
    line += text;
    if (withRaw && !raw.isEmpty()) {
        line += QStringLiteral(" [");
        line += hex(raw);
        line += u']';
    }
    return line;
}

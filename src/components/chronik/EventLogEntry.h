#pragma once
// One entry of the event log.

#include <QByteArray>
#include <QString>

struct EventLogEntry
{
    enum class Direction { In, Out, Error, Info };

    qint64 msecsSinceEpoch = 0;
    Direction direction = Direction::Info;
    QString station;
    QString text;
    QByteArray raw; // the bytes as they crossed the wire, when known

    static QString directionText(Direction direction);
    // "2026-12-15 12:00:00.123 IN  127.0.0.1:5000 GetValue;Value=Speed"
    QString toLogLine(bool withRaw) const;
    // The bytes as hexadecimal pairs separated by blanks.
    static QString hex(const QByteArray &bytes);
};

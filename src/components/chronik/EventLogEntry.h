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
    // The bytes are the text's characters (a packet of ASCII only): raw is not kept.
    bool rawIsText = false;
    // The lengths before shorten(): text in characters, raw in bytes.
    qsizetype textLength = -1; // -1: text is whole
    qsizetype rawLength = -1;

    static QString directionText(Direction direction);
    // "2026-12-15 12:00:00.123 IN  127.0.0.1:5000 GetValue;Value=Speed", control
    // characters escaped, a shortened text marked with its full length.
    QString toLogLine(bool withRaw) const;
    // The bytes as hexadecimal pairs separated by blanks.
    static QString hex(const QByteArray &bytes);
    // text with control characters (and the line and direction marks that can
    // forge or reorder a line on a terminal) written as \r, \n, \t or \xHH / \uHHHH.
    static QString escaped(const QString &text);
    // The text as shown: escaped, with "… (N characters)" when shortened.
    QString shownText() const;
    QString shownRaw() const;
    // The bytes as they crossed the wire, when known (empty otherwise).
    QByteArray rawBytes() const { return rawIsText ? text.toLatin1() : raw; }

    // Keeps at most maxChars of text and maxRaw bytes of raw, noting the full lengths.
    void shorten(qsizetype maxChars, qsizetype maxRaw);
};

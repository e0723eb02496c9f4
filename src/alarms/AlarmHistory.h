#pragma once
// The last state changes of the panel's alarms, oldest first, with their times.
//
// Bounded twice: at most maxEntries records (1000 unless set, 1 to 100000) and
// at most MaxBytes of text in them; the oldest go first. A record's caption,
// value and name of who acted are cut to MaxFieldChars each, so one record never
// costs more than a few hundred bytes, whatever the input.

#include "AlarmState.h"

#include <QList>
#include <QString>

#include <deque>
#include <optional>

struct AlarmRecord
{
    qint64 TimeMs = 0; // since the epoch
    int Line = -1;     // index of the line
    QString Caption;
    AlarmEvent Event = AlarmEvent::Activated;
    AlarmState State = AlarmState::Normal; // after the event
    AlarmPriority Priority = AlarmPriority::None;
    QString Value; // the line's value as the wire carries it
    QString By;    // who acknowledged, shelved or unshelved; empty for the value's changes

    friend bool operator==(const AlarmRecord &, const AlarmRecord &) = default;
};

// Which records rows() returns; an unset field takes every record.
struct AlarmFilter
{
    QString Caption; // compared whole, case ignored
    std::optional<qint64> FromMs;
    std::optional<qint64> ToMs; // inclusive
    QList<AlarmEvent> Events;
    AlarmPriority MinPriority = AlarmPriority::None;
};

class AlarmHistory
{
public:
    static constexpr int DefaultEntries = 1000;
    static constexpr int MaxEntries = 100000;
    static constexpr qsizetype MaxBytes = 1024 * 1024;
    static constexpr qsizetype MaxFieldChars = 64;

    explicit AlarmHistory(int maxEntries = DefaultEntries);

    int maxEntries() const { return FMaxEntries; }
    // Held to 1..MaxEntries; the oldest records beyond it go at once.
    void setMaxEntries(int maxEntries);

    void add(AlarmRecord record);
    void clear();
    qsizetype size() const { return qsizetype(FRecords.size()); }
    qsizetype bytes() const { return FBytes; }
    const AlarmRecord &at(qsizetype i) const { return FRecords[size_t(i)]; }

    QList<AlarmRecord> rows(const AlarmFilter &filter = {}) const;

    // The rows as CSV (RFC 4180, CRLF line ends) under a header line:
    // Time,Line,Caption,Event,State,Priority,Value,By. Times in ISO 8601, UTC.
    // A field that a spreadsheet would read as a formula gets a leading "'".
    static QString toCsv(const QList<AlarmRecord> &rows);
    // Writes toCsv(rows) in UTF-8 to path through QSaveFile; why it failed, or nothing.
    static std::optional<QString> writeCsv(const QString &path, const QList<AlarmRecord> &rows);

private:
    static qsizetype cost(const AlarmRecord &record);
    void trim();

    std::deque<AlarmRecord> FRecords;
    int FMaxEntries;
    qsizetype FBytes = 0;
};

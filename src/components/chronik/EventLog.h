#pragma once
// The event log: a bounded list of entries, the oldest dropped first, and an
// optional log file receiving every entry. Appending is cheap and raises no
// signal, so a flood of packets costs no screen work; views poll revision().

#include "EventLogEntry.h"

#include <QFile>
#include <QObject>
#include <QTimer>

#include <vector>

class EventLog : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultMaxEntries = 1000;
    static constexpr int MaxMaxEntries = 1000000;

    explicit EventLog(QObject *parent = nullptr);
    ~EventLog() override;

    int maxEntries() const { return FMax; }
    // Clamped to 1 .. MaxMaxEntries; the oldest entries beyond it go.
    void setMaxEntries(int count);

    void append(EventLogEntry::Direction direction, const QString &station, const QString &text,
                const QByteArray &raw = {});
    void clear();

    int count() const { return int(FCount); }
    const EventLogEntry &at(int index) const; // 0 is the oldest
    // Changes with every append and clear.
    quint64 revision() const { return FRevision; }

    // Writes every later entry, time-stamped, to fileName (appending). Returns false
    // and leaves logging off when the file cannot be opened; fileError tells why.
    bool setLogFile(bool enabled, const QString &fileName);
    bool isLoggingToFile() const { return FFile.isOpen(); }
    void setLogRawData(bool on) { FLogRaw = on; }
    void flush();

Q_SIGNALS:
    void fileError(const QString &message);

private:
    std::vector<EventLogEntry> FRing;
    size_t FStart = 0;
    size_t FCount = 0;
    int FMax = DefaultMaxEntries;
    quint64 FRevision = 0;
    QFile FFile;
    bool FLogRaw = false;
    QTimer FFlushTimer;
};

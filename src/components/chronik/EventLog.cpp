#include "EventLog.h"

#include <QDateTime>

EventLog::EventLog(QObject *parent)
    : QObject(parent)
{
    // A flood writes through QFile's buffer; the timer bounds how stale the file gets.
    FFlushTimer.setInterval(500);
    connect(&FFlushTimer, &QTimer::timeout, this, &EventLog::flush);
}

EventLog::~EventLog()
{
    flush();
}

void EventLog::setMaxEntries(int count)
{
    count = qBound(1, count, MaxMaxEntries);
    if (count == FMax)
        return;
    std::vector<EventLogEntry> kept;
    const int keep = qMin(int(FCount), count);
    kept.reserve(size_t(keep));
    for (int i = int(FCount) - keep; i < int(FCount); ++i)
        kept.push_back(std::move(FRing[(FStart + size_t(i)) % FRing.size()]));
    FRing = std::move(kept);
    FStart = 0;
    FCount = FRing.size();
    FMax = count;
    ++FRevision;
}

void EventLog::append(EventLogEntry::Direction direction, const QString &station, const QString &text,
                      const QByteArray &raw)
{
    EventLogEntry entry{QDateTime::currentMSecsSinceEpoch(), direction, station, text, raw};
    if (FFile.isOpen()) {
        const QByteArray line = entry.toLogLine(FLogRaw).toUtf8() + '\n';
        if (FFile.write(line) != line.size()) {
            const QString message = tr("Cannot write the event log file %1: %2").arg(FFile.fileName(), FFile.errorString());
            FFile.close();
            FFlushTimer.stop();
            Q_EMIT fileError(message);
        }
    }
    if (FRing.size() < size_t(FMax)) {
        FRing.push_back(std::move(entry));
        ++FCount;
    } else {
        FRing[(FStart + FCount) % FRing.size()] = std::move(entry);
        if (FCount == FRing.size())
            FStart = (FStart + 1) % FRing.size();
        else
            ++FCount;
    }
    ++FRevision;
}

void EventLog::clear()
{
    FRing.clear();
    FStart = 0;
    FCount = 0;
    ++FRevision;
}

const EventLogEntry &EventLog::at(int index) const
{
    return FRing[(FStart + size_t(index)) % FRing.size()];
}

bool EventLog::setLogFile(bool enabled, const QString &fileName)
{
    if (FFile.isOpen() && enabled && FFile.fileName() == fileName)
        return true;
    if (FFile.isOpen()) {
        FFile.close();
        FFlushTimer.stop();
    }
    if (!enabled)
        return true;
    FFile.setFileName(fileName);
    if (fileName.isEmpty() || !FFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        Q_EMIT fileError(tr("Cannot open the event log file \"%1\": %2")
                             .arg(fileName, fileName.isEmpty() ? tr("no file name") : FFile.errorString()));
        return false;
    }
    FFlushTimer.start();
    return true;
}

void EventLog::flush()
{
    if (FFile.isOpen())
        FFile.flush();
}

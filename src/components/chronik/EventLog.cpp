#include "EventLog.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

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
    FMax = count;
    while (FEntries.size() > size_t(FMax))
        dropOldest();
    ++FRevision;
}

void EventLog::dropOldest()
{
    FBytes -= FEntries.front().bytes();
    FEntries.pop_front();
}

void EventLog::append(EventLogEntry::Direction direction, const QString &station, const QString &text,
                      const QByteArray &raw)
{
    add(EventLogEntry{QDateTime::currentMSecsSinceEpoch(), direction, station, text, raw});
}

void EventLog::appendPacket(EventLogEntry::Direction direction, const QString &station, const QString &packet,
                            const QByteArray &raw)
{
    EventLogEntry entry{QDateTime::currentMSecsSinceEpoch(), direction, station, packet, raw};
    entry.rawIsText = raw.isEmpty();
    add(std::move(entry));
}

void EventLog::add(EventLogEntry entry)
{
    if (FFile.isOpen())
        writeToFile(entry); // the file gets the whole text; it has its own bound
    entry.shorten(MaxEntryTextChars, MaxEntryRawBytes);
    FBytes += entry.bytes();
    FEntries.push_back(std::move(entry));
    while (FEntries.size() > size_t(FMax) || (FBytes > MaxTotalBytes && FEntries.size() > 1))
        dropOldest();
    ++FRevision;
}

void EventLog::writeToFile(const EventLogEntry &entry)
{
    const QByteArray line = entry.toLogLine(FLogRaw).toUtf8() + '\n';
    if (FFileBytes > 0 && FFileBytes + line.size() > FFileMaxBytes && !rotate())
        return;
    if (FFile.write(line) != line.size()) {
        const QString message = tr("Cannot write the event log file %1: %2").arg(FFile.fileName(), FFile.errorString());
        FFile.close();
        FFlushTimer.stop();
        Q_EMIT fileError(message);
        return;
    }
    FFileBytes += line.size();
}

bool EventLog::rotate()
{
    const QString name = FFile.fileName();
    FFile.close();
    const auto numbered = [&name](int n) { return name + u'.' + QString::number(n); };
    bool ok = true;
    QString failed;
    // Old files beyond the kept count go, also those left by a larger count before.
    const QFileInfo info(name);
    const QString prefix = info.fileName() + u'.';
    const QStringList siblings = info.dir().entryList(QDir::Files | QDir::Hidden);
    for (const QString &sibling : siblings) {
        bool numberedSibling = false;
        const int n = sibling.startsWith(prefix) ? sibling.sliced(prefix.size()).toInt(&numberedSibling) : 0;
        if (ok && numberedSibling && n >= qMax(1, FFilesKept) && !QFile::remove(info.dir().filePath(sibling))) {
            ok = false;
            failed = sibling;
        }
    }
    for (int n = FFilesKept - 1; ok && n >= 1; --n) {
        if (QFileInfo::exists(numbered(n)) && !QFile::rename(numbered(n), numbered(n + 1))) {
            ok = false;
            failed = numbered(n);
        }
    }
    if (ok && !(FFilesKept == 0 ? QFile::remove(name) : QFile::rename(name, numbered(1)))) {
        ok = false;
        failed = name;
    }
    FFileBytes = 0;
    if (ok && FFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return true;
    FFlushTimer.stop();
    Q_EMIT fileError(ok ? tr("Cannot begin a new event log file %1: %2").arg(name, FFile.errorString())
                        : tr("Cannot rotate the event log file %1: %2 cannot be moved or deleted; logging to the "
                             "file stops")
                              .arg(name, failed));
    FFile.close();
    return false;
}

void EventLog::setFileRotation(qint64 maxBytes, int keep)
{
    FFileMaxBytes = qMax<qint64>(1, maxBytes);
    FFilesKept = qBound(0, keep, MaxFilesKept);
}

void EventLog::clear()
{
    FEntries.clear();
    FBytes = 0;
    ++FRevision;
}

const EventLogEntry &EventLog::at(int index) const
{
    return FEntries[size_t(index)];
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
    FFileBytes = FFile.size();
    FFlushTimer.start();
    return true;
}

void EventLog::flush()
{
    if (FFile.isOpen())
        FFile.flush();
}

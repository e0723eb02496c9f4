#include "EventLog.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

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
    while (FCount > size_t(FMax))
        dropOldest();
    straighten();
    FRing.shrink_to_fit();
    ++FRevision;
}

void EventLog::dropOldest()
{
    Slot &oldest = FRing[FHead];
    FBytes -= bytesOf(oldest.Entry);
    oldest = Slot{}; // its memory goes now, not when the slot is next used
    FHead = FHead + 1 == FRing.size() ? 0 : FHead + 1;
    --FCount;
}

void EventLog::straighten()
{
    if (FHead != 0)
        std::rotate(FRing.begin(), FRing.begin() + std::ptrdiff_t(FHead), FRing.end());
    FHead = 0;
    FRing.resize(FCount);
}

EventLog::Slot &EventLog::nextSlot()
{
    const size_t size = FRing.size();
    if (FCount == size_t(FMax)) {
        // Full (the ring is never larger than the count): the newest takes the oldest's place.
        Slot &oldest = FRing[FHead];
        FBytes -= bytesOf(oldest.Entry);
        FHead = FHead + 1 == size ? 0 : FHead + 1;
        return oldest;
    }
    if (FCount < size) {
        // A slot left free by the byte cap.
        size_t at = FHead + FCount;
        if (at >= size)
            at -= size;
        ++FCount;
        return FRing[at];
    }
    straighten();
    ++FCount;
    return FRing.emplace_back();
}

void EventLog::append(EventLogEntry::Direction direction, const QString &station, const QString &text,
                      const QByteArray &raw)
{
    put(direction, station, text, raw, false);
}

void EventLog::appendPacket(EventLogEntry::Direction direction, const QString &station, const QString &packet,
                            const QByteArray &raw)
{
    put(direction, station, packet, raw, raw.isEmpty());
}

void EventLog::put(EventLogEntry::Direction direction, const QString &station, const QString &text,
                   const QByteArray &raw, bool rawIsText)
{
    const qint64 now = FClock.msecsSinceEpoch();
    if (FFile.isOpen()) {
        // The file gets the whole text (it has its own bound), before the entry
        // takes its slot: a write that fails is reported through fileError, whose
        // handler may log the report, which then comes first.
        EventLogEntry whole{now, direction, station, text, raw};
        whole.rawIsText = rawIsText;
        writeToFile(whole);
    }
    Slot &slot = nextSlot();
    EventLogEntry &entry = slot.Entry;
    entry.msecsSinceEpoch = now;
    entry.direction = direction;
    entry.raw = raw;
    entry.rawIsText = rawIsText;
    entry.textLength = -1;
    entry.rawLength = -1;
    const qsizetype chars = station.size() + text.size();
    if (fitsSlot(chars)) {
        if (!entry.station.isNull())
            entry.station = QString();
        if (!entry.text.isNull())
            entry.text = QString();
        slot.StationChars = qint16(station.size());
        slot.TextChars = qint16(text.size());
        slot.StationNull = station.isNull();
        slot.TextNull = text.isNull();
        // constData(), not utf16(): that would copy a literal to end it with a NUL.
        std::copy_n(reinterpret_cast<const char16_t *>(station.constData()), station.size(), slot.Chars);
        std::copy_n(reinterpret_cast<const char16_t *>(text.constData()), text.size(), slot.Chars + station.size());
    } else {
        slot.StationChars = -1;
        entry.station = station;
        entry.text = text;
    }
    entry.shorten(MaxEntryTextChars, MaxEntryRawBytes); // of characters in the slot, only the bytes can be too long
    FBytes += bytesOf(entry);
    while (FBytes > MaxTotalBytes && FCount > 1)
        dropOldest(); // never the entry just written: it is the newest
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
    std::vector<Slot>().swap(FRing); // its memory goes too
    FHead = 0;
    FCount = 0;
    FBytes = 0;
    ++FRevision;
}

qint64 EventLog::bytesOf(const EventLogEntry &entry)
{
    const qsizetype chars = entry.station.size() + entry.text.size();
    return qint64(sizeof(Slot)) + (fitsSlot(chars) ? 0 : 2 * chars) + entry.raw.size();
}

EventLogEntry EventLog::at(int index) const
{
    const Slot &slot = FRing[ringIndex(index)];
    EventLogEntry entry = slot.Entry;
    if (slot.StationChars >= 0) {
        const auto *chars = reinterpret_cast<const QChar *>(slot.Chars);
        if (!slot.StationNull)
            entry.station = QString(chars, slot.StationChars);
        if (!slot.TextNull)
            entry.text = QString(chars + slot.StationChars, slot.TextChars);
    }
    return entry;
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

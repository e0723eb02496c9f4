#include "EventLog.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// False when the file open in file is no longer the one its name leads to
// (deleted, or replaced by another).
bool stillAtItsName(const QFile &file)
{
#ifdef Q_OS_UNIX
    struct stat atName
    {
    };
    struct stat held
    {
    };
    if (::stat(QFile::encodeName(file.fileName()).constData(), &atName) != 0)
        return false;
    return ::fstat(file.handle(), &held) != 0 || (atName.st_dev == held.st_dev && atName.st_ino == held.st_ino);
#else
    return QFileInfo::exists(file.fileName());
#endif
}

} // namespace

EventLog::EventLog(QObject *parent)
    : QObject(parent)
{
    // A flood writes through FPending; the timer bounds how stale the file gets.
    FFlushTimer.setSingleShot(true);
    FFlushTimer.setInterval(FlushDelayMs);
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
    bumpRevision();
}

void EventLog::bumpRevision()
{
    ++FRevision;
    if (std::exchange(FNotifyChange, false))
        Q_EMIT changed();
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
    if (FFile.isOpen() || FFileFailed) {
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
    bumpRevision();
}

void EventLog::writeToFile(const EventLogEntry &entry)
{
    const QByteArray line = entry.toLogLine(FLogRaw).toUtf8() + '\n';
    if (FFileFailed) {
        retryFile(line);
        return;
    }
    if (FFileBytes > 0 && FFileBytes + line.size() > FFileMaxBytes && !rotate()) {
        if (FFileFailed)
            ++FLostLines;
        return;
    }
    FPending += line;
    FFileBytes += line.size();
    if (FPending.size() >= FileBufferBytes)
        writePending();
    else if (!FFlushTimer.isActive())
        FFlushTimer.start();
}

bool EventLog::writePending()
{
    if (FFileFailed)
        return false;
    if (!FFile.isOpen() || FPending.isEmpty())
        return true;
    std::optional<QString> reason;
    if (!reopenIfGone()) {
        FLostLines += FPending.count('\n');
        reason = FFile.errorString();
    } else {
        reason = writeLines(FPending);
    }
    FPending.resize(0);
    // The file's own size: one begun anew holds only what was written now.
    FFileBytes = FFile.isOpen() ? FFile.size() : 0;
    if (!reason)
        return true;
    FFileFailed = true;
    // Told once: the handler may log it, and that entry tries the file again.
    Q_EMIT fileError(tr("Cannot write the event log file %1: %2; the entries are kept in the log, and each new "
                        "one tries the file again")
                         .arg(FFile.fileName(), *reason));
    return false;
}

void EventLog::retryFile(const QByteArray &line)
{
    if (!reopenIfGone()) {
        ++FLostLines;
        return;
    }
    QByteArray lines;
    if (FLostLines > 0) {
        const QString text = FLostLines == 1 ? tr("1 entry could not be written to this file")
                                             : tr("%1 entries could not be written to this file").arg(FLostLines);
        lines = EventLogEntry{FClock.msecsSinceEpoch(), EventLogEntry::Direction::Info, QString(), text, {}}
                    .toLogLine(false)
                    .toUtf8()
                + '\n';
    }
    lines += line;
    const qint64 lost = FLostLines;
    if (writeLines(lines)) {
        FLostLines = lost + 1;
        return;
    }
    FFileFailed = false;
    FLostLines = 0;
    FFileBytes = FFile.size();
}

std::optional<QString> EventLog::writeLines(const QByteArray &lines)
{
    const qint64 start = FFile.size();
    qint64 written = 0;
    QString reason;
    // A full disk takes part of the text and then refuses the rest with its reason.
    while (written < lines.size()) {
        FFile.unsetError();
        const qint64 n = FFile.write(lines.constData() + written, lines.size() - written);
        if (n <= 0) {
            reason = FFile.error() != QFileDevice::NoError ? FFile.errorString() : tr("the file takes no more");
            break;
        }
        written += n;
    }
    if (written == lines.size())
        return std::nullopt;
    // The torn line goes again, so the file holds whole lines; taking it off
    // needs no room.
    const qsizetype whole = written > 0 ? lines.lastIndexOf('\n', written - 1) + 1 : 0;
    if (written > whole)
        FFile.resize(start + whole);
    FLostLines += lines.sliced(whole).count('\n');
    return reason;
}

bool EventLog::reopenIfGone()
{
    if (FFile.isOpen() && stillAtItsName(FFile))
        return true;
    FFile.close();
    return openFile();
}

bool EventLog::openFile()
{
    // Unbuffered: lines wait in FPending, so what a failed write left is known.
    if (!FFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered))
        return false;
    FFileBytes = FFile.size();
    return true;
}

bool EventLog::rotate()
{
    if (!writePending())
        return false;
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
    if (ok && openFile())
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
    bumpRevision();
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
    if (FFile.isOpen())
        writePending();
    FFile.close();
    FFlushTimer.stop();
    FPending.clear();
    FFileFailed = false;
    FLostLines = 0;
    if (!enabled)
        return true;
    FFile.setFileName(fileName);
    if (fileName.isEmpty() || !openFile()) {
        Q_EMIT fileError(tr("Cannot open the event log file \"%1\": %2")
                             .arg(fileName, fileName.isEmpty() ? tr("no file name") : FFile.errorString()));
        return false;
    }
    return true;
}

void EventLog::flush()
{
    writePending();
}

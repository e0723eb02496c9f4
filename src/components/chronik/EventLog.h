#pragma once
// The event log: a bounded list of entries, the oldest dropped first, and an
// optional log file receiving every entry. Appending is cheap and raises no
// signal but the one a view asked for with notifyNextChange(), so a flood of
// packets costs no screen work; views read revision() when they refresh.
//
// Bounded in memory by entries and by bytes: an entry keeps at most
// MaxEntryTextChars of its text (and MaxEntryRawBytes of its raw bytes), its
// full length noted, and all entries together at most MaxTotalBytes. The file
// is bounded too: past its size limit it is renamed NAME.1 (NAME.1 to NAME.2,
// and so on) and a new one begun; the oldest beyond the kept count is deleted.
// Lines wait in a buffer of at most FileBufferBytes (and one line) before they
// are written, at the latest on the next flush, which comes FlushDelayMs after
// the first line waiting (no timer runs while none waits).
//
// A write that fails (a full disk) takes off the line it tore and is told once
// through fileError; every later entry tries again, the first to succeed after
// a line telling how many entries the file misses. A file deleted or replaced
// while it is written is begun anew at its name.

#include "EntryClock.h"
#include "EventLogEntry.h"

#include <QFile>
#include <QObject>
#include <QTimer>

#include <optional>
#include <vector>

class EventLog : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultMaxEntries = 1000;
    static constexpr int MaxMaxEntries = 1000000;
    static constexpr qsizetype MaxEntryTextChars = 4096;
    static constexpr qsizetype MaxEntryRawBytes = 4096;
    static constexpr qint64 MaxTotalBytes = 64LL * 1024 * 1024;
    static constexpr int DefaultFileMaxMiB = 16;
    static constexpr int MaxFileMaxMiB = 4096;
    static constexpr int DefaultFilesKept = 3;
    static constexpr int MaxFilesKept = 99;
    static constexpr qsizetype FileBufferBytes = 64 * 1024;
    static constexpr int FlushDelayMs = 500;

    explicit EventLog(QObject *parent = nullptr);
    ~EventLog() override;

    int maxEntries() const { return FMax; }
    // Clamped to 1 .. MaxMaxEntries; the oldest entries beyond it go.
    void setMaxEntries(int count);

    void append(EventLogEntry::Direction direction, const QString &station, const QString &text,
                const QByteArray &raw = {});
    // A packet received or sent: raw empty means its bytes are its text's
    // characters (ASCII only), kept once.
    void appendPacket(EventLogEntry::Direction direction, const QString &station, const QString &packet,
                      const QByteArray &raw);
    void clear();

    int count() const { return int(FCount); }
    EventLogEntry at(int index) const; // 0 is the oldest
    // The same entry's direction alone, without building the entry.
    EventLogEntry::Direction directionAt(int index) const { return FRing[ringIndex(index)].Entry.direction; }
    // Changes with every append and clear.
    quint64 revision() const { return FRevision; }
    // changed() is raised once, at the next change of revision().
    void notifyNextChange() { FNotifyChange = true; }
    // What the entries hold, by the estimate the byte cap uses.
    qint64 bytes() const { return FBytes; }
    // What an entry, as shortened, counts towards that: its slot in the ring,
    // and the characters and bytes kept beside it. A slot's own entry, whose
    // station and text are empty while they sit in the slot, counts the same.
    static qint64 bytesOf(const EventLogEntry &entry);

    // Writes every later entry, time-stamped, to fileName (appending). Returns false
    // and leaves logging off when the file cannot be opened; fileError tells why.
    bool setLogFile(bool enabled, const QString &fileName);
    // True while entries reach the file: false when it is off, or while writing
    // it fails.
    bool isLoggingToFile() const { return FFile.isOpen() && !FFileFailed; }
    void setLogRawData(bool on) { FLogRaw = on; }
    // The file's size limit in bytes (at least one line is written to each file)
    // and how many old files are kept (0: the file is simply begun anew).
    void setFileRotation(qint64 maxBytes, int keep);
    // Writes the waiting lines to the file.
    void flush();

Q_SIGNALS:
    void fileError(const QString &message);
    // See notifyNextChange().
    void changed();

private:
    // An entry as the ring keeps it. A short station and text (a packet's, as a
    // rule) sit in the slot's own characters, so that an entry holds no string:
    // the packet's and the answer's strings go as soon as they are handled, and
    // writing over the oldest entry frees nothing. Longer ones are kept in the
    // entry's strings, as they came.
    struct Slot
    {
        static constexpr qsizetype InlineChars = 72;
        EventLogEntry Entry;      // station and text empty while they are inline
        qint16 StationChars = -1; // -1: station and text are in Entry
        qint16 TextChars = 0;
        bool StationNull = false;
        bool TextNull = false;
        char16_t Chars[InlineChars]; // the station's characters, then the text's
    };

    // The slot the next entry goes into: a free one, or the oldest entry's when
    // the count is reached (it is dropped for it).
    Slot &nextSlot();
    // Whether a station and text of these lengths sit in the slot's characters.
    static bool fitsSlot(qsizetype chars) { return chars <= Slot::InlineChars; }
    size_t ringIndex(int index) const
    {
        const size_t at = FHead + size_t(index);
        return at >= FRing.size() ? at - FRing.size() : at;
    }
    void put(EventLogEntry::Direction direction, const QString &station, const QString &text, const QByteArray &raw,
             bool rawIsText);
    void writeToFile(const EventLogEntry &entry);
    // The waiting lines into the file; false when that failed (and was told).
    bool writePending();
    // While writing fails: the line, after the note of what was lost, or nothing.
    void retryFile(const QByteArray &line);
    // Writes lines whole. When the file takes only part, the line it tore is
    // taken off, the lines it misses are counted, and the reason is returned.
    std::optional<QString> writeLines(const QByteArray &lines);
    // Opens the file at its name again when the one held is no longer there;
    // false when it could not be.
    bool reopenIfGone();
    bool openFile();
    bool rotate();
    void dropOldest();
    void bumpRevision();
    // The ring's entries moved so that the oldest is first, its size the count.
    void straighten();

    // A ring: the oldest entry at FHead, the next ones after it, wrapping round.
    // It grows to the entry count and is then written over in place, so an entry
    // costs no allocation of its own and the oldest one's memory is reused.
    std::vector<Slot> FRing;
    size_t FHead = 0;
    size_t FCount = 0;
    int FMax = DefaultMaxEntries;
    qint64 FBytes = 0;
    quint64 FRevision = 0;
    bool FNotifyChange = false;
    QFile FFile;
    QByteArray FPending;   // lines not yet written
    qint64 FFileBytes = 0; // the file's size with the lines waiting
    bool FFileFailed = false;
    qint64 FLostLines = 0; // entries the file misses since writing failed
    qint64 FFileMaxBytes = qint64(DefaultFileMaxMiB) * 1024 * 1024;
    int FFilesKept = DefaultFilesKept;
    bool FLogRaw = false;
    QTimer FFlushTimer;
    EntryClock FClock; // the entries' time stamps
};

#pragma once
// The points on their way to the InfluxDB server, in a file: what the server has
// not taken yet survives a server that is down and a panel that restarts. Bounded
// in bytes: when a chunk does not fit, the oldest chunks go and their points are
// counted as dropped.
//
// The file: a header of two slots, each naming where the oldest chunk not yet
// sent starts (with a sequence number and a checksum, written in turn, so a write
// torn by a crash leaves the other slot whole), then the chunks, each a length,
// its number of points, a checksum and the points' lines. A chunk is appended
// and flushed to the disk; a chunk torn at the end by a crash fails its checksum
// and is cut off when the file is opened again. Sent chunks stay in the file
// until it is empty (it is then cut back to its header) or until they take more
// than a quarter of the bound (the rest is then copied to a new file that
// replaces it), so the file holds at most 1.25 times the bound plus its header.
//
// Not thread-safe: one thread owns a buffer.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <optional>

class InfluxBuffer
{
public:
    static constexpr qint64 DefaultMaxBytes = 64 * 1024 * 1024;
    static constexpr qint64 HeaderBytes = 64;
    static constexpr qint64 ChunkHeaderBytes = 12;

    InfluxBuffer() = default;
    ~InfluxBuffer();
    InfluxBuffer(const InfluxBuffer &) = delete;
    InfluxBuffer &operator=(const InfluxBuffer &) = delete;

    // Opens path (creating it), keeping what it holds of an earlier run; why it
    // cannot be used (another kind of file, a folder that cannot be written), or
    // nothing. maxBytes bounds the chunks not yet sent (at least one chunk's).
    std::optional<QString> open(const QString &path, qint64 maxBytes = DefaultMaxBytes);
    bool isOpen() const { return FFile.isOpen(); }
    QString path() const { return FFile.fileName(); }

    // Appends one chunk of count points (their lines, each ending in '\n'),
    // dropping the oldest chunks while it does not fit; false when the disk
    // refused (error() says why; the buffer is as before).
    bool append(const QByteArray &lines, qint64 count);

    struct Front
    {
        QByteArray lines;
        qint64 points = 0;
        int chunks = 0;
    };
    // The oldest chunks not yet sent, as many as fit in maxPoints and maxBytes
    // (at least one); empty when nothing waits. They are on their way until pop.
    Front front(qint64 maxPoints, qint64 maxBytes);
    // Forgets the chunks the last front gave, as sent: those of them the buffer
    // still holds (a full buffer may have dropped some meanwhile), never more.
    bool pop(int chunks);

    // Points waiting and their bytes (chunk headers included).
    qint64 points() const { return FPoints; }
    qint64 bytes() const { return FBytes; }
    qint64 maxBytes() const { return FMaxBytes; }
    // Points dropped because the buffer was full, since it was opened.
    qint64 dropped() const { return FDropped; }
    QString error() const { return FError; }

private:
    struct ChunkHeader
    {
        quint32 length = 0;
        quint32 points = 0;
        quint32 checksum = 0;
    };
    std::optional<ChunkHeader> readChunkHeader(qint64 offset);
    bool writeHead();
    bool compact();
    bool dropOldest();
    bool sync();

    QFile FFile;
    qint64 FMaxBytes = DefaultMaxBytes;
    // Where the oldest chunk not yet sent starts, and where the file ends.
    qint64 FHead = HeaderBytes;
    qint64 FEnd = HeaderBytes;
    quint64 FSequence = 0;
    qint64 FPoints = 0;
    qint64 FBytes = 0;
    qint64 FDropped = 0;
    // Chunks at the head that the last front gave and no pop or drop took yet.
    int FLent = 0;
    QString FError;
};

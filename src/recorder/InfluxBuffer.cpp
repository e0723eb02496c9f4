/*
 * Keeps chunks of points in a file as a queue between two offsets: append writes at FEnd, front
 * reads from FHead without moving it, and pop and dropOldest move FHead past whole chunks. FPoints
 * and FBytes follow these moves. The moved head reaches the disk through writeHead or as part of
 * compact, so a crash before that leaves an older head, and chunks already sent are sent again.
 * open has to succeed before the other methods have a file to work on.
 */
#include "InfluxBuffer.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include <unistd.h>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("InfluxBuffer", text);
}

constexpr char Magic[8] = {'O', 'R', 'V', 'I', 'F', 'X', 'B', '1'};
constexpr qint64 SlotOffset[2] = {16, 40};
constexpr qint64 SlotBytes = 20;
// A chunk longer than this is a length torn or garbled, never one written here.
constexpr quint32 MaxChunkBytes = 256 * 1024 * 1024;

constexpr std::array<quint32, 256> crcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

// Starts from all ones and inverts the result, so 16 zero bytes do not give 0 and a slot never
// written fails its check in open.
quint32 crc32(const char *data, qint64 size)
{
    static constexpr std::array<quint32, 256> table = crcTable();
    quint32 c = 0xFFFFFFFFu;
    for (qint64 i = 0; i < size; ++i)
        c = table[(c ^ quint8(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray slot(quint64 sequence, qint64 head)
{
    QByteArray bytes(SlotBytes, '\0');
    qToLittleEndian(sequence, bytes.data());
    qToLittleEndian(quint64(head), bytes.data() + 8);
    qToLittleEndian(crc32(bytes.constData(), 16), bytes.data() + 16);
    return bytes;
}

// Fills only the slot picked by the sequence's parity; the other stays zero. Sequence 1 goes to
// offset 40, so the first writeHead, with 2, uses offset 16.
QByteArray header(quint64 sequence, qint64 head)
{
    QByteArray bytes(InfluxBuffer::HeaderBytes, '\0');
    std::memcpy(bytes.data(), Magic, sizeof Magic);
    const QByteArray s = slot(sequence, head);
    std::memcpy(bytes.data() + SlotOffset[sequence % 2], s.constData(), size_t(s.size()));
    return bytes;
}

} // namespace

InfluxBuffer::~InfluxBuffer()
{
    if (FFile.isOpen())
        FFile.close();
}

// flush hands Qt's buffered bytes to the system first; without it fdatasync would have none of
// them to put on the disk.
bool InfluxBuffer::sync()
{
    return FFile.flush() && ::fdatasync(FFile.handle()) == 0;
}

std::optional<QString> InfluxBuffer::open(const QString &path, qint64 maxBytes)
{
    FMaxBytes = std::max<qint64>(maxBytes, 1);
    FFile.setFileName(path);
    if (!FFile.open(QIODevice::ReadWrite))
        return tr("The buffer %1 cannot be opened: %2").arg(path, FFile.errorString());
    const qint64 size = FFile.size();
    FSequence = 1;
    FHead = FEnd = HeaderBytes;
    FPoints = FBytes = FDropped = 0;
    FLent = 0;
    if (size == 0) {
        const QByteArray h = header(FSequence, FHead);
        if (FFile.write(h) != h.size() || !sync()) {
            const QString why = FFile.errorString();
            FFile.close();
            return tr("The buffer %1 cannot be written: %2").arg(path, why);
        }
        return std::nullopt;
    }
    const QByteArray h = FFile.read(HeaderBytes);
    if (h.size() != HeaderBytes || std::memcmp(h.constData(), Magic, sizeof Magic) != 0) {
        FFile.close();
        return tr("%1 is not a buffer of points for the server; it is left as it is").arg(path);
    }
    // The newer of the slots that are whole; neither whole: every chunk is sent
    // again (the server takes a point it has as the same point).
    quint64 best = 0;
    // A slot counts when its checksum matches, and the higher sequence wins: with 7 and 8 both
    // whole, the head of 8 is taken and the next writeHead uses 9, overwriting the slot of 7.
    for (const qint64 offset : SlotOffset) {
        const char *s = h.constData() + offset;
        const auto sequence = qFromLittleEndian<quint64>(s);
        const auto head = qint64(qFromLittleEndian<quint64>(s + 8));
        if (qFromLittleEndian<quint32>(s + 16) != crc32(s, 16) || sequence < best)
            continue;
        best = sequence;
        FSequence = sequence;
        FHead = head;
    }
    // A head outside the file falls back to where the first chunk starts; if the file was cut to
    // its header, the scan below then finds nothing.
    if (FHead < HeaderBytes || FHead > size)
        FHead = HeaderBytes;
    // Counts the chunks from the head; one that is torn or garbled ends the file.
    qint64 offset = FHead;
    for (;;) {
        const std::optional<ChunkHeader> c = readChunkHeader(offset);
        if (!c || offset + ChunkHeaderBytes + c->length > size)
            break;
        const QByteArray payload = FFile.read(c->length);
        if (payload.size() != qint64(c->length) || crc32(payload.constData(), payload.size()) != c->checksum)
            break;
        offset += ChunkHeaderBytes + c->length;
        FPoints += c->points;
        FBytes += ChunkHeaderBytes + c->length;
    }
    FEnd = offset;
    if (FEnd < size && !FFile.resize(FEnd)) {
        const QString why = FFile.errorString();
        FFile.close();
        return tr("The buffer %1 cannot be repaired: %2").arg(path, why);
    }
    // A bound lowered since the last run.
    bool dropped = false;
    while (FBytes > FMaxBytes && FPoints > 0 && dropOldest())
        dropped = true;
    if (dropped && !writeHead()) {
        FFile.close();
        return FError;
    }
    return std::nullopt;
}

// Leaves the file positioned at the payload, which open and front read next without a seek. It
// checks the length against its limit but not the payload's checksum; open does that.
std::optional<InfluxBuffer::ChunkHeader> InfluxBuffer::readChunkHeader(qint64 offset)
{
    if (!FFile.seek(offset))
        return std::nullopt;
    const QByteArray bytes = FFile.read(ChunkHeaderBytes);
    if (bytes.size() != ChunkHeaderBytes)
        return std::nullopt;
    ChunkHeader c;
    c.length = qFromLittleEndian<quint32>(bytes.constData());
    c.points = qFromLittleEndian<quint32>(bytes.constData() + 4);
    c.checksum = qFromLittleEndian<quint32>(bytes.constData() + 8);
    if (c.length > MaxChunkBytes)
        return std::nullopt;
    return c;
}

// Raising the sequence first picks the slot not written last time: after 8 at offset 16, 9 goes to
// offset 40.
bool InfluxBuffer::writeHead()
{
    ++FSequence;
    const QByteArray s = slot(FSequence, FHead);
    if (!FFile.seek(SlotOffset[FSequence % 2]) || FFile.write(s) != s.size() || !sync()) {
        FError = tr("The buffer %1 cannot be written: %2").arg(FFile.fileName(), FFile.errorString());
        return false;
    }
    return true;
}

// Changes memory only; the caller has to follow with writeHead or compact. The chunk dropped may
// be one that front lent, hence the lower FLent, which keeps pop from forgetting a newer chunk in
// its place.
bool InfluxBuffer::dropOldest()
{
    const std::optional<ChunkHeader> c = readChunkHeader(FHead);
    if (!c)
        return false;
    FHead += ChunkHeaderBytes + c->length;
    FPoints -= c->points;
    FBytes -= ChunkHeaderBytes + c->length;
    FDropped += c->points;
    FLent = std::max(0, FLent - 1);
    return true;
}

// Copies FHead to FEnd behind a fresh header into a temporary file, which commit puts in place of
// the old one; the offsets change only afterwards. With FHead 20000 and FEnd 50000, the new FEnd
// is 64 + 30000 = 30064.
bool InfluxBuffer::compact()
{
    const QString path = FFile.fileName();
    QSaveFile out(path);
    const auto failed = [&] {
        FError = tr("The buffer %1 cannot be written anew: %2").arg(path, out.errorString());
        out.cancelWriting();
        return false;
    };
    if (!out.open(QIODevice::WriteOnly))
        return failed();
    const QByteArray h = header(FSequence + 1, HeaderBytes);
    if (out.write(h) != h.size())
        return failed();
    if (!FFile.seek(FHead))
        return failed();
    for (qint64 left = FEnd - FHead; left > 0;) {
        const QByteArray piece = FFile.read(std::min<qint64>(left, 1024 * 1024));
        if (piece.isEmpty() || out.write(piece) != piece.size())
            return failed();
        left -= piece.size();
    }
    if (!out.commit()) {
        FError = tr("The buffer %1 cannot be written anew: %2").arg(path, out.errorString());
        return false;
    }
    // FFile still refers to the replaced file, so it has to be reopened before anything more is
    // written.
    FFile.close();
    if (!FFile.open(QIODevice::ReadWrite)) {
        FError = tr("The buffer %1 cannot be opened: %2").arg(path, FFile.errorString());
        return false;
    }
    ++FSequence;
    FEnd = HeaderBytes + (FEnd - FHead);
    FHead = HeaderBytes;
    return true;
}

// Makes room, records the head, then writes the chunk; FEnd and the counts move only after the
// flush. A chunk larger than the bound empties the buffer and is still stored. With no open file
// it returns true and stores nothing, so the caller has to check that itself.
bool InfluxBuffer::append(const QByteArray &lines, qint64 count)
{
    if (!FFile.isOpen() || count <= 0)
        return true;
    const qint64 chunkBytes = ChunkHeaderBytes + lines.size();
    if (chunkBytes > MaxChunkBytes) {
        FError = tr("A chunk of %1 bytes is too large for the buffer").arg(chunkBytes);
        return false;
    }
    bool dropped = false;
    // With a bound of 1000, 900 bytes waiting and a new chunk of 200, the oldest go until at most
    // 800 bytes wait.
    while (FPoints > 0 && FBytes + chunkBytes > FMaxBytes && dropOldest())
        dropped = true;
    if (FHead - HeaderBytes > FMaxBytes / 4) {
        if (!compact())
            return false;
    } else if (dropped && !writeHead()) {
        return false;
    }
    QByteArray chunk(ChunkHeaderBytes, '\0');
    qToLittleEndian(quint32(lines.size()), chunk.data());
    qToLittleEndian(quint32(count), chunk.data() + 4);
    qToLittleEndian(crc32(lines.constData(), lines.size()), chunk.data() + 8);
    chunk += lines;
    if (!FFile.seek(FEnd) || FFile.write(chunk) != chunk.size() || !sync()) {
        FError = tr("The buffer %1 cannot be written: %2").arg(FFile.fileName(), FFile.errorString());
        FFile.resize(FEnd);
        return false;
    }
    FEnd += chunkBytes;
    FPoints += count;
    FBytes += chunkBytes;
    return true;
}

InfluxBuffer::Front InfluxBuffer::front(qint64 maxPoints, qint64 maxBytes)
{
    Front f;
    for (qint64 offset = FHead; offset < FEnd;) {
        const std::optional<ChunkHeader> c = readChunkHeader(offset);
        if (!c)
            break;
        // The first chunk is taken whatever its size, otherwise one over the limits would block
        // the queue. With maxPoints 5000 and chunks of 3000, 1500 and 1000 points, the first two
        // go: 4500 fits, 5500 does not.
        if (f.chunks > 0 && (f.points + c->points > maxPoints || f.lines.size() + c->length > maxBytes))
            break;
        const QByteArray payload = FFile.read(c->length);
        if (payload.size() != qint64(c->length))
            break;
        f.lines += payload;
        f.points += c->points;
        ++f.chunks;
        offset += ChunkHeaderBytes + c->length;
    }
    FLent = f.chunks;
    return f;
}

bool InfluxBuffer::pop(int chunks)
{
    // If front gave 3 chunks and a full buffer has dropped 1 since, FLent is 2 and pop(3) forgets
    // only 2. Setting it to 0 makes a repeated pop forget nothing.
    chunks = std::min(chunks, std::exchange(FLent, 0));
    for (int i = 0; i < chunks && FHead < FEnd; ++i) {
        const std::optional<ChunkHeader> c = readChunkHeader(FHead);
        if (!c)
            break;
        FHead += ChunkHeaderBytes + c->length;
        FPoints -= c->points;
        FBytes -= ChunkHeaderBytes + c->length;
    }
    if (FHead >= FEnd) {
        // Cut first: a crash before the head is written finds a head beyond the
        // end, which reads as an empty buffer.
        if (!FFile.resize(HeaderBytes)) {
            FError = tr("The buffer %1 cannot be written: %2").arg(FFile.fileName(), FFile.errorString());
            return false;
        }
        FHead = FEnd = HeaderBytes;
        FPoints = FBytes = 0;
    }
    return writeHead();
}

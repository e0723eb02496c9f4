/*
 * Cuts a byte stream into LF-ended lines and hands each non-empty one out as decoded text or as a
 * refusal. Bytes enter through append(), and next() is called until it returns nothing. Both work
 * on one buffer, where FPos is the start of the first line not yet taken and FScanPos is how far
 * the search for an LF has got. A line that outgrows the limit before its LF arrives is reported
 * once, and append() then drops the rest of it.
 */
#include "PacketFramer.h"

#include "Cp1252.h"

#include <cstring>

namespace {
// Enough of a rejected line to recognise it in the event log.
constexpr qsizetype RawPrefixBytes = 64;
}

PacketFramer::PacketFramer(qsizetype maxPacketBytes)
    : FMax(maxPacketBytes)
{
}

void PacketFramer::append(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    if (FDiscarding) {
        // Only the LF that ends the overlong line matters; keep nothing else.
        const char *lf = static_cast<const char *>(std::memchr(bytes.data(), '\n', size_t(bytes.size())));
        if (!lf)
            return;
        FDiscarding = false;
        ++FLineEnds;
        FBuffer.truncate(0);
        FPos = FScanPos = 0;
        bytes = bytes.sliced(lf - bytes.data() + 1);
    }
    // Taken lines are removed here and not in next(), so a batch of small packets costs one move
    // of the remainder. FScanPos shifts along with FPos and keeps pointing at the same byte.
    if (FPos > 0) {
        FBuffer.remove(0, FPos);
        FScanPos -= FPos;
        FPos = 0;
    }
    FBuffer.append(bytes.data(), bytes.size());
}

std::optional<PacketFrame> PacketFramer::next()
{
    for (;;) {
        const qsizetype size = FBuffer.size();
        if (FPos >= size) {
            FBuffer.truncate(0);
            FPos = FScanPos = 0;
            return std::nullopt;
        }
        const char *data = FBuffer.constData();
        // The search resumes where the last one stopped, so a line arriving in many pieces is not
        // scanned again from its start.
        const void *hit = std::memchr(data + FScanPos, '\n', size_t(size - FScanPos));
        if (!hit) {
            FScanPos = size;
            // One byte of slack for the CR that may precede the LF.
            if (size - FPos > FMax + 1) {
                // With FMax 100, 101 bytes may still be a full packet and its CR; 102 cannot, so
                // the line is refused without waiting for its LF.
                PacketFrame frame;
                frame.kind = PacketFrame::Kind::TooLong;
                frame.raw = QByteArray(data + FPos, qMin(RawPrefixBytes, size - FPos));
                FDiscarding = true;
                FBuffer.truncate(0);
                FPos = FScanPos = 0;
                return frame;
            }
            return std::nullopt;
        }
        const qsizetype lf = static_cast<const char *>(hit) - data;
        const qsizetype start = FPos;
        qsizetype end = lf;
        // Both positions move on before the line is judged, so empty and refused lines are
        // consumed too.
        FPos = FScanPos = lf + 1;
        ++FLineEnds;
        if (end > start && data[end - 1] == '\r')
            --end;
        const qsizetype length = end - start;
        if (length == 0)
            continue;
        PacketFrame frame;
        if (length > FMax) {
            frame.kind = PacketFrame::Kind::TooLong;
            frame.raw = QByteArray(data + start, qMin(RawPrefixBytes, length));
            return frame;
        }
        const QByteArrayView line(data + start, length);
        // This test must precede isAscii(), which accepts a zero byte.
        if (std::memchr(line.data(), '\0', size_t(length))) {
            frame.kind = PacketFrame::Kind::NulByte;
            frame.raw = line.toByteArray();
        } else if (isAscii(line)) {
            // Most packets: read without the checks that only other bytes need,
            // and their bytes not kept beside their text.
            frame.ascii = true;
            frame.text = asciiText(line);
        } else {
            frame.raw = line.toByteArray();
            if (isValidUtf8(frame.raw)) {
                frame.text = QString::fromUtf8(frame.raw);
            } else {
                frame.encoding = PacketFrame::Encoding::Cp1252;
                frame.text = Cp1252::decode(frame.raw);
            }
        }
        return frame;
    }
}

QString PacketFramer::asciiText(QByteArrayView line)
{
    if (line.size() > KeptTextChars)
        return QString::fromLatin1(line);
    // The room of the packet before, unless something still holds that text.
    if (!FText.isDetached() || FText.capacity() < line.size())
        FText = QString(qMax(line.size(), KeptTextChars / 4), Qt::Uninitialized);
    FText.resize(line.size());
    char16_t *out = reinterpret_cast<char16_t *>(FText.data());
    for (const char c : line)
        *out++ = char16_t(static_cast<unsigned char>(c));
    // The text is shared with the caller; while a copy lives, FText is not detached and the next
    // call takes new room.
    return FText;
}

bool PacketFramer::hasFrame() const
{
    const qsizetype size = FBuffer.size();
    if (FPos >= size)
        return false;
    // An LF may end just an empty line, which next() skips, so true does not promise a frame.
    return std::memchr(FBuffer.constData() + FScanPos, '\n', size_t(size - FScanPos)) || size - FPos > FMax + 1;
}

void PacketFramer::clear()
{
    FBuffer.clear();
    FPos = FScanPos = 0;
    // Bytes appended next start a new line; FLineEnds is not reset.
    FDiscarding = false;
}

bool PacketFramer::isAscii(QByteArrayView bytes)
{
    // Eight bytes at a time: a packet is mostly a few words of them.
    constexpr quint64 HighBits = 0x8080808080808080ULL;
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    for (; end - p >= 8; p += 8) {
        quint64 word;
        // Copied, as a line may start at an address not aligned for a word.
        std::memcpy(&word, p, sizeof word);
        if (word & HighBits)
            return false;
    }
    for (; p < end; ++p) {
        if (static_cast<unsigned char>(*p) >= 0x80)
            return false;
    }
    return true;
}

bool PacketFramer::isAscii(QStringView text)
{
    // A bit set in one character stays set in the union, so a single comparison at the end judges
    // the whole text.
    char16_t any = 0;
    for (const QChar c : text)
        any |= c.unicode();
    return any < 0x80;
}

bool PacketFramer::isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        char32_t cp;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The lead byte counts as well: with extra 2, three bytes must remain.
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // The smallest code point for each number of extra bytes, which refuses overlong forms: C0
        // AF yields 0x2F, below 0x80.
        static constexpr char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

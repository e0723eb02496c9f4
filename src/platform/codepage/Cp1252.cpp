/*
 * Converts between code page 1252 bytes and UTF-16 with one 32-entry table for 0x80 to 0x9F;
 * elsewhere byte and character number are equal. decode() indexes the table, and both encoders
 * search it in reverse through byteOf(). On a character without a byte, encode() gives up on the
 * whole text, while encodeLossy() writes '?' and goes on.
 */
#include "Cp1252.h"

#include <array>

namespace Cp1252 {

namespace {

// Characters of bytes 0x80 to 0x9F; the unassigned ones keep their own number.
constexpr std::array<char16_t, 32> High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

std::optional<char> byteOf(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (size_t i = 0; i < High.size(); ++i)
        if (High[i] == c)
            return char(0x80 + i);
    return std::nullopt;
}

} // namespace

QString decode(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (const char b : bytes) {
        // char may be signed, so the byte becomes unsigned before it is compared and used as an
        // index.
        const auto u = quint8(b);
        *out++ = u >= 0x80 && u < 0xA0 ? High[u - 0x80] : char16_t(u);
    }
    return text;
}

std::optional<QByteArray> encode(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const std::optional<char> b = byteOf(c.unicode());
        if (!b)
            return std::nullopt;
        bytes.append(*b);
    }
    return bytes;
}

QByteArray encodeLossy(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Only the low half is skipped; the high one has no byte either and yields the single '?'.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        bytes.append(byteOf(c.unicode()).value_or('?'));
    }
    return bytes;
}

} // namespace Cp1252

/*
 * Sums a packet's encoded bytes and keeps the low eight bits as a hex part at the packet's end;
 * checking splits that part off and sums the rest through the same routine, so both sides need the
 * same separator and encoding.
 */
#include "PacketChecksum.h"

#include "Cp1252.h"

namespace {

QByteArray bytesOf(QStringView text, bool cp1252)
{
    return cp1252 ? Cp1252::encodeLossy(text) : text.toUtf8();
}

} // namespace

quint8 PacketChecksum::compute(QByteArrayView bytes)
{
    unsigned sum = 0;
    for (char c : bytes)
        sum += static_cast<unsigned char>(c);
    return static_cast<quint8>(sum & 0xFF);
}

QString PacketChecksum::append(const QString &packet, QChar separator, bool cp1252)
{
    const quint8 sum = compute(bytesOf(packet, cp1252));
    // A sum of 10 becomes "0A"; the padding keeps the part at the fixed length that verify()
    // demands.
    return packet + separator + Key + QStringLiteral("%1").arg(sum, 2, 16, QLatin1Char('0')).toUpper();
}

std::optional<QStringView> PacketChecksum::verify(QStringView packet, QChar separator, bool cp1252)
{
    // Searching from the end lets the body contain separators of its own.
    const qsizetype sep = packet.lastIndexOf(separator);
    if (sep < 0)
        return std::nullopt;
    QStringView part = packet.sliced(sep + 1);
    if (part.size() != Key.size() + 2 || !part.startsWith(Key))
        return std::nullopt;
    uint given = 0;
    for (QChar c : part.sliced(Key.size())) {
        // digitValue() also knows digits of other scripts, hence the limit to ASCII.
        const int digit = c.unicode() < 128 ? QChar::fromLatin1(c.toLatin1()).digitValue() : -1;
        const char16_t u = c.unicode();
        if (digit >= 0)
            given = given * 16 + uint(digit);
        else if (u >= u'a' && u <= u'f')
            given = given * 16 + uint(u - u'a' + 10);
        else if (u >= u'A' && u <= u'F')
            given = given * 16 + uint(u - u'A' + 10);
        else
            return std::nullopt;
    }
    QStringView body = packet.first(sep);
    if (compute(bytesOf(body, cp1252)) != given)
        return std::nullopt;
    return body;
}

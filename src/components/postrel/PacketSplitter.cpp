/*
 * Takes a packet text apart: split() lets routingPrefix() find a leading station, cuts it off and
 * copies the remaining parts into strings of their own. A station in HOST:PORT form is tried
 * first, as its own colon would otherwise be ambiguous.
 */
#include "PacketSplitter.h"

bool PacketSplitter::matchHostPortStation(QStringView text, qsizetype *stationLength)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (n > 0 && text[0] == u'[') {
        const qsizetype close = text.indexOf(u']');
        // Covers a missing bracket (-1) and an empty "[]" (1).
        if (close < 2)
            return false;
        i = close + 1;
    } else {
        while (i < n && text[i] != u':')
            ++i;
        if (i == 0)
            return false;
    }
    if (i >= n || text[i] != u':')
        return false;
    ++i;
    const qsizetype digits = i;
    // After five digits the scan stops, so a sixth stands where the ":" must be and fails the
    // match; toInt() cannot overflow.
    while (i < n && i - digits < 5 && text[i].isDigit() && text[i].unicode() < 128)
        ++i;
    if (i == digits || i >= n || text[i] != u':')
        return false;
    if (text.sliced(digits, i - digits).toInt() > 65535)
        return false;
    *stationLength = i;
    return true;
}

std::optional<RoutingPrefix> PacketSplitter::routingPrefix(QStringView text, QChar separator)
{
    if (!startsWithDestination(text))
        return std::nullopt;
    QStringView rest = text.sliced(DestinationKey.size());
    const qsizetype sep = rest.indexOf(separator);
    QStringView firstPart = sep < 0 ? rest : rest.first(sep);
    qsizetype stationLength = 0;
    if (!matchHostPortStation(firstPart, &stationLength)) {
        stationLength = firstPart.lastIndexOf(u':');
        if (stationLength <= 0)
            return std::nullopt;
    }
    return RoutingPrefix{firstPart.first(stationLength).toString(), DestinationKey.size() + stationLength + 1};
}

SplitPacket PacketSplitter::split(QStringView packet, QChar separator)
{
    SplitPacket result;
    if (auto prefix = routingPrefix(packet, separator)) {
        result.destination = prefix->station;
        packet = packet.sliced(prefix->length);
    }
    // Room for a command and a few parameters at once: most packets need no more.
    result.parts.reserve(4);
    forEachPart(packet, separator, [&result](bool isCommand, QStringView name, QStringView value) {
        result.parts.push_back({isCommand, name.toString(), value.toString()});
        return true;
    });
    return result;
}

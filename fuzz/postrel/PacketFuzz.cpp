// Bytes in, events out: the first byte picks the chunking, separator and limit;
// the rest is the TCP stream. Every frame is split, checked and parsed the way
// the control does, and the invariants the control relies on are asserted.
#include "Cp1252.h"
#include "PacketChecksum.h"
#include "PacketFramer.h"
#include "PacketSplitter.h"
#include "StationAddress.h"

#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void exercise(const PacketFrame &frame, QChar separator, qsizetype max)
{
    const QByteArray bytes = frame.bytes();
    check(!bytes.contains('\n'));
    // Frames of another kind are held only to the newline rule above; the size, text and parsing
    // rules below apply to packets.
    if (frame.kind != PacketFrame::Kind::Packet)
        return;
    check(!bytes.isEmpty() && bytes.size() <= max);
    check(!bytes.contains('\0'));
    check(frame.ascii == PacketFramer::isAscii(bytes) && frame.ascii == frame.raw.isEmpty());
    // Each encoding round-trips exactly.
    check((frame.encoding == PacketFrame::Encoding::Cp1252 ? Cp1252::encodeLossy(frame.text) : frame.text.toUtf8())
          == bytes);

    const SplitPacket split = PacketSplitter::split(frame.text, separator);
    for (const PacketPart &part : split.parts) {
        check(!part.name.contains(separator) && !part.value.contains(separator));
        check(!part.name.contains(u'='));
        check(!part.isCommand || (!part.name.isEmpty() && part.value.isEmpty()));
    }
    if (split.destination)
        check(!split.destination->isEmpty());

    if (auto body = PacketChecksum::verify(frame.text, separator))
        check(PacketChecksum::verify(PacketChecksum::append(body->toString(), separator), separator).has_value());
    // Appending must work on whatever text a packet holds, even one that already ends in a
    // checksum: verify has to take off just the added one and give the text back unchanged.
    const QString sent = PacketChecksum::append(frame.text, separator);
    check(PacketChecksum::verify(sent, separator) == std::optional<QStringView>(frame.text));

    if (auto station = StationAddress::parse(frame.text))
        check(station->port != 0 && !station->host.isEmpty());
    (void)ListenAddress::parse(frame.text);
    // A refused list must report both the entry and the reason, while an accepted one may hold
    // only prefix lengths its address family allows: 0 to 32 for IPv4, 0 to 128 otherwise.
    QString entry, why;
    if (auto list = ClientAllowList::parse(frame.text, &entry, &why)) {
        for (const auto &network : list->networks)
            check(!network.first.isNull() && network.second >= 0
                  && network.second <= (network.first.protocol() == QAbstractSocket::IPv4Protocol ? 32 : 128));
    } else {
        check(!entry.isEmpty() && !why.isEmpty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t control = data[0];
    // The low four bits give 16 chunk sizes from 1 to 106 bytes in steps of 7, so 0x03 feeds 22
    // bytes at a time and frames get cut at varying places.
    const qsizetype chunk = 1 + (control & 0x0F) * 7;
    const QChar separator = (control & 0x10) ? QChar(u',') : QChar(u';');
    const qsizetype max = (control & 0x20) ? 32 : postrel::MaxPacketBytes;
    QByteArrayView stream(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    PacketFramer framer(max);
    for (qsizetype i = 0; i < stream.size(); i += chunk) {
        // The last piece may be short: 50 bytes in chunks of 22 arrive as 22, 22 and 6.
        framer.append(stream.sliced(i, qMin(chunk, stream.size() - i)));
        // One chunk can complete several frames, so the framer is emptied before it gets more
        // bytes.
        while (auto frame = framer.next())
            exercise(*frame, separator, max);
    }
    return 0;
}

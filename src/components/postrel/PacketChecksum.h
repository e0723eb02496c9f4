#pragma once
// The optional checksum part: the last part of a packet, "Checksum=HH", where HH
// is the sum of the bytes (UTF-8, or Windows-1252 for a station that speaks it)
// of everything before the separator that precedes it, modulo 256, as two
// hexadecimal digits (upper case when sent, either case accepted). Simple
// enough to compute by hand or in a shell script.

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

class PacketChecksum
{
public:
    static inline const QString Key = QStringLiteral("Checksum=");

    static quint8 compute(QByteArrayView bytes);
    // packet + separator + "Checksum=HH"
    static QString append(const QString &packet, QChar separator, bool cp1252 = false);
    // The packet without its checksum part when that part is present and right;
    // nothing otherwise.
    static std::optional<QStringView> verify(QStringView packet, QChar separator, bool cp1252 = false);
};

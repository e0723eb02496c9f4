#include "StationAddress.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <bit>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ClientAllowList", text);
}

// A decimal number up to max, as an octet or a prefix length is written: digits
// only, no leading zero. what names the number in the reason.
std::optional<int> readDecimal(QStringView text, int max, const QString &what, QString *why)
{
    if (text.isEmpty()) {
        *why = tr("it has an empty part");
        return std::nullopt;
    }
    if (!std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        *why = tr("%1 \"%2\" is no decimal number").arg(what, text);
        return std::nullopt;
    }
    if (text.size() > 1 && text[0] == u'0') {
        *why = tr("%1 \"%2\" has a leading zero (write decimal numbers without one)").arg(what, text);
        return std::nullopt;
    }
    const int value = text.size() > 3 ? max + 1 : text.toInt();
    if (value > max) {
        *why = tr("%1 \"%2\" is above %3").arg(what, text).arg(max);
        return std::nullopt;
    }
    return value;
}

// Dotted decimal, four octets. Other readers take "010" as octal 8 or as
// decimal 10 and "127.1" as 127.0.0.1; such an entry would name one address
// here and another there, so it is refused.
std::optional<quint32> readIPv4(QStringView text, QString *why)
{
    const auto parts = text.split(u'.');
    if (parts.size() != 4) {
        *why = tr("an IPv4 address has four parts, not %1").arg(parts.size());
        return std::nullopt;
    }
    quint32 address = 0;
    for (QStringView part : parts) {
        const auto octet = readDecimal(part, 255, tr("the octet"), why);
        if (!octet)
            return std::nullopt;
        address = address << 8 | quint32(*octet);
    }
    return address;
}

// One entry: ADDRESS, ADDRESS/PREFIX, or ADDRESS/MASK for IPv4; the address and
// the mask are read by the same reader. An IPv4 address written as IPv6
// (::ffff:a.b.c.d) is kept as the IPv4 address, as clients are, so it matches them.
std::optional<QPair<QHostAddress, int>> readNetwork(QStringView entry, QString *why)
{
    const qsizetype slash = entry.indexOf(u'/');
    const QStringView addressText = slash < 0 ? entry : entry.first(slash);
    QHostAddress address;
    int bits = 32;
    if (!addressText.contains(u':')) {
        const bool dotsAndDigits = std::all_of(addressText.begin(), addressText.end(),
                                               [](QChar c) { return c == u'.' || (c >= u'0' && c <= u'9'); });
        if (!addressText.contains(u'.') || (!dotsAndDigits && addressText.count(u'.') != 3)) {
            *why = tr("it is no IPv4 or IPv6 address (host names are not looked up)");
            return std::nullopt;
        }
        const auto v4 = readIPv4(addressText, why);
        if (!v4)
            return std::nullopt;
        address = QHostAddress(*v4);
    } else {
        // The dotted tail of an IPv6 address is read as an IPv4 address is.
        const QStringView tail = addressText.sliced(addressText.lastIndexOf(u':') + 1);
        if (tail.contains(u'.') && !readIPv4(tail, why))
            return std::nullopt;
        if (!address.setAddress(addressText.toString()) || address.protocol() != QAbstractSocket::IPv6Protocol) {
            *why = tr("it is no IPv4 or IPv6 address");
            return std::nullopt;
        }
        bits = 128;
    }
    int prefix = bits;
    if (slash >= 0) {
        const QStringView prefixText = entry.sliced(slash + 1);
        if (prefixText.isEmpty()) {
            *why = tr("it has no prefix length after \"/\"");
            return std::nullopt;
        }
        if (bits == 32 && prefixText.contains(u'.')) {
            const auto mask = readIPv4(prefixText, why);
            if (!mask)
                return std::nullopt;
            prefix = std::popcount(*mask);
            if (prefix < 32 && *mask != ~quint32(0) << (32 - prefix)) {
                *why = tr("the mask %1 is not a run of ones followed by zeros").arg(prefixText);
                return std::nullopt;
            }
        } else {
            const auto length = readDecimal(prefixText, bits, tr("the prefix length"), why);
            if (!length)
                return std::nullopt;
            prefix = *length;
        }
    }
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (bits == 128 && isV4 && prefix >= 96) {
        address = QHostAddress(v4);
        prefix -= 96;
    }
    // The network's own address, its host bits cleared (a scoped IPv6 address is kept
    // as it is: matching ignores the host bits anyway).
    const auto network = QHostAddress::parseSubnet(address.toString() + u'/' + QString::number(prefix));
    return network.second < 0 ? qMakePair(address, prefix) : network;
}

} // namespace

std::optional<ClientAllowList> ClientAllowList::parse(QStringView text, QString *error, QString *why)
{
    ClientAllowList list;
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    const QStringList entries = text.toString().split(separators, Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        QString reason;
        const auto network = readNetwork(entry, &reason);
        if (!network) {
            if (error)
                *error = entry;
            if (why)
                *why = reason;
            return std::nullopt;
        }
        list.networks.append(*network);
    }
    return list;
}

bool ClientAllowList::isOpen() const
{
    return allowsAll() || std::any_of(networks.cbegin(), networks.cend(), [](const auto &n) { return n.second == 0; });
}

bool ClientAllowList::allows(const QHostAddress &address) const
{
    if (allowsAll())
        return true;
    QHostAddress plain = address;
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        plain = QHostAddress(v4);
    for (const auto &network : networks) {
        if (plain.isInSubnet(network))
            return true;
    }
    return false;
}

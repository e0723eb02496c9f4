/*
 * Turns text into station addresses, listen addresses and client allow lists, and socket addresses
 * back into text. The parsers for stations and listeners share two helpers, one that cuts the host
 * from the port and one that checks the port's digits. Bad input yields an empty optional rather
 * than an exception. A station's host stays plain text, while a listener's host must already be an
 * address or "localhost".
 */
#include "StationAddress.h"

#include <QRegularExpression>

namespace {

// toInt() alone would also take a sign or blanks, so each character is checked first. Five digits
// make at most 99999, which cannot overflow an int and is then caught by the range check.
std::optional<quint16> parsePort(QStringView text, bool allowZero)
{
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int port = text.toInt();
    if (port > 65535 || (port == 0 && !allowZero))
        return std::nullopt;
    return quint16(port);
}

// Splits "HOST:PORT" / "[HOST]:PORT" into host (brackets removed) and port text.
bool splitHostPort(QStringView text, QStringView *host, QStringView *port)
{
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        // Refuses a missing bracket (-1) and the empty "[]" (1). In "[::1]:8700" the bracket
        // closes at 4, so the host is the 3 characters from 1 and the port starts at 6.
        if (close < 2 || close + 1 >= text.size() || text[close + 1] != u':')
            return false;
        *host = text.sliced(1, close - 1);
        *port = text.sliced(close + 2);
        return true;
    }
    // A second colon means an IPv6 address without brackets, where "::1:8700" could not be split
    // reliably. An empty port passes here and is refused by parsePort().
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0 || text.first(colon).contains(u':'))
        return false;
    *host = text.first(colon);
    *port = text.sliced(colon + 1);
    return true;
}

} // namespace

std::optional<StationAddress> StationAddress::parse(QStringView text)
{
    QStringView host, port;
    if (!splitHostPort(text, &host, &port) || host.trimmed().size() != host.size())
        return std::nullopt;
    const auto number = parsePort(port, false);
    if (!number)
        return std::nullopt;
    return StationAddress{host.toString(), *number};
}

QString StationAddress::nameOf(const QHostAddress &address, quint16 port)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4).toString() + u':' + QString::number(port);
    // Works on a copy without the scope id, so the name does not depend on the local interface.
    QHostAddress plain = address;
    plain.setScopeId(QString());
    return u'[' + plain.toString() + QStringLiteral("]:") + QString::number(port);
}

std::optional<ListenAddress> ListenAddress::parse(QStringView text)
{
    if (!text.contains(u':')) {
        const auto port = parsePort(text, true);
        if (!port)
            return std::nullopt;
        return ListenAddress{QHostAddress(QHostAddress::LocalHost), *port};
    }
    QStringView host, portText;
    if (!splitHostPort(text, &host, &portText))
        return std::nullopt;
    const auto port = parsePort(portText, true);
    if (!port)
        return std::nullopt;
    // No other host name is looked up: setAddress() takes only a literal address.
    QHostAddress address;
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        address = QHostAddress(QHostAddress::LocalHost);
    else if (!address.setAddress(host.toString()))
        return std::nullopt;
    return ListenAddress{address, *port};
}

QString ListenAddress::toString() const
{
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        return u'[' + address.toString() + QStringLiteral("]:") + QString::number(port);
    return address.toString() + u':' + QString::number(port);
}

std::optional<ClientAllowList> ClientAllowList::parse(QStringView text, QString *error)
{
    // Text holding only separators gives an empty list, which allows everyone; one bad entry
    // refuses the whole list.
    ClientAllowList list;
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    const QStringList entries = text.toString().split(separators, Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        QPair<QHostAddress, int> network{QHostAddress(), -1};
        // Four parts for IPv4: the short forms ("10.0.0" is 10.0.0.0) read as typos.
        const QStringView address = QStringView(entry).first(entry.contains(u'/') ? entry.indexOf(u'/') : entry.size());
        const bool shortIpv4 = !address.contains(u':') && address.count(u'.') != 3;
        if (!shortIpv4 && entry.contains(u'/'))
            network = QHostAddress::parseSubnet(entry);
        else if (!shortIpv4 && network.first.setAddress(entry))
            network.second = network.first.protocol() == QAbstractSocket::IPv4Protocol ? 32 : 128;
        // One test covers every failure: a short form leaves the initial null address and -1 in
        // place, and parseSubnet() reports the same pair.
        if (network.first.isNull() || network.second < 0) {
            if (error)
                *error = entry;
            return std::nullopt;
        }
        list.networks.append(network);
    }
    return list;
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

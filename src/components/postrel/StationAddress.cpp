/*
 * Converts between a station name and its host and port, in both directions, keeping no state.
 */
#include "StationAddress.h"

#include "AddressText.h"

using addresstext::parsePort;
using addresstext::splitHostPort;

std::optional<StationAddress> StationAddress::parse(QStringView text)
{
    QStringView host, port;
    // A host with blanks at either end is refused, not trimmed.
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
    // The scope is dropped: fe80::1%eth0 with port 8700 becomes [fe80::1]:8700.
    QHostAddress plain = address;
    plain.setScopeId(QString());
    return u'[' + plain.toString() + QStringLiteral("]:") + QString::number(port);
}

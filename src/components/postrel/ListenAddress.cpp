/*
 * Converts between a listening endpoint's text and its address and port. A malformed piece makes
 * parsing return nothing, and a host must be an IP address or localhost, as no name is looked up.
 */
#include "StationAddress.h"

#include "AddressText.h"

using addresstext::parsePort;
using addresstext::splitHostPort;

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
    QHostAddress address;
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        address = QHostAddress(QHostAddress::LocalHost);
    else if (!address.setAddress(host.toString()))
        return std::nullopt;
    return ListenAddress{address, *port};
}

QString ListenAddress::toString() const
{
    // The dual-stack any-address shows as the [::] it was set as.
    if (address == QHostAddress(QHostAddress::Any))
        return QStringLiteral("[::]:") + QString::number(port);
    // The brackets keep the port apart from the address's own colons, as in [::1]:8080.
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        return u'[' + address.toString() + QStringLiteral("]:") + QString::number(port);
    return address.toString() + u':' + QString::number(port);
}

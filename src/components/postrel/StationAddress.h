#pragma once
// Station names ("HOST:PORT", an IPv6 host in brackets) and listen addresses.

#include <QHostAddress>
#include <QString>
#include <QStringView>

#include <optional>

struct StationAddress
{
    QString host; // without brackets
    quint16 port = 0;

    // "HOST:PORT" or "[v6]:PORT"; port 1 to 65535.
    static std::optional<StationAddress> parse(QStringView text);
    // The station name of a socket's remote end; an IPv4-mapped IPv6 address
    // shows as the IPv4 address.
    static QString nameOf(const QHostAddress &address, quint16 port);
};

struct ListenAddress
{
    QHostAddress address;
    quint16 port = 0;

    // "PORT" (loopback 127.0.0.1 only), "ADDRESS:PORT", "[v6]:PORT" or
    // "localhost:PORT"; port 0 lets the system pick one.
    static std::optional<ListenAddress> parse(QStringView text);
    QString toString() const;
};

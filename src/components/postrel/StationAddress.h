#pragma once
// Station names ("HOST:PORT", an IPv6 host in brackets) and listen addresses.

#include <QHostAddress>
#include <QList>
#include <QPair>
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

// The clients allowed to connect: addresses and networks, "192.168.10.0/24,
// 10.0.0.5, ::1", separated by commas, semicolons or blanks. Empty allows all.
// IPv4 is dotted decimal only, every octet 0 to 255 without a leading zero, in
// an address and in a mask alike; ::ffff:a.b.c.d is the IPv4 address a.b.c.d.
struct ClientAllowList
{
    QList<QPair<QHostAddress, int>> networks;

    // Nothing, with error set to the first entry that is no address or network
    // and why to a sentence saying what is wrong with it.
    static std::optional<ClientAllowList> parse(QStringView text, QString *error = nullptr, QString *why = nullptr);
    bool allowsAll() const { return networks.isEmpty(); }
    // Whether every address of a family gets in: empty, or naming 0.0.0.0/0 or ::/0.
    bool isOpen() const;
    // Whether the list names address. An IPv4 client seen through an IPv6
    // listener counts as its IPv4 address.
    bool allows(const QHostAddress &address) const;
};

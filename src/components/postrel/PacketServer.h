#pragma once
// The listener. Hands each accepted connection over as a bare descriptor, so
// the connection does its own reads and writes without a socket object's
// extra buffering in between (that buffering doubles a round trip's latency).

#include <QTcpServer>

class PacketServer : public QTcpServer
{
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;

    // As QTcpServer::listen, but the IPv6 any-address "::" listens on both
    // families, so IPv4 clients reach a listener set to [::] too (as ::ffff:a.b.c.d).
    bool listen(const QHostAddress &address, quint16 port);

Q_SIGNALS:
    // The receiver owns descriptor from now on.
    void accepted(qintptr descriptor);

protected:
    void incomingConnection(qintptr descriptor) override;
};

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

Q_SIGNALS:
    // The receiver owns descriptor from now on.
    void accepted(qintptr descriptor);

protected:
    void incomingConnection(qintptr descriptor) override;
};

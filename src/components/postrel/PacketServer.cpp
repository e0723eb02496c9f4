/*
 * Swaps an unscoped IPv6 any-address for Qt's dual-stack Any before listening, and signals each
 * accepted descriptor without making a QTcpSocket.
 */
#include "PacketServer.h"

bool PacketServer::listen(const QHostAddress &address, quint16 port)
{
    const bool anyIPv6 = address == QHostAddress(QHostAddress::AnyIPv6) && address.scopeId().isEmpty();
    return QTcpServer::listen(anyIPv6 ? QHostAddress(QHostAddress::Any) : address, port);
}

void PacketServer::incomingConnection(qintptr descriptor)
{
    Q_EMIT accepted(descriptor);
}

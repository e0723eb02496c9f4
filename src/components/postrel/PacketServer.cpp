/*
 * Passes each incoming descriptor on as a signal, creating no QTcpSocket.
 */
#include "PacketServer.h"

void PacketServer::incomingConnection(qintptr descriptor)
{
    Q_EMIT accepted(descriptor);
}

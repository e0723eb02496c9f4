/*
 * Holds the stream's sockets by client id and writes the composed messages to them. A client stays
 * in FSockets from adopt until it closes, is dropped or closeAll deletes it, and an id no longer
 * there is passed over in send. A client that goes is reported by one signal, gone or dropped;
 * closeAll reports none.
 */
#include "WebStreamWriter.h"

#include <QWebSocket>

WebStreamWriter::WebStreamWriter(qint64 maxQueuedBytes)
    : FMaxQueuedBytes(maxQueuedBytes)
{
}

WebStreamWriter::~WebStreamWriter()
{
    closeAll();
}

void WebStreamWriter::adopt(quint64 id, QWebSocket *socket, const QString &first)
{
    // It may have closed on its way here, before anything listened.
    if (socket->state() != QAbstractSocket::ConnectedState) {
        socket->deleteLater();
        Q_EMIT gone(id);
        return;
    }
    FSockets.insert(id, socket);
    connect(socket, &QWebSocket::disconnected, this, [this, id] {
        if (QWebSocket *s = FSockets.value(id)) {
            FSockets.remove(id);
            s->disconnect(this);
            // Deleted later: the socket is inside its own signal now.
            s->deleteLater();
            Q_EMIT gone(id);
        }
    });
    socket->sendTextMessage(first);
}

void WebStreamWriter::send(const std::vector<std::pair<quint64, QString>> &messages)
{
    for (const auto &[id, message] : messages) {
        QWebSocket *socket = FSockets.value(id);
        if (!socket)
            continue;
        // Checked before sending, so a client past the bound gets nothing more, and again after
        // it, since this message may be the one that passes it.
        if (socket->bytesToWrite() > FMaxQueuedBytes) {
            drop(id, socket);
            continue;
        }
        socket->sendTextMessage(message);
        if (socket->bytesToWrite() > FMaxQueuedBytes)
            drop(id, socket);
    }
}

void WebStreamWriter::drop(quint64 id, QWebSocket *socket)
{
    const QString peer = socket->peerAddress().toString() + u':' + QString::number(socket->peerPort());
    FSockets.remove(id);
    // Cut before the abort, so the abort does not reach the disconnected handler.
    socket->disconnect(this);
    // Nothing more is written to it: what waits is thrown away with the connection.
    socket->abort();
    socket->deleteLater();
    Q_EMIT dropped(id, peer);
}

void WebStreamWriter::closeAll()
{
    for (QWebSocket *socket : std::as_const(FSockets)) {
        socket->disconnect(this);
        socket->close(QWebSocketProtocol::CloseCodeGoingAway);
        delete socket;
    }
    FSockets.clear();
}

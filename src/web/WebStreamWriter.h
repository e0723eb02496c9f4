#pragma once
// The stream's sockets, on a thread of their own: sending to a socket costs
// the kernel's time for each message, and with many clients that time would
// be taken from the thread that answers the panel's protocol. WebStream
// composes the messages; the writer only sends them, drops a client that
// does not read, and says which clients went. Every member but the
// constructor runs on the writer's thread (through a queued call).

#include <QHash>
#include <QObject>
#include <QString>

#include <utility>
#include <vector>

class QWebSocket;

class WebStreamWriter : public QObject
{
    Q_OBJECT
public:
    explicit WebStreamWriter(qint64 maxQueuedBytes);
    ~WebStreamWriter() override;

    // Takes the client (moved to this thread with its transport) and sends it first.
    void adopt(quint64 id, QWebSocket *socket, const QString &first);
    // Sends each client its message; one that has more than the bound waiting is dropped.
    void send(const std::vector<std::pair<quint64, QString>> &messages);
    // Closes every client (the server stops).
    void closeAll();

Q_SIGNALS:
    // The client closed, or was closed.
    void gone(quint64 id);
    // The client was dropped for not reading: peer names it.
    void dropped(quint64 id, const QString &peer);

private:
    void drop(quint64 id, QWebSocket *socket);

    qint64 FMaxQueuedBytes;
    QHash<quint64, QWebSocket *> FSockets;
};

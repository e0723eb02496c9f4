#pragma once
// The browser view's live stream: each client gets the panel's snapshot when
// it joins, then the lines that changed, coalesced per client to at most one
// message per frame (FrameMs) holding every line changed since its last one; a
// change to the panel's shape (line or button count, a button, the title) sends
// the whole snapshot again. With the alarm model, each line carries its alarm,
// and a change of a line's alarm goes out as a change of the line, in the same
// frame as its value. A client that does not read is dropped once more
// than MaxQueuedBytes wait to go to it, without holding up the others or the
// panel: messages are only ever queued, never waited for.
//
// Marking a change costs the same whatever the number of clients: each line
// keeps the number of the frame it last changed in, and the frame's changed
// lines are listed once for all clients; each client keeps the frame it was
// last sent, and its message holds the listed lines newer than that. Clients
// that were sent the same frame share one message, composed once. The
// messages are sent from a thread of the stream's own (WebStreamWriter),
// running while there are clients, so the kernel's time for the sends is not
// taken from the panel's thread.
//
// Messages are JSON texts: {"type":"snapshot","panel":{...}} and
// {"type":"lines","lines":[...]} (see WebJson.h). What clients send is read
// and ignored, at most MaxIncomingBytes a message.

#include <QHostAddress>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <memory>
#include <vector>

class AlarmModel;
class PanelModel;
class QTcpSocket;
class QWebSocket;
class WebStreamWriter;

class WebStream : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 MaxQueuedBytes = 1024 * 1024;
    static constexpr int FrameMs = 16;
    // Room for a control room's browsers and wall displays: a client costs
    // the panel a few kilobytes with its socket, and nothing at a change.
    static constexpr int MaxClients = 256;
    static constexpr int MaxIncomingBytes = 4096;

    explicit WebStream(PanelModel &model, QObject *parent = nullptr);
    // alarms outlives the stream.
    WebStream(PanelModel &model, const AlarmModel *alarms, QObject *parent = nullptr);
    ~WebStream() override;

    // Takes the client and sends it the snapshot; false (the client closed with
    // "try again later") when MaxClients are connected already. transport is
    // the socket under it, which the WebSocket deletes with itself: both move
    // to the stream's thread (without it the client is closed, false).
    bool add(std::unique_ptr<QWebSocket> socket, QTcpSocket *transport);
    int clientCount() const;
    // The clients connected from address.
    int clientsFrom(const QHostAddress &address) const;
    quint64 droppedCount() const { return FDropped; }
    // Closes every client (the server stops).
    void closeAll();

Q_SIGNALS:
    // A client was dropped for not reading: peer names it.
    void clientDropped(const QString &peer);

private:
    struct Client;
    // A line that changed in frame `frame`; the line's latest entry is the one
    // whose frame is the line's stamp, the earlier ones are skipped.
    struct Change
    {
        quint64 frame;
        int line;
    };
    void markLine(int index);
    void markAll();
    void schedule();
    void sendFrame();
    void forget(quint64 id);
    void startWriter();
    void stopWriter();
    void prune();
    // Drops the changes every client was sent already.
    void trimChanges();

    PanelModel &FModel;
    const AlarmModel *FAlarms = nullptr;
    std::vector<std::unique_ptr<Client>> FClients;
    // The frame whose changes are being gathered; a client that joins begins a
    // new one, so that it is sent only what changed after its snapshot.
    quint64 FFrameNo = 1;
    // Each line's frame of its last change (0: none since the stream began).
    std::vector<quint64> FStamp;
    // The changes since the oldest frame a client still waits for, oldest first.
    std::vector<Change> FChanges;
    QTimer FFrame;
    quint64 FDropped = 0;
    quint64 FLastId = 0;
    // Runs while the stream has clients.
    QThread FThread;
    // Lives on FThread, deleted when it ends; null while it does not run.
    WebStreamWriter *FWriter = nullptr;
};

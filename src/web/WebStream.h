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
// Messages are JSON texts: {"type":"snapshot","panel":{...}} and
// {"type":"lines","lines":[...]} (see WebJson.h). What clients send is read
// and ignored, at most MaxIncomingBytes a message.

#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

class AlarmModel;
class PanelModel;
class QWebSocket;

class WebStream : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 MaxQueuedBytes = 1024 * 1024;
    static constexpr int FrameMs = 16;
    static constexpr int MaxClients = 32;
    static constexpr int MaxIncomingBytes = 4096;

    explicit WebStream(PanelModel &model, QObject *parent = nullptr);
    // alarms outlives the stream.
    WebStream(PanelModel &model, const AlarmModel *alarms, QObject *parent = nullptr);
    ~WebStream() override;

    // Takes the client and sends it the snapshot; false (the client closed with
    // "try again later") when MaxClients are connected already.
    bool add(std::unique_ptr<QWebSocket> socket);
    int clientCount() const;
    quint64 droppedCount() const { return FDropped; }
    // Closes every client (the server stops).
    void closeAll();

Q_SIGNALS:
    // A client was dropped for not reading: peer names it.
    void clientDropped(const QString &peer);

private:
    struct Client;
    void markLine(int index);
    void markAll();
    void schedule();
    void sendFrame();
    // True when the client is to be dropped: too much waits for it.
    bool overQueued(const Client &client) const;
    void drop(Client &client);
    void prune();

    PanelModel &FModel;
    const AlarmModel *FAlarms = nullptr;
    std::vector<std::unique_ptr<Client>> FClients;
    QTimer FFrame;
    quint64 FDropped = 0;
};

#include "WebStream.h"

#include "AlarmModel.h"
#include "PanelModel.h"
#include "WebJson.h"
#include "WebStreamWriter.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QWebSocket>

#include <algorithm>

struct WebStream::Client
{
    quint64 id = 0;
    QHostAddress address;
    // The last frame whose changes it was sent (or which its snapshot holds).
    quint64 sent = 0;
    bool full = false;
    bool gone = false;
};

WebStream::WebStream(PanelModel &model, QObject *parent)
    : WebStream(model, nullptr, parent)
{
}

WebStream::WebStream(PanelModel &model, const AlarmModel *alarms, QObject *parent)
    : QObject(parent)
    , FModel(model)
    , FAlarms(alarms)
{
    FThread.setObjectName(QStringLiteral("web stream"));
    FFrame.setSingleShot(true);
    FFrame.setTimerType(Qt::PreciseTimer);
    FFrame.setInterval(FrameMs);
    connect(&FFrame, &QTimer::timeout, this, &WebStream::sendFrame);
    connect(&model, &PanelModel::lineChanged, this, [this](int index, PanelModel::LinePart what) {
        // A new history point comes with its text, which is marked already.
        if (what != PanelModel::LinePart::History)
            markLine(index);
    });
    connect(&model, &PanelModel::lineCountChanged, this, &WebStream::markAll);
    connect(&model, &PanelModel::buttonChanged, this, &WebStream::markAll);
    connect(&model, &PanelModel::buttonCountChanged, this, &WebStream::markAll);
    connect(&model, &PanelModel::titleChanged, this, &WebStream::markAll);
    connect(&model, &PanelModel::titleShownChanged, this, &WebStream::markAll);
    connect(&model, &PanelModel::limitColorsChanged, this, &WebStream::markAll);
    if (alarms) {
        connect(alarms, &AlarmModel::alarmChanged, this, &WebStream::markLine);
        connect(alarms, &AlarmModel::optionsChanged, this, &WebStream::markAll);
    }
}

WebStream::~WebStream()
{
    closeAll();
}

void WebStream::startWriter()
{
    if (FWriter)
        return;
    FWriter = new WebStreamWriter(MaxQueuedBytes);
    FWriter->moveToThread(&FThread);
    connect(&FThread, &QThread::finished, FWriter, &QObject::deleteLater);
    connect(FWriter, &WebStreamWriter::gone, this, &WebStream::forget);
    connect(FWriter, &WebStreamWriter::dropped, this, [this](quint64 id, const QString &peer) {
        ++FDropped;
        forget(id);
        Q_EMIT clientDropped(peer);
    });
    FThread.start();
}

void WebStream::stopWriter()
{
    if (!FWriter)
        return;
    // The writer holds no client now; what it deletes later goes as the thread ends.
    FThread.quit();
    FThread.wait();
    FWriter = nullptr;
}

bool WebStream::add(std::unique_ptr<QWebSocket> socket, QTcpSocket *transport)
{
    prune();
    if (int(FClients.size()) >= MaxClients) {
        // 1013: try again later.
        socket->close(QWebSocketProtocol::CloseCode(1013), QStringLiteral("too many stream clients"));
        socket.release()->deleteLater();
        return false;
    }
    if (!transport) {
        // Without the socket under it the client cannot move to the stream's thread.
        socket->close(QWebSocketProtocol::CloseCodeBadOperation, QStringLiteral("no transport"));
        socket.release()->deleteLater();
        return false;
    }
    socket->setMaxAllowedIncomingMessageSize(MaxIncomingBytes);
    socket->setMaxAllowedIncomingFrameSize(MaxIncomingBytes);
    auto client = std::make_unique<Client>();
    client->id = ++FLastId;
    client->address = socket->peerAddress();
    // The snapshot holds every change so far: the client waits for the next frame's.
    client->sent = FFrameNo++;
    const quint64 id = client->id;
    FClients.push_back(std::move(client));
    startWriter();
    // The snapshot goes first, not a frame later.
    const QString snapshot =
        QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("snapshot")},
                                                    {QStringLiteral("panel"), webjson::panel(FModel, false, FAlarms)}})
                              .toJson(QJsonDocument::Compact));
    socket->setParent(nullptr);
    // The listener owns the socket under it; the client owns it from here, so it
    // moves with the client and goes with it.
    transport->setParent(socket.get());
    QWebSocket *moved = socket.release();
    moved->moveToThread(&FThread);
    QMetaObject::invokeMethod(
        FWriter, [writer = FWriter, id, moved, snapshot] { writer->adopt(id, moved, snapshot); }, Qt::QueuedConnection);
    return true;
}

int WebStream::clientCount() const
{
    return int(std::count_if(FClients.cbegin(), FClients.cend(), [](const auto &c) { return !c->gone; }));
}

int WebStream::clientsFrom(const QHostAddress &address) const
{
    return int(std::count_if(FClients.cbegin(), FClients.cend(), [&](const auto &c) {
        return !c->gone && c->address.isEqual(address, QHostAddress::TolerantConversion);
    }));
}

void WebStream::closeAll()
{
    if (FWriter)
        QMetaObject::invokeMethod(
            FWriter, [writer = FWriter] { writer->closeAll(); }, Qt::BlockingQueuedConnection);
    FClients.clear();
    FChanges.clear();
    FFrame.stop();
    stopWriter();
}

void WebStream::forget(quint64 id)
{
    for (const auto &c : FClients) {
        if (c->id == id)
            c->gone = true;
    }
    prune();
    // The thread runs while someone watches.
    if (FClients.empty())
        stopWriter();
}

void WebStream::markLine(int index)
{
    // Without clients nothing is kept: a client that joins gets the snapshot.
    if (index < 0 || FClients.empty())
        return;
    if (size_t(index) >= FStamp.size())
        FStamp.resize(size_t(index) + 1, 0);
    quint64 &stamp = FStamp[size_t(index)];
    if (stamp == FFrameNo)
        return;
    stamp = FFrameNo;
    FChanges.push_back({FFrameNo, index});
    schedule();
}

void WebStream::markAll()
{
    for (const auto &c : FClients)
        c->full = true;
    // Each client gets the snapshot, which holds every change listed so far.
    FChanges.clear();
    schedule();
}

void WebStream::schedule()
{
    if (!FClients.empty() && !FFrame.isActive())
        FFrame.start();
}

void WebStream::sendFrame()
{
    const quint64 frame = FFrameNo++;
    // Each line's JSON is made once a frame, and each message once for the
    // clients that were sent the same frame before (as a rule all of them).
    QHash<int, QJsonObject> lines;
    std::vector<std::pair<quint64, QString>> messages;
    QString snapshot;
    const auto changesSince = [&](quint64 sent) {
        for (const auto &[since, message] : messages) {
            if (since == sent)
                return message;
        }
        QJsonArray changed;
        const auto first = std::upper_bound(FChanges.cbegin(), FChanges.cend(), sent,
                                            [](quint64 s, const Change &c) { return s < c.frame; });
        for (auto it = first; it != FChanges.cend(); ++it) {
            const int index = it->line;
            // A line that changed again later goes out where it changed last, once.
            if (FStamp[size_t(index)] != it->frame || index >= FModel.lineCount() || !FModel.line(index).Exists)
                continue;
            auto line = lines.find(index);
            if (line == lines.end())
                line = lines.insert(index, webjson::line(FModel, index, false, FAlarms));
            changed.append(*line);
        }
        QString message;
        if (!changed.isEmpty())
            message = QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("lines")},
                                                                  {QStringLiteral("lines"), changed}})
                                            .toJson(QJsonDocument::Compact));
        messages.emplace_back(sent, message);
        return message;
    };
    std::vector<std::pair<quint64, QString>> batch;
    for (const auto &c : FClients) {
        if (c->gone)
            continue;
        QString message;
        if (c->full) {
            if (snapshot.isEmpty())
                snapshot = QString::fromUtf8(
                    QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("snapshot")},
                                              {QStringLiteral("panel"), webjson::panel(FModel, false, FAlarms)}})
                        .toJson(QJsonDocument::Compact));
            message = snapshot;
        } else if (c->sent < frame) {
            message = changesSince(c->sent);
        }
        c->full = false;
        c->sent = frame;
        if (!message.isEmpty())
            batch.emplace_back(c->id, message);
    }
    if (!batch.empty() && FWriter)
        QMetaObject::invokeMethod(
            FWriter, [writer = FWriter, batch = std::move(batch)] { writer->send(batch); }, Qt::QueuedConnection);
    trimChanges();
}

void WebStream::trimChanges()
{
    quint64 oldest = FFrameNo;
    for (const auto &c : FClients) {
        if (!c->gone && !c->full)
            oldest = std::min(oldest, c->sent);
    }
    const auto done = std::upper_bound(FChanges.begin(), FChanges.end(), oldest,
                                       [](quint64 s, const Change &c) { return s < c.frame; });
    FChanges.erase(FChanges.begin(), done);
}

void WebStream::prune()
{
    FClients.erase(std::remove_if(FClients.begin(), FClients.end(), [](const auto &c) { return c->gone; }),
                   FClients.end());
    trimChanges();
}

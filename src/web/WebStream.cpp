#include "WebStream.h"

#include "AlarmModel.h"
#include "PanelModel.h"
#include "WebJson.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>

#include <algorithm>

struct WebStream::Client
{
    std::unique_ptr<QWebSocket> socket;
    // The lines changed since the client's last message, in the order they changed.
    QList<int> changed;
    std::vector<char> marked;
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

bool WebStream::add(std::unique_ptr<QWebSocket> socket)
{
    prune();
    if (int(FClients.size()) >= MaxClients) {
        // 1013: try again later.
        socket->close(QWebSocketProtocol::CloseCode(1013), QStringLiteral("too many stream clients"));
        socket.release()->deleteLater();
        return false;
    }
    socket->setMaxAllowedIncomingMessageSize(MaxIncomingBytes);
    socket->setMaxAllowedIncomingFrameSize(MaxIncomingBytes);
    auto client = std::make_unique<Client>();
    client->socket = std::move(socket);
    Client *c = client.get();
    connect(c->socket.get(), &QWebSocket::disconnected, this, [this, c] {
        c->gone = true;
        // Removed on the loop's next turn: the socket is inside its own signal now.
        QTimer::singleShot(0, this, &WebStream::prune);
    });
    FClients.push_back(std::move(client));
    // The snapshot goes at once, not a frame later.
    const QByteArray snapshot =
        QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("snapshot")},
                                  {QStringLiteral("panel"), webjson::panel(FModel, false, FAlarms)}})
            .toJson(QJsonDocument::Compact);
    c->socket->sendTextMessage(QString::fromUtf8(snapshot));
    return true;
}

int WebStream::clientCount() const
{
    return int(std::count_if(FClients.cbegin(), FClients.cend(), [](const auto &c) { return !c->gone; }));
}

void WebStream::closeAll()
{
    for (const auto &c : FClients) {
        c->gone = true;
        c->socket->disconnect(this);
        c->socket->close(QWebSocketProtocol::CloseCodeGoingAway);
    }
    FClients.clear();
    FFrame.stop();
}

void WebStream::markLine(int index)
{
    if (index < 0)
        return;
    for (const auto &c : FClients) {
        if (c->gone || c->full)
            continue;
        if (size_t(index) >= c->marked.size())
            c->marked.resize(size_t(index) + 1, 0);
        if (!c->marked[size_t(index)]) {
            c->marked[size_t(index)] = 1;
            c->changed.append(index);
        }
    }
    schedule();
}

void WebStream::markAll()
{
    for (const auto &c : FClients) {
        c->full = true;
        c->changed.clear();
        c->marked.clear();
    }
    schedule();
}

void WebStream::schedule()
{
    if (!FClients.empty() && !FFrame.isActive())
        FFrame.start();
}

bool WebStream::overQueued(const Client &client) const
{
    return client.socket->bytesToWrite() > MaxQueuedBytes;
}

void WebStream::drop(Client &client)
{
    client.gone = true;
    ++FDropped;
    const QString peer = client.socket->peerAddress().toString() + u':' + QString::number(client.socket->peerPort());
    client.socket->disconnect(this);
    // Nothing more is written to it: what waits is thrown away with the connection.
    client.socket->abort();
    Q_EMIT clientDropped(peer);
}

void WebStream::sendFrame()
{
    // Each line's JSON is made once a frame, whichever clients it goes to.
    QHash<int, QJsonObject> lines;
    QByteArray snapshot;
    for (const auto &c : FClients) {
        if (c->gone)
            continue;
        if (overQueued(*c)) {
            drop(*c);
            continue;
        }
        QByteArray message;
        if (c->full) {
            if (snapshot.isEmpty())
                snapshot = QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("snapshot")},
                                                     {QStringLiteral("panel"), webjson::panel(FModel, false, FAlarms)}})
                               .toJson(QJsonDocument::Compact);
            message = snapshot;
        } else if (!c->changed.isEmpty()) {
            QJsonArray changed;
            for (const int index : std::as_const(c->changed)) {
                if (index >= FModel.lineCount() || !FModel.line(index).Exists)
                    continue;
                auto it = lines.find(index);
                if (it == lines.end())
                    it = lines.insert(index, webjson::line(FModel, index, false, FAlarms));
                changed.append(*it);
            }
            if (!changed.isEmpty())
                message = QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("lines")},
                                                    {QStringLiteral("lines"), changed}})
                              .toJson(QJsonDocument::Compact);
        }
        c->full = false;
        c->changed.clear();
        std::fill(c->marked.begin(), c->marked.end(), 0);
        if (message.isEmpty())
            continue;
        c->socket->sendTextMessage(QString::fromUtf8(message));
        if (overQueued(*c))
            drop(*c);
    }
    prune();
}

void WebStream::prune()
{
    // Sockets are deleted later: one may be inside its own signal.
    for (auto &c : FClients) {
        if (c->gone && c->socket)
            c->socket.release()->deleteLater();
    }
    FClients.erase(std::remove_if(FClients.begin(), FClients.end(), [](const auto &c) { return c->gone; }),
                   FClients.end());
}

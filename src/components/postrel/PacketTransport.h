#pragma once
// The packet transport: the listener, the accepted clients, the connection to
// the peer and the connections opened to stations on demand. Hands every
// received packet to its receiver synchronously on the thread that owns it, and
// routes outgoing packets to their station.

#include "BusyPoll.h"
#include "PacketConnection.h"
#include "PacketServer.h"
#include "Postrel.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>

#include <functional>

class PacketTransport : public QObject
{
    Q_OBJECT
public:
    // The pseudo-station of injected packets: what is sent to it is shown, not written.
    static inline const QString SimulatorStation = QStringLiteral("Simulator");

    struct Settings
    {
        int mode = -1;                               // -1 listen + keep peer, 0 listen + peer on demand, 1 peer only
        QString listenPort = QStringLiteral("8701"); // "PORT" (loopback), "ADDRESS:PORT", "[v6]:PORT"
        int timeoutSeconds = 20;
        QString peer = QStringLiteral("localhost:8700"); // the default destination, HOST:PORT
        bool checksum = false;
        QChar separator = QLatin1Char(';');
        QString allowedClients; // addresses and networks; empty allows all
        bool operator==(const Settings &) const = default;
    };

    enum class PeerState { Off, Idle, Connecting, Connected, Waiting };

    // Result of send(): ok false means the text cannot be sent at all. Otherwise
    // station and body name the packet (body with its checksum part when Checksum
    // is on): delivered is true when it was handed to an open connection (or shown
    // to the simulator) at once; if not, exactly one of packetDelivered and
    // packetFailed follows, naming it alike.
    struct SendResult
    {
        bool ok = true;
        bool delivered = false;
        QString error;
        QString station;
        QString body;

        static SendResult refused(const QString &why)
        {
            SendResult result;
            result.ok = false;
            result.error = why;
            return result;
        }
    };

    // A packet with its station and its bytes as they crossed the wire; raw is
    // empty for a packet of ASCII only that crossed as it reads (the bytes are
    // its characters), so a flood keeps no second copy of each packet.
    using PacketHandler = std::function<void(const QString &station, const QString &packet, const QByteArray &raw)>;

    explicit PacketTransport(QObject *parent = nullptr);
    ~PacketTransport() override;

    const Settings &settings() const { return FSettings; }
    // Applies settings; once started, the listener and the peer connection are
    // reopened where their settings changed.
    void setSettings(const Settings &settings);
    void start();
    void stop();
    bool isStarted() const { return FStarted; }

    quint16 listeningPort() const; // 0 when not listening
    QString listenStatus() const;  // the address listened on, or why not (and when it is tried again)
    // True while listening beyond this computer with no allowed clients set.
    bool isOpenToTheNetwork() const;
    bool listenFailed() const { return !FListenError.isEmpty(); }
    QStringList stations() const; // connected stations
    PeerState peerState() const;
    QString peerStatus() const;
    // The last attempt to reach the peer failed, and none succeeded since.
    bool peerUnreachable() const { return !FPeerFailure.isEmpty(); }

    // Routes and sends one packet text; see docs/protocol.md. Packets that cannot
    // be delivered later raise errorOccurred and packetFailed.
    SendResult send(const QString &text);
    // Sends body to station as it is, without reading a destination from it: the
    // answer to a station that asked. Routed and reported as send() would the
    // text "destination=STATION:BODY", but its result names no station and body:
    // the caller named them (a copy of each per answer is what it would cost).
    SendResult sendTo(const QString &station, const QString &body);

    // Who hears of every packet received, and of every packet handed to a
    // connection (or shown as sent to the simulator): called directly, so a flood
    // pays no signal per packet. The receiver may stop or reconfigure the transport.
    void setReceiver(PacketHandler receiver) { FReceiver = std::move(receiver); }
    void setSentObserver(PacketHandler observer) { FSentObserver = std::move(observer); }

    // A frame from station, as its connection hands it over (also one made up by
    // the owner, such as an injected packet): a fault is reported, the checksum
    // (when on) checked and removed, and the packet given to the receiver.
    void takeFrame(const QString &station, const PacketFrame &frame);

    // Which clients are on this computer: by default every loopback address.
    // One from anywhere else that the allowed clients do not name may hold at
    // most postrel::MaxConnectionsPerAddress connections per address. Tests
    // name a loopback address as another computer with it.
    using AddressTest = std::function<bool(const QHostAddress &address)>;
    void setOwnMachineTest(AddressTest isOwnMachine) { FIsOwnMachine = std::move(isOwnMachine); }

    // Keeps the loop awake after a client that talks in quick turns was read;
    // its window comes from ORVANE_BUSY_POLL_US.
    const BusyPoll &busyPoll() const { return FBusyPoll; }

Q_SIGNALS:
    void packetFailed(const QString &station, const QString &packet, const QString &reason);
    // A packet that waited for its connection was handed to it when it opened.
    void packetDelivered(const QString &station, const QString &packet);
    void errorOccurred(int id, const QString &message);
    // Something the user should know that is no fault (the panel is open to the network).
    void noticeOccurred(const QString &message);
    void stateChanged();

private:
    // sentBody, when given, gets the body as it goes out (with its checksum part).
    SendResult deliver(const QString &station, const QString &text, QString *sentBody = nullptr);
    // Opens the listener; one that cannot be opened is reported (errorOccurred,
    // standard error) and tried again with backoff until it opens.
    void openListener();
    void retryListener();
    // After a listener could not be opened: reports it the first time, and
    // schedules the next try.
    void retryListenerLater();
    void applyAllowList();
    void warnIfOpen();
    void closeListener();
    void onAccepted(qintptr descriptor);
    // Tells an accepted client why in one line and closes it.
    void refuse(qintptr descriptor, const QString &reason) const;
    // True for a client held to postrel::MaxConnectionsPerAddress: from another
    // computer, and not named by the allowed clients.
    bool holdsAShare(const QHostAddress &address) const;
    // A checksummed text's packet, its checksum part removed; nothing after
    // reporting a checksum that does not match.
    std::optional<QString> acceptPacket(const QString &station, const QString &text, bool cp1252);
    void onOpened(PacketConnection *connection);
    void onClosed(PacketConnection *connection, const QString &reason, bool wasOpen);
    void onProblem(PacketConnection *connection, int id, const QString &message);
    void connectPeer();
    void dropPeer(const QString &reason);
    void scheduleReconnect();
    PacketConnection *adopt(PacketConnection *connection);
    // Raises packetFailed from the event loop, after errorOccurred(id) unless id is 0
    // (the fault was reported already).
    void failLater(const QString &station, const QString &packet, int id, const QString &reason);
    bool keepsPeer() const { return FStarted && FSettings.mode != 0; }

    void received(const QString &station, const QString &packet, const QByteArray &raw);
    void sent(const QString &station, const QString &packet, const QByteArray &raw);
    PacketConnection *acceptedConnection(const QString &station);

    Settings FSettings;
    BusyPoll FBusyPoll{BusyPoll::windowFromEnvironment()};
    PacketHandler FReceiver;
    PacketHandler FSentObserver;
    AddressTest FIsOwnMachine;
    bool FStarted = false;
    PacketServer *FServer = nullptr;
    QString FListenError;
    QTimer FListenRetryTimer;
    int FListenRetryMs = postrel::ListenRetryFirstMs;
    bool FRetryingListen = false; // within a try after the first
    QElapsedTimer FListenFailingSince;
    ClientAllowList FAllowList;
    QHash<QString, PacketConnection *> FAccepted;
    // The accepted connection found last, and its station as it was asked for.
    QString FLastStation;
    PacketConnection *FLastAccepted = nullptr;
    QHash<QString, PacketConnection *> FOutgoing; // the peer's connection included
    // Clients that went away: an answer for one is undeliverable, never a reason
    // to connect to its ephemeral port. Bounded, oldest forgotten first.
    QSet<QString> FGoneClients;
    QList<QString> FGoneOrder;
    // Bodies queued on connections still opening, announced as delivered when they open.
    QHash<PacketConnection *, QStringList> FAwaiting;
    // Why the peer could not be reached on demand, until it is reached again.
    QString FPeerFailure;
    QTimer FReconnectTimer;
    int FBackoffMs = postrel::ReconnectFirstMs;
};

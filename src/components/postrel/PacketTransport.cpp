/*
 * Moves packets between the program and its TCP stations: clients accepted by the listener, the
 * configured peer, and stations connected to when a packet names them. Frames read by a connection
 * pass through takeFrame, with the checksum checked if set, to the receiver callback. Packets to
 * send come in through send or sendTo and end in deliver, which finds or opens the connection. A
 * result that is accepted but not delivered is settled later by packetDelivered or packetFailed.
 * FAccepted and FOutgoing hold the live connections by station name, and onClosed takes them out
 * again. The listener and the peer link each have a retry timer with a doubling wait.
 */
#include "PacketTransport.h"

#include "PacketChecksum.h"
#include "PacketSplitter.h"

#include <algorithm>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

PacketTransport::PacketTransport(QObject *parent)
    : QObject(parent)
{
    // Single shot, since each failed try arms the next one itself with a longer wait.
    FReconnectTimer.setSingleShot(true);
    connect(&FReconnectTimer, &QTimer::timeout, this, &PacketTransport::connectPeer);
    FListenRetryTimer.setSingleShot(true);
    connect(&FListenRetryTimer, &QTimer::timeout, this, &PacketTransport::retryListener);
}

PacketTransport::~PacketTransport()
{
    // Whoever listens may already be half destroyed.
    blockSignals(true);
    stop();
    // The connections, children of this, go after the busy poll, a member.
    for (PacketConnection *connection : findChildren<PacketConnection *>(Qt::FindDirectChildrenOnly))
        connection->setBusyPoll(nullptr);
}

void PacketTransport::setSettings(const Settings &settings)
{
    // FSettings is replaced first, so everything called below already works with the new values;
    // old serves only to tell what changed.
    const Settings old = std::exchange(FSettings, settings);
    // While stopped the list is parsed on each call, even if unchanged, because start() does not
    // parse it. The list is consulted when a client connects, so a new one does not close
    // connections that exist.
    if (old.allowedClients != settings.allowedClients || !FStarted)
        applyAllowList();
    if (!FStarted || old == settings)
        return;
    // Connections copy the timeout when they are made, so the existing ones must be told.
    if (old.timeoutSeconds != settings.timeoutSeconds) {
        for (PacketConnection *c : std::as_const(FAccepted))
            c->setTimeoutSeconds(settings.timeoutSeconds);
        for (PacketConnection *c : std::as_const(FOutgoing))
            c->setTimeoutSeconds(settings.timeoutSeconds);
    }
    // Mode 1 is connect only. Other mode changes leave the listener open, so its clients are not
    // disturbed.
    if (old.listenPort != settings.listenPort || (old.mode == 1) != (settings.mode == 1)) {
        closeListener();
        if (settings.mode != 1)
            openListener();
    } else if (old.allowedClients != settings.allowedClients) {
        warnIfOpen();
    }
    // Wait and failure text belong to the old peer. When its link closes, onClosed compares the
    // station with the new peer, finds them different and schedules no reconnect.
    if (old.peer != settings.peer) {
        FReconnectTimer.stop();
        FBackoffMs = postrel::ReconnectFirstMs;
        FPeerFailure.clear();
        if (PacketConnection *c = FOutgoing.value(old.peer))
            c->close(tr("the peer changed to %1").arg(settings.peer));
    }
    // Also reached when only the mode changed. A running timer is left to fire, so an unrelated
    // setting does not cut the wait short; after a peer change it was stopped above, and the new
    // peer is tried at once.
    if (!keepsPeer())
        FReconnectTimer.stop();
    else if (!FOutgoing.contains(FSettings.peer) && !FReconnectTimer.isActive())
        connectPeer();
    Q_EMIT stateChanged();
}

void PacketTransport::start()
{
    if (FStarted)
        return;
    FStarted = true;
    if (FSettings.mode != 1)
        openListener();
    if (keepsPeer())
        connectPeer();
    Q_EMIT stateChanged();
}

void PacketTransport::stop()
{
    // Cleared first: connectPeer and retryListener both return at once when it is false.
    FStarted = false;
    FReconnectTimer.stop();
    closeListener();
    FListenError.clear();
    // Copies of the values, because closing a connection leads to onClosed, which removes it from
    // the hash that would be iterated.
    const auto accepted = FAccepted.values();
    const auto outgoing = FOutgoing.values();
    for (PacketConnection *c : accepted)
        c->close(tr("stopped"));
    for (PacketConnection *c : outgoing)
        c->close(tr("stopped"));
    Q_EMIT stateChanged();
}

// Opens the listener for the current settings. A malformed address is reported and not retried, as
// only a new setting can cure it; a failed listen, such as a port in use, goes to
// retryListenerLater. FServer is set only after listen succeeded.
void PacketTransport::openListener()
{
    FListenError.clear();
    // A call from outside the retry timer begins a new run of tries, with the shortest wait.
    // During a retry the wait reached so far must stay, or it would never grow.
    if (!FRetryingListen) {
        FListenRetryTimer.stop();
        FListenRetryMs = postrel::ListenRetryFirstMs;
    }
    const auto address = ListenAddress::parse(FSettings.listenPort);
    if (!address) {
        FListenError = tr("Cannot listen: \"%1\" is neither a port nor ADDRESS:PORT").arg(FSettings.listenPort);
        Q_EMIT errorOccurred(postrel::ErrListen, FListenError);
        qWarning("%s", qUtf8Printable(FListenError));
        return;
    }
    auto *server = new PacketServer(this);
    if (!server->listen(address->address, address->port)) {
        FListenError = tr("Cannot listen on %1: %2").arg(address->toString(), server->errorString());
        delete server;
        retryListenerLater();
        return;
    }
    FServer = server;
    connect(FServer, &PacketServer::accepted, this, &PacketTransport::onAccepted);
    // Tells the end of an outage that was reported at its start. The clock was started by the
    // first failure, so 2500 ms of failing reads as 2.5 s.
    if (FRetryingListen) {
        const QString message = tr("Listening on %1, which could not be opened for %2 s")
                                    .arg(ListenAddress{FServer->serverAddress(), FServer->serverPort()}.toString())
                                    .arg(FListenFailingSince.elapsed() / 1000.0, 0, 'f', 1);
        Q_EMIT noticeOccurred(message);
        qInfo("%s", qUtf8Printable(message));
    }
    warnIfOpen();
}

void PacketTransport::retryListenerLater()
{
    // Reported once; the tries after it only show in the status.
    if (!FRetryingListen) {
        // Started at the first failure only, so that the time told on success covers the whole
        // outage.
        FListenFailingSince.start();
        const QString message = tr("%1; trying again until it can be opened (after %2 s, then doubling up to every "
                                   "%3 s)")
                                    .arg(FListenError)
                                    .arg(postrel::ListenRetryFirstMs / 1000.0)
                                    .arg(postrel::ListenRetryMaxMs / 1000);
        Q_EMIT errorOccurred(postrel::ErrListen, message);
        // A panel started without a screen, at boot say, has nobody to read its status.
        qWarning("%s", qUtf8Printable(message));
    }
    // The timer takes the present wait and the doubled one is kept for the next failure: first the
    // initial wait, then twice, then four times that, up to the maximum.
    FListenRetryTimer.start(FListenRetryMs);
    FListenRetryMs = qMin(FListenRetryMs * 2, postrel::ListenRetryMaxMs);
}

void PacketTransport::retryListener()
{
    if (!FStarted || FServer || FSettings.mode == 1)
        return;
    // Set around the call only: it makes openListener keep the grown wait, announce a success, and
    // makes a further failure pass without another message.
    FRetryingListen = true;
    openListener();
    FRetryingListen = false;
    Q_EMIT stateChanged();
}

void PacketTransport::applyAllowList()
{
    QString bad, why;
    if (auto list = ClientAllowList::parse(FSettings.allowedClients, &bad, &why)) {
        FAllowList = *list;
        return;
    }
    // Refusing everyone is the safe reading of a list that cannot be read.
    FAllowList = ClientAllowList{{{QHostAddress(QHostAddress::Null), 128}}};
    Q_EMIT errorOccurred(postrel::ErrConfiguration,
                         tr("\"%1\" in the allowed clients is no address or network (%2); no client is allowed")
                             .arg(bad, why));
}

bool PacketTransport::isOpenToTheNetwork() const
{
    // True only for a working listener on an address other than loopback whose allow list lets
    // every address in. A loopback listener gives no warning, whatever the list says.
    return FServer && FServer->isListening() && !FServer->serverAddress().isLoopback() && FAllowList.isOpen();
}

void PacketTransport::warnIfOpen()
{
    if (!isOpenToTheNetwork())
        return;
    const QString where = ListenAddress{FServer->serverAddress(), FServer->serverPort()}.toString();
    // Two ways to be open, told apart so the user knows what to change: no list at all, or a list
    // whose entries together cover every address.
    if (FAllowList.allowsAll())
        Q_EMIT noticeOccurred(
            tr("Listening on %1 with no allowed clients set: any computer on the network may drive the panel").arg(where));
    else
        Q_EMIT noticeOccurred(tr("Listening on %1 with allowed clients \"%2\", which name every address: any computer "
                                 "on the network may drive the panel")
                                  .arg(where, FSettings.allowedClients));
}

void PacketTransport::closeListener()
{
    FListenError.clear();
    FListenRetryTimer.stop();
    if (!FServer)
        return;
    // Disconnected before closing, so that no accepted descriptor reaches onAccepted from a server
    // that is being given up.
    FServer->disconnect(this);
    FServer->close();
    // Not deleted at once: this may run inside the server's own signal.
    FServer->deleteLater();
    FServer = nullptr;
}

quint16 PacketTransport::listeningPort() const
{
    return FServer && FServer->isListening() ? FServer->serverPort() : 0;
}

QString PacketTransport::listenStatus() const
{
    // Errors are tested first, since a failed open leaves no server to describe. The remaining
    // time is rounded up: 1 ms left shows as 1 s and 2001 ms as 3 s, so 0 shows only when the time
    // is up.
    if (!FListenError.isEmpty() && FListenRetryTimer.isActive())
        return tr("%1; trying again in %2 s").arg(FListenError).arg((FListenRetryTimer.remainingTime() + 999) / 1000);
    if (!FListenError.isEmpty())
        return FListenError;
    if (isOpenToTheNetwork())
        return tr("Listening on %1: any computer on the network may drive the panel")
            .arg(ListenAddress{FServer->serverAddress(), FServer->serverPort()}.toString());
    if (FServer && FServer->isListening())
        return tr("Listening on %1").arg(ListenAddress{FServer->serverAddress(), FServer->serverPort()}.toString());
    if (FStarted && FSettings.mode == 1)
        return tr("Not listening (connect only)");
    return tr("Not listening");
}

QStringList PacketTransport::stations() const
{
    QStringList names;
    // Accepted clients are connected by nature; outgoing ones are listed only once open, so a
    // station still being connected to does not appear.
    for (PacketConnection *c : FAccepted)
        names.append(c->station());
    for (PacketConnection *c : FOutgoing)
        if (c->state() == PacketConnection::State::Open)
            names.append(c->station());
    names.sort();
    return names;
}

// Derived anew on each call from the link and the timer, with no state of its own to keep in step.
// A link outranks the timer; Idle means started, with neither of them.
PacketTransport::PeerState PacketTransport::peerState() const
{
    if (PacketConnection *c = FOutgoing.value(FSettings.peer))
        return c->state() == PacketConnection::State::Open ? PeerState::Connected : PeerState::Connecting;
    if (FReconnectTimer.isActive())
        return PeerState::Waiting;
    return FStarted ? PeerState::Idle : PeerState::Off;
}

QString PacketTransport::peerStatus() const
{
    switch (peerState()) {
    case PeerState::Off:
        return tr("%1: not started").arg(FSettings.peer);
    case PeerState::Idle:
        // The failure text stays until a connection to the peer opens or the peer changes, so the
        // status still explains an earlier failed try.
        if (!FPeerFailure.isEmpty())
            return tr("%1: not reachable (%2); tried again with the next packet").arg(FSettings.peer, FPeerFailure);
        return tr("%1: connected on demand").arg(FSettings.peer);
    case PeerState::Connecting:
        return tr("%1: connecting").arg(FSettings.peer);
    case PeerState::Connected:
        return tr("%1: connected").arg(FSettings.peer);
    case PeerState::Waiting:
        return tr("%1: not reachable, retrying in %2 s")
            .arg(FSettings.peer)
            .arg((FReconnectTimer.remainingTime() + 999) / 1000);
    }
    return {};
}

// Takes over the descriptor and closes it, so the caller must not touch it afterwards. With ";" as
// separator the client reads "ConnectionRefused;Reason=..." and can split it like any other
// packet.
void PacketTransport::refuse(qintptr descriptor, const QString &reason) const
{
    // One line saying why, so a client that reads learns more than a bare close.
    const QString text = QLatin1String("ConnectionRefused") + FSettings.separator + QLatin1String("Reason=") + reason;
    // Sent as UTF-8, since nothing read from this client has shown that it uses Windows-1252.
    const QByteArray line =
        (FSettings.checksum ? PacketChecksum::append(text, FSettings.separator, false) : text).toUtf8() + '\n';
    const int fd = int(descriptor);
    // A new socket's buffer takes one short line whole; nothing waits for it.
    [[maybe_unused]] const ssize_t sent = ::send(fd, line.constData(), size_t(line.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    // Bytes the client sent already would turn the close into a reset, which may
    // overtake the line: a few reads take them first, without waiting.
    char discard[4096];
    // Ends when nothing is waiting or the client has closed. The limit of 16 reads, 65536 bytes at
    // most, keeps a client that goes on sending from holding up the program here.
    for (int i = 0; i < 16 && ::recv(fd, discard, sizeof discard, MSG_DONTWAIT) > 0; ++i) {
    }
    ::close(fd);
}

// Tells whether the limit per address applies. This computer is exempt, as told by FIsOwnMachine
// or, without that callback, by loopback alone. So is an address that a restricting list lets in.
bool PacketTransport::holdsAShare(const QHostAddress &address) const
{
    const bool own = FIsOwnMachine ? FIsOwnMachine(address) : address.isLoopback();
    return !own && (FAllowList.allowsAll() || !FAllowList.allows(address));
}

// Owns the descriptor from here: each refusal closes it, otherwise the new connection takes it.
// The allow list comes first and closes without a word to the client; the limit per address and
// the overall limit follow, and these answer with a reason.
void PacketTransport::onAccepted(qintptr descriptor)
{
    const QString station = PacketConnection::stationOf(descriptor);
    const QHostAddress address = PacketConnection::addressOf(descriptor);
    if (!FAllowList.allows(address)) {
        ::close(int(descriptor));
        Q_EMIT errorOccurred(postrel::ErrClientRefused,
                             tr("%1 refused: its address is not among the allowed clients").arg(station));
        return;
    }
    if (holdsAShare(address)) {
        // Counts the connections already held, without the new one: with a limit of 8, the eighth
        // finds 7 and gets in, the ninth finds 8 and is refused.
        const auto held = std::count_if(FAccepted.cbegin(), FAccepted.cend(),
                                        [&address](const PacketConnection *c) { return c->address() == address; });
        if (held >= postrel::MaxConnectionsPerAddress) {
            // Wire text, as the protocol's words, not translated.
            const QString why = QStringLiteral("%1 holds %2 connections, the most one address beyond this computer "
                                               "may hold unless the allowed clients name it")
                                    .arg(address.toString())
                                    .arg(postrel::MaxConnectionsPerAddress);
            refuse(descriptor, why);
            Q_EMIT errorOccurred(postrel::ErrConnectionLimit, tr("%1 refused: %2").arg(station, why));
            return;
        }
    }
    if (FAccepted.size() >= postrel::MaxConnections) {
        // Idle connections must not lock real clients out: the one silent for
        // longest makes room, once it has been silent for Timeout.
        PacketConnection *idlest = nullptr;
        for (PacketConnection *c : std::as_const(FAccepted)) {
            // A connection in the middle of a packet is passed over, since closing it would lose
            // what has arrived of that packet.
            if (!c->holdsPartial() && (!idlest || c->idleMs() > idlest->idleMs()))
                idlest = c;
        }
        // Silence must exceed the timeout: at 30 s, 30000 ms is not enough and 30001 ms is. The
        // cast comes before the multiplication, so the product is 64 bits wide.
        if (!idlest || idlest->idleMs() <= qint64(FSettings.timeoutSeconds) * 1000) {
            refuse(descriptor, QStringLiteral("all %1 connections are taken").arg(postrel::MaxConnections));
            Q_EMIT errorOccurred(postrel::ErrConnectionLimit, tr("%1 refused: %2 clients are connected already")
                                                                  .arg(station)
                                                                  .arg(postrel::MaxConnections));
            return;
        }
        // Name and silence are read before close(), as the message below is about the connection
        // as it was.
        const QString idle = idlest->station();
        const qint64 seconds = idlest->idleMs() / 1000;
        idlest->close(tr("closed to make room for %1").arg(station));
        Q_EMIT errorOccurred(postrel::ErrIdleClosed,
                             tr("%1 closed to make room for %2: all %3 connections were taken and it had sent nothing "
                                "for %4 s")
                                 .arg(idle, station)
                                 .arg(postrel::MaxConnections)
                                 .arg(seconds));
    }
    // The station is back, so it no longer counts as gone. Set and list must hold the same names,
    // as onClosed drops the oldest by taking it from the list and removing it from the set.
    if (FGoneClients.remove(station))
        FGoneOrder.removeOne(station);
    FAccepted.insert(station, adopt(new PacketConnection(descriptor, station, FSettings.timeoutSeconds, this)));
    Q_EMIT stateChanged();
}

PacketConnection *PacketTransport::acceptedConnection(const QString &station)
{
    // An answer names its station by the very string its packet came with: the
    // last one found is known again by its characters' address, without hashing
    // them. Kept here, that string's characters cannot move or change.
    if (!FLastStation.isEmpty() && station.constData() == FLastStation.constData()
        && station.size() == FLastStation.size())
        return FLastAccepted;
    // Only a hit is remembered. A remembered miss would turn wrong as soon as a client with that
    // name is accepted; a hit is cleared by onClosed.
    PacketConnection *connection = FAccepted.value(station);
    if (connection) {
        FLastStation = station;
        FLastAccepted = connection;
    }
    return connection;
}

// The wiring shared by accepted and outgoing connections; each must pass through here before use,
// or its frames and its closing would go unnoticed. Returns its argument, so it can stand inside
// an insert.
PacketConnection *PacketTransport::adopt(PacketConnection *connection)
{
    connection->setFrameHandler(
        [this](PacketConnection *from, const PacketFrame &frame) { takeFrame(from->station(), frame); });
    connection->setBusyPoll(&FBusyPoll);
    connect(connection, &PacketConnection::opened, this, &PacketTransport::onOpened);
    connect(connection, &PacketConnection::closed, this, &PacketTransport::onClosed);
    connect(connection, &PacketConnection::problem, this, &PacketTransport::onProblem);
    return connection;
}

void PacketTransport::takeFrame(const QString &station, const PacketFrame &frame)
{
    switch (frame.kind) {
    case PacketFrame::Kind::TooLong:
        Q_EMIT errorOccurred(postrel::ErrPacketTooLong, tr("A packet from %1 is longer than %2 bytes; discarded")
                                                            .arg(station)
                                                            .arg(postrel::MaxPacketBytes));
        return;
    case PacketFrame::Kind::NulByte:
        Q_EMIT errorOccurred(postrel::ErrNulByte, tr("A packet from %1 holds a NUL byte; rejected").arg(station));
        return;
    case PacketFrame::Kind::Packet:
        break;
    }
    // Without checksums the frame goes on as it came, so raw is empty for an ASCII packet and its
    // text stands for the bytes.
    if (!FSettings.checksum) {
        received(station, frame.text, frame.raw);
        return;
    }
    // The checksum part is no longer in the packet: its bytes are given whole.
    if (auto packet = acceptPacket(station, frame.text, frame.encoding == PacketFrame::Encoding::Cp1252))
        received(station, *packet, frame.bytes());
}

void PacketTransport::received(const QString &station, const QString &packet, const QByteArray &raw)
{
    if (FReceiver)
        FReceiver(station, packet, raw);
}

void PacketTransport::sent(const QString &station, const QString &packet, const QByteArray &raw)
{
    if (FSentObserver)
        FSentObserver(station, packet, raw);
}

// Returns the packet without its checksum part. Nothing returned means the packet is rejected and
// already reported, with at most 200 characters of it, so the caller just drops it.
std::optional<QString> PacketTransport::acceptPacket(const QString &station, const QString &text, bool cp1252)
{
    if (auto body = PacketChecksum::verify(text, FSettings.separator, cp1252))
        return body->toString();
    Q_EMIT errorOccurred(postrel::ErrChecksum,
                         tr("A packet from %1 has no valid checksum; rejected: %2").arg(station, text.left(200)));
    return std::nullopt;
}

void PacketTransport::onOpened(PacketConnection *connection)
{
    if (connection->station() == FSettings.peer) {
        FBackoffMs = postrel::ReconnectFirstMs;
        FPeerFailure.clear();
    }
    // Packets handed over while the connection was being made now count as delivered, in the order
    // they were sent. Taking them out of the map ensures that each is reported once.
    const QStringList awaiting = FAwaiting.take(connection);
    for (const QString &body : awaiting)
        Q_EMIT packetDelivered(connection->station(), body);
    Q_EMIT stateChanged();
}

// The single place where a connection leaves the tables, whether accepted or outgoing, lost or
// closed on purpose. What it had not sent is reported as failed.
void PacketTransport::onClosed(PacketConnection *connection, const QString &reason, bool wasOpen)
{
    const QString station = connection->station();
    // Compared by pointer, not by name alone, so an entry that belongs to another connection of
    // the same name stays.
    if (FAccepted.value(station) == connection) {
        FAccepted.remove(station);
        if (FLastAccepted == connection) {
            FLastStation.clear();
            FLastAccepted = nullptr;
        }
        // Remembered so that deliver can say a late answer's client has disconnected, instead of
        // trying to connect to the port it came from. One name is added at a time, so dropping one
        // oldest name keeps the limit.
        if (!FGoneClients.contains(station)) {
            FGoneClients.insert(station);
            FGoneOrder.append(station);
            if (FGoneOrder.size() > postrel::RememberedGoneClients)
                FGoneClients.remove(FGoneOrder.takeFirst());
        }
    }
    // Noted before the entry is removed, because the reconnect decision below still needs it.
    const bool wasPeerLink = FOutgoing.value(station) == connection;
    if (wasPeerLink)
        FOutgoing.remove(station);
    FAwaiting.remove(connection);
    // Only a try that never opened counts as not reachable; the loss of a working link does not
    // set this text.
    if (!wasOpen && station == FSettings.peer)
        FPeerFailure = reason;
    // Pending lines carry their LF, which is cut off so the failure names the packet alone.
    const auto pending = connection->takePending();
    for (const QByteArray &line : pending)
        failLater(station, QString::fromUtf8(line.chopped(1)), postrel::ErrConnectFailed,
                  tr("Cannot deliver to %1: %2").arg(station, reason));
    // Deferred, as this runs inside the connection's own signal.
    connection->deleteLater();
    // Only the link to the current peer is made again by itself; other stations wait for the next
    // packet that names them.
    if (wasPeerLink && station == FSettings.peer && keepsPeer())
        scheduleReconnect();
    Q_EMIT stateChanged();
}

void PacketTransport::onProblem(PacketConnection *connection, int id, const QString &message)
{
    Q_UNUSED(connection);
    Q_EMIT errorOccurred(id, message);
}

void PacketTransport::connectPeer()
{
    // Makes the call harmless when deliver has already opened the link for a waiting packet.
    if (!FStarted || FOutgoing.contains(FSettings.peer))
        return;
    const auto address = StationAddress::parse(FSettings.peer);
    if (!address) {
        // No timer is armed here: trying the same malformed text again could not succeed.
        Q_EMIT errorOccurred(postrel::ErrConfiguration, tr("The peer \"%1\" is not HOST:PORT").arg(FSettings.peer));
        return;
    }
    FOutgoing.insert(FSettings.peer,
                     adopt(new PacketConnection(FSettings.peer, *address, FSettings.timeoutSeconds, this)));
    Q_EMIT stateChanged();
}

void PacketTransport::scheduleReconnect()
{
    FReconnectTimer.start(FBackoffMs);
    // Doubled for the next failure, up to the maximum. onOpened sets it back once the peer is
    // reached, so a later loss starts with a short wait.
    FBackoffMs = qMin(FBackoffMs * 2, postrel::ReconnectMaxMs);
}

// Reports a failure from the event loop, so the caller of send has its result before packetFailed
// names the packet. An id of 0 leaves out errorOccurred, for failures with no error of their own
// or one already emitted. The texts are captured by value, as the caller's may be gone by then.
void PacketTransport::failLater(const QString &station, const QString &packet, int id, const QString &reason)
{
    QMetaObject::invokeMethod(
        this,
        [this, station, packet, id, reason] {
            if (id != 0)
                Q_EMIT errorOccurred(id, reason);
            Q_EMIT packetFailed(station, packet, reason);
        },
        Qt::QueuedConnection);
}

namespace {

std::optional<QString> lineFault(QStringView text)
{
    // Four characters at a time while none is at or below a line feed: a lane
    // below 0x0B borrows into its top bit, where its own top bit was clear (a
    // lane from 0x8000 up has it set, so it cannot be taken for one).
    const char16_t *c = text.utf16();
    const char16_t *const end = c + text.size();
    for (; end - c >= 4; c += 4) {
        quint64 four;
        // Copied instead of read through a cast pointer, since the characters are aligned for 16
        // bits only.
        std::memcpy(&four, c, sizeof four);
        // For a line feed, 0x000A - 0x000B gives 0xFFFF and the top bit shows; for "A", 0x0041 -
        // 0x000B gives 0x0036 and it does not. A borrow reaches a neighbouring lane only from a
        // lane that is itself low, so it cannot cause a stop by itself.
        if ((four - 0x000B000B000B000BULL) & ~four & 0x8000800080008000ULL)
            break;
    }
    // From there one at a time; a line break is named before a NUL.
    bool nul = false;
    // Takes the group that stopped the fast loop and also the last one to three characters. A tab
    // stops the fast loop too, but passes here.
    for (; c != end; ++c) {
        if (*c > u'\n')
            continue;
        if (*c == u'\n')
            return PacketTransport::tr("The packet holds a line break");
        nul = nul || *c == 0;
    }
    if (nul)
        return PacketTransport::tr("The packet holds a NUL character");
    return std::nullopt;
}

// A result the caller may take as accepted; delivered is true only if the packet went to an open
// connection or the simulator.
PacketTransport::SendResult accepted(bool delivered = false)
{
    PacketTransport::SendResult result;
    result.delivered = delivered;
    return result;
}

// A result of send(), which found station and body in the text.
PacketTransport::SendResult named(PacketTransport::SendResult result, const QString &station, const QString &body)
{
    if (result.ok) {
        result.station = station;
        result.body = body;
    }
    return result;
}

} // namespace

// For a caller that knows the station: the body is not searched for a routing prefix, so one that
// starts with "destination=" goes out as it is.
PacketTransport::SendResult PacketTransport::sendTo(const QString &station, const QString &body)
{
    if (station.isEmpty())
        return SendResult::refused(tr("The packet names an empty station"));
    if (const auto fault = lineFault(body))
        return SendResult::refused(*fault);
    return deliver(station, body);
}

// Finds the station in the text, or takes the peer when there is no routing prefix. Names already
// known are tried before the HOST:PORT form, as a known name need not have that form and may
// contain colons itself.
PacketTransport::SendResult PacketTransport::send(const QString &text)
{
    if (const auto fault = lineFault(text))
        return SendResult::refused(*fault);
    QString station;
    QString body;
    if (PacketSplitter::startsWithDestination(text)) {
        const QStringView rest = QStringView(text).sliced(PacketSplitter::DestinationKey.size());
        qsizetype best = -1;
        const auto consider = [&](const QString &name) {
            // The longest known name followed by ":" wins. With stations "a" and "a:1", the text
            // "destination=a:1:X=2" first matches "a" with length 1, then "a:1" with length 3,
            // leaving the body "X=2". The size test comes before the index, so a text that ends
            // with the name is not read past its end.
            if (name.size() > best && rest.size() > name.size() && rest[name.size()] == u':' && rest.startsWith(name)) {
                best = name.size();
                station = name;
            }
        };
        for (auto it = FAccepted.cbegin(); it != FAccepted.cend(); ++it)
            consider(it.key());
        for (auto it = FOutgoing.cbegin(); it != FOutgoing.cend(); ++it)
            consider(it.key());
        consider(FSettings.peer);
        consider(SimulatorStation);
        if (best < 0) {
            if (rest.startsWith(u':'))
                return SendResult::refused(tr("The packet names an empty station"));
            qsizetype length = 0;
            // Not known yet, but it has the form of an address, so deliver may connect to it.
            if (PacketSplitter::matchHostPortStation(rest, &length)) {
                best = length;
                station = rest.first(length).toString();
            } else {
                const qsizetype colon = rest.indexOf(u':');
                if (colon < 0)
                    return SendResult::refused(tr("The destination has no \":\" after the station"));
                station = rest.first(colon).toString();
                body = rest.sliced(colon + 1).toString();
                // The text is well formed and only its station is unknown, so this is a late
                // failure and not a refusal: the result is accepted and names station and body,
                // and packetFailed follows with the same two.
                failLater(station, body, postrel::ErrUnknownStation,
                          tr("Cannot deliver to \"%1\": it is neither a connected station nor HOST:PORT").arg(station));
                return named(accepted(), station, body);
            }
        }
        // Skips the name and its ":". The body may turn out empty, which deliver refuses.
        body = rest.sliced(best + 1).toString();
    } else {
        station = FSettings.peer;
        body = text;
    }
    QString sentBody;
    // sentBody receives the text as it goes out, with any checksum part, so the result names the
    // same body that the later signals carry.
    const SendResult result = deliver(station, body, &sentBody);
    return named(result, station, sentBody);
}

// The common end of send and sendTo. Faults of the packet itself are refused in the result;
// trouble with the station is accepted and reported through failLater. The checks run from the
// packet to the station, and a new connection is made only when all have passed.
PacketTransport::SendResult PacketTransport::deliver(const QString &station, const QString &text, QString *sentBody)
{
    if (text.isEmpty())
        return SendResult::refused(tr("The packet for %1 is empty").arg(station));
    PacketConnection *connection = acceptedConnection(station);
    if (!connection)
        connection = FOutgoing.value(station);
    // A station that speaks Windows-1252 gets its answers in it.
    const bool cp1252 = connection && connection->speaksCp1252();
    // The text as it goes out: a copy of its own only when a checksum part is added.
    const QString summed = FSettings.checksum ? PacketChecksum::append(text, FSettings.separator, cp1252) : QString();
    const QString &body = FSettings.checksum ? summed : text;
    if (sentBody)
        *sentBody = body;
    // A CR inside a packet travels as it is; at its end the receiver would take it for part of the line end.
    if (body.endsWith(u'\r'))
        return SendResult::refused(tr("The packet for %1 ends with a CR").arg(station));
    // ASCII is the same in either encoding, and goes out without bytes of its own.
    const bool ascii = PacketFramer::isAscii(body);
    // Empty for ASCII, where sendAscii takes the text itself; observers of sent() then get an
    // empty raw, as receivers do for ASCII frames without checksums.
    const QByteArray packet = ascii ? QByteArray() : connection ? connection->encode(body) : body.toUtf8();
    // Has no connection: the observer is told and the packet counts as delivered at once.
    if (station == SimulatorStation) {
        sent(station, body, packet);
        return accepted(true);
    }
    // Counted in bytes as sent: a lone "é" is 2 bytes in UTF-8 but 1 in Windows-1252, so 3 or 2
    // with the LF. A line of exactly the limit still passes.
    const qint64 lineBytes = (ascii ? body.size() : packet.size()) + 1; // with its LF
    if (lineBytes > postrel::MaxSendQueueBytes) {
        // Never part of an answer: the client sees its connection close instead of waiting.
        if (!connection || connection->state() != PacketConnection::State::Open)
            return SendResult::refused(tr("The packet for %1 is longer than the %2 bytes a connection may queue")
                                           .arg(station)
                                           .arg(postrel::MaxSendQueueBytes));
        Q_EMIT errorOccurred(postrel::ErrSendQueueFull,
                             tr("A packet of %1 bytes for %2 is longer than a connection may queue (%3 bytes); "
                                "disconnected")
                                 .arg(lineBytes)
                                 .arg(station)
                                 .arg(postrel::MaxSendQueueBytes));
        connection->close(tr("packet longer than the send queue"));
        // The id is 0 because the error was emitted just above; only packetFailed is still due.
        failLater(station, body, 0,
                  tr("Cannot deliver to %1: the packet is longer than a connection may queue").arg(station));
        return accepted();
    }
    // Must come before connecting, or an answer to a client that left would be sent off as a new
    // connection to its old address.
    if (!connection && FGoneClients.contains(station)) {
        failLater(station, body, postrel::ErrConnectionLost,
                  tr("Cannot deliver to %1: it has disconnected").arg(station));
        return accepted();
    }
    // The peer is exempt, so links opened on demand cannot keep it from being reached.
    if (!connection && station != FSettings.peer && FOutgoing.size() >= postrel::MaxOutgoingConnections) {
        failLater(station, body, postrel::ErrConnectFailed,
                  tr("Cannot deliver to %1: %2 outgoing connections are open already")
                      .arg(station)
                      .arg(postrel::MaxOutgoingConnections));
        return accepted();
    }
    if (!connection) {
        const auto address = StationAddress::parse(station);
        if (!address) {
            failLater(station, body, postrel::ErrUnknownStation,
                      tr("Cannot deliver to \"%1\": it is not HOST:PORT").arg(station));
            return accepted();
        }
        if (station == FSettings.peer)
            FReconnectTimer.stop(); // a packet waiting is reason enough to try now
        connection = adopt(new PacketConnection(station, *address, FSettings.timeoutSeconds, this));
        // Entered before the packet is handed over, so a second packet for this station finds this
        // connection and does not open another.
        FOutgoing.insert(station, connection);
        Q_EMIT stateChanged();
    }
    if (ascii ? connection->sendAscii(body) : connection->sendPacket(packet)) {
        sent(station, body, packet);
        if (connection->state() == PacketConnection::State::Open)
            return accepted(true);
        // Taken but not yet on its way: onOpened reports it as delivered, or onClosed drops this
        // entry and reports the connection's pending lines as failed.
        FAwaiting[connection].append(body);
        return accepted();
    }
    // Refused by the connection (its queue is full, or it is closing): reported as
    // any late failure, so the sender hears of it.
    failLater(station, body, 0, tr("Cannot deliver to %1: its connection takes no more").arg(station));
    return accepted();
}

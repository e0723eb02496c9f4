#include "PacketConnection.h"

#include "BusyPoll.h"
#include "Cp1252.h"
#include "DefaultLocale.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Writes made while packets are being handled are flushed together when the
// outermost read pass ends, so a handler's responses leave in the same pass
// without a system call per packet.
int passDepth = 0;
// Weak pointers, because a connection may be deleted between queueing and flushing. One that was
// flushed in mid-pass and then written to again is listed twice; the second flush finds nothing
// left to send.
QList<QPointer<PacketConnection>> dirtyConnections;

// At most this much is read from one connection per turn of the event loop.
constexpr qint64 ReadChunk = 64 * 1024;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

class ReadPass
{
    // The packets of one read share one look at the default locale.
    DefaultLocale::Turn FLocaleTurn;

public:
    ReadPass() { ++passDepth; }
    ~ReadPass()
    {
        if (--passDepth > 0)
            return;
        QList<QPointer<PacketConnection>> dirty;
        // Flushing can close a connection, and slots of closed() may start a new pass that fills
        // the global list, so the loop walks a list of its own.
        dirty.swap(dirtyConnections);
        for (const auto &connection : dirty)
            if (connection)
                connection->flushNow();
        // The list's room is kept for the next pass, unless a pass within
        // the flushing began a list of its own.
        dirty.clear();
        if (dirtyConnections.isEmpty())
            dirtyConnections.swap(dirty);
    }
};

PacketConnection::PacketConnection(qintptr descriptor, const QString &station, int timeoutSeconds, QObject *parent)
    : QObject(parent)
    , FDescriptor(int(descriptor))
    , FAddress(addressOf(descriptor))
    , FStation(station)
    , FState(State::Open)
    , FOutgoing(false)
    , FTimeoutMs(timeoutSeconds * 1000)
{
    const int flags = ::fcntl(FDescriptor, F_GETFL);
    ::fcntl(FDescriptor, F_SETFL, flags | O_NONBLOCK);
    int one = 1;
    ::setsockopt(FDescriptor, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    FReadNotifier = new QSocketNotifier(FDescriptor, QSocketNotifier::Read, this);
    FWriteNotifier = new QSocketNotifier(FDescriptor, QSocketNotifier::Write, this);
    FWriteNotifier->setEnabled(false);
    connect(FReadNotifier, &QSocketNotifier::activated, this, &PacketConnection::onReadyRead);
    connect(FWriteNotifier, &QSocketNotifier::activated, this, &PacketConnection::onWritable);
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &PacketConnection::onTimer);
    FResumeTimer.setSingleShot(true);
    connect(&FResumeTimer, &QTimer::timeout, this, &PacketConnection::resume);
    FSinceRead.start();
    FSinceRequest.start();
}

// The timer limits the connection attempt until onConnected() stops it. Packets sent meanwhile
// wait in FPending.
PacketConnection::PacketConnection(const QString &station, const StationAddress &address, int timeoutSeconds,
                                   QObject *parent)
    : QObject(parent)
    , FSocket(new QTcpSocket(this))
    , FStation(station)
    , FState(State::Connecting)
    , FOutgoing(true)
    , FTimeoutMs(timeoutSeconds * 1000)
{
    setUp();
    FTimer.start(FTimeoutMs);
    FSocket->connectToHost(address.host, address.port);
}

PacketConnection::~PacketConnection()
{
    // The socket is a child and is destroyed after this body, so its signals are cut before they
    // can reach a half-destroyed connection.
    if (FSocket)
        FSocket->disconnect(this);
    closeDescriptor();
}

QHostAddress PacketConnection::addressOf(qintptr descriptor)
{
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr *>(&storage), &length) != 0)
        return {};
    const QHostAddress address(reinterpret_cast<const sockaddr *>(&storage));
    bool mapped = false;
    const quint32 v4 = address.protocol() == QAbstractSocket::IPv6Protocol ? address.toIPv4Address(&mapped) : 0;
    return mapped ? QHostAddress(v4) : address;
}

QString PacketConnection::stationOf(qintptr descriptor)
{
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr *>(&storage), &length) != 0)
        return QStringLiteral("unknown:0");
    const QHostAddress address(reinterpret_cast<const sockaddr *>(&storage));
    quint16 port = 0;
    if (storage.ss_family == AF_INET)
        port = ntohs(reinterpret_cast<const sockaddr_in *>(&storage)->sin_port);
    else if (storage.ss_family == AF_INET6)
        port = ntohs(reinterpret_cast<const sockaddr_in6 *>(&storage)->sin6_port);
    return StationAddress::nameOf(address, port);
}

void PacketConnection::setUp()
{
    FTimer.setSingleShot(true);
    connect(FSocket, &QTcpSocket::connected, this, &PacketConnection::onConnected);
    connect(FSocket, &QTcpSocket::readyRead, this, &PacketConnection::onReadyRead);
    connect(FSocket, &QTcpSocket::errorOccurred, this, &PacketConnection::onSocketError);
    connect(FSocket, &QTcpSocket::disconnected, this, &PacketConnection::onSocketError);
    connect(&FTimer, &QTimer::timeout, this, &PacketConnection::onTimer);
    FResumeTimer.setSingleShot(true);
    connect(&FResumeTimer, &QTimer::timeout, this, &PacketConnection::resume);
    // Qt stops taking bytes from the kernel beyond this, so a flooding station is held back by TCP.
    FSocket->setReadBufferSize(4 * ReadChunk);
    FSinceRead.start();
    FSinceRequest.start();
}

// A timer already running keeps its old duration; the new one counts from the next start.
void PacketConnection::setTimeoutSeconds(int seconds)
{
    FTimeoutMs = seconds * 1000;
}

void PacketConnection::onConnected()
{
    if (FState != State::Connecting)
        return;
    FState = State::Open;
    FTimer.stop();
    FSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Taken out before opened() is raised. A packet that a slot sends from there is written at
    // once and so goes ahead of the waiting ones; if the slot closes the connection, the waiting
    // ones are dropped.
    const auto pending = std::exchange(FPending, {});
    FPendingBytes = 0;
    QPointer<PacketConnection> guard(this);
    Q_EMIT opened(this);
    if (!guard || FState != State::Open)
        return;
    for (const QByteArray &line : pending)
        FSocket->write(line);
    flushNow();
}

// Follows the station's latest packet with non-ASCII text, as noted in handleFrames().
QByteArray PacketConnection::encode(const QString &text) const
{
    return FCp1252 ? Cp1252::encodeLossy(text) : text.toUtf8();
}

// Lines waiting for a connection are not in here; FPendingBytes counts those.
qint64 PacketConnection::queuedBytes() const
{
    return FSocket ? FSocket->bytesToWrite() : FOut.size() - FOutPos;
}

// True means queued, not delivered. The packet must come without its line end, which is added here
// and counted: 99 bytes take 100 from the limit.
bool PacketConnection::sendPacket(const QByteArray &packet)
{
    if (FState == State::Closed || FDraining)
        return false;
    const qint64 lineBytes = packet.size() + 1;
    if (FState == State::Connecting) {
        // Before the connection stands, an overflow costs this one packet; on an open connection,
        // queued() disconnects instead.
        if (FPendingBytes + lineBytes > postrel::MaxSendQueueBytes) {
            Q_EMIT problem(this, postrel::ErrSendQueueFull,
                           tr("More than %1 bytes wait for %2 to connect; the packet was dropped")
                               .arg(postrel::MaxSendQueueBytes)
                               .arg(FStation));
            return false;
        }
        FPending.append(packet + '\n');
        FPendingBytes += lineBytes;
        return true;
    }
    if (FSocket) {
        FSocket->write(packet);
        FSocket->write("\n", 1);
    } else {
        char *out = outRoom(packet.size() + 1);
        out = std::copy(packet.begin(), packet.end(), out);
        *out = '\n';
    }
    return queued();
}

// Narrows each character straight into the output buffer, without a temporary array, so the text
// must be pure ASCII. Other states and the QTcpSocket case go through sendPacket(), which also
// does the refusing.
bool PacketConnection::sendAscii(QStringView text)
{
    if (FState != State::Open || FDraining || FSocket)
        return sendPacket(text.toLatin1());
    char *out = outRoom(text.size() + 1);
    for (const QChar c : text)
        *out++ = char(c.unicode());
    *out = '\n';
    return queued();
}

// Grows the queue and returns where the new bytes begin. The caller must fill all of them, before
// anything else changes FOut. With 100 bytes of which 40 are sent, writing starts at 100 and
// FOutPos stays 40; a fully sent queue starts again at 0.
char *PacketConnection::outRoom(qsizetype bytes)
{
    if (FOutPos == FOut.size()) {
        FOut.truncate(0);
        FOutPos = 0;
    }
    const qsizetype at = FOut.size();
    FOut.resize(at + bytes);
    return FOut.data() + at;
}

bool PacketConnection::queued()
{
    // Flushing comes before the limit check, so the limit measures what the socket refused to
    // take, not what was merely waiting for the pass to end.
    if (queuedBytes() > postrel::FlushThresholdBytes)
        flushNow();
    if (FState != State::Open)
        return false;
    if (queuedBytes() > postrel::MaxSendQueueBytes) {
        QPointer<PacketConnection> guard(this);
        Q_EMIT problem(this, postrel::ErrSendQueueFull,
                       tr("%1 does not read its packets: more than %2 bytes were queued; disconnected")
                           .arg(FStation)
                           .arg(postrel::MaxSendQueueBytes));
        if (guard)
            close(tr("send queue full"));
        return false;
    }
    // Within a pass the ReadPass destructor will flush; outside one nothing else would, so it
    // happens here.
    if (passDepth > 0) {
        if (!FDirty) {
            FDirty = true;
            dirtyConnections.append(this);
        }
    } else {
        flushNow();
    }
    return true;
}

void PacketConnection::flushNow()
{
    FDirty = false;
    if (FState != State::Open)
        return;
    if (FSocket) {
        FSocket->flush();
        return;
    }
    while (FOutPos < FOut.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
        // would end the process by default.
        const ssize_t n = ::send(FDescriptor, FOut.constData() + FOutPos, size_t(FOut.size() - FOutPos), MSG_NOSIGNAL);
        if (n > 0) {
            FOutPos += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            FWriteNotifier->setEnabled(true); // the rest goes when the socket takes more
            // Cutting off the sent front may move the rest, so it waits until that front is large.
            // Until then FOutPos alone marks it.
            if (FOutPos > postrel::FlushThresholdBytes) {
                FOut.remove(0, FOutPos);
                FOutPos = 0;
            }
            return;
        }
        close(systemError(errno));
        return;
    }
    FOut.truncate(0);
    FOutPos = 0;
    FWriteNotifier->setEnabled(false);
    // The last answer has left, which completes the closing that readDescriptor() put off.
    if (FDraining)
        close(tr("closed by the remote end"));
}

void PacketConnection::onWritable()
{
    flushNow();
}

// close() leaves these lines in place, so they can still be collected after a failed connection
// attempt.
QList<QByteArray> PacketConnection::takePending()
{
    FPendingBytes = 0;
    return std::exchange(FPending, {});
}

void PacketConnection::closeDescriptor()
{
    if (FDescriptor < 0)
        return;
    // Notifiers go before their descriptor; not deleted here, as this may run inside their signal.
    FReadNotifier->setEnabled(false);
    FWriteNotifier->setEnabled(false);
    ::close(FDescriptor);
    // The system may give the number to another file at once, so it is forgotten here and a second
    // call, as from the destructor, closes nothing.
    FDescriptor = -1;
}

// Drops whatever is unsent. The state changes first, so a nested call returns at once and closed()
// is raised a single time; the signal comes last because a slot may delete the connection. Its
// last argument tells a lost connection from one that never opened.
void PacketConnection::close(const QString &reason)
{
    if (FState == State::Closed)
        return;
    const bool wasOpen = FState == State::Open;
    FState = State::Closed;
    FTimer.stop();
    FResumeTimer.stop();
    if (FSocket) {
        FSocket->disconnect(this);
        FSocket->abort();
    }
    closeDescriptor();
    Q_EMIT closed(this, reason, wasOpen);
}

void PacketConnection::onSocketError()
{
    if (FState == State::Closed)
        return;
    // A peer that closes after its last packet: take what is still buffered first,
    // all of it, as nothing else will come.
    if (FState == State::Open) {
        // The pass ends with this block, so answers to the last packets are flushed before close()
        // aborts the socket.
        ReadPass pass;
        QPointer<PacketConnection> guard(this);
        // Waiting frames go before new bytes, which keeps the packets in order and the framer
        // small.
        while (guard && FState == State::Open && (FBacklog || FSocket->bytesAvailable() > 0)) {
            if (FBacklog) {
                handleFrames();
                continue;
            }
            FReadBuffer.resize(qMin<qint64>(FSocket->bytesAvailable(), ReadChunk));
            const qint64 n = FSocket->read(FReadBuffer.data(), FReadBuffer.size());
            if (n <= 0)
                break;
            consume(QByteArrayView(FReadBuffer.constData(), n));
        }
        if (guard && FState == State::Open)
            endOfInput();
        if (!guard)
            return;
    }
    if (FState == State::Closed)
        return;
    close(FSocket->errorString());
}

// One timer serves two waits, and the state tells which ran out: the connection attempt or the
// rest of a packet.
void PacketConnection::onTimer()
{
    if (FState == State::Connecting) {
        close(tr("no connection within %1 s").arg(FTimeoutMs / 1000));
        return;
    }
    if (FState == State::Open && FFramer.hasPartial()) {
        QPointer<PacketConnection> guard(this);
        Q_EMIT problem(this, postrel::ErrPacketTimeout,
                       tr("%1 held an incomplete packet for %2 s; disconnected").arg(FStation).arg(FTimeoutMs / 1000));
        if (guard)
            close(tr("incomplete packet timed out"));
    }
}

bool PacketConnection::consume(QByteArrayView bytes)
{
    const bool busyPoll = FBusyPoll && FBusyPoll->isOn();
    if (busyPoll)
        FBusyPoll->read(FBusyPace, FSinceHandled.isValid() ? FSinceHandled.nsecsElapsed() : -1);
    FSinceRead.start();
    FFramer.append(bytes);
    const bool stillOpen = handleFrames();
    // A spin costs from here: what the client takes to come back is what it waits.
    if (stillOpen && busyPoll)
        FSinceHandled.start();
    return stillOpen;
}

bool PacketConnection::handleFrames()
{
    QPointer<PacketConnection> guard(this);
    // Only so many packets per turn: one busy station must not hold up the
    // others, the timers, the window or a request to quit.
    int handled = 0;
    FBacklog = false;
    while (auto frame = FFramer.next()) {
        if (frame->kind == PacketFrame::Kind::Packet && !frame->ascii)
            FCp1252 = frame->encoding == PacketFrame::Encoding::Cp1252;
        if (FFrameHandler)
            FFrameHandler(this, *frame);
        if (!guard || FState != State::Open)
            return false;
        if (++handled == postrel::PacketsPerTurn) {
            FBacklog = FFramer.hasFrame();
            break;
        }
    }
    // The framer skips empty lines: only a packet (or a line refused as one) is
    // a request. Its bytes came with the latest read, whose clock serves.
    if (handled > 0)
        FSinceRequest = FSinceRead;
    if (FBacklog) {
        // Complete packets are waiting, not a slow sender: no partial timeout meanwhile.
        FTimer.stop();
        if (FReadNotifier)
            FReadNotifier->setEnabled(false);
        FResumeTimer.start(0);
        return true;
    }
    // A full share with nothing behind it is left to the notifier, which stays on:
    // bytes already waiting are seen by the loop's next poll, and a sender waiting
    // for its answers costs no read that finds nothing.
    if (!FFramer.hasPartial()) {
        FTimer.stop();
    } else if (!FTimer.isActive() || FFramer.lineEnds() != FTimerLineEnds) {
        FTimerLineEnds = FFramer.lineEnds();
        FTimer.start(FTimeoutMs); // counted from the packet's first byte, not its latest
    }
    return true;
}

void PacketConnection::resume()
{
    if (FState != State::Open)
        return;
    ReadPass pass;
    if (FBacklog && (!handleFrames() || FBacklog))
        return;
    if (FSocket)
        readSocket();
    else if (!FDraining)
        FReadNotifier->setEnabled(true);
}

void PacketConnection::endOfInput()
{
    // A last packet without its line end still counts once the sender is done.
    if (FFramer.hasPartial()) {
        FFramer.append("\n");
        QPointer<PacketConnection> guard(this);
        // The work is done in the condition: each call handles one share, and FBacklog asks for
        // another. No later read will come to fetch the rest.
        while (guard && FState == State::Open && handleFrames() && FBacklog) {
        }
    }
}

void PacketConnection::readDescriptor()
{
    for (;;) {
        FReadBuffer.resize(ReadChunk);
        const ssize_t n = ::read(FDescriptor, FReadBuffer.data(), size_t(ReadChunk));
        if (n == 0) {
            // The remote end is done sending; answers still queued go out first.
            FReadNotifier->setEnabled(false);
            QPointer<PacketConnection> guard(this);
            endOfInput();
            if (!guard || FState != State::Open)
                return;
            FDraining = true;
            // With FDirty set, the flush at the end of the pass does the closing once the queue is
            // empty.
            if (FOutPos == FOut.size() && !FDirty)
                close(tr("closed by the remote end"));
            return;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                close(systemError(errno));
            return;
        }
        // One read per turn; a level-triggered notifier brings the rest next turn.
        consume(QByteArrayView(FReadBuffer.constData(), n));
        return;
    }
}

void PacketConnection::readSocket()
{
    if (FBacklog || FSocket->bytesAvailable() <= 0)
        return;
    FReadBuffer.resize(qMin<qint64>(FSocket->bytesAvailable(), ReadChunk));
    const qint64 n = FSocket->read(FReadBuffer.data(), FReadBuffer.size());
    // The order matters: consume() may have deleted the connection, and FBacklog is looked at only
    // after it returned true.
    if (n <= 0 || !consume(QByteArrayView(FReadBuffer.constData(), n)) || FBacklog)
        return;
    if (FSocket->bytesAvailable() > 0)
        FResumeTimer.start(0); // Qt raises readyRead only for new bytes
}

void PacketConnection::onReadyRead()
{
    if (FState != State::Open)
        return;
    // The pass touches nothing but the globals, so it still ends properly when a handler deletes
    // this connection.
    ReadPass pass;
    if (FSocket)
        readSocket();
    else if (!FBacklog)
        readDescriptor();
}

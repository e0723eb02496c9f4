#include "PacketConnection.h"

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
QList<QPointer<PacketConnection>> dirtyConnections;

constexpr qint64 ReadChunk = 256 * 1024;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

class ReadPass
{
public:
    ReadPass() { ++passDepth; }
    ~ReadPass()
    {
        if (--passDepth > 0)
            return;
        const auto dirty = std::exchange(dirtyConnections, {});
        for (const auto &connection : dirty)
            if (connection)
                connection->flushNow();
    }
};

PacketConnection::PacketConnection(qintptr descriptor, const QString &station, int timeoutSeconds, QObject *parent)
    : QObject(parent)
    , FDescriptor(int(descriptor))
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
}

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
    if (FSocket)
        FSocket->disconnect(this);
    closeDescriptor();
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
}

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

qint64 PacketConnection::queuedBytes() const
{
    return FSocket ? FSocket->bytesToWrite() : FOut.size() - FOutPos;
}

bool PacketConnection::sendLine(const QByteArray &line)
{
    if (FState == State::Closed || FDraining)
        return false;
    if (FState == State::Connecting) {
        if (FPendingBytes + line.size() > postrel::MaxSendQueueBytes) {
            Q_EMIT problem(this, postrel::ErrSendQueueFull,
                           tr("More than %1 bytes wait for %2 to connect; the packet was dropped")
                               .arg(postrel::MaxSendQueueBytes)
                               .arg(FStation));
            return false;
        }
        FPending.append(line);
        FPendingBytes += line.size();
        return true;
    }
    if (FSocket) {
        FSocket->write(line);
    } else {
        if (FOutPos == FOut.size()) {
            FOut.truncate(0);
            FOutPos = 0;
        }
        FOut.append(line);
    }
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
        const ssize_t n = ::send(FDescriptor, FOut.constData() + FOutPos, size_t(FOut.size() - FOutPos), MSG_NOSIGNAL);
        if (n > 0) {
            FOutPos += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            FWriteNotifier->setEnabled(true); // the rest goes when the socket takes more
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
    if (FDraining)
        close(tr("closed by the remote end"));
}

void PacketConnection::onWritable()
{
    flushNow();
}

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
    FDescriptor = -1;
}

void PacketConnection::close(const QString &reason)
{
    if (FState == State::Closed)
        return;
    const bool wasOpen = FState == State::Open;
    FState = State::Closed;
    FTimer.stop();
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
    // A peer that closes after its last packet: take what is still buffered first.
    if (FState == State::Open && FSocket->bytesAvailable() > 0)
        onReadyRead();
    if (FState == State::Closed)
        return;
    close(FSocket->errorString());
}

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

bool PacketConnection::consume(const char *data, qint64 size)
{
    QPointer<PacketConnection> guard(this);
    const bool hadPartial = FFramer.hasPartial();
    const quint64 lineEnds = FFramer.lineEnds();
    FFramer.append(QByteArrayView(data, size));
    while (auto frame = FFramer.next()) {
        Q_EMIT frameReceived(this, *frame);
        if (!guard || FState != State::Open)
            return false;
    }
    if (!FFramer.hasPartial())
        FTimer.stop();
    else if (!hadPartial || FFramer.lineEnds() != lineEnds)
        FTimer.start(FTimeoutMs); // counted from the packet's first byte, not its latest
    return true;
}

void PacketConnection::readDescriptor()
{
    FReadBuffer.resize(ReadChunk);
    for (;;) {
        const ssize_t n = ::read(FDescriptor, FReadBuffer.data(), size_t(ReadChunk));
        if (n == 0) {
            // The remote end is done sending; answers still queued go out first.
            FReadNotifier->setEnabled(false);
            FDraining = true;
            if (FOutPos == FOut.size())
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
        if (!consume(FReadBuffer.constData(), n))
            return;
        if (n < ReadChunk)
            return;
    }
}

void PacketConnection::onReadyRead()
{
    if (FState != State::Open)
        return;
    ReadPass pass;
    if (!FSocket) {
        readDescriptor();
        return;
    }
    while (FSocket->bytesAvailable() > 0) {
        FReadBuffer.resize(qMin<qint64>(FSocket->bytesAvailable(), ReadChunk));
        const qint64 n = FSocket->read(FReadBuffer.data(), FReadBuffer.size());
        if (n <= 0 || !consume(FReadBuffer.constData(), n))
            return;
    }
}

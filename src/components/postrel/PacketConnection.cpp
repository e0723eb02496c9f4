#include "PacketConnection.h"

namespace {

// Writes made while packets are being handled are flushed together when the
// outermost read pass ends, so a handler's responses leave in the same pass
// without a system call per packet.
int passDepth = 0;
QList<QPointer<PacketConnection>> dirtyConnections;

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

PacketConnection::PacketConnection(QTcpSocket *socket, const QString &station, int timeoutSeconds, QObject *parent)
    : QObject(parent)
    , FSocket(socket)
    , FStation(station)
    , FState(State::Open)
    , FOutgoing(false)
    , FTimeoutMs(timeoutSeconds * 1000)
{
    FSocket->setParent(this);
    setUp();
    // Bytes may have arrived before the socket was handed over.
    if (FSocket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &PacketConnection::onReadyRead, Qt::QueuedConnection);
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
    FSocket->disconnect(this);
}

void PacketConnection::setUp()
{
    FTimer.setSingleShot(true);
    FSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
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

bool PacketConnection::sendLine(const QByteArray &line)
{
    if (FState == State::Closed)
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
    FSocket->write(line);
    if (FSocket->bytesToWrite() > postrel::FlushThresholdBytes)
        FSocket->flush();
    if (FSocket->bytesToWrite() > postrel::MaxSendQueueBytes) {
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
        FSocket->flush();
    }
    return true;
}

void PacketConnection::flushNow()
{
    FDirty = false;
    if (FState == State::Open)
        FSocket->flush();
}

QList<QByteArray> PacketConnection::takePending()
{
    FPendingBytes = 0;
    return std::exchange(FPending, {});
}

void PacketConnection::close(const QString &reason)
{
    if (FState == State::Closed)
        return;
    const bool wasOpen = FState == State::Open;
    FState = State::Closed;
    FTimer.stop();
    FSocket->disconnect(this);
    FSocket->abort();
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

void PacketConnection::onReadyRead()
{
    if (FState != State::Open)
        return;
    QPointer<PacketConnection> guard(this);
    ReadPass pass;
    while (FSocket->bytesAvailable() > 0) {
        const bool hadPartial = FFramer.hasPartial();
        const quint64 lineEnds = FFramer.lineEnds();
        FReadBuffer.resize(qMin<qint64>(FSocket->bytesAvailable(), 256 * 1024));
        const qint64 n = FSocket->read(FReadBuffer.data(), FReadBuffer.size());
        if (n <= 0)
            break;
        FFramer.append(QByteArrayView(FReadBuffer.constData(), n));
        while (auto frame = FFramer.next()) {
            Q_EMIT frameReceived(this, *frame);
            if (!guard || FState != State::Open)
                return;
        }
        if (!FFramer.hasPartial())
            FTimer.stop();
        else if (!hadPartial || FFramer.lineEnds() != lineEnds)
            FTimer.start(FTimeoutMs); // counted from the packet's first byte, not its latest
    }
}

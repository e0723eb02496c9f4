// The transport over real loopback sockets.
#include "LoopbackClient.h"
#include "PacketTransport.h"

#include "QtPrinters.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include <sys/socket.h>

namespace {

constexpr int WaitMs = LoopbackClient::WaitMs;

// A transport listening on a free loopback port, recording what it raises.
class TransportTest : public ::testing::Test
{
protected:
    void startWith(PacketTransport::Settings s)
    {
        transport.setSettings(s);
        transport.start();
        ASSERT_NE(transport.listeningPort(), 0) << transport.listenStatus().toStdString();
    }
    void SetUp() override
    {
        settings.listenPort = QStringLiteral("0");
        settings.mode = 0;
        settings.peer = QStringLiteral("127.0.0.1:1");
        settings.timeoutSeconds = 20;
        QObject::connect(&transport, &PacketTransport::packetReceived, &transport,
                         [this](const QString &station, const QString &packet) { received.append(station + u'|' + packet); });
        QObject::connect(&transport, &PacketTransport::errorOccurred, &transport,
                         [this](int id, const QString &) { errors.append(id); });
    }
    std::unique_ptr<LoopbackClient> client()
    {
        auto c = std::make_unique<LoopbackClient>(transport.listeningPort());
        EXPECT_TRUE(c->waitConnected());
        return c;
    }
    bool waitReceived(qsizetype count) { return QTest::qWaitFor([&] { return received.size() >= count; }, WaitMs); }
    bool waitError(int id) { return QTest::qWaitFor([&] { return errors.contains(id); }, WaitMs); }

    PacketTransport::Settings settings;
    PacketTransport transport;
    QStringList received;
    QList<int> errors;
};

TEST_F(TransportTest, DeliversPacketsWithTheClientAsStation)
{
    startWith(settings);
    auto c = client();
    c->send("Get;a=1\r\n\r\n\nSet\n");
    ASSERT_TRUE(waitReceived(2));
    EXPECT_EQ(received, QStringList({c->station() + QStringLiteral("|Get;a=1"), c->station() + QStringLiteral("|Set")}));
}

TEST_F(TransportTest, OverlongLineIsDiscardedAndTheConnectionGoesOn)
{
    startWith(settings);
    auto c = client();
    c->send(QByteArray(100 * 1024, 'x') + "\nAfter\n");
    ASSERT_TRUE(waitReceived(1));
    EXPECT_EQ(received, QStringList(c->station() + QStringLiteral("|After")));
    EXPECT_EQ(errors, QList<int>{postrel::ErrPacketTooLong});
    EXPECT_EQ(c->socket.state(), QAbstractSocket::ConnectedState);
}

TEST_F(TransportTest, RejectsInvalidUtf8AndNul)
{
    startWith(settings);
    auto c = client();
    c->send(QByteArray("Set;a=\xC3(\n") + QByteArray("Set;b\0\n", 7) + "Ok\n");
    ASSERT_TRUE(waitReceived(1));
    EXPECT_EQ(received, QStringList(c->station() + QStringLiteral("|Ok")));
    EXPECT_EQ(errors, (QList<int>{postrel::ErrInvalidUtf8, postrel::ErrNulByte}));
}

TEST_F(TransportTest, ClientsBeyondTheLimitAreClosed)
{
    startWith(settings);
    std::vector<std::unique_ptr<LoopbackClient>> clients;
    for (int i = 0; i < postrel::MaxConnections; ++i)
        clients.push_back(client());
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport.stations().size() == postrel::MaxConnections; }, WaitMs));
    LoopbackClient extra(transport.listeningPort());
    ASSERT_TRUE(waitError(postrel::ErrConnectionLimit));
    EXPECT_TRUE(extra.waitDisconnected());
    EXPECT_EQ(transport.stations().size(), postrel::MaxConnections);
    clients.back()->send("StillServed\n");
    ASSERT_TRUE(waitReceived(1));
    EXPECT_EQ(received, QStringList(clients.back()->station() + QStringLiteral("|StillServed")));
}

TEST_F(TransportTest, ClientThatStopsReadingIsDroppedWhileOthersAreServed)
{
    startWith(settings);
    auto stuck = client();
    stuck->socket.setReadBufferSize(1); // Qt then stops taking bytes from the kernel
    auto good = client();
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport.stations().size() == 2; }, WaitMs));
    const QString big = QString(60 * 1024, u'y');
    // Loopback kernel buffers take some megabytes before the queue grows.
    for (int i = 0; i < 2000 && !errors.contains(postrel::ErrSendQueueFull); ++i) {
        ASSERT_TRUE(transport.send(QStringLiteral("destination=") + stuck->station() + u':' + big).ok);
        if (i % 16 == 0)
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(errors.contains(postrel::ErrSendQueueFull));
    EXPECT_FALSE(transport.stations().contains(stuck->station()));
    good->send("Ping\n");
    ASSERT_TRUE(waitReceived(1));
    ASSERT_TRUE(transport.send(QStringLiteral("destination=") + good->station() + QStringLiteral(":Pong")).ok);
    EXPECT_EQ(good->lines(1), QList<QByteArray>{"Pong"});
}

TEST_F(TransportTest, IncompletePacketIsClosedAfterTimeoutEvenWhileDripping)
{
    settings.timeoutSeconds = 1;
    startWith(settings);
    auto idle = client();
    idle->send("Done\n");
    auto drip = client();
    drip->send("S");
    // One byte every 200 ms never lets 1 s of silence pass; the packet's age does.
    bool closed = false;
    for (int i = 0; i < 25 && !closed; ++i) {
        QTest::qWait(200);
        closed = drip->socket.state() != QAbstractSocket::ConnectedState;
        if (!closed)
            drip->send("e");
    }
    EXPECT_TRUE(closed || drip->waitDisconnected());
    EXPECT_TRUE(errors.contains(postrel::ErrPacketTimeout));
    // A connection between packets is not idle-timed.
    EXPECT_EQ(idle->socket.state(), QAbstractSocket::ConnectedState);
}

TEST_F(TransportTest, ChecksumIsVerifiedAndAppended)
{
    settings.checksum = true;
    startWith(settings);
    auto c = client();
    c->send("GetVersion;Checksum=07\nGetVersion;Checksum=06\nGetVersion\n");
    ASSERT_TRUE(waitReceived(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.size() == 2; }, WaitMs));
    EXPECT_EQ(received, QStringList(c->station() + QStringLiteral("|GetVersion")));
    EXPECT_EQ(errors, (QList<int>{postrel::ErrChecksum, postrel::ErrChecksum}));
    ASSERT_TRUE(transport.send(QStringLiteral("destination=") + c->station() + QStringLiteral(":Hello")).ok);
    EXPECT_EQ(c->lines(1), QList<QByteArray>{"Hello;Checksum=F4"});
}

// A server standing in for another station.
struct StationServer
{
    StationServer() { EXPECT_TRUE(server.listen(QHostAddress::Any, 0)); }
    QTcpSocket *waitAccepted()
    {
        (void)QTest::qWaitFor([this] { return server.hasPendingConnections(); }, WaitMs);
        QTcpSocket *s = server.nextPendingConnection();
        if (s)
            sockets.push_back(s);
        return s;
    }
    static QList<QByteArray> lines(QTcpSocket *s, int count)
    {
        QByteArray buffer;
        (void)QTest::qWaitFor(
            [&] {
                buffer += s->readAll();
                return buffer.count('\n') >= count;
            },
            WaitMs);
        QList<QByteArray> out = buffer.split('\n');
        out.removeLast();
        return out;
    }
    QTcpServer server;
    std::vector<QTcpSocket *> sockets;
};

TEST_F(TransportTest, RoutesToConnectedStationsLongestNameFirst)
{
    startWith(settings);
    auto a = client();
    auto b = client();
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport.stations().size() == 2; }, WaitMs));
    ASSERT_TRUE(transport.send(QStringLiteral("destination=") + b->station() + QStringLiteral(":ToB;x=1")).ok);
    ASSERT_TRUE(transport.send(QStringLiteral("destination=") + a->station() + QStringLiteral(":ToA")).ok);
    EXPECT_EQ(b->lines(1), QList<QByteArray>{"ToB;x=1"});
    EXPECT_EQ(a->lines(1), QList<QByteArray>{"ToA"});
}

TEST_F(TransportTest, ConnectsToAHostPortStationAndHearsItsAnswers)
{
    startWith(settings);
    StationServer other;
    const QString station = QStringLiteral("127.0.0.1:%1").arg(other.server.serverPort());
    ASSERT_TRUE(transport.send(QStringLiteral("destination=") + station + QStringLiteral(":Hi;a=1")).ok);
    ASSERT_TRUE(transport.send(QStringLiteral("destination=") + station + QStringLiteral(":Again")).ok);
    QTcpSocket *s = other.waitAccepted();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(StationServer::lines(s, 2), (QList<QByteArray>{"Hi;a=1", "Again"}));
    s->write("Answer\n");
    ASSERT_TRUE(waitReceived(1));
    EXPECT_EQ(received, QStringList(station + QStringLiteral("|Answer")));
    EXPECT_TRUE(transport.stations().contains(station));
}

TEST_F(TransportTest, UnaddressedPacketsGoToTheDefaultDestinationNamedAsConfigured)
{
    StationServer peer;
    settings.peer = QStringLiteral("localhost:%1").arg(peer.server.serverPort());
    startWith(settings);
    ASSERT_TRUE(transport.send(QStringLiteral("ButtonCommand;x=1")).ok);
    QTcpSocket *s = peer.waitAccepted();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(StationServer::lines(s, 1), QList<QByteArray>{"ButtonCommand;x=1"});
    s->write("GetValue;Value=Speed\n");
    ASSERT_TRUE(waitReceived(1));
    EXPECT_EQ(received, QStringList(settings.peer + QStringLiteral("|GetValue;Value=Speed")));
}

TEST_F(TransportTest, UndeliverablePacketsFailLaterAndBadTextsAtOnce)
{
    startWith(settings);
    quint16 closedPort;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    QSignalSpy failed(&transport, &PacketTransport::packetFailed);
    ASSERT_TRUE(transport.send(QStringLiteral("destination=127.0.0.1:%1:Lost").arg(closedPort)).ok);
    ASSERT_TRUE(transport.send(QStringLiteral("destination=Nowhere:Lost")).ok);
    EXPECT_TRUE(errors.isEmpty()); // reported from the event loop, not from inside send()
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.size() == 2; }, WaitMs));
    EXPECT_TRUE(errors.contains(postrel::ErrConnectFailed));
    EXPECT_TRUE(errors.contains(postrel::ErrUnknownStation));

    for (const char *bad : {"destination=:Cmd", "Two\nLines", "Cr\rInside", "destination=nowhere", "",
                            "destination=127.0.0.1:5:"})
        EXPECT_FALSE(transport.send(QString::fromLatin1(bad)).ok) << bad;
}

TEST_F(TransportTest, AnswerForADepartedClientFailsWithoutConnectingBack)
{
    startWith(settings);
    QString station;
    {
        auto c = client();
        station = c->station();
        ASSERT_TRUE(QTest::qWaitFor([&] { return transport.stations().contains(station); }, WaitMs));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport.stations().isEmpty(); }, WaitMs));
    ASSERT_TRUE(transport.send(QStringLiteral("destination=") + station + QStringLiteral(":LateAnswer")).ok);
    ASSERT_TRUE(waitError(postrel::ErrConnectionLost));
    EXPECT_TRUE(transport.stations().isEmpty());
}

TEST_F(TransportTest, KeptPeerConnectionIsReopenedAfterItDrops)
{
    StationServer peer;
    settings.mode = -1;
    settings.peer = QStringLiteral("127.0.0.1:%1").arg(peer.server.serverPort());
    startWith(settings);
    QTcpSocket *first = peer.waitAccepted();
    ASSERT_NE(first, nullptr);
    first->write("FromPeer\n");
    ASSERT_TRUE(waitReceived(1));
    EXPECT_EQ(received, QStringList(settings.peer + QStringLiteral("|FromPeer")));
    first->close();
    QTcpSocket *second = peer.waitAccepted();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport.peerState() == PacketTransport::PeerState::Connected; }, WaitMs));
}

TEST_F(TransportTest, PortInUseIsReportedAndAnotherPortWorks)
{
    startWith(settings);
    PacketTransport second;
    QSignalSpy spy(&second, &PacketTransport::errorOccurred);
    PacketTransport::Settings s = settings;
    s.listenPort = QString::number(transport.listeningPort());
    second.setSettings(s);
    second.start();
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), int(postrel::ErrListen));
    EXPECT_EQ(second.listeningPort(), 0);
    EXPECT_TRUE(second.listenFailed());
    s.listenPort = QStringLiteral("0");
    second.setSettings(s);
    EXPECT_NE(second.listeningPort(), 0);
    EXPECT_FALSE(second.listenFailed());
}

TEST_F(TransportTest, AnswersReachAClientThatClosedItsSendingSide)
{
    startWith(settings);
    QObject::connect(&transport, &PacketTransport::packetReceived, &transport,
                     [this](const QString &station, const QString &packet) {
                         transport.send(QStringLiteral("destination=") + station + QStringLiteral(":Re;") + packet);
                     });
    auto c = client();
    c->send("Q1\nQ2\n");
    ::shutdown(int(c->socket.socketDescriptor()), SHUT_WR); // as "nc -N" does after its input
    EXPECT_EQ(c->lines(2), (QList<QByteArray>{"Re;Q1", "Re;Q2"}));
    EXPECT_TRUE(c->waitDisconnected());
}

TEST_F(TransportTest, HandlerMayStopTheTransportMidRead)
{
    startWith(settings);
    auto c = client();
    QObject::connect(&transport, &PacketTransport::packetReceived, &transport, [this] { transport.stop(); });
    c->send("One\nTwo\nThree\n");
    ASSERT_TRUE(waitReceived(1));
    EXPECT_TRUE(c->waitDisconnected());
    QTest::qWait(50);
    EXPECT_EQ(received.size(), 1);
}

} // namespace

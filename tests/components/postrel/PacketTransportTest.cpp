// The transport over real loopback sockets.
#include "LoopbackClient.h"
#include "PacketChecksum.h"
#include "PacketTransport.h"

#include "DefaultLocale.h"

#include "QtPrinters.h"
#include "RefusingPort.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace Qt::StringLiterals;

// Upper bound for a wait, not a delay: qWaitFor() turns the event loop and returns as soon as its
// condition holds, so a generous value costs time only when a test fails.
constexpr int WaitMs = LoopbackClient::WaitMs;

// A transport listening on a free loopback port, recording what it raises.
class TransportTest : public ::testing::Test
{
protected:
    // The settings go in before start(), since that is when the port is opened. An ASSERT here
    // leaves this helper alone, not the calling test, which runs on with the failure recorded.
    void startWith(PacketTransport::Settings s)
    {
        transport.setSettings(s);
        transport.start();
        ASSERT_NE(transport.listeningPort(), 0) << transport.listenStatus().toStdString();
    }
    void SetUp() override
    {
        // Port 0 lets the system choose a free port, so tests do not collide with each other or
        // with a running service; the real number is read from listeningPort().
        settings.listenPort = QStringLiteral("0");
        // With mode 0 the peer is connected when a packet needs it; the test of the kept
        // connection uses -1, where the transport connects without being asked.
        settings.mode = 0;
        settings.peer = QStringLiteral("127.0.0.1:1");
        settings.timeoutSeconds = 20;
        // The packet is recorded before onPacket runs, so a handler that answers or stops the
        // transport still leaves its packet in the list. Entries read "station|packet", which lets
        // one comparison check both the sender and the text.
        transport.setReceiver([this](const QString &station, const QString &packet, const QByteArray &) {
            received.append(station + u'|' + packet);
            if (onPacket)
                onPacket(station, packet);
        });
        // Only the ids are kept, in the order raised and with repeats, so comparing the whole list
        // also proves that nothing was reported twice.
        QObject::connect(&transport, &PacketTransport::errorOccurred, &transport,
                         [this](int id, const QString &) { errors.append(id); });
    }
    // Returns once the client's side is connected. The kernel completes that handshake by itself,
    // so the transport may not have accepted the connection yet; a test that depends on the
    // station being known waits on stations() as well. EXPECT is used because ASSERT needs a
    // function returning void.
    std::unique_ptr<LoopbackClient> client()
    {
        auto c = std::make_unique<LoopbackClient>(transport.listeningPort());
        EXPECT_TRUE(c->waitConnected());
        return c;
    }
    // Satisfied by count packets or more, so the tests compare the whole list afterwards to catch
    // a packet too many.
    bool waitReceived(qsizetype count)
    {
        return QTest::qWaitFor([&] { return received.size() >= count; }, WaitMs);
    }
    bool waitError(int id)
    {
        return QTest::qWaitFor([&] { return errors.contains(id); }, WaitMs);
    }

    PacketTransport::Settings settings;
    PacketTransport transport;
    QStringList received;
    // What a test does with each packet, after it is recorded.
    std::function<void(const QString &station, const QString &packet)> onPacket;
    QList<int> errors;
};

// The input mixes both line ends: the CR before the LF is dropped from "Get;a=1", and the two
// empty lines after it, one CR LF and one bare LF, give no packet. Two packets are left, in the
// order sent.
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
    // 102,400 bytes without a line end exceed what a received packet may hold. The transport has
    // to skip the rest of that line up to its LF, or its tail would turn up as a packet of its own
    // before "After".
    c->send(QByteArray(100 * 1024, 'x') + "\nAfter\n");
    ASSERT_TRUE(waitReceived(1));
    EXPECT_EQ(received, QStringList(c->station() + QStringLiteral("|After")));
    // One error for the whole line, however many reads it took to arrive.
    EXPECT_EQ(errors, QList<int>{postrel::ErrPacketTooLong});
    EXPECT_EQ(c->socket.state(), QAbstractSocket::ConnectedState);
}

TEST_F(TransportTest, ReadsEightBitTextAsWindows1252AndRejectsNul)
{
    startWith(settings);
    auto c = client();
    // C3 opens a two-byte UTF-8 sequence, but "(" (28 hex) cannot continue it, so the line is not
    // UTF-8 and C3 is read as U+00C3. The length 7 is given for the second line because a
    // QByteArray made from a plain C string would end at the NUL.
    c->send(QByteArray("Set;a=\xC3(\n") + QByteArray("Set;b\0\n", 7) + "Ok\n");
    ASSERT_TRUE(waitReceived(2));
    EXPECT_EQ(received, QStringList({c->station() + u"|Set;a=\u00C3("_s, c->station() + QStringLiteral("|Ok")}));
    EXPECT_EQ(errors, QList<int>{postrel::ErrNulByte});
}

// Answers go back in the encoding the station spoke; ASCII does not change it.
// The checksum is the sum of the bytes as they travel.
TEST_F(TransportTest, AnswersInTheEncodingTheStationSpoke)
{
    settings.checksum = true;
    startWith(settings);
    onPacket = [this](const QString &station, const QString &packet) {
        // Called from inside the receiver, while the packet is still being handled. The packet
        // comes without its checksum field, so the echo carries just the text, and the transport
        // appends a new sum for the answer.
        transport.send(QStringLiteral("destination=") + station + u":Re;\u00D6="_s + packet);
    };
    // Builds a line as it must look on the wire: the sum of the bytes before ";Checksum=", in
    // upper-case hex, padded to two digits so that 7 becomes "07".
    const auto summed = [](const QByteArray &bytes) {
        return bytes
               + ";Checksum=" + QByteArray::number(PacketChecksum::compute(bytes), 16).rightJustified(2, '0').toUpper();
    };
    struct Case
    {
        QByteArray sent;
        QByteArray answer;
    };
    // The order of the rows matters, as they share a connection. D6 followed by "l" is not valid
    // UTF-8 and turns the answers to Windows-1252; "Ascii" fits both encodings and changes
    // nothing; C3 96 is U+00D6 in UTF-8 and turns them back.
    const Case cases[] = {
        {"\xD6l", "Re;\xD6=\xD6l"},           // Windows-1252
        {"Ascii", "Re;\xD6=Ascii"},           // still Windows-1252
        {"\xC3\x96", "Re;\xC3\x96=\xC3\x96"}, // UTF-8 again
    };
    // One client for all rows, because the encoding is remembered per connection; a new client for
    // each row would make the second row meaningless.
    auto c = client();
    for (const Case &row : cases) {
        c->send(summed(row.sent) + "\n");
        EXPECT_EQ(c->lines(1), QList<QByteArray>{summed(row.answer)}) << row.sent.toStdString();
    }
    // No checksum error either: the sums were checked over the received bytes, not over the
    // decoded text, which would give other sums for the non-ASCII rows.
    EXPECT_TRUE(errors.isEmpty());
}

// Fills every slot and then connects once more. The timeout of 20 seconds matters here: none of
// the clients has been silent that long, so none may be closed to make room and the newcomer has
// to be refused.
TEST_F(TransportTest, ClientsBeyondTheLimitAreClosed)
{
    startWith(settings);
    std::vector<std::unique_ptr<LoopbackClient>> clients;
    for (int i = 0; i < postrel::MaxConnections; ++i)
        clients.push_back(client());
    // Waits until the transport itself has accepted them all; otherwise the extra client might
    // still find a slot free.
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport.stations().size() == postrel::MaxConnections; }, WaitMs));
    LoopbackClient extra(transport.listeningPort());
    ASSERT_TRUE(waitError(postrel::ErrConnectionLimit));
    // Told why, in one line, before the close.
    EXPECT_EQ(extra.lines(1), QList<QByteArray>{"ConnectionRefused;Reason=all 64 connections are taken"});
    EXPECT_TRUE(extra.waitDisconnected());
    EXPECT_EQ(transport.stations().size(), postrel::MaxConnections);
    // The refusal must not disturb those already connected, so the last one admitted is asked to
    // get a packet through.
    clients.back()->send("StillServed\n");
    ASSERT_TRUE(waitReceived(1));
    EXPECT_EQ(received, QStringList(clients.back()->station() + QStringLiteral("|StillServed")));
}

TEST_F(TransportTest, ClientThatStopsReadingIsDroppedWhileOthersAreServed)
{
    startWith(settings);
    auto stuck = client();
    // Without this limit Qt would go on reading into its own buffer whenever the event loop runs,
    // and the transport's queue for this client would never fill.
    stuck->socket.setReadBufferSize(1); // Qt then stops taking bytes from the kernel
    auto good = client();
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport.stations().size() == 2; }, WaitMs));
    // 61,440 bytes a packet. With at most 2000 sends the loop below offers about 117 MiB, well
    // past what the kernel buffers hold, and ends as soon as the full queue is reported.
    const QString big = QString(60 * 1024, u'y');
    // Loopback kernel buffers take some megabytes before the queue grows.
    for (int i = 0; i < 2000 && !errors.contains(postrel::ErrSendQueueFull); ++i) {
        // Even the send that overfills the queue returns ok, since the text and the address are
        // valid; the loss of the connection is told through errorOccurred.
        ASSERT_TRUE(transport.send(QStringLiteral("destination=") + stuck->station() + u':' + big).ok);
        // The event loop gets a turn every 16 packets, about 960 KiB, so that the sockets can do
        // their work between the sends.
        if (i % 16 == 0)
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(errors.contains(postrel::ErrSendQueueFull));
    EXPECT_FALSE(transport.stations().contains(stuck->station()));
    // The other client is tested in both directions, since a stuck station must hold up neither
    // reading from nor writing to its neighbours.
    good->send("Ping\n");
    ASSERT_TRUE(waitReceived(1));
    ASSERT_TRUE(transport.send(QStringLiteral("destination=") + good->station() + QStringLiteral(":Pong")).ok);
    EXPECT_EQ(good->lines(1), QList<QByteArray>{"Pong"});
}

// The time limit runs from the start of an unfinished packet, not from its last byte. One client
// ends its packet and stays quiet; the other keeps adding bytes without ever sending a line end.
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
    // At most 25 rounds of 200 ms, 5 seconds in all, five times the timeout; a transport that
    // restarted its clock at each byte would still be connected at the end.
    for (int i = 0; i < 25 && !closed; ++i) {
        QTest::qWait(200);
        // The client learns of the close while qWait() turns the event loop, so the state is
        // looked at after the wait and before another byte is written.
        closed = drip->socket.state() != QAbstractSocket::ConnectedState;
        if (!closed)
            drip->send("e");
    }
    EXPECT_TRUE(closed || drip->waitDisconnected());
    EXPECT_TRUE(errors.contains(postrel::ErrPacketTimeout));
    // A connection between packets is not idle-timed.
    EXPECT_EQ(idle->socket.state(), QAbstractSocket::ConnectedState);
}

// Sends a wrong sum, the right one and none at all. The bytes of "GetVersion" add up to 1030, and
// 1030 modulo 256 is 6, so "06" is right and "07" is not.
TEST_F(TransportTest, ChecksumIsVerifiedAndAppended)
{
    settings.checksum = true;
    startWith(settings);
    auto c = client();
    c->send("GetVersion;Checksum=07\nGetVersion;Checksum=06\nGetVersion\n");
    ASSERT_TRUE(waitReceived(1));
    // The line without a checksum comes after the good packet, so its error may still be on the
    // way when the first wait ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.size() == 2; }, WaitMs));
    // The checksum field has been checked and removed before the receiver sees the packet.
    EXPECT_EQ(received, QStringList(c->station() + QStringLiteral("|GetVersion")));
    EXPECT_EQ(errors, (QList<int>{postrel::ErrChecksum, postrel::ErrChecksum}));
    ASSERT_TRUE(transport.send(QStringLiteral("destination=") + c->station() + QStringLiteral(":Hello")).ok);
    // "Hello" adds up to 72 + 101 + 108 + 108 + 111 = 500, and 500 - 256 = 244, which is F4.
    EXPECT_EQ(c->lines(1), QList<QByteArray>{"Hello;Checksum=F4"});
}

// A server standing in for another station.
struct StationServer
{
    // Listens on a port chosen by the system. A constructor cannot use ASSERT, so a failure is
    // recorded by EXPECT and shows up later as a connection that never comes.
    StationServer() { EXPECT_TRUE(server.listen(QHostAddress::Any, 0)); }
    // Returns the next connection, or null when none came in time, so callers check it before use.
    // The socket is a child of the server and is deleted with it; the pointer must not outlive
    // this object or be deleted by the test.
    QTcpSocket *waitAccepted()
    {
        (void)QTest::qWaitFor([this] { return server.hasPendingConnections(); }, WaitMs);
        QTcpSocket *s = server.nextPendingConnection();
        if (s)
            sockets.push_back(s);
        return s;
    }
    // Waits for count complete lines and returns what has come, fewer after a timeout or more if
    // they were already there. The buffer lives for one call, so bytes behind the last line end
    // are lost; lines that belong together are asked for in one call.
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
        // The piece after the last LF is not a complete line: "a\nb\n" splits into "a", "b" and an
        // empty rest. Splitting an empty buffer still gives one piece, so there is always one to
        // remove.
        out.removeLast();
        return out;
    }
    QTcpServer server;
    std::vector<QTcpSocket *> sockets;
};

// A station's name is "address:port" and so holds a colon itself. The transport cannot end the
// name at the first colon; it has to match the whole name and take what follows the next colon as
// the packet.
TEST_F(TransportTest, RoutesToConnectedStationsLongestNameFirst)
{
    startWith(settings);
    auto a = client();
    auto b = client();
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport.stations().size() == 2; }, WaitMs));
    // The body has its own ";" and "=", which must reach the client untouched and not be taken for
    // part of the address.
    ASSERT_TRUE(transport.send(QStringLiteral("destination=") + b->station() + QStringLiteral(":ToB;x=1")).ok);
    ASSERT_TRUE(transport.send(QStringLiteral("destination=") + a->station() + QStringLiteral(":ToA")).ok);
    EXPECT_EQ(b->lines(1), QList<QByteArray>{"ToB;x=1"});
    EXPECT_EQ(a->lines(1), QList<QByteArray>{"ToA"});
}

// No station of that name is connected, but the name is a host and port, so the transport opens a
// connection itself and uses the given name for it from then on.
TEST_F(TransportTest, ConnectsToAHostPortStationAndHearsItsAnswers)
{
    startWith(settings);
    StationServer other;
    const QString station = QStringLiteral("127.0.0.1:%1").arg(other.server.serverPort());
    ASSERT_TRUE(transport.send(QStringLiteral("destination=") + station + QStringLiteral(":Hi;a=1")).ok);
    // Sent before the event loop has run, so the connection is not open yet. Both packets must
    // wait for the same connection and leave in order, not open one each.
    ASSERT_TRUE(transport.send(QStringLiteral("destination=") + station + QStringLiteral(":Again")).ok);
    QTcpSocket *s = other.waitAccepted();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(StationServer::lines(s, 2), (QList<QByteArray>{"Hi;a=1", "Again"}));
    s->write("Answer\n");
    ASSERT_TRUE(waitReceived(1));
    // The answer is reported under the name that was used to address the station, so a reply to it
    // goes back over this connection.
    EXPECT_EQ(received, QStringList(station + QStringLiteral("|Answer")));
    EXPECT_TRUE(transport.stations().contains(station));
}

TEST_F(TransportTest, UnaddressedPacketsGoToTheDefaultDestinationNamedAsConfigured)
{
    StationServer peer;
    // "localhost" on purpose: the connection ends at a numeric address, but the station has to
    // keep the name from the settings, which the last check compares.
    settings.peer = QStringLiteral("localhost:%1").arg(peer.server.serverPort());
    startWith(settings);
    // Without a "destination=" prefix the packet goes to the configured peer, which is connected
    // at this point because mode 0 waits for a packet.
    ASSERT_TRUE(transport.send(QStringLiteral("ButtonCommand;x=1")).ok);
    QTcpSocket *s = peer.waitAccepted();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(StationServer::lines(s, 1), QList<QByteArray>{"ButtonCommand;x=1"});
    s->write("GetValue;Value=Speed\n");
    ASSERT_TRUE(waitReceived(1));
    EXPECT_EQ(received, QStringList(settings.peer + QStringLiteral("|GetValue;Value=Speed")));
}

// Tells two kinds of failure apart. A well-formed packet that cannot reach its station is
// accepted, and its loss is signalled later; a text that could not be sent to anybody is refused
// by the result, with no later signal to wait for.
TEST_F(TransportTest, UndeliverablePacketsFailLaterAndBadTextsAtOnce)
{
    startWith(settings);
    const RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    const quint16 closedPort = refusing.port();
    // Created before the sends, as a spy records only what is emitted after it exists.
    QSignalSpy failed(&transport, &PacketTransport::packetFailed);
    ASSERT_TRUE(transport.send(QStringLiteral("destination=127.0.0.1:%1:Lost").arg(closedPort)).ok);
    // "Nowhere" is neither a connected station nor a host with a port, so there is nothing to
    // connect to; it is still accepted and fails from the event loop like the refused connection.
    ASSERT_TRUE(transport.send(QStringLiteral("destination=Nowhere:Lost")).ok);
    EXPECT_TRUE(errors.isEmpty()); // reported from the event loop, not from inside send()
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.size() == 2; }, WaitMs));
    EXPECT_TRUE(errors.contains(postrel::ErrConnectFailed));
    EXPECT_TRUE(errors.contains(postrel::ErrUnknownStation));

    // In turn: an empty station name, a line break inside, a CR at the end, an address with no
    // packet behind it, an empty text, and a full address followed by an empty packet.
    for (const char *bad :
         {"destination=:Cmd", "Two\nLines", "Cr\r", "destination=nowhere", "", "destination=127.0.0.1:5:"})
        EXPECT_FALSE(transport.send(QString::fromLatin1(bad)).ok) << bad;
}

// Keeps the rule that a caller can settle each accepted packet exactly once: either the result
// says delivered, or one later signal says delivered or failed. Code that counts open packets
// relies on never getting both.
TEST_F(TransportTest, EveryAcceptedPacketIsLaterDeliveredOrFailed)
{
    StationServer peer;
    settings.peer = QStringLiteral("127.0.0.1:%1").arg(peer.server.serverPort());
    startWith(settings);
    const RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    const quint16 closedPort = refusing.port();
    QSignalSpy delivered(&transport, &PacketTransport::packetDelivered);
    QSignalSpy failed(&transport, &PacketTransport::packetFailed);
    // To the peer while it connects: delivered once the connection opens.
    const PacketTransport::SendResult toPeer = transport.send(QStringLiteral("Start"));
    ASSERT_TRUE(toPeer.ok);
    // Not delivered yet, so the caller has to wait for the signal. The result names the station
    // and the body, which lets the caller match that signal to this packet.
    EXPECT_FALSE(toPeer.delivered);
    EXPECT_EQ(toPeer.station, settings.peer);
    EXPECT_EQ(toPeer.body, QStringLiteral("Start"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.size() == 1; }, WaitMs));
    // The signal carries the station first and then the packet, the same two values the result
    // gave.
    EXPECT_EQ(delivered.at(0).at(0).toString(), settings.peer);
    EXPECT_EQ(delivered.at(0).at(1).toString(), QStringLiteral("Start"));
    // Over the open connection: delivered at once, said by the result alone.
    const PacketTransport::SendResult stop = transport.send(QStringLiteral("Stop"));
    ASSERT_TRUE(stop.ok);
    EXPECT_TRUE(stop.delivered);
    // Still the one signal from "Start". A second one here would make a caller count "Stop" twice.
    EXPECT_EQ(delivered.size(), 1);
    // Nobody listens: failed, never delivered.
    const PacketTransport::SendResult lost =
        transport.send(QStringLiteral("destination=127.0.0.1:%1:Lost").arg(closedPort));
    ASSERT_TRUE(lost.ok);
    EXPECT_FALSE(lost.delivered);
    EXPECT_EQ(lost.station, QStringLiteral("127.0.0.1:%1").arg(closedPort));
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.size() == 1; }, WaitMs));
    // The failure names the packet without its "destination=" part, as the delivery signal does.
    EXPECT_EQ(failed.at(0).at(1).toString(), QStringLiteral("Lost"));
    EXPECT_EQ(delivered.size(), 1);
}

// Follows the peer's status text through an attempt: before it, the text promises a connection on
// demand; after a refusal it gives the reason; a new peer address clears that reason.
TEST_F(TransportTest, APeerThatCannotBeReachedOnDemandSaysSo)
{
    const RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    const quint16 closedPort = refusing.port();
    settings.peer = QStringLiteral("127.0.0.1:%1").arg(closedPort);
    startWith(settings);
    EXPECT_EQ(transport.peerStatus(), settings.peer + QStringLiteral(": connected on demand"));
    ASSERT_TRUE(transport.send(QStringLiteral("Start")).ok);
    // Waits for the attempt to be over and then for its error, so the status is read after both
    // have been settled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport.peerState() == PacketTransport::PeerState::Idle; }, WaitMs));
    ASSERT_TRUE(waitError(postrel::ErrConnectFailed));
    EXPECT_TRUE(transport.peerStatus().startsWith(settings.peer + QStringLiteral(": not reachable (")))
        << transport.peerStatus().toStdString();
    StationServer peer;
    settings.peer = QStringLiteral("127.0.0.1:%1").arg(peer.server.serverPort());
    transport.setSettings(settings);
    // The failure belonged to the old address. No packet has been sent to the new one, so the text
    // must be back to its first form without a new attempt.
    EXPECT_EQ(transport.peerStatus(), settings.peer + QStringLiteral(": connected on demand"));
}

// The name of a departed client looks just like a host and port the transport could connect to. It
// has to remember that the name belonged to an incoming client, whose port nobody listens on, and
// fail the packet instead of dialling it.
TEST_F(TransportTest, AnswerForADepartedClientFailsWithoutConnectingBack)
{
    startWith(settings);
    QString station;
    {
        auto c = client();
        station = c->station();
        // Without this wait the client could leave before it was ever accepted, and the check for
        // an empty station list would pass without testing anything.
        ASSERT_TRUE(QTest::qWaitFor([&] { return transport.stations().contains(station); }, WaitMs));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport.stations().isEmpty(); }, WaitMs));
    ASSERT_TRUE(transport.send(QStringLiteral("destination=") + station + QStringLiteral(":LateAnswer")).ok);
    // The lost connection is the expected error; a failed connect would show that the transport
    // had tried to call the client back.
    ASSERT_TRUE(waitError(postrel::ErrConnectionLost));
    EXPECT_TRUE(transport.stations().isEmpty());
}

// The station an answer was last sent to is known again by its string; once
// that client has gone, an answer to the same string is undeliverable.
TEST_F(TransportTest, AnAnswerToAClientThatLeftAfterItsLastAnswerFailsLater)
{
    startWith(settings);
    QString asked; // the station as its packet named it, sharing its characters
    onPacket = [&](const QString &station, const QString &) {
        asked = station;
        // The connection is open, as its packet is being handled, so the answer goes out at once
        // and the result says so.
        EXPECT_TRUE(transport.sendTo(station, QStringLiteral("Answer")).delivered);
    };
    {
        auto c = client();
        c->send("Ask\n");
        // Reading the answer first makes sure that the client leaves after the transport has used
        // this station string for sending.
        ASSERT_EQ(c->lines(1), QList<QByteArray>({"Answer"}));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport.stations().isEmpty(); }, WaitMs));
    QTest::qWait(10); // the connection is deleted
    // The same string as in the answer, but its connection no longer exists. A lookup remembered
    // from the last answer must not be used any more; the packet is accepted and then reported
    // lost.
    const PacketTransport::SendResult late = transport.sendTo(asked, QStringLiteral("Late"));
    EXPECT_TRUE(late.ok);
    EXPECT_FALSE(late.delivered);
    ASSERT_TRUE(waitError(postrel::ErrConnectionLost));
}

// sendTo() takes the station and the body apart, with no "destination=" text to build and parse.
// The outcome must match send(): same bytes, same later error for a station that left, same
// refusal of bad texts.
TEST_F(TransportTest, AnswerSentStraightToAStationGoesAsItsAddressedPacketWould)
{
    startWith(settings);
    auto a = client();
    QString gone;
    {
        auto b = client();
        gone = b->station();
        // Both clients have to be known before one leaves, so that the wait for a single station
        // below means a departure and not a late arrival.
        ASSERT_TRUE(QTest::qWaitFor([&] { return transport.stations().size() == 2; }, WaitMs));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport.stations().size() == 1; }, WaitMs));
    QStringList sent;
    // The third argument is empty for an ASCII packet and holds the encoded bytes otherwise, so an
    // observer that wants the bytes has to fall back on the text when it is empty.
    transport.setSentObserver([&](const QString &station, const QString &packet, const QByteArray &raw) {
        sent.append(station + u'|' + packet + u'|' + QString::fromUtf8(raw));
    });
    const PacketTransport::SendResult r = transport.sendTo(a->station(), QStringLiteral("GetValueResponse;x=1;"));
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.delivered);
    EXPECT_TRUE(r.station.isNull() && r.body.isNull()); // the caller named them: not copied back
    ASSERT_TRUE(transport.sendTo(a->station(), u"Re;\u00D6=1"_s).ok);
    // This client has sent nothing, so there is no encoding to follow and U+00D6 goes out as
    // UTF-8, C3 96.
    EXPECT_EQ(a->lines(2), QList<QByteArray>({"GetValueResponse;x=1;", "Re;\xC3\x96=1"}));
    // An ASCII packet's bytes are its characters, and are not given twice.
    EXPECT_EQ(sent,
              QStringList({a->station() + u"|GetValueResponse;x=1;|"_s, a->station() + u"|Re;\u00D6=1|Re;\u00D6=1"_s}));

    // A station that left is a failure reported later, unlike the texts below, which are refused
    // on the spot.
    ASSERT_TRUE(transport.sendTo(gone, QStringLiteral("LateAnswer")).ok);
    ASSERT_TRUE(waitError(postrel::ErrConnectionLost));
    // An empty body, a line break, a CR at the end, a NUL and an empty station. The literal keeps
    // its length, so the NUL really is part of the fourth body.
    for (const auto &[station, body] : {std::pair{a->station(), u""_s},
                                        {a->station(), u"Two\nLines"_s},
                                        {a->station(), u"Cr\r"_s},
                                        {a->station(), u"Nul\0"_s},
                                        {QString(), u"x"_s}})
        EXPECT_FALSE(transport.sendTo(station, body).ok) << body.toStdString();
}

// A packet is checked for line breaks and NULs some characters at a time: each
// is refused wherever it stands, a line break named before a NUL, and the
// characters next to them in value, or far above, pass.
TEST_F(TransportTest, ALineBreakOrNulIsRefusedWhereverItStands)
{
    startWith(settings);
    auto a = client();
    // The two messages are taken from the simplest cases and compared below, so the test does not
    // depend on their wording. They must differ and not be empty, or the comparisons would prove
    // nothing.
    const QString lineBreak = transport.sendTo(a->station(), u"\n"_s).error;
    const QString nul = transport.sendTo(a->station(), QString(QChar(u'\0'))).error;
    ASSERT_FALSE(lineBreak.isEmpty());
    ASSERT_FALSE(nul.isEmpty());
    ASSERT_NE(lineBreak, nul);
    // The lengths lie below, on and above multiples of four, and each position is tried. If groups
    // of four were checked, 11 would be two groups and three characters left over, and 17 four
    // groups and one.
    for (int length : {1, 3, 4, 5, 8, 11, 17}) {
        for (int at = 0; at < length; ++at) {
            // Makes a body of x with c at the position under test and other right behind it. At
            // the last position there is no room for other and it is left out, which is why some
            // expectations below depend on at.
            const auto with = [&](char16_t c, char16_t other = u'x') {
                QString body(length, QChar(u'x'));
                body[at] = QChar(c);
                if (at + 1 < length)
                    body[at + 1] = QChar(other);
                return body;
            };
            SCOPED_TRACE(testing::Message() << "length " << length << ", at " << at);
            EXPECT_EQ(transport.sendTo(a->station(), with(u'\n')).error, lineBreak);
            EXPECT_EQ(transport.sendTo(a->station(), with(u'\0')).error, nul);
            // The NUL stands before the line break, yet the line break is named. With length 3,
            // position 1 gives x, NUL, LF and the line break message; position 2 gives x, x, NUL
            // and the NUL message.
            EXPECT_EQ(transport.sendTo(a->station(), with(u'\0', u'\n')).error, at + 1 < length ? lineBreak : nul);
            // A character with all bits set must not hide the line break behind it. At the last
            // position the line break does not fit, so the packet is good and the error is empty.
            EXPECT_EQ(transport.sendTo(a->station(), with(char16_t(0xFFFF), u'\n')).error,
                      at + 1 < length ? lineBreak : QString());
            // 09 and 0B are the neighbours of LF, 0A. 010A has the same low byte, so a check that
            // looked at bytes instead of whole characters would refuse it; 8000 and FFFF have the
            // top bit set.
            for (const char16_t passes : {u'\t', u'\x0B', u'\x7F', char16_t(0x8000), char16_t(0xFFFF), char16_t(0x010A)})
                EXPECT_TRUE(transport.sendTo(a->station(), with(passes, u'\t')).ok) << int(passes);
        }
    }
}

// With mode -1 the transport connects without a packet to send, and does so again when the other
// side closes. The server plays the peer and is the side that hangs up.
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
    // Packets over a connection the transport opened itself are named by the configured peer
    // address.
    EXPECT_EQ(received, QStringList(settings.peer + QStringLiteral("|FromPeer")));
    first->close();
    // Nothing is sent here, so a second connection can only come from the transport's own retry.
    QTcpSocket *second = peer.waitAccepted();
    ASSERT_NE(second, nullptr);
    // The server can accept the connection before the transport has been told that it is open, so
    // the state is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport.peerState() == PacketTransport::PeerState::Connected; }, WaitMs));
}

// The fixture's transport holds the port that a second one is told to use. The failure is raised
// within start(), before the event loop runs, and leaves the second with port 0.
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
    // New settings alone make a started transport listen again; start() is not called a second
    // time.
    second.setSettings(s);
    EXPECT_NE(second.listeningPort(), 0);
    EXPECT_FALSE(second.listenFailed());
}

// A port that is taken is tried again until it is free: reported once, said in
// the status meanwhile, and noted once the panel listens on it.
TEST_F(TransportTest, ATakenPortIsTriedAgainUntilItIsFree)
{
    QStringList notices;
    QObject::connect(&transport, &PacketTransport::noticeOccurred, &transport,
                     [&](const QString &message) { notices.append(message); });
    // An ordinary server takes the port first and keeps it until it is reset, which stands for
    // another program that ends later.
    auto squatter = std::make_unique<QTcpServer>();
    ASSERT_TRUE(squatter->listen(QHostAddress::LocalHost, 0));
    const quint16 port = squatter->serverPort();
    const QString portText = QString::number(port);
    settings.listenPort = portText;
    // Not through startWith(), which demands an open port; here the start is meant to fail.
    transport.setSettings(settings);
    transport.start();
    EXPECT_EQ(transport.listeningPort(), 0);
    EXPECT_EQ(errors, QList<int>{postrel::ErrListen});
    EXPECT_TRUE(transport.listenFailed());
    EXPECT_TRUE(transport.listenStatus().contains(portText)) << transport.listenStatus().toStdString();
    EXPECT_TRUE(transport.listenStatus().contains(QStringLiteral("trying again")))
        << transport.listenStatus().toStdString();
    QTest::qWait(800); // tries while it is still taken report nothing new
    // The retries go on in silence. Reporting each of them would fill the error list for as long
    // as the port is taken.
    EXPECT_EQ(errors.size(), 1);
    squatter.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport.listeningPort() == port; }, WaitMs))
        << transport.listenStatus().toStdString();
    EXPECT_FALSE(transport.listenFailed());
    EXPECT_EQ(errors, QList<int>{postrel::ErrListen});
    // The recovery is told once, as a notice and not as an error, and names the port so that it
    // can be matched to the earlier failure.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(portText)) << notices[0].toStdString();
    auto c = client();
    c->send("Ok\n");
    ASSERT_TRUE(waitReceived(1));
}

// A client that shuts down its sending side still reads. The transport sees the end of input, but
// must hand over what is left, send the answers and only then close.
TEST_F(TransportTest, AnswersReachAClientThatClosedItsSendingSide)
{
    startWith(settings);
    onPacket = [this](const QString &station, const QString &packet) {
        transport.send(QStringLiteral("destination=") + station + QStringLiteral(":Re;") + packet);
    };
    // The last packet needs no line end once the sender is done; an empty rest is no packet.
    for (const QByteArray &input : {QByteArray("Q1\nQ2\n"), QByteArray("Q1\nQ2"), QByteArray("Q1\nQ2\r")}) {
        // Three endings of the same two packets: a full line end, none, and a lone CR. In the last
        // case the rest is "Q2\r", and the CR is dropped as it would be before an LF.
        auto c = client();
        c->send(input);
        ::shutdown(int(c->socket.socketDescriptor()), SHUT_WR); // as "nc -N" does after its input
        EXPECT_EQ(c->lines(2), (QList<QByteArray>{"Re;Q1", "Re;Q2"})) << input.toStdString();
        EXPECT_TRUE(c->waitDisconnected());
        // Nothing may follow the two answers; with the first input an empty rest taken for a
        // packet would have produced a third.
        EXPECT_TRUE(c->buffer.isEmpty() && c->socket.bytesAvailable() == 0);
    }
    EXPECT_TRUE(errors.isEmpty());
}

// An answer is not held to the size of a received packet, and a CR inside it travels.
TEST_F(TransportTest, LongAnswersAndInnerCarriageReturnsAreSent)
{
    startWith(settings);
    auto c = client();
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport.stations().size() == 1; }, WaitMs));
    const QString to = QStringLiteral("destination=") + c->station() + u':';
    // 204,800 digits, twice the length of the line that the transport refuses to receive in the
    // overlong test.
    const QString longAnswer = u"GetValueResponse;A="_s + QString(200 * 1024, u'7') + u';';
    ASSERT_TRUE(transport.send(to + longAnswer).ok);
    // Only a CR at the end of a packet is refused, because the receiver would take it for part of
    // the line end. Inside a line it is ordinary text.
    ASSERT_TRUE(transport.send(to + u"GetValueResponse;A\rB=Error;"_s).ok);
    EXPECT_EQ(c->lines(2), (QList<QByteArray>{longAnswer.toUtf8(), "GetValueResponse;A\rB=Error;"}));
    // Longer than a connection may queue: never sent in part; the client sees the close.
    ASSERT_TRUE(transport.send(to + QString(postrel::MaxSendQueueBytes + 1, u'x')).ok);
    // Checked without turning the event loop: the full queue is reported from within send(),
    // though the result was ok.
    EXPECT_TRUE(errors.contains(postrel::ErrSendQueueFull));
    EXPECT_TRUE(c->waitDisconnected());
    EXPECT_EQ(c->lines(1, 100), QList<QByteArray>{});
    EXPECT_FALSE(transport.send(QString(postrel::MaxSendQueueBytes + 1, u'x')).ok); // to the peer, not connected
}

// One station sending without pause must not keep another from being served.
TEST_F(TransportTest, AFloodingClientLetsOthersTakeTheirTurn)
{
    // Both clients are connected and accepted before the flood begins, so the order of the packets
    // depends on how the transport shares its turns and not on when it accepts.
    startWith(settings);
    auto flood = client();
    auto asker = client();
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport.stations().size() == 2; }, WaitMs));
    // Many turns' worth: the test's waiting sleeps between turns of the loop.
    constexpr int Flood = 625 * postrel::PacketsPerTurn;
    QByteArray packets;
    for (int i = 0; i < Flood; ++i)
        packets += "SetValue;Speed=12.5\n";
    flood->send(packets);
    asker->send("Ping\n");
    // Waits for the whole flood as well, so that the position of the ping is taken from a complete
    // list.
    ASSERT_TRUE(waitReceived(Flood + 1));
    // The list is in order of handling, so the index tells how many packets were served before the
    // ping. The flood is 625 shares long; a ping behind more than a few of them would mean that
    // one client had kept the loop to itself.
    const qsizetype ping = received.indexOf(asker->station() + QStringLiteral("|Ping"));
    ASSERT_GE(ping, 0);
    // Served within a few turns, not after the flood.
    EXPECT_LT(ping, 20 * postrel::PacketsPerTurn);
}

// A full transport closes the client that has been silent longest, provided that its silence has
// reached the timeout. The test first shows the refusal while nobody qualifies, then lets just one
// client qualify.
TEST_F(TransportTest, WhenAllSlotsAreTakenTheLongestIdleClientMakesRoom)
{
    settings.timeoutSeconds = 1;
    startWith(settings);
    std::vector<std::unique_ptr<LoopbackClient>> clients;
    for (int i = 0; i < postrel::MaxConnections; ++i)
        clients.push_back(client());
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport.stations().size() == postrel::MaxConnections; }, WaitMs));
    // Not yet idle for Timeout: the newcomer is refused.
    LoopbackClient early(transport.listeningPort());
    ASSERT_TRUE(waitError(postrel::ErrConnectionLimit));
    EXPECT_TRUE(early.waitDisconnected());
    // Two waits of 600 ms with the packets in between: the first client reaches 1200 ms of
    // silence, over the limit of 1000, while the others are back at about 600.
    QTest::qWait(600);
    for (size_t i = 1; i < clients.size(); ++i)
        clients[i]->send("Alive\n"); // every client but the first has spoken lately
    // All of them must have been read before the second wait starts, or a client might be judged
    // by its earlier silence.
    ASSERT_TRUE(waitReceived(postrel::MaxConnections - 1));
    QTest::qWait(600);
    // The first has now been silent for longer than Timeout; the others have not.
    auto late = client();
    ASSERT_TRUE(waitError(postrel::ErrIdleClosed));
    EXPECT_TRUE(clients[0]->waitDisconnected());
    late->send("Served\n");
    // The 63 packets from before and the newcomer's one make 64.
    ASSERT_TRUE(waitReceived(postrel::MaxConnections));
    EXPECT_EQ(received.last(), late->station() + QStringLiteral("|Served"));
    EXPECT_EQ(transport.stations().size(), postrel::MaxConnections);
    // The connection that was closed is the silent one and not simply some other from the list.
    EXPECT_EQ(clients[1]->socket.state(), QAbstractSocket::ConnectedState);
}

// Empty lines are no requests: clients that send nothing else are as silent as
// ones that send nothing, and the longest silent one still makes room.
TEST_F(TransportTest, EmptyLinesDoNotKeepAnIdleClientFromMakingRoom)
{
    // The timeout is one second. Six rounds of 250 ms last 1500, while the gap between two lines
    // of a client stays far below the limit; if empty lines counted as activity, nobody would be
    // idle and the newcomer would be refused.
    settings.timeoutSeconds = 1;
    startWith(settings);
    std::vector<std::unique_ptr<LoopbackClient>> clients;
    for (int i = 0; i < postrel::MaxConnections; ++i)
        clients.push_back(client());
    ASSERT_TRUE(QTest::qWaitFor([&] { return transport.stations().size() == postrel::MaxConnections; }, WaitMs));
    // More often than Timeout, for longer than Timeout; CR LF ones too.
    for (int round = 0; round < 6; ++round) {
        // Rounds alternate between two bare LFs and one CR LF, so both kinds of empty line are
        // covered for each client.
        for (auto &c : clients)
            c->send(round % 2 ? QByteArray("\r\n") : QByteArray("\n\n"));
        QTest::qWait(250);
    }
    auto late = client();
    ASSERT_TRUE(waitError(postrel::ErrIdleClosed)) << errors.size();
    late->send("Served\n");
    ASSERT_TRUE(waitReceived(1));
    EXPECT_EQ(received, QStringList(late->station() + QStringLiteral("|Served")));
    EXPECT_FALSE(errors.contains(postrel::ErrConnectionLimit));
    EXPECT_EQ(transport.stations().size(), postrel::MaxConnections);
}

// Another computer holds at most half the slots per address unless the allowed
// clients name it; the connection over its share is told why in one line and
// closed. This computer's own clients (every loopback address) have no share,
// and another address is served whatever the share of the first.
TEST_F(TransportTest, AnAddressBeyondThisComputerHoldsAtMostHalfTheSlots)
{
    const QHostAddress other(QStringLiteral("127.0.0.2"));
    struct Case
    {
        const char *name;
        bool otherIsForeign; // the transport told that 127.0.0.2 is another computer
        QString allowed;
        bool capped;
    };
    const Case cases[] = {
        {"another computer the list does not name", true, QString(), true},
        {"another computer the list names", true, QStringLiteral("127.0.0.0/8"), false},
        {"a loopback address", false, QString(), false},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        // Each row gets its own transport, with no connections or errors left from the row before;
        // the fixture's transport is not started here.
        PacketTransport local;
        if (row.otherIsForeign)
            local.setOwnMachineTest([other](const QHostAddress &address) { return !address.isEqual(other); });
        QList<int> seen;
        QObject::connect(&local, &PacketTransport::errorOccurred, &local,
                         [&](int id, const QString &) { seen.append(id); });
        PacketTransport::Settings s = settings;
        s.allowedClients = row.allowed;
        local.setSettings(s);
        local.start();
        const quint16 port = local.listeningPort();
        ASSERT_NE(port, 0);
        const QHostAddress to(QHostAddress::LocalHost);
        std::vector<std::unique_ptr<LoopbackClient>> fromOther;
        for (int i = 0; i < postrel::MaxConnectionsPerAddress; ++i)
            fromOther.push_back(std::make_unique<LoopbackClient>(port, to, other));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return local.stations().size() == postrel::MaxConnectionsPerAddress; }, WaitMs));
        // One connection beyond the share of 32, half of the 64 slots. What becomes of it depends
        // on the row.
        LoopbackClient over(port, to, other);
        if (row.capped) {
            EXPECT_EQ(over.lines(1), QList<QByteArray>{"ConnectionRefused;Reason=127.0.0.2 holds 32 connections, the "
                                                       "most one address beyond this computer may hold unless the "
                                                       "allowed clients name it"});
            EXPECT_TRUE(over.waitDisconnected());
            EXPECT_EQ(seen, QList<int>{postrel::ErrConnectionLimit});
        } else {
            // Not capped: the extra connection becomes a station like the others, with no error.
            ASSERT_TRUE(QTest::qWaitFor([&] { return local.stations().size() == postrel::MaxConnectionsPerAddress + 1; },
                                        WaitMs));
            EXPECT_TRUE(seen.isEmpty());
        }
        // Comes from another address than the ones above and must get a slot in each row, as a
        // used-up share binds just the address that used it.
        LoopbackClient own(port);
        ASSERT_TRUE(own.waitConnected());
        // Capped, the 32 connections and this one make 33; otherwise the extra one was admitted
        // too and there are 34.
        const qsizetype expected = postrel::MaxConnectionsPerAddress + (row.capped ? 1 : 2);
        EXPECT_TRUE(QTest::qWaitFor([&] { return local.stations().size() == expected; }, WaitMs));
        EXPECT_EQ(own.socket.state(), QAbstractSocket::ConnectedState);
    }
}

TEST_F(TransportTest, OnlyAllowedAddressesAreServed)
{
    // An address before the port says where to listen; the port after it may be 0 here too.
    settings.listenPort = QStringLiteral("127.0.0.1:0");
    settings.allowedClients = QStringLiteral("10.0.0.5, 127.0.0.1/32");
    startWith(settings);
    QTcpSocket foreign; // another computer, as far as the panel can tell
    // Binding before connecting sets the address the transport will see. Port 0 leaves the choice
    // of the local port to the system.
    ASSERT_TRUE(foreign.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    foreign.connectToHost(QHostAddress::LocalHost, transport.listeningPort());
    ASSERT_TRUE(waitError(postrel::ErrClientRefused));
    EXPECT_TRUE(QTest::qWaitFor([&] { return foreign.state() == QAbstractSocket::UnconnectedState; }, WaitMs));
    auto local = client();
    local->send("Ok\n");
    ASSERT_TRUE(waitReceived(1));
    EXPECT_EQ(received, QStringList(local->station() + QStringLiteral("|Ok")));
}

// The warning needs both conditions: listening beyond this computer and no list to limit the
// clients. The test removes one and then the other and expects the status to follow at once, with
// no further notice.
TEST_F(TransportTest, ListeningBeyondThisComputerWithNoAllowListSaysSo)
{
    QStringList notices;
    QObject::connect(&transport, &PacketTransport::noticeOccurred, &transport,
                     [&](const QString &message) { notices.append(message); });
    settings.listenPort = QStringLiteral("0.0.0.0:0");
    startWith(settings);
    EXPECT_TRUE(transport.isOpenToTheNetwork());
    EXPECT_TRUE(transport.listenStatus().contains(QStringLiteral("any computer on the network")))
        << transport.listenStatus().toStdString();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(QStringLiteral("any computer on the network")));
    // Still listening on every interface, but the list now limits who is served, which is enough
    // to end the warning.
    settings.allowedClients = QStringLiteral("127.0.0.1");
    transport.setSettings(settings);
    EXPECT_FALSE(transport.isOpenToTheNetwork());
    EXPECT_FALSE(transport.listenStatus().contains(QStringLiteral("any computer")));
    settings.allowedClients.clear();
    // A bare port listens for this computer only, so an empty list is no reason to warn.
    settings.listenPort = QStringLiteral("0");
    transport.setSettings(settings);
    EXPECT_FALSE(transport.isOpenToTheNetwork());
    EXPECT_EQ(notices.size(), 1);
}

// A list may be filled in and still shut nobody out: a prefix length of 0 matches every address.
// Such a list must be judged by what it admits and not by whether it is empty.
TEST_F(TransportTest, AnAllowListNamingEveryAddressWarnsAsAnEmptyOneDoes)
{
    QStringList notices;
    QObject::connect(&transport, &PacketTransport::noticeOccurred, &transport,
                     [&](const QString &message) { notices.append(message); });
    settings.listenPort = QStringLiteral("0.0.0.0:0");
    settings.allowedClients = QStringLiteral("0.0.0.0/0");
    startWith(settings);
    EXPECT_TRUE(transport.isOpenToTheNetwork());
    EXPECT_TRUE(transport.listenStatus().contains(QStringLiteral("any computer on the network")))
        << transport.listenStatus().toStdString();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(QStringLiteral("0.0.0.0/0"))) << notices[0].toStdString();
    // The first list names one computer, but its "::/0" opens it again; the second is a real
    // limit. The entries are separated by a space here and by a comma in other tests.
    for (const char *list : {"10.0.0.5 ::/0", "10.0.0.5"}) {
        settings.allowedClients = QString::fromLatin1(list);
        transport.setSettings(settings);
        // Only the first of the two lists has a slash in it, so looking for one gives the expected
        // answer for both.
        EXPECT_EQ(transport.isOpenToTheNetwork(), settings.allowedClients.contains(u'/')) << list;
    }
    // One notice from the start and one for the "::/0" list; the closed list adds none.
    EXPECT_EQ(notices.size(), 2);
}

// "[::]" is every address of both families: an IPv4 client is served, named by its IPv4 address.
TEST_F(TransportTest, ListeningOnTheIPv6AnyAddressServesIPv4ClientsToo)
{
    {
        // Checks that the machine has an IPv6 loopback at all and skips the test if not. The inner
        // scope closes the probe before the transport starts.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHostIPv6, 0))
            GTEST_SKIP() << "no IPv6 loopback here";
    }
    settings.listenPort = QStringLiteral("[::]:0");
    // A socket for both families sees an IPv4 client as a mapped address, ::ffff:127.0.0.1. It has
    // to be turned back before it is compared with this list, or the client would be refused.
    settings.allowedClients = QStringLiteral("127.0.0.1, ::1");
    startWith(settings);
    EXPECT_TRUE(transport.listenStatus().contains(QStringLiteral("[::]:"))) << transport.listenStatus().toStdString();
    auto v4 = client();
    LoopbackClient v6(transport.listeningPort(), QHostAddress::LocalHostIPv6);
    ASSERT_TRUE(v6.waitConnected());
    v4->send("Four\n");
    // Waiting for the first packet before the second is sent fixes their order in the list; two
    // clients have none of their own.
    ASSERT_TRUE(waitReceived(1));
    v6.send("Six\n");
    ASSERT_TRUE(waitReceived(2));
    // The IPv6 address is put in brackets, as its own colons could not be told from the one before
    // the port.
    EXPECT_EQ(received, QStringList({v4->station() + QStringLiteral("|Four"),
                                     QStringLiteral("[::1]:%1|Six").arg(v6.socket.localPort())}));
    EXPECT_FALSE(errors.contains(postrel::ErrClientRefused));
}

// The handler stops the transport while the connection is still going through a read that holds
// three packets. The connection has to notice this after the call returns and hand over nothing
// more.
TEST_F(TransportTest, HandlerMayStopTheTransportMidRead)
{
    startWith(settings);
    auto c = client();
    onPacket = [this](const QString &, const QString &) { transport.stop(); };
    c->send("One\nTwo\nThree\n");
    ASSERT_TRUE(waitReceived(1));
    EXPECT_TRUE(c->waitDisconnected());
    // Gives packets that were wrongly kept a chance to arrive; without this pause the count below
    // could be right merely because it was taken too early.
    QTest::qWait(50);
    EXPECT_EQ(received.size(), 1);
}

// A connection hands over at most its share of packets a turn; a full share
// with nothing behind it leaves no backlog, so the read goes on as usual.
TEST(ConnectionShareTest, AFullShareWithNothingBehindItIsNoBacklog)
{
    // One below the share, exactly the share and one above it. The middle case is the critical
    // one: the count alone looks like more to come, though nothing is left.
    for (const int packets : {postrel::PacketsPerTurn - 1, postrel::PacketsPerTurn, postrel::PacketsPerTurn + 1}) {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        // The connection works on one end of the pair, while the test writes to and closes the
        // other. Without a server or a client object, nothing else takes part in the turns being
        // counted.
        PacketConnection connection(fds[0], QStringLiteral("pair"), 20, nullptr);
        int handled = 0;
        connection.setFrameHandler([&](PacketConnection *, const PacketFrame &) { ++handled; });
        QByteArray lines;
        for (int i = 0; i < packets; ++i)
            lines += "SetValue;a=" + QByteArray::number(i) + '\n';
        // Everything is written before the event loop runs, so the first read finds all the
        // packets and just the share limits how many are handed over.
        ASSERT_EQ(::write(fds[1], lines.constData(), size_t(lines.size())), lines.size());
        // One turn of the event loop at a time, until the read's turn came.
        for (QDeadlineTimer deadline(WaitMs); handled == 0 && !deadline.hasExpired();)
            QCoreApplication::processEvents();
        // The loop above stops at the first turn that handled anything, so this is the yield of a
        // single read.
        EXPECT_EQ(handled, qMin(packets, postrel::PacketsPerTurn)) << packets;
        EXPECT_EQ(connection.hasBacklog(), packets > postrel::PacketsPerTurn) << packets;
        // The packet over the share comes in a later turn without any new data on the socket; a
        // connection that waited for more input would leave it lying.
        ASSERT_TRUE(QTest::qWaitFor([&] { return handled == packets; }, WaitMs)) << packets;
        EXPECT_FALSE(connection.hasBacklog()) << packets;
        ::close(fds[1]);
    }
}

// Read calls this thread has made so far (/proc/thread-self/io, whose own read
// counts one); -1 where the kernel keeps no such count.
long threadReads()
{
    // The count is kept per thread, so reads made by other threads of the test program do not
    // disturb it.
    const int fd = ::open("/proc/thread-self/io", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[512];
    // One byte is left free for the NUL that ends the text for strstr().
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return -1;
    text[n] = '\0';
    const char *at = std::strstr(text, "syscr:");
    // "syscr:" has six characters; atol() skips the space behind it and stops at the end of the
    // number.
    return at ? std::atol(at + 6) : -1;
}

// A sender that gave exactly a share and waits for its answers is not read
// again until it sends: the read would find nothing and cost two system calls
// (a poll and the read) for each share of such a client.
TEST(ConnectionShareTest, AFullShareWithNothingBehindItIsNotReadAgainUntilMoreComes)
{
    if (threadReads() < 0)
        GTEST_SKIP() << "no read count in /proc/thread-self/io";
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    PacketConnection connection(fds[0], QStringLiteral("pair"), 20, nullptr);
    int handled = 0;
    connection.setFrameHandler([&](PacketConnection *, const PacketFrame &) { ++handled; });
    QByteArray lines;
    // Exactly one share, with the last packet complete, so neither a packet nor part of one stays
    // behind.
    for (int i = 0; i < postrel::PacketsPerTurn; ++i)
        lines += "SetValue;a=" + QByteArray::number(i) + '\n';
    ASSERT_EQ(::write(fds[1], lines.constData(), size_t(lines.size())), lines.size());
    for (QDeadlineTimer deadline(WaitMs); handled == 0 && !deadline.hasExpired();)
        QCoreApplication::processEvents();
    ASSERT_EQ(handled, postrel::PacketsPerTurn);
    const long before = threadReads();
    // Several turns, since a needless read could be put off to a later one.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    // The difference always holds one read, that of the count itself. Exactly 1 therefore means
    // that the socket was not read in those turns.
    EXPECT_EQ(threadReads() - before, 1) << "reads beside the count's own";
    // Still read as soon as more comes.
    ASSERT_EQ(::write(fds[1], "SetValue;a=x\n", 13), 13);
    EXPECT_TRUE(QTest::qWaitFor([&] { return handled == postrel::PacketsPerTurn + 1; }, WaitMs));
    ::close(fds[1]);
}

// The packets of one read look at the default locale once, the transport's
// library and this test sharing the one look; the next read looks again.
TEST(ConnectionShareTest, ThePacketsOfOneReadShareOneLookAtTheLocale)
{
    // The default locale belongs to the whole process, so the test keeps it and puts it back at
    // the end for the tests that follow.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    PacketConnection connection(fds[0], QStringLiteral("pair"), 20, nullptr);
    std::vector<QLocale::Language> seen;
    connection.setFrameHandler([&](PacketConnection *, const PacketFrame &) {
        // The locale is noted before it is changed, so the first packet sees English in any case.
        // The second shows whether the look is shared: it must still see English, though the
        // default is German by then.
        seen.push_back(DefaultLocale::current().language());
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // as between turns, but within
    });
    // Both packets go out in a single write, so that one read takes them together.
    const QByteArray two = "SetValue;a=1\nSetValue;a=2\n";
    ASSERT_EQ(::write(fds[1], two.constData(), size_t(two.size())), two.size());
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.size() == 2; }, WaitMs));
    ASSERT_EQ(::write(fds[1], "SetValue;a=3\n", 13), 13);
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.size() == 3; }, WaitMs));
    // The third packet came with a read of its own, which looked again and found the German
    // default.
    EXPECT_EQ(seen, (std::vector{QLocale::English, QLocale::English, QLocale::German}));
    ::close(fds[1]);
    QLocale::setDefault(saved);
}

} // namespace

namespace {

// A connection on one end of a socket pair, its reads counted, and the other
// end to write to.
struct PairedConnection
{
    // The handler keeps a pointer to this object, so it must stay where it was created. The
    // BusyPoll is not owned and is declared before the pair in each test, so that it is destroyed
    // after the connection that reports to it.
    explicit PairedConnection(BusyPoll *busyPoll)
    {
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        connection = std::make_unique<PacketConnection>(fds[0], QStringLiteral("pair"), 20, nullptr);
        connection->setBusyPoll(busyPoll);
        connection->setFrameHandler([this](PacketConnection *, const PacketFrame &) { ++handled; });
    }
    // Closes just the end the test writes to; the other was given to the connection.
    ~PairedConnection() { ::close(fds[1]); }
    // Writes one packet and turns the event loop until it was handled.
    bool exchange()
    {
        // Compares with the count at the start, so the call works any number of times in a row. It
        // returns false if the write fell short or no packet was handled in time.
        const int before = handled;
        if (::write(fds[1], "GetValue;Value=a\n", 17) != 17)
            return false;
        for (QDeadlineTimer deadline(WaitMs); handled == before && !deadline.hasExpired();)
            QCoreApplication::processEvents();
        return handled > before;
    }

    int fds[2] = {-1, -1};
    std::unique_ptr<PacketConnection> connection;
    int handled = 0;
};

} // namespace

// Spinning trades processor time for quick answers, so it has to be earned: a read counts only if
// it follows the one before within the window. The test goes through a pause, a quick turn and the
// end of the window.
TEST(BusyPollTest, OnlyAClientThatTalksInQuickTurnsKeepsTheLoopAwakeAndOnlyForTheWindow)
{
    using namespace std::chrono_literals;
    BusyPoll busyPoll(200ms);
    PairedConnection pair(&busyPoll);
    ASSERT_TRUE(pair.exchange());
    // Starts the next step from a quiet state, whatever the first exchange caused.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !busyPoll.isSpinning(); }, WaitMs));
    // A read after a pause longer than the window: no spinning.
    QThread::msleep(300);
    ASSERT_TRUE(pair.exchange());
    // 300 ms had passed since the read before, more than the window of 200, so this client does
    // not count as quick yet.
    EXPECT_FALSE(busyPoll.isSpinning());
    // The next comes at once: the loop spins, and stops by itself a window after
    // the last read.
    ASSERT_TRUE(pair.exchange());
    // Started right after the exchange, to measure how long the loop stays awake when nothing more
    // comes.
    QElapsedTimer sinceRead;
    sinceRead.start();
    EXPECT_TRUE(busyPoll.isSpinning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !busyPoll.isSpinning(); }, WaitMs));
    EXPECT_GE(sinceRead.elapsed(), 200);
}

// Several busy clients keep the loop turning by themselves; it sleeps between
// their turns so that their requests gather.
TEST(BusyPollTest, ClientsReadInTurnDoNotMakeTheLoopSpin)
{
    using namespace std::chrono_literals;
    // A window of a second is far longer than these exchanges take, so the loop stays asleep
    // because the clients alternate and not because a window ran out.
    BusyPoll busyPoll(1s);
    PairedConnection first(&busyPoll);
    PairedConnection second(&busyPoll);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(first.exchange());
        EXPECT_FALSE(busyPoll.isSpinning()) << i;
        ASSERT_TRUE(second.exchange());
        EXPECT_FALSE(busyPoll.isSpinning()) << i;
    }
    // The second client was also the last one read, so now one client has spoken twice in a row
    // and the loop spins.
    ASSERT_TRUE(second.exchange());
    EXPECT_TRUE(busyPoll.isSpinning());
    // A read from the other client ends the spinning at once, though the window is still open.
    ASSERT_TRUE(first.exchange());
    EXPECT_FALSE(busyPoll.isSpinning());
}

TEST(BusyPollTest, AWindowOfZeroNeverSpins)
{
    BusyPoll busyPoll(std::chrono::microseconds(0));
    PairedConnection pair(&busyPoll);
    // Twenty exchanges without a pause would start the spinning with any window long enough to
    // span them; with zero it must stay off throughout.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(pair.exchange());
        EXPECT_FALSE(busyPoll.isSpinning()) << i;
    }
}

// Covers both ends of the range and the forms that are refused. A number above the maximum is not
// cut down to it: 10000 is taken and 10001 gives no window.
TEST(BusyPollTest, TheWindowIsReadAsWholeMicroseconds)
{
    using std::chrono::microseconds;
    const struct Case
    {
        const char *text;
        // No value means that the text was refused, which is not the same as zero, a valid window
        // that turns spinning off.
        std::optional<microseconds> window;
    } cases[] = {
        {"0", microseconds(0)},
        {"100", microseconds(100)},
        {" 250\n", microseconds(250)},
        {"10000", BusyPoll::MaxWindow},
        {"10001", std::nullopt},
        {"-1", std::nullopt},
        {"", std::nullopt},
        {"fast", std::nullopt},
        {"50us", std::nullopt},
        {"1e3", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BusyPoll::parseWindow(c.text), c.window) << c.text;
}

// The transport's accepted connections report their reads to its busy poll,
// whose window ORVANE_BUSY_POLL_US sets.
TEST(BusyPollTest, TheTransportSpinsForAQuickClientAsTheEnvironmentSays)
{
    // Ten milliseconds, and zero for the case without spinning, each with a new transport.
    for (const QByteArray window : {"10000", "0"}) {
        // Set just around the constructor: the transport reads the variable while it is built, so
        // it can be removed right after and does not leak into other tests.
        qputenv("ORVANE_BUSY_POLL_US", window);
        PacketTransport transport;
        qunsetenv("ORVANE_BUSY_POLL_US");
        PacketTransport::Settings settings;
        settings.listenPort = QStringLiteral("0");
        settings.mode = 0;
        settings.peer = QStringLiteral("127.0.0.1:1");
        transport.setSettings(settings);
        transport.start();
        ASSERT_NE(transport.listeningPort(), 0);
        int received = 0;
        bool spun = false;
        transport.setReceiver([&](const QString &, const QString &, const QByteArray &) {
            ++received;
            // Looked at while each packet is handled, since the spinning may have ended by the
            // time the test looks. Once seen, it stays noted.
            spun = spun || transport.busyPoll().isSpinning();
        });
        LoopbackClient client(transport.listeningPort());
        ASSERT_TRUE(client.waitConnected());
        // Fifty requests, each sent as soon as the one before was taken.
        for (int i = 0; i < 50; ++i) {
            client.send("GetValue;Value=a\n");
            // Leaves as soon as the packet was taken, so that the next request follows at once; a
            // fixed wait would put pauses between them and the client would not count as quick.
            for (QDeadlineTimer deadline(WaitMs); received == i && !deadline.hasExpired();)
                QCoreApplication::processEvents();
            // Stops at the first request that was lost or counted twice, before the numbers of the
            // following rounds go wrong.
            ASSERT_EQ(received, i + 1);
        }
        EXPECT_EQ(spun, window != "0") << window.constData();
    }
}

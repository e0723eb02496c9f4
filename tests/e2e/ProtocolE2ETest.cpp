// Remote commands against the real program over loopback TCP.
#include "OrvaneProcess.h"
#include "PanelConfig.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

// Must stay an aggregate, since tests fill it with designated initializers. These have to follow
// the order of declaration, and fields left out keep the defaults given here.
struct PanelOptions
{
    bool okResponses = true;
    bool unknownResponses = true;
    int mode = 0;                         // the protocol control's mode: -1 keeps a connection to the peer
    quint16 peerPort = 0;                 // 0: a port nobody listens on
    QString logFile = {};                 // the event log's file, when logging
    QProcessEnvironment environment = {}; // set for the program on top of this one's (a locale)
};

// Lines Speed, Temperature ("%6.2f" by default) and Mode ("%s").
QByteArray panelConfiguration(quint16 listenPort, const PanelOptions &o)
{
    // The port from freeLoopbackPort() stays locked until this test process ends, so no other test
    // using that function takes it and turns up as the peer.
    const quint16 peerPort = o.peerPort ? o.peerPort : freeLoopbackPort();
    PanelConfig config;
    if (!o.logFile.isEmpty())
        config.protocolFlag(QStringLiteral("Logging"), true).protocolText(QStringLiteral("LogFileName"), o.logFile);
    return config.lines(3)
        .confirmClose(false)
        .okResponses(o.okResponses)
        .unknownResponses(o.unknownResponses)
        .mode(o.mode)
        .listenPort(listenPort)
        .peer(QStringLiteral("127.0.0.1:%1").arg(peerPort))
        .caption(QStringLiteral("Speed"), QStringLiteral("km/h"))
        .caption(QStringLiteral("Temperature"), QStringLiteral("C"))
        .caption(QStringLiteral("Mode"), QString())
        .format(QStringLiteral("Mode"), QStringLiteral("%s"))
        .toArx();
}

// Runs one panel at a time with three lines. start() writes the file and launches the program but
// opens no connection; each test connects its own LineClient objects, whose connectTo() retries
// until the panel listens. Tests then compare ask() with line(), both optional, so a missing
// answer fails the comparison instead of being dereferenced.
class ProtocolE2E : public ::testing::Test
{
protected:
    // May be called again in the same test once the earlier program has been stopped: it takes a
    // new port and overwrites the same file. A failed ASSERT leaves only this function, not the
    // test.
    void start(const PanelOptions &options = {})
    {
        ASSERT_TRUE(FDir.isValid());
        port = freeLoopbackPort();
        const QString file = FDir.filePath(QStringLiteral("panel.arx"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(panelConfiguration(port, options));
        f.close();
        orvane.start({file}, options.environment);
        ASSERT_TRUE(orvane.running());
    }

    void TearDown() override
    {
        // Tests that stop the program themselves, to read its log for instance, leave nothing to
        // do here.
        if (orvane.running()) {
            EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
        }
    }

    static std::optional<QString> line(const char *text) { return QString::fromUtf8(text); }

    // Sends one packet and reads the one answer.
    static std::optional<QString> ask(LineClient &client, const QString &packet)
    {
        // Fits only packets that bring exactly one line. After a packet that stays unanswered, the
        // line read here would belong to a later one.
        client.send(packet);
        return client.readLine();
    }

    // Usable before start(), as the directory exists from the fixture's construction. Files in it
    // outlive the program and can be read after its exit.
    QString path(const QString &name) const { return FDir.filePath(name); }

    quint16 port = 0;
    OrvaneProcess orvane;

private:
    // Declared after orvane and so destroyed before it; TearDown stops the program before either
    // destructor runs.
    QTemporaryDir FDir;
};

TEST_F(ProtocolE2E, EveryCommandIsAnsweredOverTcp)
{
    start();
    LineClient client;
    ASSERT_TRUE(client.connectTo(port));

    // A comma is accepted as the decimal point, and an unknown line yields an Error of its own
    // without holding up the others.
    EXPECT_EQ(ask(client, QStringLiteral("SetValue;Speed=3,5;Nowhere=1")),
              line("SetValueResponse;Speed=OK;Nowhere=Error;"));
    // Commands and captions match in any case, and the answer repeats the caption as it was asked.
    // 3,5 comes back as "  3.50" under %6.2f, a line never set gives "-", and a key other than
    // Value gives Error.
    EXPECT_EQ(ask(client, QStringLiteral("getvalue;Value=SPEED;Value=Temperature;Name=Speed")),
              line("GetValueResponse;SPEED=  3.50;Temperature=-;Name=Error;"));
    EXPECT_EQ(ask(client, QStringLiteral("SetValue;Mode=Auto 2.5")), line("SetValueResponse;Mode=OK;"));
    EXPECT_EQ(ask(client, QStringLiteral("GetValue;Value=Mode")), line("GetValueResponse;Mode=Auto 2.5;"));
    // A colour may be a name or a hexadecimal number. The number comes back by name, $00FF00 as
    // Lime, and "red" in the spelling "Red". Crimson is refused, although the other two in the
    // packet are set.
    EXPECT_EQ(ask(client, QStringLiteral("SetTagColor;Speed=red;Temperature=$00FF00;Mode=Crimson")),
              line("SetTagColorResponse;Speed=OK;Temperature=OK;Mode=Error;"));
    EXPECT_EQ(ask(client, QStringLiteral("GetTagColor;Value=Speed;Value=temperature")),
              line("GetTagColorResponse;Speed=Red;temperature=Lime;"));

    const std::optional<QString> version = ask(client, QStringLiteral("GetVersion"));
    ASSERT_TRUE(version);
    // The About page's version line, whatever its wording.
    const QString prefix = QStringLiteral("GetVersionResponse;Version=");
    EXPECT_TRUE(version->startsWith(prefix) && version->size() > prefix.size()) << version->toStdString();

    // Status only asks and changes nothing, as the second query shows after Hide. These answers
    // end without a semicolon, unlike those that list lines.
    EXPECT_EQ(ask(client, QStringLiteral("Show;Value=Status")), line("ShowResponse;Status=Visible"));
    EXPECT_EQ(ask(client, QStringLiteral("Show;Value=Hide")), line("ShowResponse;Status=Hidden"));
    EXPECT_EQ(ask(client, QStringLiteral("Show;Value=Status")), line("ShowResponse;Status=Hidden"));
    EXPECT_EQ(ask(client, QStringLiteral("Show;Value=Normal")), line("ShowResponse;Status=Visible"));
    EXPECT_EQ(ask(client, QStringLiteral("Reset;Value=1")), line("Unknown command"));

    // Two commands in one packet: two answers, in order.
    client.send(QStringLiteral("GetValue;Value=Speed;GetTagColor;Value=Speed"));
    EXPECT_EQ(client.readLine(), line("GetValueResponse;Speed=  3.50;"));
    EXPECT_EQ(client.readLine(), line("GetTagColorResponse;Speed=Red;"));
}

// A text comes back as it was sent, points and commas included; a number comes
// back with a point whatever the desktop's locale.
TEST_F(ProtocolE2E, TextsComeBackAsSentAndNumbersWithAPointInEitherLocale)
{
    for (const char *locale : {"en_US.UTF-8", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        PanelOptions options;
        // LC_ALL takes precedence over LANG, so both are set; otherwise an LC_ALL inherited from
        // the test's own environment would decide the locale.
        for (const char *name : {"LANG", "LC_ALL"})
            options.environment.insert(QString::fromLatin1(name), QString::fromLatin1(locale));
        start(options);
        LineClient client;
        ASSERT_TRUE(client.connectTo(port));
        // Speed gets a number with a comma, which comes back as 3.50. Temperature has a number
        // format too, but "Stop, 1.5 h" is no number and is kept as text.
        EXPECT_EQ(ask(client, QStringLiteral("SetValue;Mode=FW v1.2.3, IP 10.0.0.5;Speed=3,5;Temperature=Stop, 1.5 h")),
                  line("SetValueResponse;Mode=OK;Speed=OK;Temperature=OK;"));
        EXPECT_EQ(ask(client, QStringLiteral("GetValue;Value=Mode;Value=Speed;Value=Temperature")),
                  line("GetValueResponse;Mode=FW v1.2.3, IP 10.0.0.5;Speed=  3.50;Temperature=Stop, 1.5 h;"));
        // Mode is formatted with %s, so even a text that reads as a number is returned unchanged
        // and not as -2500.
        EXPECT_EQ(ask(client, QStringLiteral("SetValue;Mode=-2.5e3")), line("SetValueResponse;Mode=OK;"));
        EXPECT_EQ(ask(client, QStringLiteral("GetValue;Value=Mode")), line("GetValueResponse;Mode=-2.5e3;"));
        // The next pass starts another program with the same fixture members, so this one has to
        // end first.
        EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
    }
}

TEST_F(ProtocolE2E, WithTheOptionsOffSuccessesAndUnknownCommandsAreNotAnswered)
{
    start({.okResponses = false, .unknownResponses = false});
    LineClient client;
    ASSERT_TRUE(client.connectTo(port));

    // Answers come in order, so the first line read belongs to the GetValue.
    client.send(QStringLiteral("SetValue;Speed=12"));
    client.send(QStringLiteral("SetTagColor;Speed=Blue"));
    client.send(QStringLiteral("Reset"));
    // Had one of the three packets before been answered, that line would be read here and fail the
    // comparison.
    EXPECT_EQ(ask(client, QStringLiteral("GetValue;Value=Speed")), line("GetValueResponse;Speed= 12.00;"));
    // With successes silent, the answer names only the failed item; Speed is set all the same but
    // not mentioned.
    EXPECT_EQ(ask(client, QStringLiteral("SetValue;Speed=1;Nowhere=2")), line("SetValueResponse;Nowhere=Error;"));
    EXPECT_EQ(ask(client, QStringLiteral("GetTagColor;Value=Speed")), line("GetTagColorResponse;Speed=Blue;"));
}

// orvane-send ends once its answers are in, or after a short quiet time for a
// packet the panel may leave unanswered; the long --timeout is never waited out.
TEST_F(ProtocolE2E, OrvaneSendEndsOnceAnsweredWellBeforeItsTimeout)
{
    start({.okResponses = false, .unknownResponses = false});
    LineClient client;
    ASSERT_TRUE(client.connectTo(port));
    client.send(QStringLiteral("SetValue;Speed=12"));
    // This answer proves that 12 is in place before orvane-send connects on its own, as order
    // holds only within one connection.
    ASSERT_EQ(ask(client, QStringLiteral("GetValue;Value=Speed")), line("GetValueResponse;Speed= 12.00;"));

    struct Case
    {
        QStringList packets;
        QByteArray input; // standard input, when no packets
        QString out;
    };
    // The cases share one panel and build on each other: Speed is 12, then 7, 8 and 9, so their
    // order matters. The colour is None because no case sets one.
    const Case cases[] = {
        {{QStringLiteral("GetValue;Value=Speed")}, {}, QStringLiteral("GetValueResponse;Speed= 12.00;\n")},
        {{QStringLiteral("SetValue;Speed=7")}, {}, QString()},
        {{QStringLiteral("Show;Value=Status")}, {}, QStringLiteral("ShowResponse;Status=Visible\n")},
        {{QStringLiteral("Reset")}, {}, QString()},
        {{QStringLiteral("GetValue;Value=Speed;GetTagColor;Value=Speed"), QStringLiteral("SetValue;Speed=8"),
          QStringLiteral("GetValue;Value=Speed")},
         {},
         QStringLiteral("GetValueResponse;Speed=  7.00;\nGetTagColorResponse;Speed=None;\n"
                        "GetValueResponse;Speed=  8.00;\n")},
        {{}, "SetValue;Speed=9\nGetValue;Value=Speed\n", QStringLiteral("GetValueResponse;Speed=  9.00;\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.packets.join(u' ').toStdString() + c.input.toStdString());
        QProcess send;
        send.start(QStringLiteral(ORVANE_SEND_BINARY), QStringList{QStringLiteral("--port"), QString::number(port),
                                                                   QStringLiteral("--timeout"), QStringLiteral("20")}
                                                           + c.packets);
        ASSERT_TRUE(send.waitForStarted(10000));
        // With no packets as arguments, orvane-send takes them from standard input. Closing the
        // channel gives it the end of input, without which it could not know that no more lines
        // follow.
        if (c.packets.isEmpty()) {
            send.write(c.input);
            send.closeWriteChannel();
        }
        QElapsedTimer ran;
        ran.start();
        // Half the timeout: far from any answer's time, and far from the timeout.
        const bool ended = send.waitForFinished(10000);
        EXPECT_TRUE(ended) << "still running after " << ran.elapsed() << " ms";
        // A hanging program is killed and reaped, and the remaining cases still run; its exit code
        // and output would tell nothing.
        if (!ended) {
            send.kill();
            send.waitForFinished(5000);
            continue;
        }
        EXPECT_EQ(send.exitCode(), 0) << send.readAllStandardError().toStdString();
        EXPECT_EQ(QString::fromUtf8(send.readAllStandardOutput()), c.out);
    }
}

TEST_F(ProtocolE2E, ThePeerGetsUnaddressedAnswersAndOtherStationsTheirOwn)
{
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    // Mode -1 makes the panel open the connection itself, so the peer has to be listening already
    // and its port known.
    start({.mode = -1, .peerPort = peer.serverPort()});
    ASSERT_TRUE(peer.waitForNewConnection(20000));
    QTcpSocket *link = peer.nextPendingConnection();
    LineClient client;
    ASSERT_TRUE(client.connectTo(port));

    // The peer speaks on the connection the panel opened to it: its answer comes back there.
    link->write("SetValue;Speed=7\n");
    ASSERT_TRUE(link->waitForBytesWritten(5000));
    while (!link->canReadLine())
        ASSERT_TRUE(link->waitForReadyRead(20000));
    // Read raw, without trimming, so this also fixes the line end of an answer: a bare newline
    // with no carriage return.
    EXPECT_EQ(link->readLine(), QByteArray("SetValueResponse;Speed=OK;\n"));
    // The value set by the peer is visible to another client, whose answer comes back on its own
    // connection.
    EXPECT_EQ(ask(client, QStringLiteral("GetValue;Value=Speed")), line("GetValueResponse;Speed=  7.00;"));
    EXPECT_EQ(link->bytesAvailable(), 0);
}

TEST_F(ProtocolE2E, TwoClientsAreServedAtOnceEachWithItsOwnAnswers)
{
    start();
    LineClient a;
    LineClient b;
    ASSERT_TRUE(a.connectTo(port));
    ASSERT_TRUE(b.connectTo(port));

    // Half a packet from a while b sends whole ones: framing is per connection.
    a.sendRaw("SetValue;Spe");
    // Were the buffers shared, this packet would be joined to the half one from a and neither
    // would be understood.
    EXPECT_EQ(ask(b, QStringLiteral("SetValue;Temperature=21.5")), line("SetValueResponse;Temperature=OK;"));
    a.sendRaw("ed=1\n");
    EXPECT_EQ(a.readLine(), line("SetValueResponse;Speed=OK;"));
    // Each client reads the value the other has set: framing and answers are separate, but the
    // lines are common to all.
    EXPECT_EQ(ask(a, QStringLiteral("GetValue;Value=Temperature")), line("GetValueResponse;Temperature= 21.50;"));
    EXPECT_EQ(ask(b, QStringLiteral("GetValue;Value=Speed")), line("GetValueResponse;Speed=  1.00;"));
    EXPECT_EQ(a.socket().bytesAvailable(), 0);
    EXPECT_EQ(b.socket().bytesAvailable(), 0);
}

TEST_F(ProtocolE2E, GarbageFromOneClientHarmsNobody)
{
    start();
    LineClient good;
    ASSERT_TRUE(good.connectTo(port));
    // The known value that must still be there after the garbage.
    EXPECT_EQ(ask(good, QStringLiteral("SetValue;Speed=5")), line("SetValueResponse;Speed=OK;"));

    LineClient bad;
    ASSERT_TRUE(bad.connectTo(port));
    bad.sendRaw("SetValue;Nowhere=\xff\xfe\xc3\x28\n");        // not UTF-8: read as Windows-1252
    bad.sendRaw(QByteArray(100 * 1024, 'A') + "=1\n");         // longer than a packet may be
    // The length counts 20 characters of command, the NUL, ";x" and the newline, 24 in all.
    // Without it the array would end at the NUL.
    bad.sendRaw(QByteArray("GetValue;Value=Speed\0;x\n", 24)); // a NUL byte
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    QRandomGenerator random(7);
    QByteArray noise(64 * 1024, Qt::Uninitialized);
    for (char &c : noise)
        c = char(random.bounded(256));
    bad.sendRaw(noise);
    // Ends whatever unfinished line the noise left, so that the Show packet below starts on a line
    // of its own.
    bad.sendRaw("\n");
    EXPECT_EQ(ask(good, QStringLiteral("GetValue;Value=Speed")), line("GetValueResponse;Speed=  5.00;"));

    // The offender itself is still served once it sends a proper packet (noise lines that
    // happen to be valid text are unknown commands and get their own answers first).
    bad.send(QStringLiteral("Show;Value=Status"));
    bool served = false;
    // 64 KiB of random bytes hold about 65536 / 256 = 256 newlines, so 1000 answers leave ample
    // room. A silence ends the loop early.
    for (int i = 0; i < 1000 && !served; ++i) {
        const std::optional<QString> answer = bad.readLine();
        if (!answer)
            break;
        served = *answer == QStringLiteral("ShowResponse;Status=Visible");
    }
    EXPECT_TRUE(served);
    // Checks that new connections are still accepted, not only that the existing ones survive.
    LineClient later;
    ASSERT_TRUE(later.connectTo(port));
    EXPECT_EQ(ask(later, QStringLiteral("GetValue;Value=Speed")), line("GetValueResponse;Speed=  5.00;"));
    EXPECT_TRUE(orvane.running());
}

TEST_F(ProtocolE2E, AFloodIsAnsweredInOrderAndLeavesTheLastValueAndEveryPacketInTheLog)
{
    PanelOptions options;
    options.logFile = path(QStringLiteral("events.log"));
    start(options);
    LineClient client;
    ASSERT_TRUE(client.connectTo(port));
    constexpr int Count = 5000;
    QByteArray flood;
    // Consecutive numbers let the log check below recognize a lost, doubled or swapped packet by
    // its value.
    for (int i = 1; i <= Count; ++i)
        flood += "SetValue;Speed=" + QByteArray::number(i) + "\n";
    client.sendRaw(flood);
    int answered = 0;
    // Stops at the first answer that is wrong or missing, so the count tells how far the panel
    // got.
    while (answered < Count && client.readLine() == line("SetValueResponse;Speed=OK;"))
        ++answered;
    EXPECT_EQ(answered, Count);
    // The 6 in %6.2f is only a minimum width; 5000.00 takes seven characters and gets no padding.
    EXPECT_EQ(ask(client, QStringLiteral("GetValue;Value=Speed")), line("GetValueResponse;Speed=5000.00;"));
    // The log is read only after the program has ended and nothing more can be written to it.
    ASSERT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));

    // The log holds every packet in and every answer out, in the order they crossed.
    QFile log(options.logFile);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    int in = 0;
    int out = 0;
    bool ordered = true;
    for (const QByteArray &entry : log.readAll().split('\n')) {
        if (entry.contains(" IN ") && entry.contains("SetValue;Speed=")) {
            // The n-th request must carry the number n. Once ordered is false, the && no longer
            // evaluates ++in, so the counter stops at the first fault.
            ordered = ordered && entry.endsWith("SetValue;Speed=" + QByteArray::number(++in));
        } else if (entry.contains(" OUT ") && entry.contains("SetValueResponse;Speed=OK;")) {
            // Compares the answers before this one with the requests so far: the first gives 0 < 1
            // and passes, while a second answer after a single request gives 1 < 1 and fails.
            ordered = ordered && out++ < in; // each answer after its request
        }
    }
    EXPECT_EQ(in, Count);
    EXPECT_EQ(out, Count);
    EXPECT_TRUE(ordered);
}

} // namespace

// orvane-send as a process against a transport standing in for the panel.
#include "PacketTransport.h"

#include "QtPrinters.h"
#include "RefusingPort.h"

#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Milliseconds allowed for the start of the process, and again for its end.
constexpr int WaitMs = 30000;

// Each test gets its own panel, already listening, and an empty received list. run() replaces out
// and err each time, while received keeps growing across runs.
class OrvaneSendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PacketTransport::Settings s;
        // Port 0 lets the system pick a free port, so tests running side by side do not collide;
        // portArgs() passes on the one chosen.
        s.listenPort = QStringLiteral("0");
        s.mode = 0;
        panel.setSettings(s);
        panel.start();
        ASSERT_NE(panel.listeningPort(), 0);
        // Answers every packet, twice, as a panel answering a request would.
        panel.setReceiver([this](const QString &station, const QString &packet, const QByteArray &) {
            received.append(packet);
            // Both answers are addressed to the sending station; the tests expect them printed
            // without the destination= prefix.
            panel.send(QStringLiteral("destination=") + station + QStringLiteral(":Echo;Of=") + packet);
            panel.send(QStringLiteral("destination=") + station + QStringLiteral(":Done"));
        });
    }
    // Runs orvane-send with args, feeding input, and waits for it to end.
    int run(QStringList args, const QByteArray &input = {})
    {
        process.setProgram(QStringLiteral(ORVANE_SEND_PATH));
        process.setArguments(args);
        process.start();
        EXPECT_TRUE(process.waitForStarted(WaitMs));
        // The default argument is null and leaves standard input open; an empty but non-null array
        // would still close it and so signal end of input.
        if (!input.isNull()) {
            process.write(input);
            process.closeWriteChannel();
        }
        // The panel lives in this thread: keep its event loop running meanwhile.
        EXPECT_TRUE(QTest::qWaitFor([this] { return process.state() == QProcess::NotRunning; }, WaitMs));
        out = QString::fromUtf8(process.readAllStandardOutput());
        err = QString::fromUtf8(process.readAllStandardError());
        // A crash gives -1, which matches none of the exit codes the tests expect.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    QStringList portArgs() const { return {QStringLiteral("--port"), QString::number(panel.listeningPort())}; }

    PacketTransport panel;
    QStringList received;
    QProcess process;
    QString out;
    QString err;
};

TEST_F(OrvaneSendTest, SendsArgumentsAndPrintsEveryAnswer)
{
    // C3 A9 is é in UTF-8, so a character beyond ASCII travels out as an argument and back in the
    // echo.
    const QString packet = QString::fromUtf8("SetValue;T\xC3\xA9mp=21.5");
    EXPECT_EQ(run(portArgs() << QStringLiteral("--timeout") << QStringLiteral("2") << QStringLiteral("GetVersion")
                             << packet),
              0)
        << err.toStdString();
    EXPECT_EQ(received, QStringList({QStringLiteral("GetVersion"), packet}));
    EXPECT_EQ(out, QStringLiteral("Echo;Of=GetVersion\nDone\nEcho;Of=") + packet + QStringLiteral("\nDone\n"));
}

TEST_F(OrvaneSendTest, SendsEachLineOfStandardInput)
{
    // Mixes a CR LF ending, a blank line and a last line without an ending: three packets are
    // expected, with the blank line skipped and the CR dropped.
    EXPECT_EQ(run(portArgs(), "GetVersion\r\n\nShow;Value=Status\nLast"), 0) << err.toStdString();
    EXPECT_EQ(received, QStringList({u"GetVersion"_s, u"Show;Value=Status"_s, u"Last"_s}));
    EXPECT_EQ(out.count(QStringLiteral("Done\n")), 3);
}

TEST_F(OrvaneSendTest, ChecksumOptionAppendsTheChecksumPart)
{
    PacketTransport::Settings s = panel.settings();
    s.checksum = true;
    panel.setSettings(s);
    EXPECT_EQ(run(portArgs() << QStringLiteral("--checksum") << QStringLiteral("GetVersion")), 0);
    // The packet is expected bare here, while the printed echo keeps its Checksum part.
    EXPECT_EQ(received, QStringList(QStringLiteral("GetVersion")));
    EXPECT_TRUE(out.startsWith(QStringLiteral("Echo;Of=GetVersion;Checksum="))) << out.toStdString();
}

// Every command that is always answered counts: an answer due holds the run
// past the quiet time, and only answers to what was asked count.
TEST_F(OrvaneSendTest, WaitsForEveryAnswerDueThenEndsWithoutTheTimeout)
{
    // Answers the first command at once and the others later, each as a panel would.
    panel.setReceiver([this](const QString &station, const QString &packet, const QByteArray &) {
        received.append(packet);
        const QString to = QStringLiteral("destination=") + station + u':';
        panel.send(to + u"SetValueResponse;Speed=OK;"_s);
        QTimer::singleShot(400, &panel, [this, to] { panel.send(to + u"GetVersionResponse;Version=1"_s); });
        QTimer::singleShot(800, &panel, [this, to] { panel.send(to + u"getvalueresponse;Speed=1;"_s); });
    });
    QElapsedTimer ran;
    ran.start();
    EXPECT_EQ(run(portArgs() << u"--timeout"_s << u"20"_s << u"SetValue;Speed=1;GetVersion;getVALUE;Value=Speed"_s), 0)
        << err.toStdString();
    EXPECT_EQ(out, u"SetValueResponse;Speed=OK;\nGetVersionResponse;Version=1\ngetvalueresponse;Speed=1;\n"_s);
    // Structural, not a speed: the 20 s timeout was not what ended it.
    EXPECT_LT(ran.elapsed(), 10000);
}

TEST_F(OrvaneSendTest, FailsClearlyWithoutAPanelOrWithBadArguments)
{
    const RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    const quint16 closed = refusing.port();
    EXPECT_EQ(run({QStringLiteral("--port"), QString::number(closed), QStringLiteral("GetVersion")}), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("cannot connect to 127.0.0.1:%1").arg(closed))) << err.toStdString();
    // Bad arguments are expected to give 2, against 1 for a failed connection: here a port above
    // 65535, then a timeout that is no number, a packet holding a line break and an unknown
    // option.
    EXPECT_EQ(run({QStringLiteral("--port"), QStringLiteral("99999")}), 2);
    EXPECT_EQ(run(portArgs() << QStringLiteral("--timeout") << QStringLiteral("soon")), 2);
    EXPECT_EQ(run(portArgs() << QStringLiteral("Two\nLines")), 2);
    EXPECT_EQ(run(portArgs() << QStringLiteral("--no-such-option") << QStringLiteral("GetVersion")), 2);
    EXPECT_TRUE(err.contains(QStringLiteral("no-such-option"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Usage:"))) << err.toStdString();
    // The last three runs name the live panel's port, so an empty list shows that nothing was sent
    // before the arguments were rejected.
    EXPECT_TRUE(received.isEmpty());
}

} // namespace

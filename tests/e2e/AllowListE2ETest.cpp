// The allowed clients of a configuration file, read by the real program.
#include "OrvaneProcess.h"
#include "PanelConfig.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

constexpr int WaitMs = 20000;

// Connects from source (a loopback address standing for another computer);
// true when the panel took the connection and closed it without a word.
bool closedWhenConnectingFrom(const char *source, quint16 port)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < WaitMs) {
        QTcpSocket socket;
        if (!socket.bind(QHostAddress(QString::fromLatin1(source)), 0))
            return false;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(1000)) {
            QThread::msleep(50); // not listening yet
            continue;
        }
        socket.write("GetVersion\n");
        while (socket.state() == QAbstractSocket::ConnectedState && t.elapsed() < WaitMs)
            socket.waitForReadyRead(200);
        return socket.bytesAvailable() == 0 && socket.state() != QAbstractSocket::ConnectedState;
    }
    return false;
}

class AllowListE2E : public ::testing::Test
{
protected:
    void start(PanelConfig &config)
    {
        ASSERT_TRUE(FDir.isValid());
        const QString file = FDir.filePath(QStringLiteral("panel.arx"));
        ASSERT_TRUE(
            config.lines(1).confirmClose(false).listenPort(port).caption(QStringLiteral("Speed"), QString()).writeTo(file));
        OrvaneProcess::Launch launch;
        launch.captureErrors = true;
        orvane.start({file}, launch);
        ASSERT_TRUE(orvane.running());
    }
    void TearDown() override
    {
        if (orvane.running()) {
            EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
        }
    }

    quint16 port = freeLoopbackPort();
    OrvaneProcess orvane;

private:
    QTemporaryDir FDir;
};

} // namespace

// An entry that is read differently by different readers is no entry: refused and
// named, and with the list unreadable no client gets in, the one it seemed to name included.
TEST_F(AllowListE2E, AnOctetWithALeadingZeroIsRefusedAndNamed)
{
    PanelConfig config;
    start(config.mode(0).allowedClients(QStringLiteral("127.0.0.010")));
    ASSERT_TRUE(orvane.waitForErrors(QStringLiteral("\"010\" has a leading zero"))) << orvane.errors().toStdString();
    EXPECT_TRUE(closedWhenConnectingFrom("127.0.0.8", port));
    EXPECT_TRUE(closedWhenConnectingFrom("127.0.0.10", port));
}

// One bad entry does not throw the section's other settings away: the panel keeps
// the file's port and checksum and lets no client in, rather than falling back to
// a listener that lets everyone in without a checksum.
TEST_F(AllowListE2E, AnUnreadableListKeepsThePortAndTheChecksumAndLetsNoClientIn)
{
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    PanelConfig config;
    start(config.mode(-1)
              .peer(QStringLiteral("127.0.0.1:%1").arg(peer.serverPort()))
              .protocolFlag(QStringLiteral("Checksum"), true)
              .allowedClients(QStringLiteral("127.0.0.2, 127.0.0.300")));
    ASSERT_TRUE(orvane.waitForErrors(QStringLiteral("\"300\" is above 255"))) << orvane.errors().toStdString();
    for (const char *source : {"127.0.0.3", "127.0.0.2", "127.0.0.1"})
        EXPECT_TRUE(closedWhenConnectingFrom(source, port)) << source;

    // The link the panel opens to its peer is not a client: over it, the checksum
    // is still asked for, so only the second packet is answered.
    ASSERT_TRUE(peer.waitForNewConnection(WaitMs));
    QTcpSocket *link = peer.nextPendingConnection();
    const QByteArray packet = "GetVersion";
    int sum = 0;
    for (char c : packet)
        sum += static_cast<unsigned char>(c);
    link->write(packet + "\n" + packet
                + ";Checksum=" + QByteArray::number(sum % 256, 16).toUpper().rightJustified(2, '0') + "\n");
    ASSERT_TRUE(link->waitForBytesWritten(5000));
    while (!link->canReadLine())
        ASSERT_TRUE(link->waitForReadyRead(WaitMs));
    const QByteArray answer = link->readLine();
    EXPECT_TRUE(answer.startsWith("GetVersionResponse;") && answer.contains(";Checksum=")) << answer.toStdString();
}

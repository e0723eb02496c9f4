// A line's alarm packet, sent by the real program to its peer over loopback TCP
// once per change of the alarm state.
#include "OrvaneProcess.h"
#include "PanelConfig.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {

// The next line the peer receives, without its line end; nothing in time: empty.
QByteArray nextLine(QTcpSocket *link, int timeoutMs)
{
    // A line may arrive in several pieces, so this waits on until a whole one is buffered. Each
    // piece restarts the timeout, which therefore bounds the silence between pieces and not the
    // whole wait.
    while (!link->canReadLine()) {
        if (!link->waitForReadyRead(timeoutMs))
            return {};
    }
    return link->readLine().trimmed();
}

TEST(LimitsE2E, TheAlarmPacketGoesToThePeerOncePerStateChange)
{
    QTemporaryDir dir;
    QTcpServer peer;
    // Port 0 lets the kernel choose. The peer listens before the program starts, because the
    // chosen port has to go into the panel file.
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    const quint16 port = freeLoopbackPort();
    const QString file = dir.filePath(QStringLiteral("panel.arx"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(PanelConfig()
                .lines(1)
                .confirmClose(false)
                .listenPort(port)
                .peer(QStringLiteral("127.0.0.1:%1").arg(peer.serverPort()))
                .caption(QStringLiteral("Speed"), QStringLiteral("km/h"))
                .section("  <ARX name=\"LineLimits\">\r\n"
                         "    <ARX name=\"Line1\">\r\n"
                         "      <NTP_TXT name=\"HighAlarm\" value=\"90\"/>\r\n"
                         "      <NTP_TXT name=\"Deadband\" value=\"2\"/>\r\n"
                         "      <NTP_TXT name=\"AlarmPacket\" "
                         "value=\"Alarm;Line=%caption%;State=%state%;Value=%value%\"/>\r\n"
                         "    </ARX>\r\n"
                         "  </ARX>\r\n")
                .toArx());
    f.close();
    OrvaneProcess orvane;
    orvane.start({file});
    LineClient client;
    ASSERT_TRUE(client.connectTo(port));

    // With HighAlarm 90 and Deadband 2, 95 raises the alarm and 96 keeps it. 89 is below 90 but
    // still above 90 - 2 = 88, so the state holds. Only one packet is due from these four values.
    for (const char *v : {"50", "95", "96", "89"})
        client.send(QStringLiteral("SetValue;Speed=%1").arg(QLatin1String(v)));
    ASSERT_TRUE(peer.waitForNewConnection(20000));
    QTcpSocket *link = peer.nextPendingConnection();
    EXPECT_EQ(nextLine(link, 20000), QByteArray("Alarm;Line=Speed;State=HighAlarm;Value=95.00"));
    client.send(QStringLiteral("SetValue;Speed=88"));
    // 88 reaches the lower edge of the deadband and ends the alarm. A surplus packet for 96 or 89
    // would have been read here instead and fail the comparison.
    EXPECT_EQ(nextLine(link, 20000), QByteArray("Alarm;Line=Speed;State=Normal;Value=88.00"));
    // The last answer is in when the panel has handled every value before it.
    client.send(QStringLiteral("GetValue;Value=Speed"));
    std::optional<QString> answer;
    // Answers to the SetValue packets may come first on this connection, so up to ten lines are
    // read to find the one that counts.
    for (int i = 0; i < 10 && !(answer && answer->startsWith(QStringLiteral("GetValueResponse"))); ++i)
        answer = client.readLine();
    EXPECT_EQ(answer, std::optional<QString>(QStringLiteral("GetValueResponse;Speed= 88.00;")));
    // Every value has been handled by now, so a short silence is enough to show that no further
    // packet was sent.
    EXPECT_EQ(nextLine(link, 200), QByteArray());
    EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
}

} // namespace

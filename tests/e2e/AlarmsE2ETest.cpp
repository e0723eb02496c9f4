// Alarm management in the real headless program: the alarm packet waits for a
// peer that comes up later, acknowledgements and shelving over TCP and MQTT, the
// retained alarm topic, and unacknowledged alarms kept across a restart.
#include "MosquittoBroker.h"
#include "OrvaneProcess.h"
#include "PanelConfig.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {

const QString Prefix = QStringLiteral("orvane/alarms/");

// Two lines, Speed and Load, each alarming above 90 and warning above 50;
// Speed sends an alarm packet with the time of its change.
QByteArray panel(quint16 port, quint16 peerPort, const QByteArray &extra = {})
{
    return PanelConfig()
        .lines(2)
        .confirmClose(false)
        .listenPort(port)
        .peer(QStringLiteral("127.0.0.1:%1").arg(peerPort))
        .caption(QStringLiteral("Speed"), QStringLiteral("km/h"))
        .caption(QStringLiteral("Load"), QStringLiteral("%"))
        .section("  <ARX name=\"LineLimits\">\r\n"
                 "    <ARX name=\"Line1\">\r\n"
                 "      <NTP_TXT name=\"HighWarning\" value=\"50\"/>\r\n"
                 "      <NTP_TXT name=\"HighAlarm\" value=\"90\"/>\r\n"
                 "      <NTP_TXT name=\"AlarmPacket\" value=\"Alarm;Line=%caption%;State=%state%;At=%time%\"/>\r\n"
                 "    </ARX>\r\n"
                 "    <ARX name=\"Line2\">\r\n"
                 "      <NTP_TXT name=\"HighWarning\" value=\"50\"/>\r\n"
                 "      <NTP_TXT name=\"HighAlarm\" value=\"90\"/>\r\n"
                 "    </ARX>\r\n"
                 "  </ARX>\r\n")
        .section(extra)
        .toArx();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The answer to packet, skipping nothing: the panel answers each in turn.
std::optional<QString> ask(LineClient &client, const QString &packet)
{
    client.send(packet);
    return client.readLine(20000);
}

QByteArray nextLine(QTcpSocket *link, int timeoutMs)
{
    while (!link->canReadLine()) {
        if (!link->waitForReadyRead(timeoutMs))
            return {};
    }
    return link->readLine().trimmed();
}

template<class Pred>
bool waitUntil(Pred pred, int timeoutMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QThread::msleep(25);
    }
    return true;
}

TEST(AlarmsE2E, TheAlarmPacketReachesAPeerThatComesUpAfterTheAlarmInOrderWithItsTime)
{
    QTemporaryDir dir;
    const quint16 port = freeLoopbackPort();
    const quint16 peerPort = freeLoopbackPort(); // nobody listens there yet
    const QString file = dir.filePath(QStringLiteral("panel.arx"));
    ASSERT_TRUE(writeBytes(file, panel(port, peerPort)));
    OrvaneProcess orvane;
    orvane.start({QStringLiteral("--headless"), file});
    LineClient client;
    ASSERT_TRUE(client.connectTo(port));

    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    client.send(QStringLiteral("SetValue;Speed=95"));
    client.send(QStringLiteral("SetValue;Speed=10"));
    ASSERT_TRUE(ask(client, QStringLiteral("GetValue;Value=Speed")));
    QThread::msleep(300); // the first attempt fails: nobody listens

    QTcpServer peer;
    const qint64 up = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, peerPort));
    ASSERT_TRUE(peer.waitForNewConnection(20000));
    QTcpSocket *link = peer.nextPendingConnection();
    static const QRegularExpression packet(
        QStringLiteral("^Alarm;Line=Speed;State=(\\w+);At=(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z)$"));
    QStringList states;
    for (int i = 0; i < 2; ++i) {
        const QString line = QString::fromUtf8(nextLine(link, 20000));
        const QRegularExpressionMatch m = packet.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        states.append(m.captured(1));
        // The time of the change, not of the delivery.
        const qint64 at = QDateTime::fromString(m.captured(2), Qt::ISODateWithMs).toMSecsSinceEpoch();
        EXPECT_GE(at, before - 1000);
        EXPECT_LT(at, up);
    }
    EXPECT_EQ(states, (QStringList{QStringLiteral("HighAlarm"), QStringLiteral("Normal")}));
    EXPECT_EQ(nextLine(link, 300), QByteArray());
    EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
}

TEST(AlarmsE2E, AcknowledgedOverTcpAndAnUnacknowledgedAlarmSurvivesARestart)
{
    QTemporaryDir dir;
    const quint16 port = freeLoopbackPort();
    const QString file = dir.filePath(QStringLiteral("panel.arx"));
    const QString alarmsFile = file + QStringLiteral(".alarms");
    ASSERT_TRUE(writeBytes(file, panel(port, freeLoopbackPort())));
    {
        OrvaneProcess orvane;
        orvane.start({QStringLiteral("--headless"), file});
        LineClient client;
        ASSERT_TRUE(client.connectTo(port));
        EXPECT_EQ(ask(client, QStringLiteral("AckAlarm;Value=Speed")),
                  QStringLiteral("AckAlarmResponse;Speed=NotInAlarm;"));
        client.send(QStringLiteral("SetValue;Speed=95;Load=60"));
        EXPECT_EQ(ask(client, QStringLiteral("AckAlarm;Value=Speed;Value=Nowhere")),
                  QStringLiteral("AckAlarmResponse;Speed=OK;Nowhere=Error;"));
        EXPECT_EQ(ask(client, QStringLiteral("AckAlarm;Value=Speed")),
                  QStringLiteral("AckAlarmResponse;Speed=AlreadyAcknowledged;"));
        // Load's warning is left unacknowledged, and the panel ends without a word.
        ASSERT_TRUE(waitUntil([&] { return readBytes(alarmsFile).contains("\"Load\""); }));
        EXPECT_FALSE(readBytes(alarmsFile).contains("\"Speed\""));
        ::kill(pid_t(orvane.pid()), SIGKILL);
        orvane.process().waitForFinished(10000);
    }
    {
        OrvaneProcess orvane;
        orvane.start({QStringLiteral("--headless"), file});
        LineClient client;
        ASSERT_TRUE(client.connectTo(port));
        EXPECT_EQ(ask(client, QStringLiteral("AckAlarm;Value=Speed")),
                  QStringLiteral("AckAlarmResponse;Speed=NotInAlarm;"));
        EXPECT_EQ(ask(client, QStringLiteral("AckAlarm;All=")), QStringLiteral("AckAlarmResponse;All=1;"));
        EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
    }
    // None left: no file beside the configuration; the configuration, saved at
    // the end, holds no alarm state.
    EXPECT_FALSE(QFile::exists(alarmsFile));
    const QByteArray saved = readBytes(file);
    EXPECT_TRUE(saved.contains("HighAlarm"));
    EXPECT_FALSE(saved.contains("Acknowledged"));
}

TEST(AlarmsE2E, ShelvedOverTcpTheAlarmIsOutOfAnnunciationUntilUnshelvedOrItsTimeIsUp)
{
    QTemporaryDir dir;
    const quint16 port = freeLoopbackPort();
    const QString file = dir.filePath(QStringLiteral("panel.arx"));
    ASSERT_TRUE(writeBytes(file, panel(port, freeLoopbackPort())));
    OrvaneProcess orvane;
    orvane.start({QStringLiteral("--headless"), file});
    LineClient client;
    ASSERT_TRUE(client.connectTo(port));
    client.send(QStringLiteral("SetValue;Speed=95;Load=95"));

    EXPECT_EQ(ask(client, QStringLiteral("ShelveAlarm;Value=Speed;Value=Nowhere;Minutes=15")),
              QStringLiteral("ShelveAlarmResponse;Speed=OK;Nowhere=Error;Minutes=OK;"));
    EXPECT_EQ(ask(client, QStringLiteral("ShelveAlarm;Value=Load;Minutes=481")),
              QStringLiteral("ShelveAlarmResponse;Load=BadTime;Minutes=BadTime;"));
    // Shelved, Speed waits for nobody; Load, refused, still does.
    EXPECT_EQ(ask(client, QStringLiteral("AckAlarm;Value=Speed;Value=Load")),
              QStringLiteral("AckAlarmResponse;Speed=NotInAlarm;Load=OK;"));
    EXPECT_EQ(ask(client, QStringLiteral("UnshelveAlarm;Value=Speed;Value=Load")),
              QStringLiteral("UnshelveAlarmResponse;Speed=OK;Load=NotShelved;"));
    // Back, and still beyond its limit: an alarm to acknowledge again.
    EXPECT_EQ(ask(client, QStringLiteral("AckAlarm;Value=Speed")), QStringLiteral("AckAlarmResponse;Speed=OK;"));

    // Shelved for one second, it comes back by itself, unacknowledged.
    EXPECT_EQ(ask(client, QStringLiteral("ShelveAlarm;Value=Speed;Minutes=0.0167")),
              QStringLiteral("ShelveAlarmResponse;Speed=OK;Minutes=OK;"));
    EXPECT_EQ(ask(client, QStringLiteral("AckAlarm;Value=Speed")),
              QStringLiteral("AckAlarmResponse;Speed=NotInAlarm;"));
    // Asked until then: an acknowledgement of a shelved line changes nothing.
    EXPECT_TRUE(waitUntil([&] {
        return ask(client, QStringLiteral("AckAlarm;Value=Speed")) == QStringLiteral("AckAlarmResponse;Speed=OK;");
    }));
    EXPECT_EQ(ask(client, QStringLiteral("UnshelveAlarm;Value=Speed")),
              QStringLiteral("UnshelveAlarmResponse;Speed=NotShelved;"));
    EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
}

class AlarmsMqttE2E : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!MosquittoBroker::installed())
            GTEST_SKIP() << "mosquitto and mosquitto-clients are not installed";
        ASSERT_TRUE(broker.start());
    }

    // The retained alarm state of caption, once its "state" is state and its
    // "shelved" is shelved (bounded).
    std::optional<QJsonObject> waitForState(const char *caption, const char *state, bool shelved = false)
    {
        for (int i = 0; i < 100; ++i) {
            const std::optional<QByteArray> payload =
                broker.receive(Prefix + QStringLiteral("alarm/") + QLatin1String(caption), 2);
            if (payload) {
                const QJsonObject o = QJsonDocument::fromJson(*payload).object();
                if (o.value(QStringLiteral("state")).toString() == QLatin1String(state)
                    && o.value(QStringLiteral("shelved")).toBool() == shelved)
                    return o;
            }
            QThread::msleep(50);
        }
        return std::nullopt;
    }

    MosquittoBroker broker;
};

TEST_F(AlarmsMqttE2E, TheRetainedAlarmTopicFollowsTheStateAckAcknowledgesAndShelveShelves)
{
    QTemporaryDir dir;
    const quint16 port = freeLoopbackPort();
    const QString file = dir.filePath(QStringLiteral("panel.arx"));
    const QByteArray bridge = "  <ARX name=\"MqttBridge\">\r\n"
                              "    <NTP_BOOL name=\"Enabled\" value=\"true\"/>\r\n"
                              "    <NTP_TXT name=\"Host\" value=\"127.0.0.1\"/>\r\n"
                              "    <NTP_INT name=\"Port\" value=\""
                              + QByteArray::number(broker.port())
                              + "\"/>\r\n"
                                "    <NTP_TXT name=\"TopicPrefix\" value=\""
                              + Prefix.toUtf8()
                              + "\"/>\r\n"
                                "  </ARX>\r\n";
    ASSERT_TRUE(writeBytes(file, panel(port, freeLoopbackPort(), bridge)));
    // Kept by the broker, it comes to the panel as retained when it subscribes.
    ASSERT_TRUE(broker.publish(Prefix + QStringLiteral("shelve/Speed"), "15", true));
    OrvaneProcess orvane;
    orvane.start({QStringLiteral("--headless"), file});
    LineClient client;
    ASSERT_TRUE(client.connectTo(port));
    ASSERT_TRUE(broker.waitForRetained(Prefix + QStringLiteral("status"), "online"));
    ASSERT_TRUE(waitForState("Speed", "Normal"));

    client.send(QStringLiteral("SetValue;Speed=95"));
    const std::optional<QJsonObject> active = waitForState("Speed", "ActiveUnacknowledged");
    ASSERT_TRUE(active);
    EXPECT_EQ(active->value(QStringLiteral("priority")).toString(), QStringLiteral("High"));
    EXPECT_EQ(active->value(QStringLiteral("value")).toString(), QStringLiteral("95.00"));
    EXPECT_FALSE(active->value(QStringLiteral("acknowledged")).toBool());
    const QDateTime since = QDateTime::fromString(active->value(QStringLiteral("since")).toString(), Qt::ISODateWithMs);
    EXPECT_TRUE(since.isValid());
    EXPECT_LT(std::abs(since.msecsTo(QDateTime::currentDateTimeUtc())), 60000);

    // Naming no line: dropped, nothing changes.
    ASSERT_TRUE(broker.publish(Prefix + QStringLiteral("ack/Nowhere"), "anna"));
    ASSERT_TRUE(broker.publish(Prefix + QStringLiteral("ack/Speed"), "anna"));
    const std::optional<QJsonObject> acknowledged = waitForState("Speed", "ActiveAcknowledged");
    ASSERT_TRUE(acknowledged);
    EXPECT_TRUE(acknowledged->value(QStringLiteral("acknowledged")).toBool());
    EXPECT_EQ(ask(client, QStringLiteral("AckAlarm;Value=Speed")),
              QStringLiteral("AckAlarmResponse;Speed=AlreadyAcknowledged;"));

    client.send(QStringLiteral("SetValue;Speed=10;Load=95"));
    EXPECT_TRUE(waitForState("Speed", "Normal"));
    ASSERT_TRUE(waitForState("Load", "ActiveUnacknowledged"));
    ASSERT_TRUE(broker.publish(Prefix + QStringLiteral("ackall"), ""));
    EXPECT_TRUE(waitForState("Load", "ActiveAcknowledged"));

    // Naming no line or of no usable time: dropped, nothing changes.
    ASSERT_TRUE(broker.publish(Prefix + QStringLiteral("shelve/Nowhere"), "15"));
    ASSERT_TRUE(broker.publish(Prefix + QStringLiteral("shelve/Load"), "481"));
    ASSERT_TRUE(broker.publish(Prefix + QStringLiteral("shelve/Load"), "soon"));
    ASSERT_TRUE(broker.publish(Prefix + QStringLiteral("shelve/Load"), "15"));
    ASSERT_TRUE(waitForState("Load", "Normal", true));
    // Empty or 0 unshelves: back beyond its limit, unacknowledged again.
    ASSERT_TRUE(broker.publish(Prefix + QStringLiteral("shelve/Load"), ""));
    ASSERT_TRUE(waitForState("Load", "ActiveUnacknowledged"));
    ASSERT_TRUE(broker.publish(Prefix + QStringLiteral("shelve/Load"), "0.5"));
    ASSERT_TRUE(waitForState("Load", "Normal", true));
    ASSERT_TRUE(broker.publish(Prefix + QStringLiteral("shelve/Load"), "0"));
    ASSERT_TRUE(waitForState("Load", "ActiveUnacknowledged"));
    // The retained shelving of Speed, handed over at the connection, shelved nothing.
    EXPECT_EQ(ask(client, QStringLiteral("UnshelveAlarm;Value=Speed;Value=Load")),
              QStringLiteral("UnshelveAlarmResponse;Speed=NotShelved;Load=NotShelved;"));
    EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));

    // A retained acknowledgement is handed over (as retained) only when the panel
    // subscribes: kept while the panel is down, it must not acknowledge the alarm
    // the panel brings back from before.
    ASSERT_TRUE(broker.publish(Prefix + QStringLiteral("ack/Load"), "kept", true));
    OrvaneProcess again;
    again.start({QStringLiteral("--headless"), file});
    LineClient client2;
    ASSERT_TRUE(client2.connectTo(port));
    ASSERT_TRUE(broker.waitForRetained(Prefix + QStringLiteral("status"), "online"));
    // A live message after the retained ones, to know those have been handled.
    ASSERT_TRUE(broker.publish(Prefix + QStringLiteral("shelve/Speed"), "15"));
    ASSERT_TRUE(waitForState("Speed", "Normal", true));
    EXPECT_EQ(ask(client2, QStringLiteral("AckAlarm;Value=Load")), QStringLiteral("AckAlarmResponse;Load=OK;"));
    EXPECT_EQ(again.stopWith(SIGTERM), std::optional<int>(0));
}

} // namespace

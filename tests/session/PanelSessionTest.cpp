#include "MosquittoBroker.h"
#include "PanelSession.h"

#include "Arx.h"
#include "MqttBridge.h"
#include "TNexoCmdProtocol5X.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {

struct Report
{
    bool sent;
    QString detail;
};

// A free loopback port: the listener is closed again at once.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

// A session alone, as a panel without a screen holds it: the protocol control
// sends on demand to the peer and listens where the system says.
class SessionButtons : public ::testing::Test
{
protected:
    void SetUp() override { session.protocol().start(); }

    void setPeer(quint16 port)
    {
        TArx bag;
        bag.SetName(TNexoCmdProtocol5X::BagName);
        bag.AddIntegerProperty(QString(), QStringLiteral("Mode"), 0);
        bag.AddTextProperty(QString(), QStringLiteral("ListenPort"), QStringLiteral("0"));
        bag.AddTextProperty(QString(), QStringLiteral("PortParametres"), QStringLiteral("127.0.0.1:%1").arg(port));
        session.protocol().setConfigXML(bag.ArxXml());
    }

    // Delivers button number's command, gathering every report.
    void deliver(int number, const QString &command)
    {
        session.deliverButton(number, command, [this](bool sent, const QString &detail) {
            reports.append({sent, detail});
        });
    }

    PanelSession session;
    QList<Report> reports;
};

TEST_F(SessionButtons, ACommandReachesThePeerAndIsReportedSent)
{
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    setPeer(peer.serverPort());
    const QString command = QStringLiteral("  Start;Speed = 12,5 ;;Name=Pump 2  ");

    deliver(1, command);

    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.hasPendingConnections(); }, 10000));
    std::unique_ptr<QTcpSocket> socket(peer.nextPendingConnection());
    ASSERT_TRUE(QTest::qWaitFor([&] { return socket->canReadLine(); }, 10000));
    EXPECT_EQ(QString::fromUtf8(socket->readLine()).trimmed(), command.trimmed());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.isEmpty(); }, 10000));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].sent);
    // Without the bridge the detail is the TCP path's alone.
    EXPECT_FALSE(reports[0].detail.startsWith(QLatin1String("TCP:"))) << reports[0].detail.toStdString();
    EXPECT_TRUE(reports[0].detail.contains(QStringLiteral("127.0.0.1:%1").arg(peer.serverPort())))
        << reports[0].detail.toStdString();
}

TEST_F(SessionButtons, ACommandTheControlRefusesIsReportedFailedAndRaised)
{
    setPeer(freePort());

    EXPECT_THROW(deliver(1, QStringLiteral("two\nlines")), NexoError);

    ASSERT_EQ(reports.size(), 1);
    EXPECT_FALSE(reports[0].sent);
    EXPECT_FALSE(reports[0].detail.isEmpty());
    // An empty report is allowed: the caller only wants the command out.
    EXPECT_THROW(session.deliverButton(1, QStringLiteral("two\nlines"), {}), NexoError);
}

// With the bridge on and the TCP peer down, the broker's taking it makes the
// press sent at once; the TCP fate follows, both paths named in the detail.
TEST_F(SessionButtons, ACommandTheBrokerTookIsSentAtOnceWithEachPath)
{
    if (!MosquittoBroker::installed())
        GTEST_SKIP() << "mosquitto and mosquitto-clients are not installed";
    MosquittoBroker broker;
    ASSERT_TRUE(broker.start());
    const quint16 port = freePort();
    ASSERT_NE(port, 0);
    setPeer(port);
    MqttSettings mqtt;
    mqtt.enabled = true;
    mqtt.host = QStringLiteral("127.0.0.1");
    mqtt.port = broker.port();
    mqtt.topicPrefix = QStringLiteral("s/");
    ASSERT_EQ(session.mqtt().setSettings(mqtt), std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.mqtt().state() == MqttBridge::State::Connected; }, 15000))
        << session.mqtt().statusText().toStdString();
    MosquittoBroker::Subscriber published;
    ASSERT_TRUE(published.start(broker, QStringLiteral("s/button/+")));

    deliver(2, QStringLiteral("Halt"));

    EXPECT_EQ(published.next(), QByteArray("s/button/2 Halt"));
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_TRUE(reports[0].sent);
    ASSERT_TRUE(reports[0].detail.startsWith(QLatin1String("TCP: not delivered yet\nMQTT: ")))
        << reports[0].detail.toStdString();
    const QString mqttDetail = reports[0].detail.mid(QLatin1String("TCP: not delivered yet\nMQTT: ").size());
    EXPECT_TRUE(mqttDetail.contains(QLatin1String("s/button/2"))) << mqttDetail.toStdString();

    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() == 2; }, 60000));
    EXPECT_TRUE(reports[1].sent);
    EXPECT_TRUE(reports[1].detail.startsWith(QLatin1String("TCP: "))) << reports[1].detail.toStdString();
    EXPECT_TRUE(reports[1].detail.contains(QStringLiteral("127.0.0.1:%1").arg(port))) << reports[1].detail.toStdString();
    EXPECT_TRUE(reports[1].detail.endsWith(QStringLiteral("\nMQTT: ") + mqttDetail)) << reports[1].detail.toStdString();
}

// The MQTT bridge in the real program, against a real mosquitto on loopback.
#include "MosquittoBroker.h"
#include "OrvaneProcess.h"
#include "PanelConfig.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

const QString Prefix = QStringLiteral("orvane/stand3/");

QString topic(const char *level)
{
    return Prefix + QString::fromLatin1(level);
}

// prefix empty: the section sets none, the panel takes its default.
QByteArray bridgeSection(quint16 brokerPort, const QByteArray &host = "127.0.0.1", const QString &prefix = Prefix)
{
    const QByteArray prefixKey =
        prefix.isEmpty() ? QByteArray() : "    <NTP_TXT name=\"TopicPrefix\" value=\"" + prefix.toUtf8() + "\"/>\r\n";
    return "  <ARX name=\"MqttBridge\">\r\n"
           "    <NTP_BOOL name=\"Enabled\" value=\"true\"/>\r\n"
           "    <NTP_TXT name=\"Host\" value=\"" + host + "\"/>\r\n"
           "    <NTP_INT name=\"Port\" value=\"" + QByteArray::number(brokerPort) + "\"/>\r\n"
           + prefixKey +
           "    <NTP_INT name=\"KeepAlive\" value=\"5\"/>\r\n"
           "  </ARX>\r\n";
}

// A panel file with two lines, Speed (%6.1f) and Load, listening on port.
bool writePanel(const QString &file, quint16 port, const QByteArray &section)
{
    PanelConfig config;
    config.lines(2).okResponses(true).autoSave(true).listenPort(port);
    config.caption(QStringLiteral("Speed"), QStringLiteral("m/s")).caption(QStringLiteral("Load"), QStringLiteral("%"));
    config.format(QStringLiteral("Speed"), QStringLiteral("%6.1f"));
    return config.section(section).writeTo(file);
}

class MqttE2E : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!MosquittoBroker::installed())
            GTEST_SKIP() << "mosquitto and mosquitto-clients are not installed";
        ASSERT_TRUE(broker.start());
    }

    void TearDown() override
    {
        if (orvane.running()) {
            EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
        }
    }

    void start(const QByteArray &section, OrvaneProcess::Launch launch = {})
    {
        port = freeLoopbackPort();
        file = dir.filePath(QStringLiteral("panel.arx"));
        ASSERT_TRUE(writePanel(file, port, section));
        orvane.start({file}, launch);
        ASSERT_TRUE(orvane.running());
        ASSERT_TRUE(client.connectTo(port));
    }

    std::optional<QString> ask(const QString &packet)
    {
        client.send(packet);
        return client.readLine(20000);
    }

    // Asks until the answer is expected (bounded).
    bool waitForAnswer(const QString &packet, const QString &expected)
    {
        for (int i = 0; i < 400; ++i) {
            if (ask(packet) == expected)
                return true;
            QThread::msleep(25);
        }
        return false;
    }

    bool waitForValue(const QString &expected)
    {
        return waitForAnswer(QStringLiteral("GetValue;Value=Speed"), QStringLiteral("GetValueResponse;Speed=%1;").arg(expected));
    }

    MosquittoBroker broker;
    QTemporaryDir dir;
    QString file;
    quint16 port = 0;
    OrvaneProcess orvane;
    LineClient client;
};

} // namespace

TEST_F(MqttE2E, ValuesBothWaysThroughABrokerThatGoesAwayAndComesBack)
{
    start(bridgeSection(broker.port()));
    ASSERT_TRUE(broker.waitForRetained(topic("status"), "online"));

    ASSERT_TRUE(broker.publish(topic("set/Speed"), "12.5"));
    EXPECT_TRUE(waitForValue(QStringLiteral("  12.5")));

    EXPECT_EQ(ask(QStringLiteral("SetValue;Speed=7")), QStringLiteral("SetValueResponse;Speed=OK;"));
    EXPECT_TRUE(broker.waitForRetained(topic("value/Speed"), "7.0"));

    // Not UTF-8, longer than a packet may be, no such line: dropped, the panel answers on.
    ASSERT_TRUE(broker.publish(topic("set/Speed"), QByteArray("\xc3\x28", 2)));
    ASSERT_TRUE(broker.publish(topic("set/Speed"), QByteArray(64 * 1024 + 1, '9')));
    ASSERT_TRUE(broker.publish(topic("set/Nobody"), "1"));
    ASSERT_TRUE(broker.publish(topic("tagcolor/Speed"), "Lime"));
    // Messages arrive in the order they were published: the colour comes after the bad ones.
    ASSERT_TRUE(waitForAnswer(QStringLiteral("GetTagColor;Value=Speed"), QStringLiteral("GetTagColorResponse;Speed=Lime;")));
    EXPECT_EQ(ask(QStringLiteral("GetValue;Value=Speed")), QStringLiteral("GetValueResponse;Speed=   7.0;"));

    broker.stop();
    ASSERT_TRUE(broker.start(broker.port()));
    // A fresh broker: the status and the values are there again only because the panel came back.
    ASSERT_TRUE(broker.waitForRetained(topic("status"), "online", 30000));
    EXPECT_TRUE(broker.waitForRetained(topic("value/Speed"), "7.0"));
    ASSERT_TRUE(broker.publish(topic("set/Speed"), "3"));
    EXPECT_TRUE(waitForValue(QStringLiteral("   3.0")));

    ::kill(pid_t(orvane.pid()), SIGKILL);
    orvane.process().waitForFinished(10000);
    EXPECT_TRUE(broker.waitForRetained(topic("status"), "offline"));
}

TEST_F(MqttE2E, ACleanEndLeavesTheStatusOfflineAndTheSectionSaved)
{
    start(bridgeSection(broker.port()));
    ASSERT_TRUE(broker.waitForRetained(topic("status"), "online"));
    EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
    EXPECT_TRUE(broker.waitForRetained(topic("status"), "offline"));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    EXPECT_TRUE(text.contains("<ARX name=\"MqttBridge\">")) << text.constData();
    EXPECT_TRUE(text.contains("<NTP_TXT name=\"TopicPrefix\" value=\"orvane/stand3/\"/>")) << text.constData();
}

TEST_F(MqttE2E, ABadHostInTheFileLeavesTheBridgeOffWithOneMessage)
{
    OrvaneProcess::Launch launch;
    launch.captureErrors = true;
    start(bridgeSection(broker.port(), "no host"), launch);
    EXPECT_EQ(ask(QStringLiteral("SetValue;Speed=1")), QStringLiteral("SetValueResponse;Speed=OK;"));
    ASSERT_TRUE(orvane.waitForErrors(QStringLiteral("MqttBridge")));
    EXPECT_TRUE(orvane.errors().contains(QLatin1String("\"no host\""))) << orvane.errors().toStdString();
    QFile before(file);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray original = before.readAll();
    before.close();
    EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
    EXPECT_EQ(broker.receive(topic("status"), 1), std::nullopt) << "the bridge never connected";
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), original) << "a file not fully used is not overwritten";
}

TEST_F(MqttE2E, PayloadsNoSetValueCanCarryChangeNoLineAndLinesNotSetKeepTheirRetainedValue)
{
    ASSERT_TRUE(broker.publish(topic("value/Load"), "55", true));
    start(bridgeSection(broker.port()));
    ASSERT_TRUE(broker.waitForRetained(topic("status"), "online"));
    EXPECT_EQ(ask(QStringLiteral("SetValue;Speed=7.25")), QStringLiteral("SetValueResponse;Speed=OK;"));
    ASSERT_TRUE(broker.waitForRetained(topic("value/Speed"), "7.3"));
    EXPECT_EQ(broker.receive(topic("value/Load"), 2), QByteArray("55")) << "a line not set since start publishes nothing";

    const QString both = QStringLiteral("GetValue;Value=Load;Value=Speed");
    const std::optional<QString> before = ask(both);
    ASSERT_TRUE(before.has_value());
    for (const QByteArray &payload : {QByteArray("a;Speed=999;"), QByteArray("a\nb"), QByteArray("a\0b", 3), QByteArray("a\r")})
        ASSERT_TRUE(broker.publish(topic("set/Load"), payload));
    ASSERT_TRUE(broker.publish(topic("tagcolor/Load"), "Lime"));
    ASSERT_TRUE(waitForAnswer(QStringLiteral("GetTagColor;Value=Load"), QStringLiteral("GetTagColorResponse;Load=Lime;")));
    EXPECT_EQ(ask(both), before);

    // Cleared on purpose: an empty retained message, so the broker holds no value.
    EXPECT_EQ(ask(QStringLiteral("SetValue;Speed=")), QStringLiteral("SetValueResponse;Speed=OK;"));
    bool cleared = false;
    for (int i = 0; i < 50 && !cleared; ++i)
        cleared = broker.receive(topic("value/Speed"), 1) == std::nullopt;
    EXPECT_TRUE(cleared);
}

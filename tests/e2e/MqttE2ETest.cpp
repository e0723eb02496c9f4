// The MQTT bridge in the real program, against a real mosquitto on loopback.
#include "MosquittoBroker.h"
#include "OrvaneProcess.h"
#include "PanelConfig.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>

namespace {

// Ends in a slash because topic() appends the level without a separator: "status" becomes
// "orvane/stand3/status".
const QString Prefix = QStringLiteral("orvane/stand3/");

QString topic(const char *level)
{
    return Prefix + QString::fromLatin1(level);
}

// prefix empty: the section sets none, the panel takes its default.
QByteArray bridgeSection(quint16 brokerPort, const QByteArray &host = "127.0.0.1", const QString &prefix = Prefix)
{
    // An empty prefix leaves out the whole key instead of writing an empty value. The text goes
    // into the XML unescaped, so a prefix or host given here must not contain markup characters.
    const QByteArray prefixKey =
        prefix.isEmpty() ? QByteArray() : "    <NTP_TXT name=\"TopicPrefix\" value=\"" + prefix.toUtf8() + "\"/>\r\n";
    return "  <ARX name=\"MqttBridge\">\r\n"
           "    <NTP_BOOL name=\"Enabled\" value=\"true\"/>\r\n"
           "    <NTP_TXT name=\"Host\" value=\""
           + host
           + "\"/>\r\n"
             "    <NTP_INT name=\"Port\" value=\""
           + QByteArray::number(brokerPort) + "\"/>\r\n" + prefixKey
           + "    <NTP_INT name=\"KeepAlive\" value=\"5\"/>\r\n"
             "  </ARX>\r\n";
}

// A panel file with two lines, Speed (%6.1f) and Load, listening on port.
bool writePanel(const QString &file, quint16 port, const QByteArray &section)
{
    // okResponses gives ask() an answer to each SetValue. With autoSave on, the program writes its
    // file when it ends, which the tests on the saved file depend on. Load gets no format here and
    // keeps the default.
    PanelConfig config;
    config.lines(2).okResponses(true).autoSave(true).listenPort(port);
    config.caption(QStringLiteral("Speed"), QStringLiteral("m/s")).caption(QStringLiteral("Load"), QStringLiteral("%"));
    config.format(QStringLiteral("Speed"), QStringLiteral("%6.1f"));
    return config.section(section).writeTo(file);
}

// Gives each test its own broker, directory and panel. A test calls start() with a bridge section,
// then drives the panel from two sides: ask() over TCP and broker.publish() over MQTT. Members are
// destroyed in reverse order, so the program is gone before its directory is removed.
class MqttE2E : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here also skips the test body, but TearDown still runs; it finds no running
        // program and does nothing.
        if (!MosquittoBroker::installed())
            GTEST_SKIP() << "mosquitto and mosquitto-clients are not installed";
        ASSERT_TRUE(broker.start());
    }

    void TearDown() override
    {
        // A test that has already ended the program itself passes through here without a second
        // stop.
        if (orvane.running()) {
            EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
        }
    }

    // Picks a port, writes the file, launches the program and connects, in that order, since the
    // file must name the port. A failed ASSERT leaves only this function; the calling test carries
    // on.
    void start(const QByteArray &section, OrvaneProcess::Launch launch = {})
    {
        port = freeLoopbackPort();
        file = dir.filePath(QStringLiteral("panel.arx"));
        ASSERT_TRUE(writePanel(file, port, section));
        orvane.start({file}, launch);
        ASSERT_TRUE(orvane.running());
        ASSERT_TRUE(client.connectTo(port));
    }

    // Holds only for packets that bring exactly one answer line. A packet left unanswered would
    // use up the wait, and an extra line would be taken for the answer to the next question.
    std::optional<QString> ask(const QString &packet)
    {
        client.send(packet);
        return client.readLine(20000);
    }

    // Asks until the answer is expected (bounded).
    bool waitForAnswer(const QString &packet, const QString &expected)
    {
        // MQTT messages reach the panel with no answer on this connection, so their effect can
        // only be polled for. The pauses add up to 400 * 25 ms = 10 s, plus the time the answers
        // take.
        for (int i = 0; i < 400; ++i) {
            if (ask(packet) == expected)
                return true;
            QThread::msleep(25);
        }
        return false;
    }

    // expected must carry the padding of %6.1f: 12.5 is shown as two spaces and "12.5", six
    // characters in all.
    bool waitForValue(const QString &expected)
    {
        return waitForAnswer(QStringLiteral("GetValue;Value=Speed"),
                             QStringLiteral("GetValueResponse;Speed=%1;").arg(expected));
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
    // The online status is awaited before anything is published to a set topic, because a message
    // sent before the panel has subscribed may never reach it.
    ASSERT_TRUE(broker.waitForRetained(topic("status"), "online"));

    ASSERT_TRUE(broker.publish(topic("set/Speed"), "12.5"));
    EXPECT_TRUE(waitForValue(QStringLiteral("  12.5")));

    EXPECT_EQ(ask(QStringLiteral("SetValue;Speed=7")), QStringLiteral("SetValueResponse;Speed=OK;"));
    // The value topic carries the formatted text without its padding, "7.0", whereas GetValue
    // answers with "   7.0".
    EXPECT_TRUE(broker.waitForRetained(topic("value/Speed"), "7.0"));

    // Not UTF-8, longer than a packet may be, no such line: dropped, the panel answers on.
    ASSERT_TRUE(broker.publish(topic("set/Speed"), QByteArray("\xc3\x28", 2)));
    // One byte over 64 KiB, and all digits, so its length is the only thing that can keep it from
    // being taken as a number.
    ASSERT_TRUE(broker.publish(topic("set/Speed"), QByteArray(64 * 1024 + 1, '9')));
    ASSERT_TRUE(broker.publish(topic("set/Nobody"), "1"));
    ASSERT_TRUE(broker.publish(topic("tagcolor/Speed"), "Lime"));
    // Messages arrive in the order they were published: the colour comes after the bad ones.
    ASSERT_TRUE(
        waitForAnswer(QStringLiteral("GetTagColor;Value=Speed"), QStringLiteral("GetTagColorResponse;Speed=Lime;")));
    // The colour was published last and has arrived, so the bad messages before it are done with,
    // and Speed still holds the 7 set over TCP.
    EXPECT_EQ(ask(QStringLiteral("GetValue;Value=Speed")), QStringLiteral("GetValueResponse;Speed=   7.0;"));

    broker.stop();
    // The same port again, because that is the one the panel's file names and reconnects to.
    ASSERT_TRUE(broker.start(broker.port()));
    // A fresh broker: the status and the values are there again only because the panel came back.
    ASSERT_TRUE(broker.waitForRetained(topic("status"), "online", 30000));
    EXPECT_TRUE(broker.waitForRetained(topic("value/Speed"), "7.0"));
    ASSERT_TRUE(broker.publish(topic("set/Speed"), "3"));
    // Shows that the panel receives set messages again after the reconnect and does not merely
    // publish.
    EXPECT_TRUE(waitForValue(QStringLiteral("   3.0")));

    ::kill(pid_t(orvane.pid()), SIGKILL);
    // Lets QProcess notice the end, so TearDown sees no running program. SIGKILL leaves the panel
    // no chance to publish, so the offline status below has to be the will the broker holds for
    // it.
    orvane.process().waitForFinished(10000);
    EXPECT_TRUE(broker.waitForRetained(topic("status"), "offline"));
}

TEST_F(MqttE2E, ACleanEndLeavesTheStatusOfflineAndTheSectionSaved)
{
    start(bridgeSection(broker.port()));
    ASSERT_TRUE(broker.waitForRetained(topic("status"), "online"));
    // The file is read only after the exit, when the program can no longer be writing it.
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
    // Keeps standard error for errors(); otherwise it would be passed on and the message could not
    // be checked.
    launch.captureErrors = true;
    start(bridgeSection(broker.port(), "no host"), launch);
    // The rest of the panel works on although the bridge stays off.
    EXPECT_EQ(ask(QStringLiteral("SetValue;Speed=1")), QStringLiteral("SetValueResponse;Speed=OK;"));
    ASSERT_TRUE(orvane.waitForErrors(QStringLiteral("MqttBridge")));
    EXPECT_TRUE(orvane.errors().contains(QLatin1String("\"no host\""))) << orvane.errors().toStdString();
    QFile before(file);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    // The bytes are taken while the program still runs, as the reference for what it leaves behind
    // when it ends with autoSave on.
    const QByteArray original = before.readAll();
    before.close();
    EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
    // Neither an online status nor an offline will is there. The broker was started for this test
    // alone, so nothing can be left from another one.
    EXPECT_EQ(broker.receive(topic("status"), 1), std::nullopt) << "the bridge never connected";
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), original) << "a file not fully used is not overwritten";
}

TEST_F(MqttE2E, PayloadsNoSetValueCanCarryChangeNoLineAndLinesNotSetKeepTheirRetainedValue)
{
    // Put in the broker before the panel starts, so that anything the panel published for Load on
    // connecting would replace the 55.
    ASSERT_TRUE(broker.publish(topic("value/Load"), "55", true));
    start(bridgeSection(broker.port()));
    ASSERT_TRUE(broker.waitForRetained(topic("status"), "online"));
    EXPECT_EQ(ask(QStringLiteral("SetValue;Speed=7.25")), QStringLiteral("SetValueResponse;Speed=OK;"));
    // 7.25 lies exactly between two one-decimal values and is expected to round away from zero, to
    // 7.3; rounding half to even would give 7.2.
    ASSERT_TRUE(broker.waitForRetained(topic("value/Speed"), "7.3"));
    EXPECT_EQ(broker.receive(topic("value/Load"), 2), QByteArray("55"))
        << "a line not set since start publishes nothing";

    const QString both = QStringLiteral("GetValue;Value=Load;Value=Speed");
    const std::optional<QString> before = ask(both);
    // Without this check, two missing answers would compare equal below and the test would pass
    // without having seen a value.
    ASSERT_TRUE(before.has_value());
    // Pasted into a SetValue packet, the first payload would set Speed as well, and the second
    // would end the packet early. The payload with the NUL needs its length, 3, because a plain
    // literal would be cut at that byte.
    for (const QByteArray &payload :
         {QByteArray("a;Speed=999;"), QByteArray("a\nb"), QByteArray("a\0b", 3), QByteArray("a\r")})
        ASSERT_TRUE(broker.publish(topic("set/Load"), payload));
    ASSERT_TRUE(broker.publish(topic("tagcolor/Load"), "Lime"));
    ASSERT_TRUE(
        waitForAnswer(QStringLiteral("GetTagColor;Value=Load"), QStringLiteral("GetTagColorResponse;Load=Lime;")));
    EXPECT_EQ(ask(both), before);

    // Cleared on purpose: an empty retained message, so the broker holds no value.
    EXPECT_EQ(ask(QStringLiteral("SetValue;Speed=")), QStringLiteral("SetValueResponse;Speed=OK;"));
    bool cleared = false;
    // The empty message takes a moment to reach the broker, so the topic is read until it yields
    // nothing, at most 50 times.
    for (int i = 0; i < 50 && !cleared; ++i)
        cleared = broker.receive(topic("value/Speed"), 1) == std::nullopt;
    EXPECT_TRUE(cleared);
}

TEST_F(MqttE2E, TwoPanelsOnOneHostKeepTheirOwnSessionsAndTopics)
{
    const QString host = QSysInfo::machineHostName();
    // A slash separates topic levels and + and # are wildcards, so a host name with one of them
    // would not appear unchanged in the default prefix that prefix() rebuilds.
    if (host.isEmpty() || host.contains(QRegularExpression(QStringLiteral("[/+#%]"))))
        GTEST_SKIP() << "the host name would be escaped in the prefix";
    // Each panel has its own process, so the fixture's orvane stays unused and TearDown has
    // nothing to stop. If an ASSERT ends the test early, the OrvaneProcess destructor kills what
    // still runs.
    struct Panel
    {
        QString name;
        quint16 port = 0;
        OrvaneProcess process;
        LineClient client;
        // The default prefix expected from the panel: host name, then the base name of its file,
        // so left.arx gives "orvane/<host>/left/".
        QString prefix() const { return QStringLiteral("orvane/%1/%2/").arg(QSysInfo::machineHostName(), name); }
    };
    Panel panels[2];
    panels[0].name = QStringLiteral("left");
    panels[1].name = QStringLiteral("right");
    for (Panel &p : panels) {
        p.port = freeLoopbackPort();
        ASSERT_TRUE(writePanel(dir.filePath(p.name + QStringLiteral(".arx")), p.port,
                               bridgeSection(broker.port(), "127.0.0.1", QString())));
        p.process.start({dir.filePath(p.name + QStringLiteral(".arx"))});
        ASSERT_TRUE(p.client.connectTo(p.port));
    }
    for (Panel &p : panels)
        ASSERT_TRUE(broker.waitForRetained(p.prefix() + QStringLiteral("status"), "online")) << p.prefix().toStdString();

    // Every value of each panel reaches its own topic, and no session is lost meanwhile.
    MosquittoBroker::Subscriber status;
    // The + stands for exactly one level, here the panel's name, so one subscription sees the
    // status of both panels.
    ASSERT_TRUE(status.start(broker, QStringLiteral("orvane/%1/+/status").arg(host)));
    for (int i = 1; i <= 40; ++i) {
        for (int k = 0; k < 2; ++k) {
            // The left panel sends 1 to 40 and the right one 101 to 140. The ranges do not
            // overlap, so a value on the wrong topic would show.
            panels[k].client.send(QStringLiteral("SetValue;Load=%1").arg(i + 100 * k));
            ASSERT_EQ(panels[k].client.readLine(20000), QStringLiteral("SetValueResponse;Load=OK;"));
        }
    }
    for (int k = 0; k < 2; ++k)
        EXPECT_TRUE(broker.waitForRetained(panels[k].prefix() + QStringLiteral("value/Load"),
                                           QByteArray::number(40 + 100 * k) + ".00")); // the default format
    // At most the two retained statuses came (starting may have taken one); a session
    // lost since would add an "offline" will and an "online" again.
    QList<QByteArray> statuses;
    while (const std::optional<QByteArray> line = status.next(1500))
        statuses.append(*line);
    EXPECT_LE(statuses.size(), 2) << statuses.join('|').constData();
    EXPECT_FALSE(statuses.join('|').contains("offline")) << statuses.join('|').constData();

    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(broker.publish(panels[k].prefix() + QStringLiteral("set/Speed"), QByteArray::number(k + 1)));
        // Three spaces and "1.0" or "2.0" make up the six characters of %6.1f. Each panel gets a
        // different number, which shows that set topics are kept apart too.
        const QString expected = QStringLiteral("GetValueResponse;Speed=   %1.0;").arg(k + 1);
        bool shown = false;
        for (int i = 0; i < 400 && !shown; ++i) {
            panels[k].client.send(QStringLiteral("GetValue;Value=Speed"));
            shown = panels[k].client.readLine(20000) == expected;
            if (!shown)
                QThread::msleep(25);
        }
        EXPECT_TRUE(shown) << panels[k].name.toStdString();
    }
    for (Panel &p : panels) {
        EXPECT_EQ(p.process.stopWith(SIGTERM), std::optional<int>(0));
        QFile saved(dir.filePath(p.name + QStringLiteral(".arx")));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray text = saved.readAll();
        // Matches any value that begins with "orvane", so a default prefix such as
        // "orvane/<host>/left/" written into the file would be found.
        EXPECT_FALSE(text.contains("value=\"orvane"))
            << "the defaults are not written into the file: " << text.constData();
    }
}

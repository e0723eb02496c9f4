// The bridge between a panel model and a real mosquitto broker on loopback.
#include "DecimalSeparator.h"
#include "EventLog.h"
#include "MosquittoBroker.h"
#include "MqttBridge.h"
#include "PanelModel.h"
#include "QtPrinters.h"
#include "RefusingPort.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QSignalSpy>

namespace {

// Drives an MqttBridge against brokers the tests start and stop themselves, and compares what
// arrives in the PanelModel, the EventLog and on the broker's topics. The fixture holds one model,
// one log and one bridge; some tests build further bridges beside it. A broker test usually starts
// its broker, hands the bridge settings with that broker's port, waits for a state, then publishes
// or changes the model and waits for the effect. The bridge does its work from the event loop of
// the test's thread, so waits go through waitUntil, which keeps that loop turning. The last test
// needs no broker and checks the wording of failures alone.
template<class Pred>
bool waitUntil(Pred pred, int timeoutMs = 15000)
{
    QElapsedTimer t;
    t.start();
    // The condition is tried before the clock, so one that already holds returns true without
    // running any event. A condition that is constantly false turns the call into a fixed stretch
    // of event loop, which several tests use to let things settle.
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return false;
        // Without this the bridge could neither apply messages nor publish, and the condition
        // would stay as it is. The 5 ms bound one pass; the sleep after it keeps the wait from
        // taking a whole processor.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

class MqttBridgeTest : public ::testing::Test
{
protected:
    // The bridge's limit for a value's payload: 100 bytes pass, Cap + 1 are dropped. A press is
    // not held to it.
    static constexpr qsizetype Cap = 100;

    void SetUp() override
    {
        // A skip in SetUp returns from here and keeps the test body from running, so the model
        // needs no lines in that case.
        if (!MosquittoBroker::installed())
            GTEST_SKIP() << "mosquitto and mosquitto-clients are not installed";
        model.setLineCount(2);
        // The format pads to six characters with one decimal: 12.5 is shown as "  12.5" and 3 as "
        // 3.0". The expected texts below count on those blanks.
        model.setLine(0, {QStringLiteral("Speed"), QStringLiteral("m/s"), QStringLiteral("%6.1f"), {}, clNone, true});
        // The slash in the caption is deliberate: it separates levels in an MQTT topic, so this
        // line is reached as in%2Fout.
        model.setLine(1, {QStringLiteral("in/out"), {}, {}, {}, clNone, true});
    }

    // The port is read at the time of the call, so the broker has to be started first. The prefix
    // brings its own slash, giving topics such as t/set/Speed.
    MqttSettings settingsFor(const MosquittoBroker &b) const
    {
        MqttSettings s;
        s.enabled = true;
        s.host = QStringLiteral("127.0.0.1");
        s.port = b.port();
        s.topicPrefix = QStringLiteral("t/");
        return s;
    }

    // The line's text as GetValue answers it: "." as the separator whatever the locale.
    QString shown(int line) const { return DecimalToWire(model.line(line).Text); }

    int errorCount() const
    {
        // Counts over the whole log, including entries of other bridges that were given the same
        // log. Tests therefore compare with a count taken beforehand where earlier entries don't
        // matter.
        int n = 0;
        for (int i = 0; i < log.count(); ++i)
            n += log.at(i).direction == EventLogEntry::Direction::Error;
        return n;
    }

    // The broker's retained message on topic, once the bridge's event loop has run
    // a while; nothing for none (bounded).
    std::optional<QByteArray> retainedAfterEvents(const MosquittoBroker &broker, const QString &topic,
                                                  const std::optional<QByteArray> &expected)
    {
        // Up to 40 rounds of 50 ms of events and one query each. The first match ends them;
        // otherwise the last answer is returned, so that the caller's comparison shows what was
        // really there.
        std::optional<QByteArray> got;
        for (int i = 0; i < 40; ++i) {
            // The events come before the query because the bridge publishes from the loop; asking
            // the broker alone would find the old message again and again.
            waitUntil([] { return false; }, 50);
            got = broker.receive(topic, 1);
            if (got == expected)
                break;
        }
        return got;
    }

    // The order of these three matters: the bridge is built last from the other two and is
    // destroyed first, while model and log still exist.
    PanelModel model;
    EventLog log;
    MqttBridge bridge{model, log, Cap};
};

} // namespace

TEST_F(MqttBridgeTest, MessagesRunAsTheCommandsAndBadOnesAreDroppedWithOneEntryEach)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.start());
    // No value means the settings were accepted, not that a connection stands. That shows later in
    // the state, hence the wait that follows.
    ASSERT_EQ(bridge.setSettings(settingsFor(broker)), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return bridge.state() == MqttBridge::State::Connected; }))
        << bridge.statusText().toStdString();

    ASSERT_TRUE(broker.publish(QStringLiteral("t/set/Speed"), "12.5"));
    ASSERT_TRUE(broker.publish(QStringLiteral("t/set/in%2Fout"), "open"));
    // The caption is written in capitals on purpose: topics find their line whatever the case.
    ASSERT_TRUE(broker.publish(QStringLiteral("t/tagcolor/SPEED"), "Red"));
    // The colour was published last, so once it is there the two values before it can be checked
    // without waits of their own.
    ASSERT_TRUE(waitUntil([&] { return model.line(0).TagColor == clRed; }));
    EXPECT_EQ(shown(0), QStringLiteral("  12.5"));
    EXPECT_EQ(model.line(1).Text, QStringLiteral("open"));
    const int errorsBefore = errorCount();

    // The bytes ff and fe cannot occur in UTF-8, so this payload is no text at all.
    ASSERT_TRUE(broker.publish(QStringLiteral("t/set/Speed"), QByteArray("\xff\xfe 1", 4)));
    ASSERT_TRUE(broker.publish(QStringLiteral("t/set/Speed"), QByteArray(Cap + 1, '7')));
    ASSERT_TRUE(broker.publish(QStringLiteral("t/set/Nope"), "1"));
    // ZZ is not a pair of hexadecimal digits, so the topic's last level cannot be decoded to a
    // caption.
    ASSERT_TRUE(broker.publish(QStringLiteral("t/set/%ZZ"), "1"));
    ASSERT_TRUE(broker.publish(QStringLiteral("t/tagcolor/Speed"), "sky"));
    // A good message closes the row. When its 3 appears, the five bad ones before it have been
    // dealt with and the count of entries is final.
    ASSERT_TRUE(broker.publish(QStringLiteral("t/set/Speed"), "3"));
    ASSERT_TRUE(waitUntil([&] { return shown(0) == QStringLiteral("   3.0"); }));
    // One entry each for the broken UTF-8, the 101 digits, the unknown caption, the undecodable
    // topic and the unknown colour.
    EXPECT_EQ(errorCount() - errorsBefore, 5);
    // Every message that reached the panel counts, whatever became of it.
    EXPECT_EQ(bridge.messagesReceived(), 9u);
    // The first round published three messages and the second six, which makes the nine above;
    // none of the bad ones altered a colour or the other line.
    EXPECT_EQ(model.line(0).TagColor, clRed);
    EXPECT_EQ(model.line(1).Text, QStringLiteral("open"));
}

// Two things are checked on one connection: a burst is reduced to its last value, and a broker
// that returns empty is given that value again.
TEST_F(MqttBridgeTest, ValuesArePublishedOncePerFrameAndAgainAfterTheBrokerCameBack)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.start());
    ASSERT_EQ(bridge.setSettings(settingsFor(broker)), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return bridge.state() == MqttBridge::State::Connected; }))
        << bridge.statusText().toStdString();

    MosquittoBroker::Subscriber values;
    // Subscribed before the burst, so that a superfluous publication would be seen as well.
    ASSERT_TRUE(values.start(broker, QStringLiteral("t/value/#")));
    // No event runs inside this loop, so all fifty values are in the model before the bridge can
    // publish. What goes out is the fiftieth, formatted to "  50.0" and trimmed to "50.0".
    for (int i = 1; i <= 50; ++i)
        model.receiveValue(0, QString::number(i));
    std::optional<QByteArray> line;
    ASSERT_TRUE(waitUntil([&] { return (line = values.poll()).has_value(); }));
    EXPECT_EQ(*line, "t/value/Speed 50.0");
    // The result is left unused because running out of time is the good case: the last poll then
    // leaves line empty, which the next check wants.
    waitUntil([&] { return (line = values.poll()).has_value(); }, 300);
    EXPECT_EQ(line, std::nullopt) << "one publication for a burst within a frame";
    EXPECT_EQ(bridge.messagesPublished(), 1u);

    broker.stop();
    ASSERT_TRUE(waitUntil([&] { return bridge.state() == MqttBridge::State::Retrying; }));
    // Back on the same port, since the bridge keeps trying the address in its settings.
    ASSERT_TRUE(broker.start(broker.port()));
    // Given longer than the usual 15 s, as the bridge first has to come round to its next attempt.
    ASSERT_TRUE(waitUntil([&] { return bridge.state() == MqttBridge::State::Connected; }, 30000))
        << bridge.statusText().toStdString();
    // The new broker holds nothing retained but what the bridge published again.
    EXPECT_EQ(broker.receive(QStringLiteral("t/value/Speed")), "50.0");
    EXPECT_EQ(broker.receive(QStringLiteral("t/status")), "online");
    // The status is the connection's own, not counted; the value again is.
    EXPECT_EQ(bridge.messagesPublished(), 2u);
    // Also proves the other direction: after reconnecting, the bridge receives set messages again,
    // not merely publishes.
    ASSERT_TRUE(broker.publish(QStringLiteral("t/set/Speed"), "8"));
    EXPECT_TRUE(waitUntil([&] { return shown(0) == QStringLiteral("   8.0"); }));
}

TEST_F(MqttBridgeTest, ARefusedLoginIsShownLoggedAndRetried)
{
    MosquittoBroker broker;
    // With false as the second argument the broker turns away the login these settings make.
    ASSERT_TRUE(broker.start(0, false));
    ASSERT_EQ(bridge.setSettings(settingsFor(broker)), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return bridge.state() == MqttBridge::State::Retrying; }))
        << bridge.statusText().toStdString();
    EXPECT_TRUE(bridge.statusText().contains(QLatin1String("not authorised"))) << bridge.statusText().toStdString();
    EXPECT_TRUE(bridge.statusText().contains(QLatin1String("retrying"))) << bridge.statusText().toStdString();
    EXPECT_GE(errorCount(), 1);

    // Starts from the bridge's own settings, so that just the switch differs and the later
    // comparison covers all the rest.
    MqttSettings off = bridge.settings();
    off.enabled = false;
    ASSERT_EQ(bridge.setSettings(off), std::nullopt);
    EXPECT_EQ(bridge.state(), MqttBridge::State::Off);
    MqttSettings bad = off;
    // Port 0 is refused even while the bridge is switched off. A refusal comes back as a value
    // from setSettings and leaves the former settings in force, as the last check shows.
    bad.port = 0;
    EXPECT_NE(bridge.setSettings(bad), std::nullopt);
    EXPECT_EQ(bridge.settings(), off);
}

TEST_F(MqttBridgeTest, EveryFailureNamesTheBrokerAsHostAndPort)
{
    // A loopback port nobody listens on: the connection is refused at once.
    const RefusingPort refusingPort;
    ASSERT_NE(refusingPort.port(), 0);
    const quint16 closed = refusingPort.port();
    MqttSettings s;
    s.enabled = true;
    s.host = QStringLiteral("127.0.0.1");
    s.port = closed;
    ASSERT_EQ(bridge.setSettings(s), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return bridge.state() == MqttBridge::State::Retrying; }))
        << bridge.statusText().toStdString();
    const QString broker = QStringLiteral("127.0.0.1:%1").arg(closed);
    // The reason is the system's and is not compared; the text around it, from the broker's name
    // to the retry notice, is.
    EXPECT_TRUE(bridge.statusText().startsWith(QStringLiteral("No connection to %1: ").arg(broker)))
        << bridge.statusText().toStdString();
    EXPECT_TRUE(bridge.statusText().contains(QLatin1String("; retrying in "))) << bridge.statusText().toStdString();

    // The refused login and a broker that went away name it too.
    MosquittoBroker refusing;
    ASSERT_TRUE(refusing.start(0, false));
    // A bridge of its own, on the same model and log, so the first need not be stopped.
    MqttBridge login(model, log, Cap);
    ASSERT_EQ(login.setSettings(settingsFor(refusing)), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return login.state() == MqttBridge::State::Retrying; }))
        << login.statusText().toStdString();
    EXPECT_TRUE(login.statusText().contains(QStringLiteral("127.0.0.1:%1").arg(refusing.port())))
        << login.statusText().toStdString();

    MosquittoBroker leaving;
    ASSERT_TRUE(leaving.start());
    MqttBridge lost(model, log, Cap);
    ASSERT_EQ(lost.setSettings(settingsFor(leaving)), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return lost.state() == MqttBridge::State::Connected; }))
        << lost.statusText().toStdString();
    // Stopped only after Connected was reached: a broker that was never reached gives the "No
    // connection to" text instead of the "lost" one.
    leaving.stop();
    ASSERT_TRUE(waitUntil([&] { return lost.state() == MqttBridge::State::Retrying; }))
        << lost.statusText().toStdString();
    EXPECT_TRUE(lost.statusText().startsWith(QStringLiteral("Connection to 127.0.0.1:%1 lost: ").arg(leaving.port())))
        << lost.statusText().toStdString();
}

TEST_F(MqttBridgeTest, TlsConnectsWithItsCaAndAnotherCaIsRefusedAndRetried)
{
    QTemporaryDir good;
    QTemporaryDir other;
    // Each call makes a separate authority, so a certificate from one directory cannot be verified
    // with the ca.crt of the other.
    if (!MosquittoBroker::makeCertificates(good.path()) || !MosquittoBroker::makeCertificates(other.path()))
        GTEST_SKIP() << "openssl cannot make test certificates";
    MosquittoBroker broker;
    ASSERT_TRUE(broker.start(0, true, good.path()));
    MqttSettings s = settingsFor(broker);
    s.tls = true;
    // The wrong authority comes first. The bridge treats the failed handshake as something that
    // may pass and retries, unlike the missing file further down.
    s.caFile = QDir(other.path()).filePath(QStringLiteral("ca.crt"));
    ASSERT_EQ(bridge.setSettings(s), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return bridge.state() == MqttBridge::State::Retrying; }))
        << bridge.statusText().toStdString();
    EXPECT_TRUE(bridge.statusText().contains(QLatin1String("TLS"))) << bridge.statusText().toStdString();
    EXPECT_GE(errorCount(), 1);

    // New settings are given while a retry is pending; they take effect without switching the
    // bridge off in between.
    s.caFile = QDir(good.path()).filePath(QStringLiteral("ca.crt"));
    ASSERT_EQ(bridge.setSettings(s), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return bridge.state() == MqttBridge::State::Connected; }))
        << bridge.statusText().toStdString();

    s.caFile = QDir(good.path()).filePath(QStringLiteral("missing.crt"));
    ASSERT_EQ(bridge.setSettings(s), std::nullopt);
    // Checked without waiting: an unreadable authority file is found inside setSettings, which
    // still accepts the settings but leaves the state at Failed rather than Retrying.
    EXPECT_EQ(bridge.state(), MqttBridge::State::Failed);
    EXPECT_TRUE(bridge.statusText().contains(QLatin1String("missing.crt"))) << bridge.statusText().toStdString();
    EXPECT_TRUE(bridge.statusText().contains(QLatin1String("cannot be read (No such file or directory)")))
        << bridge.statusText().toStdString();
}

namespace {

// Counts the timer events the GUI thread delivers, to any object.
class TimerEventCounter : public QObject
{
public:
    // A filter on the application object sees events before their receivers do, whichever object
    // of this thread they are meant for.
    TimerEventCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~TimerEventCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Adds 1 for a timer event and 0 otherwise. Returning false afterwards passes the event
        // on; true would swallow it and stop the timers being counted.
        count += event->type() == QEvent::Timer;
        return false;
    }
};

} // namespace

TEST_F(MqttBridgeTest, EveryIncomingValueAndColourIsAppliedInOrderWithoutWaitingForATimer)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.start());
    ASSERT_EQ(bridge.setSettings(settingsFor(broker)), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return bridge.state() == MqttBridge::State::Connected; }))
        << bridge.statusText().toStdString();
    QStringList texts;
    QList<TColor> colours;
    // The slot runs within the signal, in the same thread, so the model still holds the value just
    // set. Reading it later would show the last of several values and hide a skipped one.
    QObject::connect(&model, &PanelModel::lineChanged, &model, [&](int index, PanelModel::LinePart what) {
        if (index == 1 && what == PanelModel::LinePart::Text)
            texts.append(model.line(1).Text);
        if (index == 1 && what == PanelModel::LinePart::TagColor)
            colours.append(model.line(1).TagColor);
    });
    constexpr int Count = 300;

    QList<QByteArray> values;
    QStringList expectedTexts;
    // Numbered texts, v1 to v300, so a lost, doubled or swapped message shows in the comparison of
    // the lists.
    for (int i = 1; i <= Count; ++i) {
        values.append("v" + QByteArray::number(i));
        expectedTexts.append(QString::fromLatin1(values.last()));
    }
    ASSERT_TRUE(broker.publishEach(QStringLiteral("t/set/in%2Fout"), values));
    ASSERT_TRUE(waitUntil([&] { return texts.size() >= Count; })) << texts.size();
    EXPECT_EQ(texts, expectedTexts);

    // Colours change nothing published, so no timer of the bridge's own runs for them.
    waitUntil([] { return false; }, 200);
    QList<QByteArray> names;
    QList<TColor> expectedColours;
    for (int i = 0; i < Count; ++i) {
        // Red and Silver alternate, so that each message differs from the colour before it and is
        // a real change to the model.
        names.append(i % 2 ? "Silver" : "Red");
        expectedColours.append(i % 2 ? clSilver : clRed);
    }
    // Installed after the pause above, when the publishing set off by the values is over.
    // waitUntil itself uses no Qt timer, so a count above 0 would come from elsewhere.
    TimerEventCounter timers;
    ASSERT_TRUE(broker.publishEach(QStringLiteral("t/tagcolor/in%2Fout"), names));
    ASSERT_TRUE(waitUntil([&] { return colours.size() >= Count; })) << colours.size();
    EXPECT_EQ(colours, expectedColours);
    EXPECT_EQ(timers.count, 0) << "messages are applied at the next pass of the event loop";
    EXPECT_EQ(errorCount(), 0);
}

namespace {

// Context switches of every thread of this process but the calling one.
qint64 otherThreadsSwitches()
{
    qint64 n = 0;
    // The kernel names the entries of the task directory by thread id, so this text picks out the
    // caller, whose own sleeping and waking must not count.
    const QString self = QString::number(qint64(gettid()));
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (task == self)
            continue;
        QFile status(QStringLiteral("/proc/self/task/%1/status").arg(task));
        if (!status.open(QIODevice::ReadOnly))
            continue; // a thread that ended
        for (const QByteArray &line : status.readAll().split('\n')) {
            // Both counters are needed, for threads that gave up the processor and for those that
            // were moved off it. The number follows the colon after a tab, which trimmed()
            // removes.
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                n += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    // The sum covers the threads alive at this moment, so two readings can be compared as long as
    // the same threads live.
    return n;
}

} // namespace

TEST_F(MqttBridgeTest, AConnectedBridgeWithNothingToDoSleeps)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.start());
    ASSERT_EQ(bridge.setSettings(settingsFor(broker)), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return bridge.state() == MqttBridge::State::Connected; }))
        << bridge.statusText().toStdString();
    // Lets the traffic that follows a connection, such as the status and the subscriptions, die
    // down before the first reading.
    waitUntil([] { return false; }, 500);

    const qint64 before = otherThreadsSwitches();
    // A plain sleep, not waitUntil: this thread runs no events meanwhile, so it gives the bridge
    // nothing to do.
    QThread::sleep(2);
    // Its network thread waking every 100 ms would make 20; within the keep-alive
    // (30 s) it has no reason to wake at all.
    EXPECT_LE(otherThreadsSwitches() - before, 2);

    // Woken for a stop at once, and the offline status goes as before.
    bridge.setSettings(MqttSettings{});
    // The status is retained, so it can still be fetched after the bridge has gone.
    EXPECT_EQ(broker.receive(QStringLiteral("t/status")), "offline");
}

TEST_F(MqttBridgeTest, PayloadsNoSetValueCanCarryAreDroppedWithOneEntryEach)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.start());
    ASSERT_EQ(bridge.setSettings(settingsFor(broker)), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return bridge.state() == MqttBridge::State::Connected; }))
        << bridge.statusText().toStdString();
    ASSERT_TRUE(broker.publish(QStringLiteral("t/set/in%2Fout"), "open"));
    ASSERT_TRUE(waitUntil([&] { return model.line(1).Text == QStringLiteral("open"); }));
    const int errorsBefore = errorCount();

    // In a SetValue packet a semicolon ends a field and a line break ends the packet, so the first
    // payload would otherwise set Speed too. The one with a zero byte states its length, as the
    // literal alone would end at that byte.
    const QByteArray payloads[] = {"a;Speed=999;", "a\nb", "a\rb", "a\r", QByteArray("a\0b", 3), ";"};
    for (const QByteArray &payload : payloads)
        ASSERT_TRUE(broker.publish(QStringLiteral("t/set/in%2Fout"), payload)) << payload.toHex().constData();
    ASSERT_TRUE(broker.publish(QStringLiteral("t/set/in%2Fout"), "shut"));
    // As the last message sent, "shut" shows that the six before it were handled, and that none of
    // them replaced "open" for good.
    ASSERT_TRUE(waitUntil([&] { return model.line(1).Text == QStringLiteral("shut"); }));
    EXPECT_EQ(errorCount() - errorsBefore, int(std::size(payloads)));
    const QString last = log.at(log.count() - 1).text;
    // Either spelling of the line will do, the caption or its encoded form in the topic.
    EXPECT_TRUE(last.contains(QLatin1String("in/out")) || last.contains(QLatin1String("in%2Fout")))
        << last.toStdString();
}

TEST_F(MqttBridgeTest, APressAsksForAButtonWithACommandAndAnyOtherIsDroppedWithOneEntryEach)
{
    // Three buttons but two commands: the third stays without one, to be pressed in vain below.
    model.setButtonCount(3);
    model.setButton(0, {QStringLiteral("Start"), QStringLiteral("Start;Stand=3")});
    model.setButton(1, {QStringLiteral("Stop"), QStringLiteral("Stop;Stand=3")});
    // Listens before the bridge connects, so a press caused by the retained message would be
    // counted too.
    QSignalSpy presses(&bridge, &MqttBridge::pressRequested);
    MosquittoBroker broker;
    ASSERT_TRUE(broker.start());
    // Kept by the broker, it would press at every connection of the panel.
    ASSERT_TRUE(broker.publish(QStringLiteral("t/press/2"), "1", true));
    ASSERT_EQ(bridge.setSettings(settingsFor(broker)), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return bridge.state() == MqttBridge::State::Connected; }))
        << bridge.statusText().toStdString();
    // The retained message is reported and not carried out; this is the first of the five entries
    // expected at the end.
    ASSERT_TRUE(waitUntil([&] { return errorCount() == 1; }));
    EXPECT_TRUE(log.at(log.count() - 1).text.contains(QLatin1String("t/press/2")))
        << log.at(log.count() - 1).text.toStdString();

    // The payload is no part of a press: any text, none, or more than a value may hold.
    ASSERT_TRUE(broker.publish(QStringLiteral("t/press/1"), QByteArray(Cap + 1, ';')));
    // Button 3 has no command, 4 and 0 lie outside 1 to 3, and Start is no number. These four and
    // the retained press make five entries.
    for (const char *blank : {"t/press/3", "t/press/4", "t/press/0", "t/press/Start"})
        ASSERT_TRUE(broker.publish(QString::fromLatin1(blank), "1"));
    ASSERT_TRUE(broker.publish(QStringLiteral("t/press/2"), QByteArray()));
    ASSERT_TRUE(waitUntil([&] { return presses.count() == 2; }));
    // The signal carries the number from the topic, counted from 1, not the model's index, which
    // starts at 0.
    EXPECT_EQ(presses.at(0).at(0).toInt(), 1);
    EXPECT_EQ(presses.at(1).at(0).toInt(), 2);
    EXPECT_EQ(errorCount(), 5);
    bool named = false;
    for (int i = 0; i < log.count(); ++i)
        named = named || log.at(i).text.contains(QLatin1String("t/press/4"));
    EXPECT_TRUE(named);
    // Nothing is pressed twice, nor late.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(presses.count(), 2);
}

TEST_F(MqttBridgeTest, ACaptionWithAControlCharacterIsPublishedOnNoTopicAndLoggedOnce)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.start());
    ASSERT_EQ(bridge.setSettings(settingsFor(broker)), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return bridge.state() == MqttBridge::State::Connected; }))
        << bridge.statusText().toStdString();
    MosquittoBroker::Subscriber values;
    // The wildcard would also catch a value sent on a topic cut off at the zero character, such as
    // t/value/in.
    ASSERT_TRUE(values.start(broker, QStringLiteral("t/value/#")));
    model.setCaption(1, QStringLiteral("in") + QChar(0) + QStringLiteral("out"));
    const int errorsBefore = errorCount();

    // The bridge publishes from the event loop, which runs while the subscriber is polled.
    const auto next = [&values] {
        std::optional<QByteArray> line;
        waitUntil([&] { return (line = values.poll()).has_value(); });
        return line;
    };
    // The line with the bad caption gets its value first, so a publication for it would not be
    // hidden behind that of Speed.
    model.receiveValue(1, QStringLiteral("5"));
    model.receiveValue(0, QStringLiteral("7"));
    std::optional<QByteArray> line = next();
    EXPECT_TRUE(line && line->startsWith("t/value/Speed "))
        << "nothing on a truncated topic before it: " << line.value_or("(none)").constData();
    // The second round tells one entry per caption from one entry per value, which a single round
    // could not.
    model.receiveValue(1, QStringLiteral("6"));
    model.receiveValue(0, QStringLiteral("8"));
    line = next();
    EXPECT_TRUE(line && line->startsWith("t/value/Speed ")) << line.value_or("(none)").constData();
    EXPECT_EQ(errorCount() - errorsBefore, 1) << "one entry for the caption, not one per value";
}

TEST_F(MqttBridgeTest, ValuesArePublishedTrimmedWithAPointAndLinesNeverSetLeaveTheRetainedValue)
{
    struct GermanLocale
    {
        // Built before the constructor's body runs, so it holds the default locale from before the
        // change. The destructor puts it back even when an ASSERT leaves the test early.
        QLocale previous;
        GermanLocale() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
        ~GermanLocale() { QLocale::setDefault(previous); }
    } german;
    MosquittoBroker broker;
    ASSERT_TRUE(broker.start());
    // Retained before the bridge connects, standing for what an earlier run may have left on the
    // topic.
    ASSERT_TRUE(broker.publish(QStringLiteral("t/value/Speed"), "41.5", true));
    // As the configuration leaves lines before any value came.
    model.setText(0, QStringLiteral("-"));
    // setText, unlike receiveValue, does not make the text a value to be published; otherwise the
    // dash would overwrite the 41.5.
    model.setText(1, QStringLiteral("-"));
    ASSERT_EQ(bridge.setSettings(settingsFor(broker)), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return bridge.state() == MqttBridge::State::Connected; }))
        << bridge.statusText().toStdString();

    // A value on the other line, published after anything the connection sent.
    ASSERT_TRUE(broker.publish(QStringLiteral("t/set/in%2Fout"), "x"));
    EXPECT_EQ(retainedAfterEvents(broker, QStringLiteral("t/value/in%2Fout"), "x"), QByteArray("x"));
    // The x on the other line has already arrived, so a dash for Speed would have had its chance
    // to go out by now.
    EXPECT_EQ(broker.receive(QStringLiteral("t/value/Speed"), 2), QByteArray("41.5"));

    ASSERT_TRUE(broker.publish(QStringLiteral("t/set/Speed"), "12.5"));
    // The panel shows a decimal comma and pads to six characters; the topic below carries the same
    // value as 12.5.
    ASSERT_TRUE(waitUntil([&] { return model.line(0).Text == QStringLiteral("  12,5"); }))
        << model.line(0).Text.toStdString();
    EXPECT_EQ(retainedAfterEvents(broker, QStringLiteral("t/value/Speed"), "12.5"), QByteArray("12.5"));

    // A text that is no number goes out as it came, its points and commas kept.
    ASSERT_TRUE(broker.publish(QStringLiteral("t/set/in%2Fout"), "FW v1.2.3, IP 10.0.0.5"));
    // Turning every comma into a point would be noticed here, after "v1.2.3".
    EXPECT_EQ(retainedAfterEvents(broker, QStringLiteral("t/value/in%2Fout"), "FW v1.2.3, IP 10.0.0.5"),
              QByteArray("FW v1.2.3, IP 10.0.0.5"));

    // Cleared on purpose: an empty retained message, which the broker keeps as no value.
    ASSERT_TRUE(broker.publish(QStringLiteral("t/set/Speed"), QByteArray()));
    EXPECT_EQ(retainedAfterEvents(broker, QStringLiteral("t/value/Speed"), std::nullopt), std::nullopt);
}

TEST_F(MqttBridgeTest, TheDefaultsFollowThePanelFile)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.start());
    PanelModel other;
    // The last argument supplies the panel file's path when asked. The name without directory and
    // suffix, stand3, is what the defaults are made from.
    MqttBridge filed(other, log, Cap, [] { return QStringLiteral("/srv/panels/stand3.arx"); });
    MqttSettings s = settingsFor(broker);
    // An empty prefix asks for the default; the client id was left unset by settingsFor and falls
    // back in the same way.
    s.topicPrefix.clear();
    ASSERT_EQ(filed.setSettings(s), std::nullopt);
    EXPECT_EQ(filed.topicPrefix(), s.effectiveTopicPrefix(QStringLiteral("stand3")));
    EXPECT_EQ(filed.clientId(), s.effectiveClientId(QStringLiteral("stand3")));
    ASSERT_TRUE(waitUntil([&] { return filed.state() == MqttBridge::State::Connected; }))
        << filed.statusText().toStdString();
    EXPECT_TRUE(broker.waitForRetained(filed.topicPrefix() + QStringLiteral("status"), "online"));
}

TEST_F(MqttBridgeTest, AClientIdTwoPanelsShareIsReportedAsTheSessionTakenOver)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.start());
    PanelModel otherModel;
    // A log of its own, so that an entry can be traced to the bridge that wrote it.
    EventLog otherLog;
    MqttBridge other(otherModel, otherLog, Cap);
    MqttSettings s = settingsFor(broker);
    s.clientId = QStringLiteral("twin");
    ASSERT_EQ(bridge.setSettings(s), std::nullopt);
    // The prefixes differ, leaving the client id as the one thing the two share. MQTT brokers end
    // the older session when a second client connects under the same id.
    s.topicPrefix = QStringLiteral("t2/");
    ASSERT_EQ(other.setSettings(s), std::nullopt);

    // Both bridges reconnect after a loss, so each may push the other out in turn. Which one is
    // caught with the message is open, and the test takes either.
    const auto takenOver = [](const MqttBridge &b) { return b.statusText().contains(QLatin1String("taken over")); };
    ASSERT_TRUE(waitUntil([&] { return takenOver(bridge) || takenOver(other); }, 30000))
        << bridge.statusText().toStdString() << " / " << other.statusText().toStdString();
    const MqttBridge &reported = takenOver(bridge) ? bridge : other;
    EXPECT_TRUE(reported.statusText().contains(QLatin1String("\"twin\""))) << reported.statusText().toStdString();
    // Chosen by address, so the entry is looked for in the log of the very bridge that showed the
    // message.
    const EventLog &reportedLog = &reported == &bridge ? log : otherLog;
    bool logged = false;
    for (int i = 0; i < reportedLog.count(); ++i)
        logged = logged || reportedLog.at(i).text.contains(QLatin1String("taken over"));
    EXPECT_TRUE(logged);
}

// Uses no fixture and opens no connection, so it also runs where mosquitto is not installed.
TEST(MqttClientText, ReasonsNameTheBrokerAsHostAndPort)
{
    using F = MqttClient::Failure;
    struct Case
    {
        const char *host;
        int port;
        F failure;
        const char *cause;
        const char *expected;
    };
    // The rows cover a failed lookup without a cause, where "lookup error" fills the gap, a
    // refusal with its cause, and an IPv6 address, whose brackets keep its colons apart from the
    // one before the port.
    const Case cases[] = {
        {"broker.local", 1883, F::Lookup, "", "Cannot find broker.local:1883 (lookup error)"},
        {"10.1.2.3", 8883, F::Connect, "Connection refused", "No connection to 10.1.2.3:8883: Connection refused"},
        {"fd00::7", 1883, F::Lost, "The connection was lost",
         "Connection to [fd00::7]:1883 lost: The connection was lost"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        const QString broker = MqttClient::brokerName(QString::fromLatin1(c.host), c.port);
        EXPECT_EQ(MqttClient::failureText(c.failure, broker, QString::fromLatin1(c.cause)), QLatin1String(c.expected));
    }
}

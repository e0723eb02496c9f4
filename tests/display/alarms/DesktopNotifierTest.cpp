// The notification as the desktop's service gets it: a private session bus
// (dbus-daemon) with a stand-in for org.freedesktop.Notifications, which records
// each Notify call with its arguments.
#include "DesktopNotifier.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

// The class info sets the D-Bus interface name under which the slot is exported; without it Qt
// would derive one from the class name and calls to the real interface would not match. Q_OBJECT
// in a source file also needs the moc include at the end.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call
    {
        // Notify fills this struct by position, so the order of the members must stay in step with
        // its append call. It differs from the order of Notify's arguments.
        QString app, icon, summary, body;
        uint replaces = 0;
        QVariantMap hints;
        int timeout = 0;
    };
    QList<Call> calls;

public Q_SLOTS:
    // The parameter types make up the D-Bus signature, so changing one would keep the calls from
    // arriving. The unused list of actions must stay for the same reason. The result is the
    // notification's id: 1 for the first call, 2 for the second.
    uint Notify(const QString &app, uint replaces, const QString &icon, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &hints, int timeout)
    {
        calls.append({app, icon, summary, body, replaces, hints, timeout});
        return uint(calls.size());
    }
};

class PrivateBus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        ASSERT_FALSE(daemon.isEmpty()) << "dbus-daemon is not installed (scripts/deps.sh lists it)";
        // With --nofork the daemon stays the child that TearDown terminates, and --print-address
        // makes it write its address as a line on standard output, which is read below.
        bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        ASSERT_TRUE(bus.waitForStarted(5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return bus.canReadLine(); }, 5000));
        address = QString::fromUtf8(bus.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
    }
    void TearDown() override
    {
        // Qt keeps named connections until they are dropped by name. Both go before the daemon
        // stops, and the next test can use the names again.
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        QDBusConnection::disconnectFromBus(QStringLiteral("panel"));
        bus.terminate();
        bus.waitForFinished(5000);
    }

    QProcess bus;
    QString address;
};

TEST_F(PrivateBus, NotifyReachesTheServiceWithTheNoticeAndItsUrgency)
{
    QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("service"));
    ASSERT_TRUE(service.isConnected());
    FakeNotifications fake;
    // Notify is an ordinary slot, so it is exported only because all slots are. The object is
    // registered before the service name, so whoever finds the name finds the object too.
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &fake,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
    QDBusConnection panel = QDBusConnection::connectToBus(address, QStringLiteral("panel"));
    ASSERT_TRUE(panel.isConnected());

    // A notice with its flag set is expected with urgency 2, one without it with urgency 1.
    const struct
    {
        AlarmNotice notice;
        uchar urgency;
    } cases[] = {{{QStringLiteral("Alarm: Temp"), QStringLiteral("95.00 at 21:40:03 (Tank farm)"), true}, 2},
                 {{QStringLiteral("Warning: Level"), QStringLiteral("85 at 21:41:00"), false}, 1}};
    for (const auto &c : cases)
        ASSERT_TRUE(DesktopNotifier::send(panel, c.notice));
    // The fake lives in this thread, so the calls reach it while the event loop runs here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.calls.size() == 2; }, 5000));
    for (int i = 0; i < 2; ++i) {
        const FakeNotifications::Call &call = fake.calls[i];
        EXPECT_EQ(call.summary, cases[i].notice.Summary);
        EXPECT_EQ(call.body, cases[i].notice.Body);
        EXPECT_EQ(call.icon, QStringLiteral("orvane"));
        EXPECT_EQ(call.replaces, 0u);
        EXPECT_EQ(call.timeout, -1);
        EXPECT_EQ(call.hints.value(QStringLiteral("urgency")).value<uchar>(), cases[i].urgency);
    }

    // No bus: nothing is queued, and nothing throws.
    EXPECT_FALSE(DesktopNotifier::send(QDBusConnection(QStringLiteral("none")), cases[0].notice));
}

} // namespace

#include "DesktopNotifierTest.moc"

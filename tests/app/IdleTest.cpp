// A panel with nothing to do does nothing: no timer wakes the GUI thread, with
// the window shown, after a client came and went, with the log file on or off.
#include "FormsFixture.h"

#include "PanelConfig.h"
#include "TNexoCmdProtocol5X.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <QTest>

namespace {

// The timer events the GUI thread delivers while it lives, to any object, by name.
class TimerEventCounter : public QObject
{
public:
    TimerEventCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~TimerEventCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    QStringList receivers;

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (event->type() == QEvent::Timer) {
            const QObject *parent = receiver->parent();
            receivers.append(
                QStringLiteral("%1 %2 in %3")
                    .arg(QString::fromLatin1(receiver->metaObject()->className()), receiver->objectName(),
                         parent ? QString::fromLatin1(parent->metaObject()->className()) : QStringLiteral("-")));
        }
        return false;
    }
};

struct Case
{
    const char *name;
    bool logFile;
    bool dialogShown;
};

class IdleTest : public FormsFixture, public ::testing::WithParamInterface<Case>
{
};

} // namespace

TEST_P(IdleTest, NoTimerRunsWhileNothingCanChange)
{
    const Case &c = GetParam();
    PanelConfig config;
    config.confirmClose(false).listenPort(0).lines(3).caption(QStringLiteral("Speed"), QStringLiteral("m/s"));
    if (c.logFile)
        config.protocolFlag(QStringLiteral("Logging"), true)
            .protocolText(QStringLiteral("LogFileName"), folder.filePath(QStringLiteral("panel.log")));
    ASSERT_TRUE(config.writeTo(panelFile()));
    create();
    frmMain->StartTimerTimer();
    frmMain->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmMain));
    if (c.dialogShown)
        frmMain->WMSysCommand(TfrmMain::CmdConfiguration);
    const quint16 port = frmConfiguration->NexoCmdProtocol5X->listeningPort();
    ASSERT_NE(port, 0);

    // A client sets a value, reads the answer and stays connected, as on a desk.
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(client.waitForConnected(5000));
    client.write("SetValue;Speed=12.5\nGetValue;Value=Speed\n");
    QByteArray answers;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            answers += client.readAll();
            return answers.count('\n') >= 1 && answers.contains("Speed");
        },
        5000))
        << answers.constData();
    // What the value started (a paint, the log's write) has its time to end.
    QTest::qWait(1500);

    TimerEventCounter timers;
    QTest::qWait(3000);
    EXPECT_EQ(timers.receivers, QStringList()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Panels, IdleTest,
                         ::testing::Values(Case{"window shown", false, false}, Case{"log file on", true, false},
                                           Case{"dialog shown too", true, true}),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             std::string name;
                             for (const char *p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

// Remote commands on the real forms, where they need them: Show on the main
// window, values on real value lines renamed in the captions grid, the version
// line the About page shows, and the port the file names. What the control sends
// is read back from its event log. The commands without a form are tested in
// tests/protocol/remote.
#include "FormsFixture.h"

#include "EventLog.h"
#include "SentPackets.h"
#include "GridText.h"
#include "PanelConfig.h"
#include "TFrameAbout.h"
#include "TNexoCmdProtocol5X.h"
#include "TNumira.h"
#include "TNumiraPanel.h"
#include "TTabulon2.h"

#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Three lines: Speed and Temperature formatted "%6.2f" by default, Mode "%s".
QByteArray panelConfiguration(const QString &peer)
{
    return PanelConfig()
        .lines(3)
        .confirmClose(false)
        .mode(0)
        .listenPort(0)
        .peer(peer)
        .caption(QStringLiteral("Speed"), QStringLiteral("km/h"))
        .caption(QStringLiteral("Temperature"), QStringLiteral("C"))
        .caption(QStringLiteral("Mode"), QString())
        .format(QStringLiteral("Mode"), QStringLiteral("%s"))
        .toArx();
}

class RemoteCommands : public FormsFixture
{
protected:
    void SetUp() override
    {
        FormsFixture::SetUp();
        FSavedLocale = QLocale();
        // Values are shown with the locale's decimal sign; the cases that need a comma set German themselves.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(FDir.isValid());
        ASSERT_TRUE(peerServer.listen(QHostAddress::LocalHost, 0));
        peerPort = peerServer.serverPort();
        peer = QStringLiteral("127.0.0.1:%1").arg(peerPort);
        const QString file = FDir.filePath(QStringLiteral("panel.arx"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(panelConfiguration(peer));
        f.close();

        create(QStringList{file});
        // The start-up load, at once rather than after the start timer.
        frmMain->StartTimer->stop();
        frmMain->StartTimerTimer();
        frmMain->show();
        d = frmConfiguration;
        ASSERT_EQ(d->NexoCmdProtocol5X->DefaultDestination(), peer);
        log = d->NexoCmdProtocol5X->findChild<EventLog *>();
        ASSERT_NE(log, nullptr);
        log->clear();
    }

    void TearDown() override
    {
        QLocale::setDefault(FSavedLocale);
        FormsFixture::TearDown();
    }

    // A packet as the station sent it, through the control's own receive path.
    void receive(const QString &text, const QString &station = {})
    {
        d->NexoCmdProtocol5X->injectPacket(station.isEmpty() ? peer : station, text);
    }

    // Every packet sent since the last call, "station: text", the peer named "peer".
    QStringList sent() { return takeSentPackets(*log, peer); }

    // The answers to one packet from the peer.
    QStringList ask(const QString &text)
    {
        sent();
        receive(text);
        return sent();
    }

    TNumira *line(int index) const { return frmMain->LinePanels().at(index)->NX; }

    QTcpServer peerServer; // the default destination
    quint16 peerPort = 0;
    QString peer; // its station name
    TfrmConfiguration *d = nullptr;
    EventLog *log = nullptr;

private:
    QTemporaryDir FDir;
    QLocale FSavedLocale;
};

QStringList one(const char *text)
{
    return {QString::fromUtf8(text)};
}

// A line renamed and renamed back shows its value again and answers it as
// before: a number with a point, groups left out, a text as it was sent.
TEST_F(RemoteCommands, ALineRenamedBackAnswersItsValueAsBefore)
{
    QLocale::setDefault(QLocale(QLocale::German));
    d->FormatStringsTabulon->SetValueOf(QStringLiteral("Speed"), QStringLiteral("%.1n"));
    Q_EMIT d->FormatStringsTabulon->OnItemChange();
    receive(QStringLiteral("SetValue;Speed=1234567.5;Mode=FW v1.2.3, IP 10.0.0.5"));
    EXPECT_EQ(line(0)->strValue(), QStringLiteral("1.234.567,5"));
    const QString getValue = QStringLiteral("GetValue;Value=Speed;Value=Mode");
    const QStringList answer{QStringLiteral("peer: GetValueResponse;Speed=1234567.5;Mode=FW v1.2.3, IP 10.0.0.5;")};
    EXPECT_EQ(ask(getValue), answer);

    const auto captions = [this](const QString &first, const QString &third) {
        d->CaptionsTabulon->setConfigXML(gridText({{first, QStringLiteral("km/h")},
                                                   {QStringLiteral("Temperature"), QStringLiteral("C")},
                                                   {third, QString()}}));
        Q_EMIT d->CaptionsTabulon->OnItemChange();
    };
    captions(QStringLiteral("Rate"), QStringLiteral("Other"));
    EXPECT_EQ(line(0)->strValue(), QStringLiteral("-"));
    captions(QStringLiteral("Speed"), QStringLiteral("Mode"));
    EXPECT_EQ(line(0)->strValue(), QStringLiteral("1.234.567,5"));
    EXPECT_EQ(line(2)->strValue(), QStringLiteral("FW v1.2.3, IP 10.0.0.5"));
    EXPECT_EQ(ask(getValue), answer);
}

TEST_F(RemoteCommands, GetVersionAnswersTheAboutPagesVersionLineWhateverTheParameters)
{
    const QString expected = QStringLiteral("peer: GetVersionResponse;Version=") + d->FrameAbout->LabelVersion->text();
    EXPECT_EQ(ask(QStringLiteral("GetVersion")), QStringList(expected));
    EXPECT_EQ(ask(QStringLiteral("getversion;Value=x;y=z")), QStringList(expected));
}

struct ShowCase
{
    const char *name;
    bool visibleBefore;
    const char *packet;
    const char *answer; // nullptr: nothing sent
    bool visibleAfter;
};

class Show : public RemoteCommands, public ::testing::WithParamInterface<ShowCase>
{
};

TEST_P(Show, HidesShowsOrTellsByTheLastArgument)
{
    const ShowCase &c = GetParam();
    frmMain->setVisible(c.visibleBefore);
    EXPECT_EQ(ask(QString::fromUtf8(c.packet)),
              c.answer ? QStringList(QStringLiteral("peer: ") + QString::fromUtf8(c.answer)) : QStringList());
    EXPECT_EQ(frmMain->isVisible(), c.visibleAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Show,
    ::testing::Values(ShowCase{"Hide", true, "Show;Value=Hide", "ShowResponse;Status=Hidden", false},
                      ShowCase{"NormalInAnyCase", false, "show;VALUE=nORMAL", "ShowResponse;Status=Visible", true},
                      ShowCase{"NormalWhenVisible", true, "Show;Value=Normal", "ShowResponse;Status=Visible", true},
                      ShowCase{"StatusVisible", true, "Show;Value=Status", "ShowResponse;Status=Visible", true},
                      ShowCase{"StatusHidden", false, "Show;Value=Status", "ShowResponse;Status=Hidden", false},
                      ShowCase{"TheLastArgumentCounts", true, "Show;Value=Hide;Value=Status",
                               "ShowResponse;Status=Visible", true},
                      ShowCase{"AnotherParameterNameIsSilent", true, "Show;Value=Status;Name=Hide", nullptr, true},
                      ShowCase{"NoArgumentIsSilent", true, "Show", nullptr, true},
                      ShowCase{"AnUnknownArgumentIsSilent", true, "Show;Value=Minimize", nullptr, true},
                      ShowCase{"BlanksMakeAnArgumentUnknown", true, "Show;Value=Hide ", nullptr, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RemoteCommands, ShowNormalLeavesAMinimisedWindowMinimised)
{
    frmMain->setWindowState(Qt::WindowMinimized);
    frmMain->hide();
    EXPECT_EQ(ask(QStringLiteral("Show;Value=Normal")), one("peer: ShowResponse;Status=Visible"));
    EXPECT_TRUE(frmMain->isVisible());
    EXPECT_TRUE(frmMain->windowState() & Qt::WindowMinimized);
}

// The listener opens once the file's protocol settings are applied: a panel
// configured for a port of its own never listens on the default one, nor tries
// to, even for a moment.
TEST_F(FormsFixture, TheFirstPortThePanelListensOnIsTheOneItsFileNames)
{
    quint16 port;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    ASSERT_TRUE(PanelConfig().confirmClose(false).mode(0).listenPort(port).writeTo(panelFile()));
    create();
    TNexoCmdProtocol5X *control = frmConfiguration->NexoCmdProtocol5X;
    QStringList statuses;
    QObject::connect(control, &TNexoCmdProtocol5X::statusChanged, control,
                     [&] { statuses.append(control->listenStatus()); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return control->listeningPort() == port; }, 20000))
        << control->listenStatus().toStdString();
    const QString seen = statuses.join(u'\n');
    EXPECT_FALSE(seen.contains(QStringLiteral(":8701"))) << seen.toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("127.0.0.1:%1").arg(port))) << seen.toStdString();
}

} // namespace

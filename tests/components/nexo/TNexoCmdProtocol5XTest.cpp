// The control over real loopback sockets, driven as the program drives it.
#include "Arx.h"
#include "LoopbackClient.h"
#include "TNexoCmdProtocol5X.h"

#include "QtPrinters.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int WaitMs = LoopbackClient::WaitMs;

QString bagWith(const QString &properties)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\r\n"
                          "<ARX name=\"NexoCmdProtocol5\">\r\n%1</ARX>\r\n")
        .arg(properties);
}

// Listening on a free loopback port, no peer connection kept; every event recorded.
class ControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        control = std::make_unique<TNexoCmdProtocol5X>();
        control->setConfigXML(bagWith(QStringLiteral("<NTP_TXT name=\"ListenPort\" value=\"0\"/>\r\n"
                                                     "<NTP_INT name=\"Mode\" value=\"0\"/>\r\n")));
        TNexoCmdProtocol5X *c = control.get();
        QObject::connect(c, &TNexoCmdProtocol5X::OnPacketStart, c, [this](const QString &s) { events << QStringLiteral("start:") + s; });
        QObject::connect(c, &TNexoCmdProtocol5X::OnCommand, c, [this](const QString &s) { events << QStringLiteral("cmd:") + s; });
        QObject::connect(c, &TNexoCmdProtocol5X::OnValue, c,
                         [this](const QString &n, const QString &v) { events << QStringLiteral("val:") + n + u'=' + v; });
        QObject::connect(c, &TNexoCmdProtocol5X::OnPacketEnd, c, [this](const QString &s) { events << QStringLiteral("end:") + s; });
        QObject::connect(c, &TNexoCmdProtocol5X::OnError, c, [this](int id, const QString &) { errors << id; });
        ASSERT_TRUE(QTest::qWaitFor([c] { return c->listeningPort() != 0; }, WaitMs));
    }
    std::unique_ptr<LoopbackClient> client()
    {
        auto c = std::make_unique<LoopbackClient>(control->listeningPort());
        EXPECT_TRUE(c->waitConnected());
        return c;
    }
    bool waitEvents(qsizetype n) { return QTest::qWaitFor([&] { return events.size() >= n; }, WaitMs); }

    std::unique_ptr<TNexoCmdProtocol5X> control;
    QStringList events;
    QList<int> errors;
};

TEST_F(ControlTest, RaisesEventsInPacketOrder)
{
    auto c = client();
    const QString s = c->station();
    c->send("a=1;GetValue;Value=Speed;b=x=y;SetValue;Speed=3\r\n\r\n;;Show;;Value=Status;\n"
            "destination=127.0.0.1:8701:Get Value; Value =  x \n");
    ASSERT_TRUE(waitEvents(16));
    EXPECT_EQ(events, QStringList({QStringLiteral("start:") + s, u"val:a=1"_s, u"cmd:GetValue"_s, u"val:Value=Speed"_s, u"val:b=x=y"_s,
                                   u"cmd:SetValue"_s, u"val:Speed=3"_s, QStringLiteral("end:") + s,
                                   QStringLiteral("start:") + s, u"cmd:Show"_s, u"val:Value=Status"_s, QStringLiteral("end:") + s,
                                   QStringLiteral("start:") + s, u"cmd:Get Value"_s, u"val: Value =  x "_s, QStringLiteral("end:") + s}))
        << events.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(ControlTest, HandlerAnswersFromInsidePacketEnd)
{
    QObject::connect(control.get(), &TNexoCmdProtocol5X::OnPacketEnd, control.get(), [this](const QString &source) {
        control->SendPacket(QStringLiteral("destination=") + source + QStringLiteral(":Answer;n=") + QString::number(events.size()));
    });
    auto c = client();
    c->send("Q1\nQ2\nQ3\n");
    EXPECT_EQ(c->lines(3), (QList<QByteArray>{"Answer;n=3", "Answer;n=6", "Answer;n=9"}));
}

TEST_F(ControlTest, SendPacketRefusesTextsThatCannotBeSent)
{
    for (const char *bad : {"", "Two\nLines", "destination=:Cmd", "destination=nostation"}) {
        bool thrown = false;
        try {
            control->SendPacket(QString::fromLatin1(bad));
        } catch (const NexoError &e) {
            thrown = !e.message().isEmpty();
        }
        EXPECT_TRUE(thrown) << bad;
    }
    control->SendPacket(QStringLiteral("destination=Nowhere:Cmd"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.contains(postrel::ErrUnknownStation); }, WaitMs));
}

TEST_F(ControlTest, UnaddressedPacketsGoToTheDefaultDestination)
{
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    const QString station = QStringLiteral("127.0.0.1:%1").arg(peer.serverPort());
    control->setConfigXML(bagWith(QStringLiteral("<NTP_TXT name=\"PortParametres\" value=\"%1\"/>\r\n").arg(station)));
    EXPECT_EQ(control->DefaultDestination(), station);
    control->SendPacket(QStringLiteral("ButtonCommand"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.hasPendingConnections(); }, WaitMs));
    QTcpSocket *s = peer.nextPendingConnection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->canReadLine(); }, WaitMs));
    EXPECT_EQ(s->readLine(), QByteArray("ButtonCommand\n"));
    s->write("GetVersion\n");
    ASSERT_TRUE(waitEvents(3));
    EXPECT_EQ(events, QStringList({QStringLiteral("start:") + station, u"cmd:GetVersion"_s, QStringLiteral("end:") + station}));
}

TEST(ControlConfigTest, InitialConfigurationHasEveryProperty)
{
    TNexoCmdProtocol5X control;
    TArx bag;
    bag.SetArxXml(control.ConfigXML());
    EXPECT_EQ(bag.Name(), QStringLiteral("NexoCmdProtocol5"));
    const QString root;
    EXPECT_EQ(bag.IntegerPropertyValue(root, QStringLiteral("Mode")), -1);
    EXPECT_EQ(bag.TextPropertyValue(root, QStringLiteral("ListenPort")), QStringLiteral("8701"));
    EXPECT_EQ(bag.IntegerPropertyValue(root, QStringLiteral("Timeout")), 20);
    EXPECT_EQ(bag.TextPropertyValue(root, QStringLiteral("PortParametres")), QStringLiteral("localhost:8700"));
    for (const char *name : {"Checksum", "Logging", "ShowRawData", "ShowIllustration"})
        EXPECT_FALSE(bag.BooleanPropertyValue(root, QString::fromLatin1(name))) << name;
    for (const char *name : {"ShowInMessages", "ShowOutMessages"})
        EXPECT_TRUE(bag.BooleanPropertyValue(root, QString::fromLatin1(name))) << name;
    EXPECT_FALSE(bag.TextPropertyValue(root, QStringLiteral("LogFileName")).isEmpty());
    EXPECT_EQ(bag.TextPropertyValue(root, QStringLiteral("SimulatorStrings")), QString());
    EXPECT_EQ(bag.SectionExists(root, QStringLiteral("EventLog")), 1);
    EXPECT_EQ(control.DefaultDestination(), QStringLiteral("localhost:8700"));
    EXPECT_EQ(control.Separator(), 59);
    EXPECT_EQ(control.AxBorderStyle(), QStringLiteral("afbNone"));
    EXPECT_EQ(control.Timeout(), 20);
    EXPECT_EQ(control.Mode(), -1);
}

TEST(ControlConfigTest, RoundTripsAndKeepsWhatABagLacks)
{
    TNexoCmdProtocol5X first;
    const QString custom = bagWith(QStringLiteral(
        "<NTP_INT name=\"Mode\" value=\"1\"/>\r\n<NTP_TXT name=\"ListenPort\" value=\"0.0.0.0:0\"/>\r\n"
        "<NTP_INT name=\"Timeout\" value=\"7\"/>\r\n<NTP_TXT name=\"PortParametres\" value=\"[::1]:9\"/>\r\n"
        "<NTP_BOOL name=\"Checksum\" value=\"true\"/>\r\n<NTP_TXT name=\"LogFileName\" value=\"p.log\"/>\r\n"
        "<NTP_BOOL name=\"ShowInMessages\" value=\"false\"/>\r\n<NTP_BOOL name=\"ShowRawData\" value=\"true\"/>\r\n"
        "<NTP_BOOL name=\"ShowIllustration\" value=\"true\"/>\r\n"
        "<NTP_TXT name=\"SimulatorStrings\" value=\"GetVersion&#13;&#10;Show;Value=Status\"/>\r\n"
        "<ARX name=\"EventLog\">\r\n<NTP_INT name=\"MaxEntries\" value=\"50\"/>\r\n</ARX>\r\n"));
    first.setConfigXML(custom);
    const QString saved = first.ConfigXML();
    TNexoCmdProtocol5X second;
    second.setConfigXML(saved);
    EXPECT_EQ(second.ConfigXML(), saved);
    EXPECT_EQ(second.Mode(), 1);
    EXPECT_EQ(second.Timeout(), 7);
    EXPECT_TRUE(second.Checksum());
    EXPECT_EQ(second.DefaultDestination(), QStringLiteral("[::1]:9"));

    // A bag naming only the port changes only the port.
    second.setConfigXML(bagWith(QStringLiteral("<NTP_TXT name=\"ListenPort\" value=\"0\"/>\r\n")));
    TArx bag;
    bag.SetArxXml(second.ConfigXML());
    EXPECT_EQ(bag.TextPropertyValue(QString(), QStringLiteral("ListenPort")), QStringLiteral("0"));
    EXPECT_EQ(bag.IntegerPropertyValue(QString(), QStringLiteral("Timeout")), 7);
    EXPECT_EQ(bag.IntegerPropertyValue(QStringLiteral("EventLog"), QStringLiteral("MaxEntries")), 50);
}

TEST(ControlConfigTest, NewSettingsAreWrittenOnlyWhenSetAndShownOnThePage)
{
    TNexoCmdProtocol5X control;
    const QString initial = control.ConfigXML();
    EXPECT_FALSE(initial.contains(QStringLiteral("Clients")));
    EXPECT_FALSE(initial.contains(QStringLiteral("LogFile\"")));

    control.setConfigXML(bagWith(QStringLiteral(
        "<ARX name=\"Clients\">\r\n<NTP_TXT name=\"Allowed\" value=\"192.168.10.0/24, 10.0.0.5\"/>\r\n</ARX>\r\n"
        "<ARX name=\"LogFile\">\r\n<NTP_INT name=\"MaxSizeMiB\" value=\"2\"/>\r\n"
        "<NTP_INT name=\"FilesKept\" value=\"0\"/>\r\n</ARX>\r\n")));
    EXPECT_EQ(control.findChild<QLineEdit *>(QStringLiteral("AllowedClientsEdit"))->text(),
              QStringLiteral("192.168.10.0/24, 10.0.0.5"));
    EXPECT_EQ(control.findChild<QSpinBox *>(QStringLiteral("LogFileMaxSizeSpinBox"))->value(), 2);
    EXPECT_EQ(control.findChild<QSpinBox *>(QStringLiteral("LogFilesKeptSpinBox"))->value(), 0);
    TArx bag;
    bag.SetArxXml(control.ConfigXML());
    EXPECT_EQ(bag.TextPropertyValue(QStringLiteral("Clients"), QStringLiteral("Allowed")),
              QStringLiteral("192.168.10.0/24, 10.0.0.5"));
    EXPECT_EQ(bag.IntegerPropertyValue(QStringLiteral("LogFile"), QStringLiteral("MaxSizeMiB")), 2);
    EXPECT_EQ(bag.IntegerPropertyValue(QStringLiteral("LogFile"), QStringLiteral("FilesKept")), 0);

    // Back at their initial values, the sections go again.
    control.setConfigXML(bagWith(QStringLiteral(
        "<ARX name=\"Clients\">\r\n<NTP_TXT name=\"Allowed\" value=\"\"/>\r\n</ARX>\r\n"
        "<ARX name=\"LogFile\">\r\n<NTP_INT name=\"MaxSizeMiB\" value=\"16\"/>\r\n"
        "<NTP_INT name=\"FilesKept\" value=\"3\"/>\r\n</ARX>\r\n")));
    EXPECT_EQ(control.ConfigXML(), initial);
}

TEST_F(ControlTest, AllowedClientsEditedOnThePageRefuseOthers)
{
    QSignalSpy changes(control.get(), &TNexoCmdProtocol5X::OnConfigureChange);
    control->show();
    auto *edit = control->findChild<QLineEdit *>(QStringLiteral("AllowedClientsEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("10.0.0"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(errors.contains(postrel::ErrConfiguration)); // not an address: refused, the field restored
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(changes.size(), 0);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("127.0.0.2"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(changes.size(), 1);
    LoopbackClient refused(control->listeningPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.contains(postrel::ErrClientRefused); }, WaitMs));
    EXPECT_TRUE(refused.waitDisconnected());
}

TEST_F(ControlTest, ListeningBeyondThisComputerIsShownAndLogged)
{
    control->setConfigXML(bagWith(QStringLiteral("<NTP_TXT name=\"ListenPort\" value=\"0.0.0.0:0\"/>\r\n")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return control->listeningPort() != 0; }, WaitMs));
    const QString status = control->findChild<QLabel *>(QStringLiteral("ListenStatusLabel"))->text();
    EXPECT_TRUE(status.contains(QStringLiteral("any computer on the network may drive the panel"))) << status.toStdString();
    auto *view = control->findChild<EventLogView *>();
    ASSERT_NE(view, nullptr);
    view->refreshNow();
    bool logged = false;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        logged = logged || view->model()->index(row, EventLogModel::TextColumn).data().toString().contains(
                               QStringLiteral("any computer on the network"));
    EXPECT_TRUE(logged);
    control->setConfigXML(bagWith(
        QStringLiteral("<ARX name=\"Clients\">\r\n<NTP_TXT name=\"Allowed\" value=\"127.0.0.1\"/>\r\n</ARX>\r\n")));
    EXPECT_FALSE(control->findChild<QLabel *>(QStringLiteral("ListenStatusLabel"))->text().contains(QStringLiteral("any computer")));
}

TEST(ControlConfigTest, RejectedTextsChangeNothing)
{
    TNexoCmdProtocol5X control;
    const QString before = control.ConfigXML();
    QSignalSpy changes(&control, &TNexoCmdProtocol5X::OnConfigureChange);
    const QString rows[] = {
        QStringLiteral("not a bag"),
        bagWith(QStringLiteral("<NTP_INT name=\"Mode\" value=\"5\"/>\r\n")),
        bagWith(QStringLiteral("<NTP_INT name=\"Timeout\" value=\"0\"/>\r\n")),
        bagWith(QStringLiteral("<NTP_TXT name=\"ListenPort\" value=\"abc\"/>\r\n")),
        bagWith(QStringLiteral("<NTP_TXT name=\"PortParametres\" value=\"nohost\"/>\r\n")),
        bagWith(QStringLiteral("<NTP_TXT name=\"Mode\" value=\"x\"/>\r\n<NTP_INT name=\"Timeout\" value=\"9\"/>\r\n")),
        bagWith(QStringLiteral("<ARX name=\"EventLog\">\r\n<NTP_INT name=\"MaxEntries\" value=\"0\"/>\r\n</ARX>\r\n")),
        bagWith(QStringLiteral("<ARX name=\"Clients\">\r\n<NTP_TXT name=\"Allowed\" value=\"10.0.0.0/40\"/>\r\n</ARX>\r\n")),
        bagWith(QStringLiteral("<ARX name=\"LogFile\">\r\n<NTP_INT name=\"MaxSizeMiB\" value=\"0\"/>\r\n</ARX>\r\n")),
        bagWith(QStringLiteral("<ARX name=\"LogFile\">\r\n<NTP_INT name=\"FilesKept\" value=\"-1\"/>\r\n</ARX>\r\n")),
    };
    for (const QString &text : rows) {
        EXPECT_THROW(control.setConfigXML(text), ArxError) << text.toStdString();
        EXPECT_EQ(control.ConfigXML(), before) << text.toStdString();
    }
    EXPECT_EQ(changes.size(), 0);
    EXPECT_THROW(control.setMode(2), NexoError);
    EXPECT_THROW(control.setTimeout(0), NexoError);
    EXPECT_THROW(control.setSeparator('\n'), NexoError);
    EXPECT_THROW(control.setAxBorderStyle(QStringLiteral("thick")), NexoError);
}

TEST_F(ControlTest, ListenerMovesToANewPort)
{
    const quint16 old = control->listeningPort();
    quint16 fresh;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        fresh = probe.serverPort();
    }
    control->setConfigXML(bagWith(QStringLiteral("<NTP_TXT name=\"ListenPort\" value=\"127.0.0.1:%1\"/>\r\n").arg(fresh)));
    EXPECT_EQ(control->listeningPort(), fresh);
    LoopbackClient moved(fresh);
    ASSERT_TRUE(moved.waitConnected());
    moved.send("Ping\n");
    ASSERT_TRUE(waitEvents(3));
    LoopbackClient stale(old);
    EXPECT_TRUE(stale.waitDisconnected());
}

TEST_F(ControlTest, PortInUseIsReportedAndShown)
{
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    control->setConfigXML(
        bagWith(QStringLiteral("<NTP_TXT name=\"ListenPort\" value=\"%1\"/>\r\n").arg(squatter.serverPort())));
    EXPECT_EQ(errors, QList<int>{postrel::ErrListen});
    EXPECT_EQ(control->listeningPort(), 0);
    auto *status = control->findChild<QLabel *>(QStringLiteral("ListenStatusLabel"));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->text().contains(QString::number(squatter.serverPort()))) << status->text().toStdString();
    control->setConfigXML(bagWith(QStringLiteral("<NTP_TXT name=\"ListenPort\" value=\"0\"/>\r\n")));
    EXPECT_NE(control->listeningPort(), 0);
}

TEST(ControlStartTest, ConfigurationAssignedAfterConstructionIsTheFirstToBind)
{
    QTcpServer squatter; // stands for the default port being taken
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    TNexoCmdProtocol5X control;
    QSignalSpy errors(&control, &TNexoCmdProtocol5X::OnError);
    control.setConfigXML(bagWith(QStringLiteral("<NTP_TXT name=\"ListenPort\" value=\"0\"/>\r\n"
                                                "<NTP_INT name=\"Mode\" value=\"0\"/>\r\n")));
    EXPECT_EQ(control.listeningPort(), 0); // nothing bound before the event loop runs
    ASSERT_TRUE(QTest::qWaitFor([&] { return control.listeningPort() != 0; }, WaitMs));
    EXPECT_EQ(errors.size(), 0);
}

TEST_F(ControlTest, SimulatorInjectsTheSelectedLineAsStationSimulator)
{
    control->setConfigXML(bagWith(
        QStringLiteral("<NTP_TXT name=\"SimulatorStrings\" value=\"GetVersion&#13;&#10;Show;Value=Status\"/>\r\n")));
    QObject::connect(control.get(), &TNexoCmdProtocol5X::OnPacketEnd, control.get(), [this](const QString &source) {
        control->SendPacket(QStringLiteral("destination=") + source + QStringLiteral(":ShowResponse;Status=Visible"));
    });
    auto *list = control->findChild<QListWidget *>(QStringLiteral("SimulatorList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    list->setCurrentRow(1);
    QTest::mouseClick(control->findChild<QPushButton *>(QStringLiteral("SimulatorInjectButton")), Qt::LeftButton);
    EXPECT_EQ(events, QStringList({u"start:Simulator"_s, u"cmd:Show"_s, u"val:Value=Status"_s, u"end:Simulator"_s}));
    QTest::qWait(20);
    EXPECT_TRUE(errors.isEmpty()); // the answer to the simulator is shown, not undeliverable
}

TEST_F(ControlTest, UserEditsRaiseConfigureChange)
{
    QSignalSpy changes(control.get(), &TNexoCmdProtocol5X::OnConfigureChange);
    control->show();
    auto *checksum = control->findChild<QCheckBox *>(QStringLiteral("ChecksumCheckBox"));
    ASSERT_NE(checksum, nullptr);
    checksum->click();
    EXPECT_EQ(changes.size(), 1);
    EXPECT_TRUE(control->Checksum());
    control->setChecksum(false); // from code: no user edit
    EXPECT_EQ(changes.size(), 1);
    EXPECT_FALSE(checksum->isChecked());
}

} // namespace

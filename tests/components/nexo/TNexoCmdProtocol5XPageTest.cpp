// The control's page: what it shows of the control and how the user edits it.
#include "Arx.h"
#include "ControlFixture.h"
#include "EventLogView.h"
#include "TNexoCmdProtocol5XPage.h"

#include "QtPrinters.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The control of ControlTest with its page.
class PageTest : public ControlTest
{
protected:
    void SetUp() override
    {
        // Has to come first: it creates the control that the page is given.
        ControlTest::SetUp();
        page = std::make_unique<TNexoCmdProtocol5XPage>(control.get());
    }
    // TearDown runs before the fixture's members are destroyed, so the page goes while the
    // control, events and errors still exist.
    void TearDown() override { page.reset(); }

    std::unique_ptr<TNexoCmdProtocol5XPage> page;
};

TEST(ControlConfigTest, NewSettingsAreWrittenOnlyWhenSetAndShownOnThePage)
{
    TNexoCmdProtocol5X control;
    TNexoCmdProtocol5XPage page(&control);
    const QString initial = control.ConfigXML();
    EXPECT_FALSE(initial.contains(QStringLiteral("Clients")));
    // The closing quote belongs to the search, so a longer name that merely begins with LogFile
    // doesn't count.
    EXPECT_FALSE(initial.contains(QStringLiteral("LogFile\"")));

    control.setConfigXML(bagWith(QStringLiteral(
        "<ARX name=\"Clients\">\r\n<NTP_TXT name=\"Allowed\" value=\"192.168.10.0/24, 10.0.0.5\"/>\r\n</ARX>\r\n"
        "<ARX name=\"LogFile\">\r\n<NTP_INT name=\"MaxSizeMiB\" value=\"2\"/>\r\n"
        "<NTP_INT name=\"FilesKept\" value=\"0\"/>\r\n</ARX>\r\n")));
    // The page is read straight after the control was configured, with no event loop turn between,
    // so it has to follow at once.
    EXPECT_EQ(page.findChild<QLineEdit *>(QStringLiteral("AllowedClientsEdit"))->text(),
              QStringLiteral("192.168.10.0/24, 10.0.0.5"));
    EXPECT_EQ(page.findChild<QSpinBox *>(QStringLiteral("LogFileMaxSizeSpinBox"))->value(), 2);
    EXPECT_EQ(page.findChild<QSpinBox *>(QStringLiteral("LogFilesKeptSpinBox"))->value(), 0);
    // Parsed again rather than searched as text, which checks that each value sits in its own
    // section.
    TArx bag;
    bag.SetArxXml(control.ConfigXML());
    EXPECT_EQ(bag.TextPropertyValue(QStringLiteral("Clients"), QStringLiteral("Allowed")),
              QStringLiteral("192.168.10.0/24, 10.0.0.5"));
    EXPECT_EQ(bag.IntegerPropertyValue(QStringLiteral("LogFile"), QStringLiteral("MaxSizeMiB")), 2);
    EXPECT_EQ(bag.IntegerPropertyValue(QStringLiteral("LogFile"), QStringLiteral("FilesKept")), 0);

    // Back at their initial values, the sections go again.
    control.setConfigXML(
        bagWith(QStringLiteral("<ARX name=\"Clients\">\r\n<NTP_TXT name=\"Allowed\" value=\"\"/>\r\n</ARX>\r\n"
                               "<ARX name=\"LogFile\">\r\n<NTP_INT name=\"MaxSizeMiB\" value=\"16\"/>\r\n"
                               "<NTP_INT name=\"FilesKept\" value=\"3\"/>\r\n</ARX>\r\n")));
    // An empty list, 16 and 3 are the initial values, so the whole XML must equal the first one,
    // not merely lack the two sections.
    EXPECT_EQ(control.ConfigXML(), initial);
}

TEST_F(PageTest, AllowedClientsEditedOnThePageRefuseOthers)
{
    QSignalSpy changes(control.get(), &TNexoCmdProtocol5X::OnConfigureChange);
    page->show();
    auto *edit = page->findChild<QLineEdit *>(QStringLiteral("AllowedClientsEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("10.0.0"));
    // Return commits the field; the typing alone is not checked for effects.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(errors.contains(postrel::ErrConfiguration)); // not an address: refused, the field restored
    EXPECT_EQ(edit->text(), QString());
    // A refused entry is no edit: nothing was changed, so nobody is told of a change.
    EXPECT_EQ(changes.size(), 0);
    // Selected so that typing replaces whatever the field holds.
    edit->selectAll();
    // A valid address, but not the one the test's client connects from, so that client must be
    // turned away.
    QTest::keyClicks(edit, QStringLiteral("127.0.0.2"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(changes.size(), 1);
    LoopbackClient refused(control->listeningPort());
    // The list still holds the configuration error from the first entry, hence a search instead of
    // a comparison of the whole list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.contains(postrel::ErrClientRefused); }, WaitMs));
    // The refusal is also seen from the client's side, as its connection being closed.
    EXPECT_TRUE(refused.waitDisconnected());
}

TEST_F(PageTest, ListeningBeyondThisComputerIsShownAndLogged)
{
    control->setConfigXML(bagWith(QStringLiteral("<NTP_TXT name=\"ListenPort\" value=\"0.0.0.0:0\"/>\r\n")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return control->listeningPort() != 0; }, WaitMs));
    const QString status = page->findChild<QLabel *>(QStringLiteral("ListenStatusLabel"))->text();
    EXPECT_TRUE(status.contains(QStringLiteral("any computer on the network may drive the panel")))
        << status.toStdString();
    auto *view = page->findChild<EventLogView *>();
    ASSERT_NE(view, nullptr);
    // The page was never shown in this test, and a hidden view doesn't refresh by itself, so the
    // entries are fetched here.
    view->refreshNow();
    bool logged = false;
    // Looks through all rows, so other entries may come before or after the warning.
    for (int row = 0; row < view->model()->rowCount(); ++row)
        logged = logged
                 || view->model()
                        ->index(row, EventLogModel::TextColumn)
                        .data()
                        .toString()
                        .contains(QStringLiteral("any computer on the network"));
    EXPECT_TRUE(logged);
    control->setConfigXML(bagWith(
        QStringLiteral("<ARX name=\"Clients\">\r\n<NTP_TXT name=\"Allowed\" value=\"127.0.0.1\"/>\r\n</ARX>\r\n")));
    // With the clients limited to this computer, the warning must be gone as soon as the
    // configuration is set.
    EXPECT_FALSE(
        page->findChild<QLabel *>(QStringLiteral("ListenStatusLabel"))->text().contains(QStringLiteral("any computer")));
}

TEST_F(PageTest, PortInUseIsReportedAndShown)
{
    QTcpServer squatter;
    // Takes a free port and keeps it for the length of the test, so the control is sure to find it
    // in use.
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    control->setConfigXML(
        bagWith(QStringLiteral("<NTP_TXT name=\"ListenPort\" value=\"%1\"/>\r\n").arg(squatter.serverPort())));
    // Compared as a whole list: the failed listen is reported exactly once, and nothing before it
    // raised an error.
    EXPECT_EQ(errors, QList<int>{postrel::ErrListen});
    // 0 stands for not listening, the same value SetUp waits to see replaced.
    EXPECT_EQ(control->listeningPort(), 0);
    auto *status = page->findChild<QLabel *>(QStringLiteral("ListenStatusLabel"));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->text().contains(QString::number(squatter.serverPort()))) << status->text().toStdString();
    control->setConfigXML(bagWith(QStringLiteral("<NTP_TXT name=\"ListenPort\" value=\"0\"/>\r\n")));
    // Leaving the port in use for a free one works at once, without waiting for another try.
    EXPECT_NE(control->listeningPort(), 0);
}

TEST_F(PageTest, TheStatusTicksOnlyWhileAListenerWaitsForItsNextTry)
{
    const auto ticking = [this] {
        // Only timers that are direct children of the page count; those owned by widgets inside it
        // may run for other reasons. With no such timer the answer is false.
        const QList<QTimer *> timers = page->findChildren<QTimer *>(Qt::FindDirectChildrenOnly);
        return std::any_of(timers.begin(), timers.end(), [](const QTimer *t) { return t->isActive(); });
    };
    control->setConfigXML(bagWith(QStringLiteral("<NTP_TXT name=\"ListenPort\" value=\"0\"/>\r\n")));
    ASSERT_NE(control->listeningPort(), 0);
    EXPECT_FALSE(ticking());

    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    control->setConfigXML(
        bagWith(QStringLiteral("<NTP_TXT name=\"ListenPort\" value=\"%1\"/>\r\n").arg(squatter.serverPort())));
    // The precondition of the next check: the control has really failed to listen and so has a
    // next try to wait for.
    ASSERT_EQ(control->listeningPort(), 0);
    EXPECT_TRUE(ticking()) << "the countdown to the next try moves on";

    control->setConfigXML(bagWith(QStringLiteral("<NTP_TXT name=\"ListenPort\" value=\"0\"/>\r\n")));
    ASSERT_NE(control->listeningPort(), 0);
    // Listening again has to stop the timer, not just change the text.
    EXPECT_FALSE(ticking());
}

TEST_F(PageTest, SimulatorInjectsTheSelectedLineAsStationSimulator)
{
    // The line break is written as character references because XML turns a plain one inside an
    // attribute into a space, which would make one simulator line out of two.
    control->setConfigXML(bagWith(
        QStringLiteral("<NTP_TXT name=\"SimulatorStrings\" value=\"GetVersion&#13;&#10;Show;Value=Status\"/>\r\n")));
    // Answers each packet to where it came from; here that gives
    // destination=Simulator:ShowResponse;Status=Visible. The recorder from SetUp was connected
    // earlier, so it has noted the end of the packet before the answer is sent.
    QObject::connect(control.get(), &TNexoCmdProtocol5X::OnPacketEnd, control.get(), [this](const QString &source) {
        control->SendPacket(QStringLiteral("destination=") + source + QStringLiteral(":ShowResponse;Status=Visible"));
    });
    auto *list = page->findChild<QListWidget *>(QStringLiteral("SimulatorList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    // Row 1 is the second line, Show;Value=Status. GetVersion in row 0 must leave no trace in the
    // events.
    list->setCurrentRow(1);
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("SimulatorInjectButton")), Qt::LeftButton);
    // Checked right after the click: an injected line passes through the control's signals before
    // the click returns.
    EXPECT_EQ(events, QStringList({u"start:Simulator"_s, u"cmd:Show"_s, u"val:Value=Status"_s, u"end:Simulator"_s}));
    // Gives an error raised later, from the event loop, time to arrive before the list is checked.
    QTest::qWait(20);
    EXPECT_TRUE(errors.isEmpty()); // the answer to the simulator is shown, not undeliverable
}

TEST_F(PageTest, UserEditsRaiseConfigureChange)
{
    QSignalSpy changes(control.get(), &TNexoCmdProtocol5X::OnConfigureChange);
    page->show();
    auto *checksum = page->findChild<QCheckBox *>(QStringLiteral("ChecksumCheckBox"));
    ASSERT_NE(checksum, nullptr);
    // Toggles the box as a user's click would, from off to on.
    checksum->click();
    EXPECT_EQ(changes.size(), 1);
    EXPECT_TRUE(control->Checksum());
    // The box has to follow the control without reporting that change back as an edit, or every
    // setting made from code would look like the user's.
    control->setChecksum(false); // from code: no user edit
    EXPECT_EQ(changes.size(), 1);
    EXPECT_FALSE(checksum->isChecked());
}

// The saved log layout is what the page shows: dragging a column is saved but no
// edit, switching auto-scroll is an edit.
TEST_F(PageTest, EventLogLayoutIsSavedAsShown)
{
    control->setConfigXML(bagWith(QStringLiteral("<ARX name=\"EventLog\">\r\n"
                                                 "<NTP_INT name=\"TimeColumnWidth\" value=\"130\"/>\r\n</ARX>\r\n")));
    auto *table = page->findChild<QTableView *>(QStringLiteral("EventLogTable"));
    ASSERT_NE(table, nullptr);
    // The saved width is applied to the page that already exists.
    EXPECT_EQ(table->columnWidth(EventLogModel::TimeColumn), 130);
    QSignalSpy changes(control.get(), &TNexoCmdProtocol5X::OnConfigureChange);
    // Resizes the section through the header just as dragging its edge does, so it stands in for
    // the drag.
    table->setColumnWidth(EventLogModel::StationColumn, 155);
    TArx bag;
    bag.SetArxXml(control->ConfigXML());
    // The new width is in the saved XML although no change was signalled.
    EXPECT_EQ(bag.IntegerPropertyValue(QStringLiteral("EventLog"), QStringLiteral("StationColumnWidth")), 155);
    EXPECT_EQ(changes.size(), 0);
    page->findChild<QCheckBox *>(QStringLiteral("EventLogAutoScrollCheckBox"))->click();
    EXPECT_EQ(changes.size(), 1);
    // Auto-scroll was on, so one click switches it off.
    EXPECT_FALSE(control->settings().eventLog.autoScroll);
    // The edit must not put back an older layout: the width set before it is still there.
    EXPECT_EQ(control->settings().eventLog.stationColumnWidth, 155);
}

// Showing or hiding the connections changes the log's height; following new
// entries goes on all the same.
TEST_F(PageTest, FollowingNewEntriesOutlastsShowingTheConnections)
{
    // Keeps the log too low for 100 rows, so there is something to scroll.
    page->resize(900, 700);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    auto *table = page->findChild<QTableView *>(QStringLiteral("EventLogTable"));
    auto *view = page->findChild<EventLogView *>();
    auto *connections = page->findChild<QCheckBox *>(QStringLiteral("ShowIllustrationCheckBox"));
    ASSERT_TRUE(table && view && connections);
    // Following depends on auto-scroll, so the test makes sure it starts switched on.
    ASSERT_TRUE(page->findChild<QCheckBox *>(QStringLiteral("EventLogAutoScrollCheckBox"))->isChecked());
    // Runs on across calls, so each entry has its own number: 0 to 99 first, then 100 to 199, up
    // to 499 after the four rounds.
    int next = 0;
    const auto addEntries = [&] {
        for (int i = 0; i < 100; ++i, ++next)
            control->eventLog()->append(EventLogEntry::Direction::In, u"127.0.0.1:5000"_s,
                                        u"SetValue;Speed=%1"_s.arg(next));
    };
    const auto atBottom = [table] {
        const QScrollBar *bar = table->verticalScrollBar();
        // A table whose rows all fit has value and maximum both 0 and would look like being at the
        // bottom, so a real scroll range is required.
        return bar->maximum() > 0 && bar->value() == bar->maximum();
    };
    addEntries();
    view->refreshNow();
    EXPECT_TRUE(QTest::qWaitFor(atBottom, WaitMs));
    // Four clicks toggle the connections there and back twice, so the log changes height in both
    // directions.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        connections->click();
        // Lets the new layout take effect first; otherwise the position from before the click
        // could satisfy the check.
        QTest::qWait(50);
        EXPECT_TRUE(QTest::qWaitFor(atBottom, WaitMs)) << "after the toggle";
        addEntries();
        EXPECT_TRUE(QTest::qWaitFor(atBottom, WaitMs)) << "after new entries";
    }
}

} // namespace

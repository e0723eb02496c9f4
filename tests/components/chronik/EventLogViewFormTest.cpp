// The event log's view driven through its controls: the filter, copying rows
// and the packet column.
#include "EventLog.h"
#include "EventLogModel.h"
#include "EventLogView.h"

#include "QtPrinters.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Dir = EventLogEntry::Direction;
constexpr int WaitMs = 10000;

// Each test starts from four log entries in rows 0 to 3: an incoming packet, an outgoing one, a
// second station's packet and an error. The tests drive the view by key clicks and the selection
// model, then read the result from the table's model or the clipboard.
class EventLogViewForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.resize(900, 400);
        view.show();
        // The view refreshes by itself only while it is shown, so the tests start from an exposed
        // window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        table = view.findChild<QTableView *>(u"EventLogTable"_s);
        filter = view.findChild<QLineEdit *>(u"EventLogFilterEdit"_s);
        // A fatal failure in SetUp keeps the test body from running, so no test gets to use a null
        // table or filter.
        ASSERT_NE(table, nullptr);
        ASSERT_NE(filter, nullptr);
        log.appendPacket(Dir::In, u"127.0.0.1:5000"_s, u"SetValue;Speed=12.5"_s, {});
        log.appendPacket(Dir::Out, u"127.0.0.1:5000"_s, u"SetValueResponse;Speed=OK;"_s, {});
        log.append(Dir::In, u"127.0.0.2:6000"_s, u"GetValue;Value=Torque"_s);
        log.append(Dir::Error, u"localhost:8700"_s, u"Cannot deliver: Connection refused"_s);
        // Brings the four entries into the table at once, so tests can count on rows 0 to 3
        // without waiting for a refresh.
        view.refreshNow();
    }
    // The packet column of every row shown.
    QStringList shownPackets() const
    {
        // Reads through the table's own model, so rows the filter leaves out are missing here too.
        QStringList out;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            out.append(table->model()->index(row, EventLogModel::TextColumn).data().toString());
        return out;
    }

    EventLog log;
    // Declared after the log it points to, so it is destroyed first.
    EventLogView view{&log};
    QTableView *table = nullptr;
    QLineEdit *filter = nullptr;
};

TEST_F(EventLogViewForm, TheFilterShowsTheRowsHoldingItsTextAndFollowsNewOnes)
{
    struct Case
    {
        QString typed;
        QStringList packets;
    };
    const Case cases[] = {
        {u"speed"_s, {u"SetValue;Speed=12.5"_s, u"SetValueResponse;Speed=OK;"_s}}, // letter case ignored
        {u"127.0.0.2"_s, {u"GetValue;Value=Torque"_s}},                            // the station
        {u"refused"_s, {u"Cannot deliver: Connection refused"_s}},
        {u"nothing like it"_s, {}},
        {QString(),
         {u"SetValue;Speed=12.5"_s, u"SetValueResponse;Speed=OK;"_s, u"GetValue;Value=Torque"_s,
          u"Cannot deliver: Connection refused"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Key clicks add to the text already there, so each case starts from an empty field. The
        // last case types nothing and expects all four rows back.
        filter->clear();
        QTest::keyClicks(filter, c.typed);
        // Compared without waiting: the filter has to take effect while the keys are handled.
        EXPECT_EQ(shownPackets(), c.packets);
    }
    // The last case left the field empty, so the filter is now just this word. It matches one old
    // entry and, of the two new ones, only Torque=3, which makes two rows.
    QTest::keyClicks(filter, u"Torque"_s);
    log.append(Dir::In, u"127.0.0.1:5000"_s, u"SetValue;Torque=3"_s);
    log.append(Dir::In, u"127.0.0.1:5000"_s, u"SetValue;Speed=1"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownPackets().size() == 2; }, WaitMs));
    EXPECT_EQ(shownPackets(), QStringList({u"GetValue;Value=Torque"_s, u"SetValue;Torque=3"_s}));
}

TEST_F(EventLogViewForm, NewEntriesShowWhileShownAndOnceShownAgainAfterBeingHidden)
{
    log.append(Dir::In, u"127.0.0.1:5000"_s, u"SetValue;Speed=1"_s);
    // Four entries from SetUp and this one; no refreshNow here, the view has to pick it up by
    // itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return table->model()->rowCount() == 5; }, WaitMs));

    view.hide();
    log.append(Dir::In, u"127.0.0.1:5000"_s, u"SetValue;Speed=2"_s);
    // Two whole intervals, so a refresh still running in the hidden view would have had time to
    // add the sixth row.
    QTest::qWait(2 * EventLogView::RefreshIntervalMs);
    EXPECT_EQ(table->model()->rowCount(), 5) << "a hidden table is not refreshed";
    view.show();
    // No wait here: showing the view has to catch up with the missed entry at once.
    EXPECT_EQ(table->model()->rowCount(), 6);

    // Shown again, it follows the log as before, also for a burst.
    for (int i = 3; i <= 5; ++i)
        log.append(Dir::In, u"127.0.0.1:5000"_s, u"SetValue;Speed=%1"_s.arg(i));
    // The six rows so far and the burst of three.
    EXPECT_TRUE(QTest::qWaitFor([&] { return table->model()->rowCount() == 9; }, WaitMs));
    // One more after the burst has been shown, since a refresh that ran just once after showing
    // would pass the check before.
    log.append(Dir::In, u"127.0.0.1:5000"_s, u"SetValue;Speed=6"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return table->model()->rowCount() == 10; }, WaitMs));
    EXPECT_EQ(shownPackets().last(), u"SetValue;Speed=6"_s);
}

TEST_F(EventLogViewForm, CtrlCCopiesTheSelectedRowsWhole)
{
    // 9 characters and 60 times 12 make 729, to check that a long packet is copied in full.
    const QString longPacket = u"GetValue;"_s + u"Value=Speed;"_s.repeated(60);
    log.append(Dir::In, u"127.0.0.1:5000"_s, longPacket);
    view.refreshNow();
    // Emptied first, so text left from before can't pass for the copy.
    QApplication::clipboard()->clear();
    table->setFocus();
    // Rows widens the one index to its whole row. Row 1 is the outgoing packet from SetUp, row 4
    // the long one just added.
    table->selectionModel()->select(table->model()->index(1, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Select without Clear adds to the selection, so row 1 stays selected.
    table->selectionModel()->select(table->model()->index(4, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QApplication::clipboard()->text().split(u'\n');
    // One line for each row and no line break after the last, which would give a third, empty
    // part.
    ASSERT_EQ(lines.size(), 2) << QApplication::clipboard()->text().toStdString();
    const QStringList first = lines[0].split(u'\t');
    // Time, direction, station and packet, parted by tabs.
    ASSERT_EQ(first.size(), 4) << lines[0].toStdString();
    EXPECT_EQ(first[0], table->model()->index(1, EventLogModel::TimeColumn).data().toString());
    EXPECT_EQ(first.mid(1), QStringList({u"OUT"_s, u"127.0.0.1:5000"_s, u"SetValueResponse;Speed=OK;"_s}));
    EXPECT_TRUE(lines[1].endsWith(u"\t127.0.0.1:5000\t"_s + longPacket)) << lines[1].toStdString();

    // Only what the filter leaves is there to select.
    QTest::keyClicks(filter, u"Torque"_s);
    // The filter leaves a single row, so selecting everything must copy one line without a line
    // break.
    table->selectAll();
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QApplication::clipboard()->text().endsWith(u"\tGetValue;Value=Torque"_s))
        << QApplication::clipboard()->text().toStdString();
    EXPECT_EQ(QApplication::clipboard()->text().count(u'\n'), 0);
}

TEST_F(EventLogViewForm, ThePacketColumnTakesTheRoomLeftAndShowsItAllInItsToolTip)
{
    // The second false checks that the widths come back after the raw column has been shown and
    // taken away again.
    for (const bool raw : {false, true, false}) {
        SCOPED_TRACE(raw);
        view.setShowRaw(raw);
        // Lets pending layout events run before the widths are measured.
        QApplication::processEvents();
        const QHeaderView *header = table->horizontalHeader();
        int others = 0;
        for (int column = 0; column < table->model()->columnCount(); ++column) {
            // A hidden section has size 0, so a hidden column adds nothing to the sum.
            if (column != EventLogModel::TextColumn)
                others += header->sectionSize(column);
        }
        EXPECT_GE(header->sectionSize(EventLogModel::TextColumn), table->viewport()->width() - others - 1);
        EXPECT_GT(header->sectionSize(EventLogModel::TextColumn), header->defaultSectionSize());
        // The columns together fill the viewport exactly, with neither a gap nor a need to scroll
        // sideways.
        EXPECT_EQ(header->length(), table->viewport()->width());
    }
    view.setShowRaw(true);
    const QAbstractItemModel *model = table->model();
    EXPECT_EQ(model->index(0, EventLogModel::TextColumn).data(Qt::ToolTipRole).toString(), u"SetValue;Speed=12.5"_s);
    const QString raw = model->index(0, EventLogModel::RawColumn).data().toString();
    // 53 65 74 are the hex codes of S, e and t, the first letters of row 0's packet.
    EXPECT_TRUE(raw.startsWith(u"53 65 74"_s)) << raw.toStdString();
    EXPECT_EQ(model->index(0, EventLogModel::RawColumn).data(Qt::ToolTipRole).toString(), raw);
}

} // namespace

// The alarm states of a line as its values cross its limits, acknowledged,
// shelved and restored, with the times and history records they leave.
#include "AlarmModel.h"

#include "PanelModel.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <optional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// 2027-01-15, as the clock of every case starts.
constexpr qint64 T0 = 1'800'000'000'000;

// Drives an AlarmModel through a PanelModel with a clock the test sets by hand, and checks the
// state, priority, start time and history it leaves. Most of the state rules stand in a table of
// steps, each run by Panel and compared at once. The other cases use the same Panel through a
// fixture, for refused calls, sorting, floods and restoring. Values enter through the panel model,
// operator actions go to the alarm model directly, and the clock must be moved before either,
// because records and start times are taken from it.
enum class Do { Value, Ack, Shelve, Unshelve, CheckShelving, WarningsOff };

struct Step
{
    // Counted from T0, not from the step before.
    qint64 at; // ms after T0
    Do action;
    const char *value; // Value: the value sent
    AlarmState state;
    AlarmPriority priority;
    std::optional<AlarmEvent> recorded; // the last record added by the step; none: no record
    // The start of the present state, which may lie before this step. 0 leaves the time unchecked.
    qint64 since;                       // ms after T0
    bool shelved = false;
};

struct Case
{
    const char *name;
    std::vector<Step> steps;
};

using S = AlarmState;
using P = AlarmPriority;
using E = AlarmEvent;

// Two lines, Speed and Load, warning above 50 and alarm above 90, on a clock of the test's own.
struct Panel
{
    // The alarm model is already built on an empty panel when this body runs, so it has to pick up
    // the lines and limits as they are set here.
    Panel()
    {
        model.setLineCount(2);
        model.setLine(0, {u"Speed"_s, QString(), u"%.1f"_s, u"-"_s, clNone, true});
        model.setLine(1, {u"Load"_s, QString(), u"%.1f"_s, u"-"_s, clNone, true});
        LineLimits limits;
        limits.HighWarning = 50;
        limits.HighAlarm = 90;
        model.setLimits(0, limits);
        model.setLimits(1, limits);
        // The function holds a pointer to this Panel, so a Panel must not be copied or moved.
        alarms.setClock([this] { return clock; });
    }

    void run(const Step &s)
    {
        // Set before the action, since the action stamps its times from this clock.
        clock = T0 + s.at;
        switch (s.action) {
        case Do::Value:
            model.receiveValue(0, QString::fromLatin1(s.value));
            break;
        case Do::Ack:
            alarms.acknowledge(0, u"anna"_s);
            break;
        case Do::Shelve:
            alarms.shelve(0, 15 * 60, u"anna"_s);
            break;
        case Do::Unshelve:
            alarms.unshelve(0, u"anna"_s);
            break;
        case Do::CheckShelving:
            // Shelving that has run out is ended by this call. Moving the clock does nothing by
            // itself.
            alarms.checkShelving();
            break;
        case Do::WarningsOff:
            alarms.setWarningsAlarm(0, false);
            break;
        }
    }

    qint64 clock = T0;
    PanelModel model;
    // Holds on to the model, so it must be declared after it: built later and destroyed first.
    AlarmModel alarms{model};
};

class AlarmModelTest : public ::testing::Test
{
protected:
    // Must stay the first member, because the references below bind to its parts.
    Panel panel;
    qint64 &clock = panel.clock;
    PanelModel &model = panel.model;
    AlarmModel &alarms = panel.alarms;
};

TEST(AlarmModel, StatesFollowValuesAcknowledgementsAndShelving)
{
    // With limits 50 and 90, the value 10 is normal, 60 a warning (Low) and 95 an alarm (High). A
    // new value in the same state keeps the start time, and so does a change of priority alone: 60
    // at 1000 and 95 at 2000 still give 1000. Shelving for 15 minutes at 2000 ends at 902000, so
    // one millisecond earlier the line is still shelved. The value steps lie well apart, because a
    // second change within one frame would wait for the frame's end, and run() never flushes.
    const Case cases[] = {
        {"enter, acknowledge, return",
         {{1000, Do::Value, "95", S::ActiveUnacknowledged, P::High, E::Activated, 1000},
          {2000, Do::Ack, "", S::ActiveAcknowledged, P::High, E::Acknowledged, 2000},
          {2500, Do::Value, "96", S::ActiveAcknowledged, P::High, std::nullopt, 2000},
          {3000, Do::Value, "10", S::Normal, P::None, E::Cleared, 3000},
          {4000, Do::Ack, "", S::Normal, P::None, std::nullopt, 3000}}},
        {"return and re-enter before the acknowledgement",
         {{1000, Do::Value, "95", S::ActiveUnacknowledged, P::High, E::Activated, 1000},
          {2000, Do::Value, "10", S::ReturnedUnacknowledged, P::High, E::Returned, 2000},
          {3000, Do::Value, "95", S::ActiveUnacknowledged, P::High, E::Activated, 3000},
          {4000, Do::Value, "10", S::ReturnedUnacknowledged, P::High, E::Returned, 4000},
          {5000, Do::Ack, "", S::Normal, P::None, E::Acknowledged, 5000}}},
        {"a warning inside the alarm",
         {{1000, Do::Value, "60", S::ActiveUnacknowledged, P::Low, E::Activated, 1000},
          {2000, Do::Value, "95", S::ActiveUnacknowledged, P::High, E::PriorityChanged, 1000},
          {3000, Do::Ack, "", S::ActiveAcknowledged, P::High, E::Acknowledged, 3000},
          {4000, Do::Value, "60", S::ActiveAcknowledged, P::Low, E::PriorityChanged, 3000},
          // Higher again: a new alarm the operator has not seen.
          {5000, Do::Value, "95", S::ActiveUnacknowledged, P::High, E::Activated, 5000}}},
        {"a line that alarms on alarm limits only",
         {{500, Do::WarningsOff, "", S::Normal, P::None, std::nullopt, 0},
          {1000, Do::Value, "60", S::Normal, P::None, std::nullopt, 0},
          {2000, Do::Value, "95", S::ActiveUnacknowledged, P::High, E::Activated, 2000},
          {3000, Do::Value, "60", S::ReturnedUnacknowledged, P::High, E::Returned, 3000}}},
        {"shelved, and back by itself with the condition still there",
         {{1000, Do::Value, "95", S::ActiveUnacknowledged, P::High, E::Activated, 1000},
          {2000, Do::Shelve, "", S::Normal, P::None, E::Shelved, 2000, true},
          {3000, Do::Value, "10", S::Normal, P::None, std::nullopt, 2000, true},
          {4000, Do::Value, "95", S::Normal, P::None, std::nullopt, 2000, true},
          {2000 + 15 * 60 * 1000 - 1, Do::CheckShelving, "", S::Normal, P::None, std::nullopt, 2000, true},
          {2000 + 15 * 60 * 1000, Do::CheckShelving, "", S::ActiveUnacknowledged, P::High, E::Activated,
           2000 + 15 * 60 * 1000}}},
        {"unshelved by hand with the condition gone",
         {{1000, Do::Value, "95", S::ActiveUnacknowledged, P::High, E::Activated, 1000},
          {2000, Do::Shelve, "", S::Normal, P::None, E::Shelved, 2000, true},
          {3000, Do::Value, "10", S::Normal, P::None, std::nullopt, 2000, true},
          {4000, Do::Unshelve, "", S::Normal, P::None, E::Unshelved, 4000}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh panel for each case, so no state, history or time carries over from the case
        // before.
        Panel p;
        const AlarmModel &alarms = p.alarms;
        const qint64 &clock = p.clock;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step &s = c.steps[i];
            SCOPED_TRACE(i);
            const qsizetype before = alarms.history().size();
            p.run(s);
            const AlarmModel::LineAlarm &a = alarms.line(0);
            EXPECT_EQ(a.State, s.state);
            EXPECT_EQ(a.Priority, s.priority);
            EXPECT_EQ(a.Shelved, s.shelved);
            if (s.since != 0) {
                EXPECT_EQ(a.SinceMs, T0 + s.since);
            }
            if (s.recorded) {
                // More than one new record is allowed here. The checks look at the last one only.
                ASSERT_GT(alarms.history().size(), before);
                const AlarmRecord &r = alarms.history().at(alarms.history().size() - 1);
                EXPECT_EQ(r.Event, *s.recorded);
                EXPECT_EQ(r.TimeMs, clock);
                EXPECT_EQ(r.State, s.state);
                EXPECT_EQ(r.Caption, u"Speed"_s);
            } else {
                EXPECT_EQ(alarms.history().size(), before);
            }
        }
    }
}

TEST_F(AlarmModelTest, AcknowledgementsThatCannotBeDoneChangeNothing)
{
    using R = AlarmModel::Result;
    EXPECT_EQ(alarms.acknowledge(0, u"anna"_s), R::NotInAlarm);
    // The panel has two lines, so 7 is outside it.
    EXPECT_EQ(alarms.acknowledge(7, u"anna"_s), R::NoSuchLine);
    // Zero seconds and one second over the maximum are both refused as a bad time, even though the
    // line is not in alarm either.
    EXPECT_EQ(alarms.shelve(0, 0, u"anna"_s), R::BadTime);
    EXPECT_EQ(alarms.shelve(0, AlarmModel::MaxShelveSeconds + 1, u"anna"_s), R::BadTime);
    EXPECT_EQ(alarms.unshelve(0, u"anna"_s), R::NotInAlarm);
    // None of the refused calls may leave a record.
    EXPECT_EQ(alarms.history().size(), 0);

    clock += 1000;
    model.receiveValue(0, u"95"_s);
    EXPECT_EQ(alarms.acknowledge(0, u"anna"_s), R::Done);
    const qsizetype records = alarms.history().size();
    // The second operator neither replaces the first name nor adds a record.
    EXPECT_EQ(alarms.acknowledge(0, u"bert"_s), R::AlreadyAcknowledged);
    EXPECT_EQ(alarms.line(0).AcknowledgedBy, u"anna"_s);
    EXPECT_EQ(alarms.history().size(), records);
    EXPECT_EQ(alarms.history().at(records - 1).By, u"anna"_s);
}

TEST_F(AlarmModelTest, CurrentAlarmsComeByPriorityThenAgeAndAcknowledgeAllTakesEach)
{
    clock += 1000;
    model.receiveValue(1, u"60"_s); // Load: a warning, first
    clock += 1000;
    model.receiveValue(0, u"95"_s); // Speed: an alarm, later
    // Speed comes first although Load is older: priority is compared before age.
    EXPECT_EQ(alarms.currentAlarms(), (QList<int>{0, 1}));
    EXPECT_EQ(alarms.unacknowledgedCount(), 2);
    // Returns how many alarms it took, so the same call a moment later gives 0.
    EXPECT_EQ(alarms.acknowledgeAll(u"anna"_s), 2);
    EXPECT_EQ(alarms.unacknowledgedCount(), 0);
    EXPECT_EQ(alarms.currentAlarms(), (QList<int>{0, 1})); // acknowledged, still active
    EXPECT_EQ(alarms.acknowledgeAll(u"anna"_s), 0);
    clock += 1000;
    alarms.shelve(0, 60, u"anna"_s);
    // A shelved line leaves the list even though its value is still over the limit.
    EXPECT_EQ(alarms.currentAlarms(), (QList<int>{1}));
}

// A flood that crosses the limit with every value changes the state once per
// frame: the first change at once, the rest judged once at the frame's end.
TEST_F(AlarmModelTest, AFloodAcrossALimitChangesTheStateOncePerFrame)
{
    QSignalSpy changes(&alarms, &AlarmModel::alarmChanged);
    clock += 1000;
    // The clock stands still, so all 5000 values fall into one frame. The first 95 enters the
    // alarm at once and the rest wait. The last index, 4999, is odd, so the flood ends on 10.
    for (int i = 0; i < 5000; ++i)
        model.receiveValue(0, i % 2 == 0 ? u"95"_s : u"10"_s);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(alarms.line(0).State, S::ActiveUnacknowledged);
    clock += AlarmModel::FrameMs;
    alarms.flushPending();
    // Judged as the flood left it: the last value was back inside.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(alarms.line(0).State, S::ReturnedUnacknowledged);
    // One record for entering and one for returning. The crossings between them leave none.
    EXPECT_EQ(alarms.history().size(), 2);

    // Through the model's own frame timer, with the real event loop.
    alarms.setClock({});
    model.receiveValue(0, u"95"_s);
    EXPECT_EQ(changes.count(), 3);
    // The bound is inclusive on purpose: index 1000 is even and sends 10, which ends the flood
    // inside the limits. Stopping at 999 would end on 95, the state already reached, and no fourth
    // change would come.
    for (int i = 0; i <= 1000; ++i)
        model.receiveValue(0, i % 2 == 0 ? u"10"_s : u"95"_s);
    // Runs the event loop until the frame timer has judged the flood, or gives up after five
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes.count() == 4; }, 5000));
    EXPECT_EQ(alarms.line(0).State, S::ReturnedUnacknowledged);
    // Waits some frames longer to show that no late change follows.
    QTest::qWait(3 * AlarmModel::FrameMs);
    EXPECT_EQ(changes.count(), 4);
}

TEST_F(AlarmModelTest, TheHistoryStaysWithinItsBoundUnderAFlood)
{
    alarms.history().setMaxEntries(100);
    for (int i = 0; i < 5000; ++i) {
        // A whole frame passes before each value, so each crossing is judged at once and leaves a
        // record, far more than the 100 allowed.
        clock += AlarmModel::FrameMs;
        model.receiveValue(0, i % 2 == 0 ? u"95"_s : u"10"_s);
    }
    EXPECT_EQ(alarms.history().size(), 100);
    EXPECT_LE(alarms.history().bytes(), AlarmHistory::MaxBytes);
    // The newest record has the time of the last value, so the old ones were dropped and not the
    // new.
    EXPECT_EQ(alarms.history().at(99).TimeMs, clock);
}

TEST_F(AlarmModelTest, UnacknowledgedAlarmsAreReadBackByCaption)
{
    clock += 1000;
    model.receiveValue(0, u"95"_s);
    clock += 1000;
    model.receiveValue(1, u"95"_s);
    alarms.acknowledge(1, u"anna"_s); // acknowledged: not kept
    const QByteArray json = alarms.unacknowledgedJson();
    ASSERT_FALSE(json.isEmpty());

    PanelModel again;
    again.setLineCount(2);
    // The two lines have changed places and one caption is in capitals, so the alarm can only be
    // found by its caption, with case ignored.
    again.setLine(0, {u"Load"_s, QString(), u"%.1f"_s, u"-"_s, clNone, true});
    again.setLine(1, {u"SPEED"_s, QString(), u"%.1f"_s, u"-"_s, clNone, true});
    AlarmModel restored(again);
    const AlarmModel::RestoreResult result = restored.restore(json);
    EXPECT_EQ(result.restored, 1);
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_EQ(restored.line(1).State, S::ActiveUnacknowledged);
    EXPECT_EQ(restored.line(1).Priority, P::High);
    // The start time is that of the original alarm, not the time of restoring.
    EXPECT_EQ(restored.line(1).SinceMs, T0 + 1000);
    // The value is kept as the line's format shows it, so 95 comes back as 95.0.
    EXPECT_EQ(restored.line(1).Value, u"95.0"_s);
    EXPECT_EQ(restored.line(0).State, S::Normal);
    EXPECT_EQ(restored.history().at(0).Event, E::Restored);
    // Acknowledged with the value still unknown: over.
    EXPECT_EQ(restored.acknowledge(1, u"anna"_s), AlarmModel::Result::Done);
    EXPECT_EQ(restored.line(1).State, S::Normal);

    alarms.acknowledgeAll(u"anna"_s);
    // With nothing left to acknowledge the result is an empty byte array, not a document with an
    // empty list.
    EXPECT_TRUE(alarms.unacknowledgedJson().isEmpty());
    // JSON that breaks off, an array where an object is expected, and a version number that is not
    // accepted. Each must give an error and restore nothing.
    for (const QByteArray &bad : {QByteArray("{"), QByteArray("[]"), QByteArray(R"({"version":2,"alarms":[]})")}) {
        AlarmModel other(again);
        const AlarmModel::RestoreResult r = other.restore(bad);
        EXPECT_FALSE(r.error.isEmpty()) << bad.constData();
        EXPECT_EQ(r.restored, 0);
    }
}

} // namespace

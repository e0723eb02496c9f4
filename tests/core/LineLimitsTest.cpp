// Limits on a line: the limit state with its deadband, text values, the checks on
// limits, stale marking on the model's clock, the bounded history and its
// statistics, and the alarm packet.
#include "LineHistory.h"
#include "LineLimits.h"
#include "PanelModel.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

using S = LimitState;

// Checks the limit functions directly with plain values, then through a PanelModel whose clock is
// a number the tests move. The table rows run through EvaluateLimits one value at a time, each
// returned state going in as the previous one for the next value. ClockedModel delivers a value as
// setText followed by valueReceived, and the tests listen to the model's signals for alarm packets
// and stale marks. The history is filled through the model first and then on its own with explicit
// times. Tests that change the default QLocale put the saved one back.
LineLimits fourLimits(double deadband)
{
    LineLimits l;
    l.LowAlarm = 10;
    l.LowWarning = 20;
    l.HighWarning = 80;
    l.HighAlarm = 90;
    l.Deadband = deadband;
    return l;
}

struct Crossing
{
    const char *name;
    // How far a value has to come back inside a limit before the state is left: at 2, a HighAlarm
    // entered above 90 still holds at 88.5 and drops to HighWarning at 88.
    double deadband;
    std::vector<double> values;
    // One state for each entry of values: the test indexes both with the same counter, so a
    // shorter list would be read past its end.
    std::vector<S> states;
};

// Each row feeds its values in order, every state following from the one before.
const Crossing Crossings[] = {
    // At a limit itself a value is inside it, so at an alarm limit it is still beyond the warning.
    {"AtEachLimitIsInside", 0, {20, 80, 90, 10}, {S::Normal, S::Normal, S::HighWarning, S::LowWarning}},
    {"UpThroughHighLimits", 0, {50, 80.5, 90.5, 95}, {S::Normal, S::HighWarning, S::HighAlarm, S::HighAlarm}},
    {"DownFromHighAlarm", 0, {95, 90, 85, 80, 50}, {S::HighAlarm, S::HighWarning, S::HighWarning, S::Normal, S::Normal}},
    {"DownThroughLowLimits", 0, {50, 19.9, 9.9, 0}, {S::Normal, S::LowWarning, S::LowAlarm, S::LowAlarm}},
    {"UpFromLowAlarm", 0, {5, 10, 20, 21}, {S::LowAlarm, S::LowWarning, S::Normal, S::Normal}},
    {"HighAlarmHeldWithinDeadband",
     2,
     {91, 89, 88.5, 88, 95},
     {S::HighAlarm, S::HighAlarm, S::HighAlarm, S::HighWarning, S::HighAlarm}},
    {"HighWarningHeldWithinDeadband",
     2,
     {81, 79, 78.1, 78, 80, 81},
     {S::HighWarning, S::HighWarning, S::HighWarning, S::Normal, S::Normal, S::HighWarning}},
    {"LowAlarmHeldWithinDeadband",
     2,
     {9, 11, 11.9, 12, 10},
     {S::LowAlarm, S::LowAlarm, S::LowAlarm, S::LowWarning, S::LowWarning}},
    {"DeadbandDoesNotWidenEntry", 2, {50, 80, 20}, {S::Normal, S::Normal, S::Normal}},
    {"JumpBetweenAlarms", 2, {95, 5, 95}, {S::HighAlarm, S::LowAlarm, S::HighAlarm}},
};

// googletest finds this overload through the argument's namespace and shows a failing row by its
// name instead of its raw bytes.
void PrintTo(const Crossing &c, std::ostream *os)
{
    *os << c.name;
}

class LimitCrossing : public ::testing::TestWithParam<Crossing>
{
};

TEST_P(LimitCrossing, FollowsTheValues)
{
    const Crossing &c = GetParam();
    const LineLimits limits = fourLimits(c.deadband);
    S state = S::Normal;
    for (size_t i = 0; i < c.values.size(); ++i) {
        // The state has to be carried along for the deadband rows: with a deadband of 2, 89 is a
        // HighAlarm after 91, but from Normal it would be only a HighWarning.
        state = EvaluateLimits(limits, c.values[i], state);
        EXPECT_EQ(LimitStateName(state), LimitStateName(c.states[i])) << "value " << c.values[i];
    }
}

// The row name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, LimitCrossing, ::testing::ValuesIn(Crossings),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LineLimits, OnlyTheLimitsSetCount)
{
    LineLimits high;
    high.HighAlarm = 90;
    EXPECT_EQ(EvaluateLimits(high, -1e9, S::Normal), S::Normal);
    EXPECT_EQ(EvaluateLimits(high, 91, S::Normal), S::HighAlarm);
    // There is no HighWarning to stop at, so leaving the alarm goes straight to Normal.
    EXPECT_EQ(EvaluateLimits(high, 85, S::HighAlarm), S::Normal);
    EXPECT_EQ(EvaluateLimits(LineLimits(), 1e300, S::Normal), S::Normal);
}

TEST(LineLimits, TextsAreReadAsThePanelReadsValues)
{
    // A default constructed QLocale takes the default of that moment, so this must come before
    // setDefault.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const LineLimits l = fourLimits(0);
    EXPECT_EQ(EvaluateLimitsText(l, u" 95,50"_s, S::Normal), S::HighAlarm);
    EXPECT_EQ(EvaluateLimitsText(l, u"95.50"_s, S::Normal), S::Normal); // no number under a comma locale
    // Text that is no number gives Normal whatever the state before, so OFF ends a HighAlarm.
    EXPECT_EQ(EvaluateLimitsText(l, u"OFF"_s, S::HighAlarm), S::Normal);
    EXPECT_EQ(EvaluateLimitsText(l, u"-"_s, S::Normal), S::Normal);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(EvaluateLimitsText(l, u"  5.25"_s, S::Normal), S::LowAlarm);
    QLocale::setDefault(saved);
}

TEST(LineLimits, RefusesLimitsThatCannotBeUsed)
{
    // Applies one change to limits that pass and tells whether LimitsError then reports something,
    // so a refusal can only come from that change.
    const auto with = [](auto change) {
        LineLimits l = fourLimits(1);
        change(l);
        return LimitsError(l).has_value();
    };
    EXPECT_FALSE(with([](LineLimits &) {}));
    EXPECT_FALSE(with([](LineLimits &l) { l.LowWarning = 10; })); // equal limits are fine
    EXPECT_FALSE(with([](LineLimits &l) {
        l.LowAlarm.reset();
        l.HighWarning.reset();
    }));
    EXPECT_TRUE(with([](LineLimits &l) { l.LowWarning = 85; }));
    // With both warnings unset the two alarms must still be compared with each other: 95 as the
    // low one lies above 90.
    EXPECT_TRUE(with([](LineLimits &l) {
        l.LowAlarm = 95;
        l.LowWarning.reset();
        l.HighWarning.reset();
    }));
    EXPECT_TRUE(with([](LineLimits &l) { l.HighAlarm = 70; }));
    EXPECT_TRUE(with([](LineLimits &l) { l.Deadband = -0.1; }));
    EXPECT_TRUE(with([](LineLimits &l) { l.StaleSeconds = -1; }));
    EXPECT_TRUE(with([](LineLimits &l) { l.TrendSeconds = LineLimits::MaxSeconds + 1; }));
    // Infinity keeps the rising order 10, 20, 80, so the order check alone would let it through.
    EXPECT_TRUE(with([](LineLimits &l) { l.HighAlarm = qInf(); }));
}

TEST(LineLimits, AlarmPacketTextFillsItsPlaceholdersOnce)
{
    EXPECT_EQ(AlarmPacketText(u"Alarm;Line=%caption%;State=%state%;Value=%value%"_s, u"Speed"_s, S::HighAlarm,
                              u"  95.50"_s),
              u"Alarm;Line=Speed;State=HighAlarm;Value=95.50"_s);
    // A caption holding a placeholder is not replaced again; unknown ones stay.
    EXPECT_EQ(AlarmPacketText(u"%CAPTION%/%value%/%other%/%"_s, u"%value%"_s, S::Normal, u"1"_s),
              u"%value%/1/%other%/%"_s);
    // The time is given once and kept as it came, however late the packet goes.
    EXPECT_EQ(AlarmPacketText(u"A;At=%TIME%;V=%value%"_s, u"X"_s, S::LowAlarm, u"2"_s, u"2027-01-03T20:40:00.123Z"_s),
              u"A;At=2027-01-03T20:40:00.123Z;V=2"_s);
    // With no time passed the placeholder is filled with nothing; it does not stay in the text as
    // an unknown one would.
    EXPECT_EQ(AlarmPacketText(u"%time%"_s, u"X"_s, S::LowAlarm, u"2"_s), QString());
    // A packet needs a change of state with an alarm on at least one side: reaching a warning from
    // Normal sends none, while going from one alarm to the other does.
    EXPECT_FALSE(SendsAlarmPacket(S::Normal, S::HighWarning));
    EXPECT_FALSE(SendsAlarmPacket(S::HighAlarm, S::HighAlarm));
    EXPECT_TRUE(SendsAlarmPacket(S::HighWarning, S::HighAlarm));
    EXPECT_TRUE(SendsAlarmPacket(S::HighAlarm, S::Normal));
    EXPECT_TRUE(SendsAlarmPacket(S::HighAlarm, S::LowAlarm));
}

// A model with one existing line "Speed" on a clock the test moves.
struct ClockedModel
{
    // The model's time in milliseconds; a test lets time pass by raising it.
    qint64 ms = 1'000'000;
    PanelModel model;
    ClockedModel()
    {
        // The lambda reads ms through this object, so a new value counts from the model's next
        // look at the clock.
        model.setClock([this] { return ms; });
        model.setLineCount(1);
        model.setLine(0, {u"Speed"_s, QString(), QString(), u"-"_s, clNone, true});
    }
    // Both calls are needed: setText does not signal a text equal to the one shown, so
    // valueReceived is what tells the model that a value came in again.
    void receive(const QString &text)
    {
        model.setText(0, text);
        model.valueReceived(0);
    }
};

TEST(LineLimits, AlarmPacketIsSentOncePerStateChange)
{
    ClockedModel m;
    QStringList sent;
    QObject::connect(&m.model, &PanelModel::alarmPacket, &m.model, [&](int, const QString &text) { sent.append(text); });
    LineLimits l = fourLimits(0);
    l.AlarmPacket = u"Alarm;Line=%caption%;State=%state%;Value=%value%"_s;
    m.model.setLimits(0, l);
    // Nine values, two packets: 95 enters HighAlarm, 96, 97 and 96 stay in it, and 85 leaves it
    // for HighWarning. 84 changes nothing, and OFF goes from a warning to Normal, which touches no
    // alarm.
    for (const QString &v : {u"50"_s, u"85"_s, u"95"_s, u"96"_s, u"97"_s, u"96"_s, u"85"_s, u"84"_s, u"OFF"_s})
        m.receive(v);
    m.receive(u"5"_s);
    // The closing packet still follows the template of the limits being removed and carries the
    // last value, 5.
    m.model.setLimits(0, LineLimits()); // limits off: the alarm is left
    EXPECT_EQ(sent,
              (QStringList{u"Alarm;Line=Speed;State=HighAlarm;Value=95"_s,
                           u"Alarm;Line=Speed;State=HighWarning;Value=85"_s,
                           u"Alarm;Line=Speed;State=LowAlarm;Value=5"_s, u"Alarm;Line=Speed;State=Normal;Value=5"_s}));
}

TEST(LineLimits, TheAlarmPacketCarriesTheValueWithAPoint)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ClockedModel m;
    QStringList sent;
    QObject::connect(&m.model, &PanelModel::alarmPacket, &m.model, [&](int, const QString &text) { sent.append(text); });
    LineLimits l;
    l.HighAlarm = 90;
    l.AlarmPacket = u"%value%"_s;
    m.model.setLimits(0, l);
    m.receive(u"  95,50"_s);
    QLocale::setDefault(saved);
    // The blanks go and the comma becomes a point, but the digits stay as received: 95.50, not
    // 95.5.
    EXPECT_EQ(sent, QStringList{u"95.50"_s});
}

TEST(LineLimits, StaleMarkingFollowsTheClock)
{
    ClockedModel m;
    std::vector<bool> marks;
    QObject::connect(&m.model, &PanelModel::lineChanged, &m.model, [&](int, PanelModel::LinePart what) {
        if (what == PanelModel::LinePart::Stale)
            marks.push_back(m.model.isStale(0));
    });
    EXPECT_FALSE(m.model.checkStale()); // nothing to time
    LineLimits l;
    l.StaleSeconds = 5;
    m.model.setLimits(0, l);
    m.ms += 4999;
    // The result says that some line has to be timed, not that one is stale: at 4999 ms it is true
    // while the line is still fresh.
    EXPECT_TRUE(m.model.checkStale());
    EXPECT_FALSE(m.model.isStale(0));
    // The limit itself counts as stale, at exactly 5000 ms.
    m.ms += 1;
    m.model.checkStale();
    EXPECT_TRUE(m.model.isStale(0));
    EXPECT_EQ(m.model.valueAgeMs(0), 5000);
    EXPECT_EQ(m.model.line(0).Text, u"-"_s); // the text is still there to read
    m.receive(u"-"_s);                       // the same text again refreshes it
    EXPECT_FALSE(m.model.isStale(0));
    m.ms += 6000;
    m.model.checkStale();
    // Removing the limits from a stale line clears its mark, which gives the last false in the
    // list.
    m.model.setLimits(0, LineLimits());
    EXPECT_EQ(marks, (std::vector<bool>{true, false, true, false}));
}

TEST(LineHistory, KeepsOnePointPerFrameAndStaysBoundedUnderAFlood)
{
    ClockedModel m;
    LineLimits l;
    l.TrendSeconds = 60;
    m.model.setLimits(0, l);
    // Three values within one frame: the newest stays.
    for (const QString &v : {u"1"_s, u"2"_s, u"3"_s})
        m.receive(v);
    // A text that is no number adds no point and leaves the 3 in place.
    m.receive(u"not a number"_s);
    ASSERT_EQ(m.model.history(0).size(), 1);
    EXPECT_EQ(m.model.history(0).at(0).Value, 3);

    for (int i = 0; i < 200'000; ++i) {
        m.ms += 1;
        m.receive(QString::number(i));
    }
    const LineHistory &h = m.model.history(0);
    EXPECT_EQ(h.size(), LineHistory::Capacity);
    EXPECT_LE(h.bytes(), LineHistory::MaxBytes);
    EXPECT_EQ(h.at(h.size() - 1).Value, 199'999);
    // Dividing a time by slotMs gives its slot number; a strict rise means that no two points
    // share a slot.
    for (int i = 1; i < h.size(); ++i)
        ASSERT_GT(h.at(i).Ms / h.slotMs(), h.at(i - 1).Ms / h.slotMs());
    // A long window widens the slots so that it fits the buffer.
    LineHistory day;
    day.setWindowSeconds(LineLimits::MaxSeconds);
    EXPECT_GE(day.slotMs() * LineHistory::Capacity, qint64(LineLimits::MaxSeconds) * 1000);
}

TEST(LineHistory, StatisticsOverTheWindowAndTheirReset)
{
    LineHistory h;
    h.setWindowSeconds(10);
    EXPECT_EQ(h.stats(0).Count, 0);
    EXPECT_FALSE(h.stats(0).Mean);
    h.add(0, 100); // falls out of the window below
    h.add(5000, 4);
    h.add(6000, -2);
    h.add(7000, 7);
    // At 12000 a window of 10 s reaches back to 2000, so the 100 is out; 4, -2 and 7 add up to 9,
    // a mean of 3.
    HistoryStats s = h.stats(12000);
    EXPECT_EQ(s.Count, 3);
    EXPECT_EQ(s.Min, -2);
    EXPECT_EQ(s.Max, 7);
    EXPECT_EQ(s.Mean, 3);
    // A reset starts all three again: they cover the same points.
    h.resetStats(7000);
    s = h.stats(12000);
    EXPECT_FALSE(s.Min);
    EXPECT_FALSE(s.Max);
    EXPECT_FALSE(s.Mean);
    EXPECT_EQ(s.Count, 0);
    h.add(8000, 5);
    s = h.stats(12000);
    EXPECT_EQ(s.Min, 5);
    EXPECT_EQ(s.Max, 5);
    EXPECT_EQ(s.Mean, 5);
    EXPECT_EQ(s.Count, 1);
    // The reset touches the statistics only: the points at 5000, 6000, 7000 and 8000 are still in
    // the window.
    EXPECT_EQ(h.window(12000).size(), 4u);
    // A window of 0 turns the history off: the stored points and their memory go, and the next add
    // keeps nothing.
    h.setWindowSeconds(0);
    h.add(9000, 1);
    EXPECT_EQ(h.size(), 0);
    EXPECT_EQ(h.bytes(), 0);
}

} // namespace

// The trend window's logic without widgets: round ticks and the value range,
// limit bands, steps, the time axis's zoom and pan, and the CSV text.
#include "LimitBands.h"
#include "QtPrinters.h"
#include "StepSeries.h"
#include "TrendAxis.h"
#include "TrendCsv.h"
#include "TrendViewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Takes the limits from lowest to highest, so that a row of a table reads along the value axis. A
// nullopt leaves that limit off, and fields not named here keep their defaults.
LineLimits limits(std::optional<double> lowAlarm, std::optional<double> lowWarning, std::optional<double> highWarning,
                  std::optional<double> highAlarm, double deadband = 0)
{
    LineLimits l;
    l.LowAlarm = lowAlarm;
    l.LowWarning = lowWarning;
    l.HighWarning = highWarning;
    l.HighAlarm = highAlarm;
    l.Deadband = deadband;
    return l;
}

// Each row gives two ends and the axis expected for them: Low, High, Step and Decimals. For -3 to
// 7 a step of 1 would take ten intervals, so it is 2, and the ends move out to multiples of it, -4
// and 8. A Step of 0 means the range cannot be divided.
TEST(TrendAxis, TicksAreOneTwoOrFiveTimesAPowerOfTenAndCoverTheRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double low, high;
        AxisTicks ticks;
    } cases[] = {
        {0.5, 99.5, {0, 100, 20, 0}},
        {12.3, 12.7, {12.3, 12.7, 0.1, 1}},
        {-3, 7, {-4, 8, 2, 0}},
        {7, -3, {-4, 8, 2, 0}}, // either order
        {0, 1, {0, 1, 0.2, 1}},
        {0.001, 0.0042, {0.001, 0.005, 0.001, 3}},
        {-1250, -170, {-1500, 0, 500, 0}}, // 200 would take seven
        {1e6, 1.3e6, {1e6, 1.3e6, 5e4, 0}},
        {50, 50, {49.4, 50.6, 0.2, 1}}, // one value: a range around it
        {0, 0, {-0.6, 0.6, 0.2, 1}},
        {0, inf, {0, 1, 0, 0}}, // nothing to divide
        {-1e308, 1e308, {-1e308, 1e308, 0, 0}},
    };
    for (const auto &c : cases) {
        const AxisTicks t = NiceTicks(c.low, c.high);
        const std::string row = std::to_string(c.low) + ".." + std::to_string(c.high);
        // Multiples of steps like 0.1 are not exact in binary, so the ends may be off by a
        // billionth of a step. Where the step is 0 the tolerance is 0 too, and they must match
        // exactly.
        EXPECT_NEAR(t.Low, c.ticks.Low, std::abs(c.ticks.Step) * 1e-9) << row;
        EXPECT_NEAR(t.High, c.ticks.High, std::abs(c.ticks.Step) * 1e-9) << row;
        EXPECT_DOUBLE_EQ(t.Step, c.ticks.Step) << row;
        EXPECT_EQ(t.Decimals, c.ticks.Decimals) << row;
        // The undivided rows are left out: their step would be a divisor of zero, and an axis of 0
        // to 1 cannot cover infinity. From -1e308 to 1e308 both ends are finite, but their
        // distance overflows a double.
        if (t.Step > 0) {
            EXPECT_LE(t.Low, std::min(c.low, c.high)) << row;
            EXPECT_GE(t.High, std::max(c.low, c.high)) << row;
            EXPECT_LE(std::round((t.High - t.Low) / t.Step), MaxTickIntervals) << row;
        }
    }
}

TEST(TrendAxis, TheRangeShowsTheValuesDrawnAndANearbyLimit)
{
    // Points are time and value, and a value holds until the next point. The view from 12 to 25
    // thus starts with the 1 set at 10 and takes in the 9 set at 20. Before the first point there
    // is nothing to show.
    const QList<QPointF> points = {{0, 5}, {10, 1}, {20, 9}, {30, 4}};
    const struct
    {
        double left, right;
        std::optional<ValueRange> shown;
    } views[] = {
        {0, 30, ValueRange{1, 9}},  {12, 25, ValueRange{1, 9}}, // 1 still holds at 12
        {10, 15, ValueRange{1, 1}}, {31, 40, ValueRange{4, 4}}, // the newest holds on
        {-10, -1, std::nullopt},
    };
    for (const auto &v : views)
        EXPECT_EQ(ShownValues(points, v.left, v.right), v.shown) << v.left << ".." << v.right;
    EXPECT_EQ(ShownValues({}, 0, 10), std::nullopt);

    // A limit widens the range only when it is near, measured by the spread of the values. For 40
    // to 60 the limits 30 and 75 are 10 and 15 away and come in, while 90 is 30 away and stays
    // out. A single value has no spread, so a tenth of it counts: around 50 that is 5, which takes
    // in 54 but not 56. With no values the limits alone make the range, and with neither it is 0
    // to 1.
    const struct
    {
        std::optional<ValueRange> values;
        LineLimits limits;
        ValueRange plotted;
    } ranges[] = {
        {ValueRange{40, 60}, limits(std::nullopt, 30, 75, 90), {30, 75}},           // both near: in view
        {ValueRange{40, 60}, limits(0, std::nullopt, std::nullopt, 200), {40, 60}}, // far: left out
        {ValueRange{40, 85}, limits(std::nullopt, std::nullopt, 80, 90), {40, 90}}, // beyond the warning
        {ValueRange{50, 50}, limits(std::nullopt, std::nullopt, 54, 56), {50, 54}}, // a tenth of one value
        {std::nullopt, limits(10, std::nullopt, 30, std::nullopt), {10, 30}},
        {std::nullopt, LineLimits(), {0, 1}},
    };
    for (const auto &r : ranges)
        EXPECT_EQ(PlotRange(r.values, r.limits), r.plotted);

    // A view of a few seconds needs milliseconds to tell its ticks apart; a minute does not.
    EXPECT_EQ(TimeAxisFormat(60'000), u"HH:mm:ss"_s);
    EXPECT_EQ(TimeAxisFormat(5'000), u"HH:mm:ss.zzz"_s);
}

TEST(LimitBands, WarningsRunToTheirAlarmsAndAllAreCutToTheAxis)
{
    // In an expected band, true stands for alarm and false for warning, followed by its lower and
    // upper end. A warning with no alarm beyond it runs to the end of the axis, as 80 does up to
    // 100. Where warning and alarm are both 90 the warning band would have no height, and none is
    // made.
    const struct
    {
        LineLimits limits;
        double low, high;
        std::vector<LimitBand> bands;
    } cases[] = {
        {limits(10, 20, 80, 90), 0, 100, {{true, 0, 10}, {false, 10, 20}, {false, 80, 90}, {true, 90, 100}}},
        {limits(std::nullopt, std::nullopt, 80, std::nullopt), 0, 100, {{false, 80, 100}}},
        {limits(std::nullopt, 20, std::nullopt, 90), 0, 100, {{false, 0, 20}, {true, 90, 100}}},
        {limits(10, 20, 80, 90), 30, 85, {{false, 80, 85}}}, // the rest out of view
        {limits(10, 20, 80, 90), 95, 99, {{true, 95, 99}}},
        {limits(10, 20, 90, 90), 0, 100, {{true, 0, 10}, {false, 10, 20}, {true, 90, 100}}}, // equal limits
        {LineLimits(), 0, 100, {}},
    };
    for (const auto &c : cases) {
        const std::vector<LimitBand> bands = LimitBands(c.limits, c.low, c.high);
        EXPECT_EQ(bands, c.bands) << c.low << ".." << c.high << " " << bands.size();
        EXPECT_LE(bands.size(), size_t(MaxLimitBands));
    }
}

TEST(StepSeries, EachValueHoldsLevelUntilTheNext)
{
    // Each change gives two points at the same time, the old value and then the new, which draws
    // the upright edge: at 10 first 4, then -2. The second argument carries the last value on to
    // that time; without it the line ends at the last point.
    EXPECT_EQ(StepPoints({{0, 4}, {10, -2}, {25, 7}}, 40),
              QList<QPointF>({{0, 4}, {10, 4}, {10, -2}, {25, -2}, {25, 7}, {40, 7}}));
    EXPECT_EQ(StepPoints({{0, 4}, {10, -2}}), QList<QPointF>({{0, 4}, {10, 4}, {10, -2}}));
    EXPECT_EQ(StepPoints({{5, 1}}, 5), QList<QPointF>({{5, 1}})); // nothing to hold on to
    EXPECT_TRUE(StepPoints({}, 10).isEmpty());
}

TEST(TrendViewport, FollowsUntilZoomedOrPannedAndStaysInsideTheTrendTime)
{
    // The viewport has no clock of its own: each call that depends on the present is given it in
    // milliseconds. While following, the range ends at that time, so the same viewport answers
    // differently for 100'000 and 101'000.
    TrendViewport v;
    v.setFullSpan(60'000);
    EXPECT_TRUE(v.following());
    EXPECT_EQ(v.range(100'000), (TimeRange{40'000, 100'000}));
    EXPECT_EQ(v.range(101'000), (TimeRange{41'000, 101'000}));

    // Zoom in by half around three quarters: that time stays three quarters across.
    v.zoom(0.5, 85'000, 100'000);
    EXPECT_FALSE(v.following());
    // The span goes from 60'000 to 30'000, and 85'000 keeps three quarters of it on its left:
    // 85'000 - 22'500 = 62'500.
    EXPECT_EQ(v.range(100'000), (TimeRange{62'500, 92'500}));
    EXPECT_EQ(v.range(200'000), (TimeRange{62'500, 92'500})); // paused: time goes on without it

    // Panning stops at now and at the start of the trend time.
    v.pan(-5'000, 100'000);
    EXPECT_EQ(v.range(100'000), (TimeRange{57'500, 87'500}));
    // A pan that goes too far is stopped, not cut short: the end would come to 137'500 and is held
    // at 100'000, and the start follows so that the span stays 30'000. The pan back stops at
    // 40'000 in the same way.
    v.pan(50'000, 100'000);
    EXPECT_EQ(v.range(100'000), (TimeRange{70'000, 100'000}));
    v.pan(-90'000, 100'000);
    EXPECT_EQ(v.range(100'000), (TimeRange{40'000, 70'000}));

    // The span stays between the least and the trend time.
    for (int i = 0; i < 40; ++i)
        v.zoom(0.5, 50'000, 100'000);
    // Forty halvings would leave far less than a millisecond, so the least span must have stopped
    // them. The span is a difference of two large times, hence the tolerance.
    EXPECT_NEAR(v.range(100'000).span(), TrendViewport::MinSpanMs, 1e-6);
    v.zoom(1e9, 50'000, 100'000);
    EXPECT_EQ(v.range(100'000), (TimeRange{40'000, 100'000}));

    // Follow keeps the span; reset takes the whole trend time again.
    v.zoom(0.25, 100'000, 100'000);
    v.follow();
    EXPECT_TRUE(v.following());
    EXPECT_EQ(v.range(130'000), (TimeRange{115'000, 130'000}));
    // Pausing fixes the range as it stands at the time given, so asking again at 150'000 gives the
    // same one.
    v.pause(130'000);
    EXPECT_EQ(v.range(150'000), (TimeRange{115'000, 130'000}));
    v.reset();
    EXPECT_EQ(v.range(150'000), (TimeRange{90'000, 150'000}));

    // A new trend time: the whole view takes it, a zoomed one keeps its span when it fits.
    v.setFullSpan(120'000);
    EXPECT_EQ(v.range(150'000).span(), 120'000);
    v.zoom(0.5, 150'000, 150'000);
    v.setFullSpan(100'000);
    // Half of 120'000 is 60'000, which fits into a trend time of 100'000 and is kept. It does not
    // fit into 30'000, and the span shrinks to that.
    EXPECT_EQ(v.range(150'000).span(), 60'000);
    v.setFullSpan(30'000);
    EXPECT_EQ(v.range(150'000).span(), 30'000);
}

TEST(TrendCsv, FieldsAreQuotedAsRfc4180AndNamesAreSafe)
{
    // Only a comma, a quote or a line break brings quotes around a field, and quotes inside are
    // doubled. Other text, such as the degree sign, and the empty field stay bare.
    const struct
    {
        const char16_t *text, *field;
    } fields[] = {
        {u"Level", u"Level"},
        {u"a,b", u"\"a,b\""},
        {u"Tank \"A\"", u"\"Tank \"\"A\"\"\""},
        {u"two\nlines", u"\"two\nlines\""},
        {u"°C", u"°C"},
        {u"", u""},
    };
    for (const auto &f : fields)
        EXPECT_EQ(CsvField(QString::fromUtf16(f.text)), QString::fromUtf16(f.field));

    const QDate day(2027, 1, 3);
    // Characters that file systems refuse, and control characters, each become an underscore, and
    // spaces and dots at both ends are dropped. So "../.." comes down to "_" and cannot lead out
    // of its directory. Where nothing is left, the name is "trend".
    const struct
    {
        const char16_t *caption, *name;
    } names[] = {
        {u"Speed", u"Speed-2027-01-03.csv"},
        {u"Supply °C", u"Supply °C-2027-01-03.csv"},
        {u"a/b\\c:d*e?f\"g<h>i|j", u"a_b_c_d_e_f_g_h_i_j-2027-01-03.csv"},
        {u"tab\there", u"tab_here-2027-01-03.csv"},
        {u" ..x.. ", u"x-2027-01-03.csv"},
        {u"../..", u"_-2027-01-03.csv"},
        {u"", u"trend-2027-01-03.csv"},
        {u" . ", u"trend-2027-01-03.csv"},
    };
    for (const auto &n : names)
        EXPECT_EQ(CsvFileName(QString::fromUtf16(n.caption), day), QString::fromUtf16(n.name));
}

TEST(TrendCsv, RowsCarryTimeWithOffsetCaptionValueUnitAndState)
{
    const qint64 t0 = QDateTime(QDate(2027, 1, 3), QTime(17, 20, 1, 123), QTimeZone::utc()).toMSecsSinceEpoch();
    // The same moment is written in each zone's local time with its offset: 17:20 UTC is 18:20 at
    // +01:00 and 11:50 at -05:30.
    EXPECT_EQ(CsvTime(t0, QTimeZone(3600)), u"2027-01-03T18:20:01.123+01:00"_s);
    EXPECT_EQ(CsvTime(t0, QTimeZone(-5 * 3600 - 1800)), u"2027-01-03T11:50:01.123-05:30"_s);
    EXPECT_EQ(CsvTime(t0, QTimeZone::utc()), u"2027-01-03T17:20:01.123Z"_s);
    EXPECT_EQ(CsvTime(t0, QTimeZone(0)), u"2027-01-03T17:20:01.123Z"_s); // no offset is UTC

    // Deadband 2: 89 stays in alarm after 95, 87 is back to the warning.
    const LineLimits l = limits(std::nullopt, 10, 80, 90, 2);
    // The state depends on the points before, so their order matters. The alarm at 90 is left only
    // below 90 - 2 = 88, and the low warning at 10 only above 12, which 12.3 just passes.
    const std::vector<CsvPoint> points = {{t0, 50},        {t0 + 1000, 85},  {t0 + 2000, 95},  {t0 + 3000, 89},
                                          {t0 + 4000, 87}, {t0 + 5000, 0.1}, {t0 + 6000, 12.3}};
    // Compared as UTF-8 bytes, so the encoding of the unit and the CRLF after each row are checked
    // too.
    EXPECT_EQ(TrendCsvText(u"Tank \"A\", level"_s, u"m³"_s, l, points, QTimeZone(3600)),
              QStringLiteral("time,caption,value,unit,state\r\n"
                             "2027-01-03T18:20:01.123+01:00,\"Tank \"\"A\"\", level\",50,m³,normal\r\n"
                             "2027-01-03T18:20:02.123+01:00,\"Tank \"\"A\"\", level\",85,m³,warning\r\n"
                             "2027-01-03T18:20:03.123+01:00,\"Tank \"\"A\"\", level\",95,m³,alarm\r\n"
                             "2027-01-03T18:20:04.123+01:00,\"Tank \"\"A\"\", level\",89,m³,alarm\r\n"
                             "2027-01-03T18:20:05.123+01:00,\"Tank \"\"A\"\", level\",87,m³,warning\r\n"
                             "2027-01-03T18:20:06.123+01:00,\"Tank \"\"A\"\", level\",0.1,m³,warning\r\n"
                             "2027-01-03T18:20:07.123+01:00,\"Tank \"\"A\"\", level\",12.3,m³,normal\r\n")
                  .toUtf8());
    EXPECT_EQ(TrendCsvText(u"x"_s, QString(), LineLimits(), {}, QTimeZone::utc()), "time,caption,value,unit,state\r\n");
    // An empty unit still has its field, seen as two commas in a row, and without limits the state
    // is normal.
    EXPECT_EQ(TrendCsvText(u"x"_s, QString(), LineLimits(), {{t0, -2}}, QTimeZone::utc()),
              "time,caption,value,unit,state\r\n2027-01-03T17:20:01.123Z,x,-2,,normal\r\n");
}

} // namespace

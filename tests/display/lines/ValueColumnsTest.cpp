// The main window's value lines as columns: values of different formats lined up
// on the decimal separator, units and sparklines each at one x whatever the
// captions and units, and a stale value that keeps its limit colour.
#include "LinesFixture.h"

#include "PanelModel.h"
#include "TColor.h"
#include "TNexoCmdProtocol5X.h"

#include <QImage>

namespace {

// Puts the panel's clock in the test's hands: trend and stale times follow ms, which a test moves
// on itself, so nothing here waits for real seconds to pass.
class ValueColumns : public LinesFixture
{
protected:
    void SetUp() override
    {
        LinesFixture::SetUp();
        // The clock reads ms anew at each call, so raising ms is enough to move time. It is set
        // after the base set-up because model() goes through the dialog.
        model().setClock([this] { return ms; });
    }

    PanelModel &model() const { return *dialog()->FPanel; }

    // Feeds a packet in through the protocol object instead of setting the line, so values reach
    // the lines by caption, as in "SetValue;Temp=95".
    void receive(const QString &packet) const
    {
        dialog()->NexoCmdProtocol5X->injectPacket(QStringLiteral("Simulator"), packet);
    }

    qint64 ms = 50'000;
};

TEST_F(ValueColumns, FormatsOfDifferentWidthsLineUpAndSparklinesShareAColumn)
{
    replaceCaptions({{QStringLiteral("Speed"), QStringLiteral("km/h")},
                     {QStringLiteral("Pressure in the tank"), QStringLiteral("bar")},
                     {QStringLiteral("T"), QStringLiteral("m³/h")}});
    // The formats leave four, four and five places before the separator and one, two and two after
    // it, so padding alone would not line the three up.
    editFormat(QStringLiteral("Speed"), QStringLiteral("%6.1f"));
    editFormat(QStringLiteral("Pressure in the tank"), QStringLiteral("%7.2f"));
    editFormat(QStringLiteral("T"), QStringLiteral("%8.2f"));
    for (int i = 0; i < 3; ++i) {
        // Read, changed and written back, so that the line's other limits stay as they are.
        LineLimits l = model().limits(i);
        l.TrendSeconds = 60;
        model().setLimits(i, l);
    }
    ASSERT_TRUE(showWithMainPanelWidth(900));
    for (int step = 0; step < 5; ++step) {
        ms += 1000;
        receive(QStringLiteral("SetValue;Speed=%1;Pressure in the tank=%2;T=%3")
                    .arg(12.3 + step)
                    .arg(1.25 * step)
                    .arg(1234.5 - step));
    }
    // The last step is 4: 12.3 + 4, 1.25 * 4 and 1234.5 - 4, each padded to its format's width.
    // The positions below mean little unless these texts are right, hence the ASSERTs.
    ASSERT_EQ(line(1)->strValue(), QStringLiteral("  16.3"));
    ASSERT_EQ(line(2)->strValue(), QStringLiteral("   5.00"));
    ASSERT_EQ(line(3)->strValue(), QStringLiteral(" 1230.50"));

    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(line(n)->decimalX(), line(1)->decimalX());
        EXPECT_EQ(line(n)->dimensionX(), line(1)->dimensionX());
        EXPECT_EQ(line(n)->sparklineRect().left(), line(1)->sparklineRect().left());
        EXPECT_GE(line(n)->sparklineRect().width(), 80);
        EXPECT_GT(line(n)->sparklineRect().left(), line(n)->dimensionX());
    }
    // Two decimals each: right-aligned.
    EXPECT_EQ(line(2)->valueRect().right(), line(3)->valueRect().right());
}

TEST_F(ValueColumns, AStaleAlarmValueStillShowsTheAlarmColour)
{
    replaceCaptions({{QStringLiteral("Temp"), QStringLiteral("C")}});
    LineLimits l;
    l.HighWarning = 80;
    l.HighAlarm = 90;
    l.StaleSeconds = 5;
    model().setLimits(0, l);
    ASSERT_TRUE(showWithMainPanelWidth(600));
    receive(QStringLiteral("SetValue;Temp=95"));
    ASSERT_EQ(line(1)->ValueColor(), PanelModel::DefaultAlarmColor);
    // Six seconds without a value is more than the five allowed. The check is then called
    // directly, so no timer has to fire.
    ms += 6000;
    dialog()->CheckStaleLines();
    ASSERT_TRUE(line(1)->Stale());

    const QColor alarm = ColorToQColor(PanelModel::DefaultAlarmColor);
    // RGB32 has no alpha, so the comparison below rests on red, green and blue alone.
    const QImage image = line(1)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Only exact matches count, from the divider on, where the value stands. Smoothed edges of the
    // digits are blends with the background and are missed, so the count asked for is small.
    int alarmPixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = line(1)->RightDivider(); x < image.width(); ++x)
            alarmPixels += image.pixelColor(x, y) == alarm ? 1 : 0;
    EXPECT_GE(alarmPixels, 12);
}

} // namespace

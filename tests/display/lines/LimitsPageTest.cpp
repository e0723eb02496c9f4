// The Limits and trends page driven as a user would, and the main window's lines
// following it: value colours beyond the limits, refused edits, stale marking,
// the sparkline and the trend window.
#include "LinesFixture.h"

#include "ColorField.h"
#include "ModalRunner.h"
#include "TColorDialog.h"
#include "TLimitsPage.h"
#include "TNexoCmdProtocol5X.h"
#include "TfrmTrend.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

// Edits go in through the page's grid and values through injected packets; results are read back
// from the model and the lines. Grid rows and model lines count from 0 but line(n) counts from 1,
// so row 1, Temp, is line(2).
class LimitsPage : public LinesFixture
{
protected:
    void SetUp() override
    {
        LinesFixture::SetUp();
        replaceCaptions({{QStringLiteral("Speed"), QStringLiteral("km/h")},
                         {QStringLiteral("Temp"), QStringLiteral("C")},
                         {QStringLiteral("Level"), QStringLiteral("%")}});
        // Time moves only when a test adds to ms, so ages and trend points come out the same on
        // every run. The lambda reads the fixture through this, so the clock must not be called
        // once the fixture is gone.
        model().setClock([this] { return ms; });
        page = dialog()->LimitsPage;
        // The dialog and both tab pages must be in front: isVisible() on the error label is true
        // only when its parents are shown too.
        dialog()->show();
        dialog()->PageControl->setCurrentWidget(dialog()->PanelTabSheet);
        dialog()->PanelPageControl->setCurrentWidget(dialog()->LimitsTabSheet);
    }
    void TearDown() override
    {
        // The runner is set through a static call and would outlive the test that installed it,
        // answering dialogs in the next one.
        ModalRunner::setRunner(nullptr);
        LinesFixture::TearDown();
    }

    PanelModel &model() const { return *dialog()->FPanel; }

    // The user types text into a cell and ends the edit.
    void type(int row, int column, const QString &text) { page->LimitsGrid->item(row, column)->setText(text); }
    QString cell(int row, int column) const { return page->LimitsGrid->item(row, column)->text(); }

    // A packet is a command followed by caption=value pairs, as in SetValue;Temp=85, so a line is
    // addressed by its caption and not by its number.
    void receive(const QString &packet) const
    {
        dialog()->NexoCmdProtocol5X->injectPacket(QStringLiteral("Simulator"), packet);
    }

    qint64 ms = 50'000;
    TLimitsPage *page = nullptr;
};

TEST_F(LimitsPage, ValuesBeyondTheLimitsTakeTheirColoursAndTheLampStaysAsSet)
{
    ASSERT_EQ(page->LimitsGrid->rowCount(), 3);
    EXPECT_EQ(cell(1, TLimitsPage::Caption), QStringLiteral("Temp"));
    type(1, TLimitsPage::HighWarning, QStringLiteral("80"));
    type(1, TLimitsPage::HighAlarm, QStringLiteral("90.5"));
    // The model holds the new limit as soon as the cell's edit ends; there is no separate apply
    // step.
    EXPECT_EQ(model().limits(1).HighAlarm, 90.5);
    EXPECT_TRUE(shown.isEmpty());

    receive(QStringLiteral("SetTagColor;Temp=Lime"));
    // Read once, after the packet has set it, so that each step can show that a value's colour
    // leaves the lamp alone.
    const TColor lamp = line(2)->TagColor();
    // With the limits at 80 and 90.5, a value of exactly 80 is still normal, 85 lies between the
    // two and 95 is beyond both. OFF is no number and comes right after the alarm, so it also
    // shows that the colour is taken back.
    const struct
    {
        const char *value;
        TColor colour;
    } steps[] = {{"50", clNone},
                 {"80", clNone},
                 {"85", PanelModel::DefaultWarningColor},
                 {"95", PanelModel::DefaultAlarmColor},
                 {"OFF", clNone}};
    for (const auto &s : steps) {
        receive(QStringLiteral("SetValue;Temp=%1").arg(QLatin1String(s.value)));
        EXPECT_EQ(line(2)->ValueColor(), s.colour) << s.value;
        EXPECT_EQ(line(2)->TagColor(), lamp);
    }
    EXPECT_EQ(line(1)->ValueColor(), clNone);

    // A new alarm colour, chosen in the colour dialog, shows at once.
    receive(QStringLiteral("SetValue;Temp=95"));
    // Stands in for the user: picks blue and returns true to accept. It must be installed before
    // the click, and the cast holds only while this button opens a TColorDialog.
    ModalRunner::setRunner([](QDialog *d) {
        static_cast<TColorDialog *>(d)->setCurrentColor(QColor(0, 0, 255));
        return true;
    });
    page->btnSetAlarmColor->click();
    EXPECT_EQ(model().alarmColor(), 0xFF0000); // blue, as TColor
    // No packet arrived after the click, so the value 95 already on the line was coloured anew.
    EXPECT_EQ(line(2)->ValueColor(), 0xFF0000);
    EXPECT_FALSE(page->AlarmColorEdit->text().isEmpty());
}

// A refused edit opens no box: the page names the line's caption and the column
// below the grid and marks the cell, until that cell takes a valid value.
TEST_F(LimitsPage, RefusedEditsKeepTheLastValidValue)
{
    // Gives the refusals something to collide with: a low warning of 100 would lie above this 80,
    // so the limits would no longer rise.
    type(0, TLimitsPage::HighWarning, QStringLiteral("80"));
    const LineLimits before = model().limits(0);
    const struct
    {
        int row;
        int column;
        const char *text;
        const char *why;
        const char *where;
    } refused[] = {
        {0, TLimitsPage::LowAlarm, "ten", "not a number", "Speed, Low alarm: "},
        {0, TLimitsPage::LowWarning, "100", "rise", "Speed, Low warning: "},
        {0, TLimitsPage::Deadband, "-1", "negative", "Speed, Deadband: "},
        {0, TLimitsPage::StaleSeconds, "-5", "seconds", "Speed, Stale (s): "},
        {0, TLimitsPage::TrendSeconds, "1.5", "seconds", "Speed, Trend (s): "},
        {2, TLimitsPage::HighAlarm, "x", "not a number", "Level, High alarm: "},
    };
    QTableWidget *grid = page->LimitsGrid;
    // Row 1 is not edited in this test, so its cell in the same column serves as the unmarked
    // background to compare with.
    const auto marked = [&](int row, int column) {
        return !grid->item(row, column)->toolTip().isEmpty()
               && grid->item(row, column)->background() != grid->item(1, column)->background();
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.text);
        type(r.row, r.column, QString::fromLatin1(r.text));
        EXPECT_TRUE(shown.isEmpty());
        const QString error = page->LimitsErrorLabel->text();
        EXPECT_TRUE(page->LimitsErrorLabel->isVisible());
        EXPECT_TRUE(error.startsWith(QLatin1String(r.where))) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(r.why))) << error.toStdString();
        EXPECT_TRUE(marked(r.row, r.column));
        EXPECT_TRUE(grid->item(r.row, r.column)->toolTip().contains(QLatin1String(r.why)));
        EXPECT_EQ(model().limits(0), before);
        EXPECT_EQ(cell(0, TLimitsPage::HighWarning), QStringLiteral("80"));
        // The refused text is replaced by the last valid one. For the columns from StaleSeconds on
        // that is 0, for the limits and the deadband an empty cell; the test relies on that column
        // order.
        EXPECT_EQ(cell(r.row, r.column), r.column >= TLimitsPage::StaleSeconds ? QStringLiteral("0") : QString());
    }
    // A valid value in the marked cell clears the mark and the message.
    type(2, TLimitsPage::HighAlarm, QStringLiteral("95"));
    // The table's last entry refused this very cell, so the message still showing is the one to be
    // cleared. Keep that entry last.
    EXPECT_FALSE(marked(2, TLimitsPage::HighAlarm));
    EXPECT_TRUE(grid->item(2, TLimitsPage::HighAlarm)->toolTip().isEmpty());
    EXPECT_FALSE(page->LimitsErrorLabel->isVisible());
    EXPECT_EQ(model().limits(2).HighAlarm, 95);
    // An emptied limit is no limit.
    type(0, TLimitsPage::HighWarning, QString());
    EXPECT_TRUE(shown.isEmpty());
    // The high warning was the only limit row 0 ever took, so clearing it leaves nothing set; a
    // refused edit that had slipped through would show here.
    EXPECT_TRUE(model().limits(0).isOff());
}

TEST_F(LimitsPage, AStaleValueIsGreyedWithItsAgeAndStillAnswered)
{
    type(0, TLimitsPage::StaleSeconds, QStringLiteral("2"));
    receive(QStringLiteral("SetValue;Speed=12.5"));
    // 2500 ms is past the 2 s limit, and the tip gives the age in whole seconds, "2 s".
    ms += 2500;
    // Called directly, so the test need not wait for the timer; below, the timer is only checked
    // to be running.
    dialog()->CheckStaleLines();
    EXPECT_TRUE(line(1)->Stale());
    EXPECT_TRUE(line(1)->ExtraTip().contains(QStringLiteral("2 s"))) << line(1)->ExtraTip().toStdString();
    EXPECT_FALSE(line(2)->Stale());
    EXPECT_TRUE(dialog()->StaleTimer->isActive());
    EXPECT_EQ(model().line(0).Text, line(1)->strValue());
    // The same text at the same clock time ends the stale state: what counts is that a value
    // arrived, not that it changed.
    receive(QStringLiteral("SetValue;Speed=12.5"));
    EXPECT_FALSE(line(1)->Stale());
    EXPECT_TRUE(line(1)->ExtraTip().isEmpty());
}

TEST_F(LimitsPage, TrendsDrawASparklineAndOpenTheirWindowOnDoubleClick)
{
    // The line needs a real layout before its sparkline can have a rectangle and before it can be
    // double-clicked.
    ASSERT_TRUE(showWithMainPanelWidth(600));
    EXPECT_FALSE(line(3)->hasSparkline());
    type(2, TLimitsPage::TrendSeconds, QStringLiteral("60"));
    EXPECT_TRUE(line(3)->hasSparkline());
    // The points lie one second apart, well inside the 60 s trend. Their minimum is -2, their
    // maximum 7 and their mean (4 - 2 + 7) / 3 = 3.
    for (int v : {4, -2, 7}) {
        ms += 1000;
        receive(QStringLiteral("SetValue;Level=%1").arg(v));
    }
    EXPECT_FALSE(line(3)->sparklineRect().isEmpty());

    QTest::mouseDClick(line(3), Qt::LeftButton);
    auto *trend = dialog()->findChild<TfrmTrend *>();
    ASSERT_NE(trend, nullptr);
    // The trend window counts lines from 0, so line(3) is 2 here.
    EXPECT_EQ(trend->line(), 2);
    trend->refresh();
    EXPECT_EQ(trend->MinimumLabel->text(), QStringLiteral("-2"));
    EXPECT_EQ(trend->MaximumLabel->text(), QStringLiteral("7"));
    EXPECT_EQ(trend->MeanLabel->text(), QStringLiteral("3"));
    // Reset empties the three figures at once, with no refresh, but keeps the recorded points: the
    // export below still writes all three.
    trend->btnReset->click();
    EXPECT_EQ(trend->MinimumLabel->text(), QStringLiteral("-"));
    EXPECT_EQ(trend->MaximumLabel->text(), QStringLiteral("-"));
    EXPECT_EQ(trend->MeanLabel->text(), QStringLiteral("-"));
    EXPECT_EQ(dialog()->OpenTrendWindow(2), trend); // one window per line

    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("level.csv"));
    EXPECT_EQ(trend->exportCsv(csv), std::nullopt);
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Splitting at the line feed alone leaves the carriage return on every row, so the expected
    // texts end in \r.
    const QList<QByteArray> rows = f.readAll().split('\n');
    ASSERT_EQ(rows.size(), 5); // header, three points, the empty end
    EXPECT_EQ(rows[0], "time,caption,value,unit,state\r");
    // The second point. Only the end of the row is compared, as the time in front depends on how
    // the clock is written out.
    EXPECT_TRUE(rows[2].endsWith(",Level,-2,%,normal\r")) << rows[2].toStdString();

    // After the reset all three speak of the same values.
    ms += 1000;
    receive(QStringLiteral("SetValue;Level=66"));
    trend->refresh();
    // Had the points from before the reset still counted, the minimum would be -2 and the mean (4
    // - 2 + 7 + 66) / 4 = 18.75.
    EXPECT_EQ(trend->MinimumLabel->text(), QStringLiteral("66"));
    EXPECT_EQ(trend->MaximumLabel->text(), QStringLiteral("66"));
    EXPECT_EQ(trend->MeanLabel->text(), QStringLiteral("66"));

    // Trend off: no plot, and the line draws as before.
    type(2, TLimitsPage::TrendSeconds, QStringLiteral("0"));
    EXPECT_FALSE(line(3)->hasSparkline());
}

} // namespace

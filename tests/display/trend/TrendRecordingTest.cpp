// The trend window over a recording, driven as a user would: a day of a line
// drawn as its envelope from the recording, the values that came since drawn on,
// a range chosen, and a range of lines exported.
#include "ModalRunner.h"
#include "PanelModel.h"
#include "QtPrinters.h"
#include "RecordingRangeDialog.h"
#include "TfrmTrend.h"
#include "WriteRecording.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineSeries>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// 2027-01-03T20:00:00Z, the window's wall clock.
constexpr qint64 WallMs = qint64(1'799'006'400) * 1000;
constexpr qint64 HourMs = qint64(3600) * 1000;
constexpr qint64 DayMs = 24 * HourMs;
// The widest summary slot: a column's envelope is read from the slots that start
// in it, so it may leave up to this much at its left edge to the column before
// and take in as much past its right edge.
constexpr qint64 SlotMs = 60 * 1000;
constexpr qint64 SpikeMs = WallMs - 10 * HourMs;

struct Point
{
    qint64 ms;
    double value;
};

class TrendRecording : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(u"panel.arx.rec.sqlite"_s);
        // Level every 30 s from 22 h ago to a minute ago, a slow swing with a
        // spike to 500 ten hours ago; Flow beside it, every 10 minutes.
        std::vector<RecordedSample> samples;
        for (qint64 t = WallMs - 22 * HourMs; t <= WallMs - 60 * 1000; t += 30 * 1000) {
            const QString v =
                t == SpikeMs
                    ? u"500"_s
                    : QString::number(50 + 40 * std::sin(double(t % (6 * HourMs)) / double(6 * HourMs) * 6.283), 'f', 3);
            level.push_back({t, v.toDouble()});
            samples.push_back(recordedSample(0, u"Level"_s, u"%"_s, t * 1000, v));
        }
        for (qint64 t = WallMs - 22 * HourMs; t < WallMs; t += 10 * 60 * 1000)
            samples.push_back(recordedSample(1, u"Flow"_s, u"l/s"_s, t * 1000, u"7"_s));
        ASSERT_EQ(writeRecording(path, samples), QStringList());

        model.setClock([this] { return ms; });
        model.setLineCount(2);
        model.setLine(0, {u"Level"_s, u"%"_s, QString(), u"-"_s, clNone, true});
        model.setLine(1, {u"Flow"_s, u"l/s"_s, QString(), u"-"_s, clNone, true});
        LineLimits l;
        l.TrendSeconds = 60;
        model.setLimits(0, l);
    }
    void TearDown() override
    {
        ModalRunner::setRunner(nullptr);
        delete trend;
        QLocale::setDefault(saved);
    }

    void open(bool withRecording = true)
    {
        trend = new TfrmTrend(&model, 0);
        trend->setWallClock([this] { return wall; });
        if (withRecording)
            trend->setRecordingSource([this] { return path; });
        trend->resize(800, 500);
        trend->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(trend));
    }
    // Picks a span as the user does, and waits for its envelope.
    void choose(qint64 spanMs)
    {
        const int index = trend->SpanComboBox->findData(spanMs);
        ASSERT_GE(index, 0);
        trend->SpanComboBox->setCurrentIndex(index);
        Q_EMIT trend->SpanComboBox->activated(index);
        waitForEnvelope();
        // The value axis takes the envelope's range, which may narrow the plot
        // and ask for fewer columns once more.
        QCoreApplication::processEvents();
        trend->refresh();
        waitForEnvelope();
    }
    void waitForEnvelope()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !trend->reading(); }, 10000));
        ASSERT_TRUE(trend->envelope());
        ASSERT_TRUE(trend->envelope()->problem.isEmpty()) << trend->envelope()->problem.toStdString();
    }

    QChart *chart() const { return trend->ChartView->chart(); }
    qint64 left() const
    {
        return qobject_cast<QDateTimeAxis *>(chart()->axes(Qt::Horizontal).value(0))->min().toMSecsSinceEpoch();
    }
    qint64 right() const
    {
        return qobject_cast<QDateTimeAxis *>(chart()->axes(Qt::Horizontal).value(0))->max().toMSecsSinceEpoch();
    }
    // The steps of the values: the line series that belongs to no area.
    QList<QPointF> steps() const
    {
        for (QAbstractSeries *s : chart()->series()) {
            auto *line = qobject_cast<QLineSeries *>(s);
            if (line && line->count() > 0)
                return line->points();
        }
        return {};
    }
    // The recorded values from fromMs up to before toMs.
    std::optional<std::pair<double, double>> dataIn(qint64 fromMs, qint64 toMs) const
    {
        std::optional<std::pair<double, double>> r;
        for (const Point &p : level) {
            if (p.ms < fromMs || p.ms >= toMs)
                continue;
            r = r ? std::make_pair(std::min(r->first, p.value), std::max(r->second, p.value))
                  : std::make_pair(p.value, p.value);
        }
        return r;
    }

    QTemporaryDir dir;
    QString path;
    std::vector<Point> level;
    qint64 ms = 5'000'000;
    qint64 wall = WallMs;
    PanelModel model;
    TfrmTrend *trend = nullptr;
    QLocale saved;
};

TEST_F(TrendRecording, ADayIsDrawnAsItsEnvelopeAndTheValuesSinceAppend)
{
    open();
    EXPECT_TRUE(trend->SpanBar->isVisible());
    choose(DayMs);
    EXPECT_TRUE(trend->showsRecording());
    EXPECT_EQ(left(), WallMs - DayMs);
    EXPECT_EQ(right(), WallMs);
    const EnvelopeRequest &r = trend->envelope()->request;
    EXPECT_EQ(r.from, (WallMs - DayMs) * 1000);
    EXPECT_EQ(r.to, WallMs * 1000);
    // A column per pixel of the plot.
    EXPECT_NEAR(r.columns, chart()->plotArea().width(), 1);

    // Each drawn column takes in what the recording holds in it from a slot past
    // its left edge on, and nothing beyond a slot past its right edge; none is
    // drawn where nothing was recorded.
    const QList<QPointF> upper = trend->EnvelopeSeries->upperSeries()->points();
    const QList<QPointF> lower = trend->EnvelopeSeries->lowerSeries()->points();
    ASSERT_EQ(upper.size(), lower.size());
    ASSERT_GT(upper.size(), r.columns);
    int columnsWithData = 0;
    for (int c = 0; c < r.columns; ++c) {
        const qint64 from = WallMs - DayMs + DayMs * c / r.columns, to = WallMs - DayMs + DayMs * (c + 1) / r.columns;
        if (dataIn(from, to))
            ++columnsWithData;
    }
    EXPECT_EQ(upper.size(), 2 * columnsWithData);
    bool spikeSeen = false;
    for (qsizetype i = 0; i + 1 < upper.size(); i += 2) {
        const qint64 from = qint64(std::llround(upper[i].x())), to = qint64(std::llround(upper[i + 1].x()));
        const double high = upper[i].y(), low = lower[i].y();
        EXPECT_EQ(upper[i + 1].y(), high);
        EXPECT_EQ(lower[i + 1].y(), low);
        const auto inside = dataIn(from + SlotMs, to);
        const auto reach = dataIn(from, to + SlotMs);
        ASSERT_TRUE(reach) << "a column drawn where nothing was recorded, at " << from;
        if (inside) {
            EXPECT_LE(high, reach->second) << from;
            EXPECT_GE(high, inside->second) << from;
            EXPECT_GE(low, reach->first) << from;
            EXPECT_LE(low, inside->first) << from;
        }
        spikeSeen = spikeSeen || high == 500;
        EXPECT_TRUE(high < 500 || (from <= SpikeMs && SpikeMs < to + SlotMs)) << from;
    }
    EXPECT_TRUE(spikeSeen);
    EXPECT_GE(qobject_cast<QValueAxis *>(chart()->axes(Qt::Vertical).value(0))->max(), 500);
    EXPECT_TRUE(steps().isEmpty());

    // Values that come now are drawn on at the right edge, the envelope stays.
    for (double v : {61.0, 64.0, 62.0}) {
        ms += 1000;
        wall += 1000;
        model.receiveValue(0, QString::number(v));
    }
    trend->refresh();
    const QList<QPointF> tail = steps();
    ASSERT_FALSE(tail.isEmpty());
    EXPECT_EQ(tail.front().y(), 61);
    EXPECT_EQ(tail.back().y(), 62);
    EXPECT_EQ(qint64(tail.back().x()), wall);
    EXPECT_EQ(trend->EnvelopeSeries->upperSeries()->points(), upper);
    EXPECT_EQ(right(), wall);

    // Back to the trend time: the history alone, as without a recording.
    trend->SpanComboBox->setCurrentIndex(0);
    Q_EMIT trend->SpanComboBox->activated(0);
    EXPECT_FALSE(trend->showsRecording());
    EXPECT_EQ(trend->EnvelopeSeries->upperSeries()->count(), 0);
    EXPECT_EQ(right() - left(), 60'000);
}

TEST_F(TrendRecording, ARangeIsShownWhereItIsAndNoSpanIsOfferedWithoutARecording)
{
    open(false);
    EXPECT_FALSE(trend->SpanBar->isVisible());
    delete trend;
    trend = nullptr;

    open();
    const qint64 from = WallMs - 12 * HourMs, to = WallMs - 8 * HourMs;
    ModalRunner::setRunner([&](QDialog *d) {
        auto *range = qobject_cast<RecordingRangeDialog *>(d);
        if (!range)
            return false;
        EXPECT_TRUE(range->LinesList->isHidden());
        range->FromEdit->setDateTime(QDateTime::fromMSecsSinceEpoch(from));
        range->ToEdit->setDateTime(QDateTime::fromMSecsSinceEpoch(to));
        return true;
    });
    const int index = trend->SpanComboBox->findData(qint64(-1));
    Q_EMIT trend->SpanComboBox->activated(index);
    waitForEnvelope();
    EXPECT_EQ(left(), from);
    EXPECT_EQ(right(), to);
    EXPECT_FALSE(trend->btnFollow->isChecked());
    EXPECT_EQ(trend->envelope()->request.from, from * 1000);
    EXPECT_EQ(trend->envelope()->request.to, to * 1000);
    // The spike ten hours ago is in it.
    bool spike = false;
    for (const QPointF &p : trend->EnvelopeSeries->upperSeries()->points())
        spike = spike || p.y() == 500;
    EXPECT_TRUE(spike);
    // Time goes on; the range stays.
    wall += 5000;
    trend->refresh();
    EXPECT_EQ(right(), to);

    // A range dialog cancelled leaves the span as it was.
    ModalRunner::setRunner([](QDialog *) { return false; });
    Q_EMIT trend->SpanComboBox->activated(index);
    EXPECT_EQ(right(), to);
    EXPECT_EQ(trend->SpanComboBox->currentIndex(), index);
}

TEST_F(TrendRecording, ExportWritesTheShownRangeOfTheLinesChosen)
{
    open();
    choose(TfrmTrend::SpanChoicesMs[1]);
    const QString out = dir.filePath(u"out.csv"_s);
    QStringList offered, checked;
    ModalRunner::setRunner([&](QDialog *d) {
        if (auto *range = qobject_cast<RecordingRangeDialog *>(d)) {
            EXPECT_EQ(range->fromMs(), WallMs - 8 * HourMs);
            EXPECT_EQ(range->toMs(), WallMs);
            for (int i = 0; i < range->LinesList->count(); ++i)
                offered << range->LinesList->item(i)->text();
            checked = range->checkedLines();
            // Nothing checked: nothing to export, so no OK.
            range->LinesList->item(0)->setCheckState(Qt::Unchecked);
            EXPECT_FALSE(range->Buttons->button(QDialogButtonBox::Ok)->isEnabled());
            range->LinesList->item(1)->setCheckState(Qt::Checked);
            range->FromEdit->setDateTime(QDateTime::fromMSecsSinceEpoch(WallMs - HourMs));
            return true;
        }
        if (auto *files = qobject_cast<QFileDialog *>(d)) {
            files->selectFile(out);
            return true;
        }
        return false;
    });
    trend->btnExport->click();
    EXPECT_EQ(offered, QStringList({u"Level"_s, u"Flow"_s}));
    EXPECT_EQ(checked, QStringList({u"Level"_s}));
    // Written on a thread of its own, whole once it is there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(out); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return trend->findChild<QObject *>(u"ExportProgress"_s) == nullptr; }, 5000));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = f.readAll().split('\n');
    // The header, Flow every ten minutes of the last hour, and the empty end.
    ASSERT_EQ(rows.size(), 1 + 6 + 1);
    EXPECT_EQ(rows[0], "time,caption,value,unit,state");
    for (int i = 1; i <= 6; ++i) {
        const QList<QByteArray> fields = rows[i].split(',');
        ASSERT_EQ(fields.size(), 5) << rows[i].toStdString();
        EXPECT_EQ(fields[1], "Flow");
        EXPECT_EQ(fields[2], "7");
        const QDateTime t = QDateTime::fromString(QString::fromLatin1(fields[0]), Qt::ISODateWithMs);
        EXPECT_GE(t.toMSecsSinceEpoch(), WallMs - HourMs);
        EXPECT_LT(t.toMSecsSinceEpoch(), WallMs);
    }
}

} // namespace

// The trend window driven as a user would: the value axis, the limits, the steps
// of the plot, zoom and pan with the mouse, following the newest value, and the
// CSV export through its button.
#include "ModalRunner.h"
#include "PanelModel.h"
#include "QtPrinters.h"
#include "TfrmTrend.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineSeries>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The fields of each record of an RFC 4180 text, quoted fields unquoted.
QList<QStringList> readCsv(const QString &text)
{
    QList<QStringList> records;
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields.append(std::exchange(field, QString()));
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            fields.append(std::exchange(field, QString()));
            records.append(std::exchange(fields, QStringList()));
            ++i;
        } else {
            field += c;
        }
    }
    EXPECT_TRUE(field.isEmpty() && fields.isEmpty()) << "the last record ends with CRLF";
    return records;
}

class TrendWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        model.setClock([this] { return ms; });
        model.setLineCount(1);
        model.setLine(0, {u"Level"_s, u"%"_s, QString(), u"-"_s, clNone, true});
        LineLimits l;
        l.HighWarning = 80;
        l.HighAlarm = 90;
        l.TrendSeconds = 60;
        model.setLimits(0, l);
    }
    void TearDown() override
    {
        ModalRunner::setRunner(nullptr);
        delete trend;
        QLocale::setDefault(saved);
    }

    // Values a second apart, then the window open on them.
    void open(std::initializer_list<double> values)
    {
        for (double v : values) {
            ms += 1000;
            model.receiveValue(0, QString::number(v));
        }
        trend = new TfrmTrend(&model, 0);
        trend->resize(800, 500);
        trend->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(trend));
        trend->refresh();
    }

    QChart *chart() const { return trend->ChartView->chart(); }
    QWidget *plot() const { return trend->ChartView->viewport(); }
    QDateTimeAxis *timeAxis() const { return qobject_cast<QDateTimeAxis *>(chart()->axes(Qt::Horizontal).value(0)); }
    QValueAxis *valueAxis() const { return qobject_cast<QValueAxis *>(chart()->axes(Qt::Vertical).value(0)); }
    qint64 left() const { return timeAxis()->min().toMSecsSinceEpoch(); }
    qint64 right() const { return timeAxis()->max().toMSecsSinceEpoch(); }
    QPushButton *followButton() const { return trend->findChild<QPushButton *>(u"btnFollow"_s); }
    // A point of the plot area, in the chart view's viewport, at fraction x across.
    QPoint plotPoint(double x) const
    {
        const QRectF area = chart()->plotArea();
        const QPointF scene = chart()->mapToScene(QPointF(area.left() + area.width() * x, area.center().y()));
        return trend->ChartView->mapFromScene(scene);
    }
    // The time under a point of the viewport.
    double timeAt(QPoint pos) const
    {
        return chart()->mapToValue(chart()->mapFromScene(trend->ChartView->mapToScene(pos))).x();
    }
    void wheel(QPoint pos, int delta) const
    {
        QWheelEvent event(pos, plot()->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(plot(), &event);
    }
    QList<QAreaSeries *> shownBands() const
    {
        QList<QAreaSeries *> out;
        for (QAbstractSeries *s : chart()->series())
            if (auto *a = qobject_cast<QAreaSeries *>(s); a && a->upperSeries()->count() > 0)
                out.append(a);
        return out;
    }

    qint64 ms = 1'000'000;
    PanelModel model;
    TfrmTrend *trend = nullptr;
    QLocale saved;
};

TEST_F(TrendWindow, TheValueAxisHasRoundTicksTheUnitAndTheLimitBands)
{
    open({0.5, 25, 50, 85, 99.5});
    QValueAxis *axis = valueAxis();
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->min(), 0);
    EXPECT_EQ(axis->max(), 100);
    EXPECT_EQ(axis->tickType(), QValueAxis::TicksDynamic);
    EXPECT_EQ(axis->tickInterval(), 20);
    EXPECT_EQ(axis->tickAnchor(), 0);
    EXPECT_EQ(axis->titleText(), u"%"_s);

    // Warning from 80 to the alarm at 90, alarm from 90 to the top of the axis.
    const QList<QAreaSeries *> bands = shownBands();
    ASSERT_EQ(bands.size(), 2);
    QList<std::pair<double, double>> spans;
    for (QAreaSeries *b : bands)
        spans.append({b->lowerSeries()->at(0).y(), b->upperSeries()->at(0).y()});
    std::sort(spans.begin(), spans.end());
    EXPECT_EQ(spans[0], std::make_pair(80.0, 90.0));
    EXPECT_EQ(spans[1], std::make_pair(90.0, 100.0));
    EXPECT_NE(bands[0]->brush().color(), bands[1]->brush().color());

    // The unit follows the line; limits taken away take their bands with them.
    model.setDimension(0, u"mm"_s);
    LineLimits trendOnly;
    trendOnly.TrendSeconds = 60;
    model.setLimits(0, trendOnly);
    trend->refresh();
    EXPECT_EQ(axis->titleText(), u"mm"_s);
    EXPECT_TRUE(shownBands().isEmpty());

    // A value far beyond widens the axis in one go: its ticks are those of the new
    // range, never a few hundred thousand of the old step on the way.
    ms += 1000;
    model.receiveValue(0, u"9000000"_s);
    trend->refresh();
    EXPECT_EQ(axis->min(), 0);
    EXPECT_EQ(axis->max(), 1e7);
    EXPECT_EQ(axis->tickInterval(), 2e6);
}

TEST_F(TrendWindow, AValueHoldsUntilTheNextOne)
{
    open({4, -2, 7});
    ms += 500;
    trend->refresh();
    QLineSeries *values = nullptr;
    for (QAbstractSeries *s : chart()->series())
        if (auto *l = qobject_cast<QLineSeries *>(s); l && l->count() > 0 && l->at(0).y() == 4)
            values = l;
    ASSERT_NE(values, nullptr);
    const QList<QPointF> p = values->points();
    // Each value runs level to the next one's time, then the line rises or falls there.
    ASSERT_EQ(p.size(), 6);
    const double ys[] = {4, 4, -2, -2, 7, 7};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(p[i].y(), ys[i]) << i;
    EXPECT_EQ(p[1].x(), p[2].x());
    EXPECT_EQ(p[3].x(), p[4].x());
    EXPECT_EQ(p[2].x() - p[0].x(), 1000);
    EXPECT_EQ(p[5].x() - p[4].x(), 500); // the newest holds until now
}

TEST_F(TrendWindow, WheelZoomsAroundTheCursorDragPansAndDoubleClickResets)
{
    open({10, 20, 30});
    QPushButton *follow = followButton();
    ASSERT_NE(follow, nullptr);
    EXPECT_TRUE(follow->isChecked());
    const qint64 full = right() - left();
    EXPECT_EQ(full, 60'000);

    // Zooming in keeps the time under the cursor where it was and stops following.
    const QPoint at = plotPoint(0.75);
    const double under = timeAt(at);
    wheel(at, 120);
    const qint64 zoomed = right() - left();
    EXPECT_LT(zoomed, full);
    EXPECT_GT(zoomed, 0);
    EXPECT_NEAR(timeAt(at), under, full / 500.0);
    EXPECT_FALSE(follow->isChecked());
    wheel(at, -120);
    wheel(at, -120);
    EXPECT_GT(right() - left(), zoomed);

    // Dragging to the right shows earlier times; the view stays where it was put.
    wheel(at, 240);
    const qint64 before = right();
    const qint64 span = right() - left();
    QTest::mousePress(plot(), Qt::LeftButton, {}, plotPoint(0.5));
    QTest::mouseMove(plot(), plotPoint(0.7));
    QTest::mouseRelease(plot(), Qt::LeftButton, {}, plotPoint(0.7));
    EXPECT_NEAR(double(before - right()), 0.2 * span, span / 50.0);
    EXPECT_EQ(right() - left(), span);
    const qint64 panned = right();
    ms += 1000;
    model.receiveValue(0, u"40"_s);
    trend->refresh();
    EXPECT_EQ(right(), panned);

    // Double-click: the whole trend time again, following.
    QTest::mouseDClick(plot(), Qt::LeftButton, {}, plotPoint(0.5));
    EXPECT_EQ(right() - left(), full);
    EXPECT_TRUE(follow->isChecked());
}

TEST_F(TrendWindow, FollowKeepsTheNewestAtTheRightEdgeAndItsButtonResumes)
{
    open({1, 2});
    QPushButton *follow = followButton();
    ASSERT_NE(follow, nullptr);
    const auto refreshedEdge = [this] {
        const qint64 from = QDateTime::currentMSecsSinceEpoch();
        trend->refresh();
        const qint64 to = QDateTime::currentMSecsSinceEpoch();
        return std::make_pair(from, to);
    };
    auto [from, to] = refreshedEdge();
    EXPECT_GE(right(), from);
    EXPECT_LE(right(), to);

    // Pause by the button: the view stays put.
    follow->click();
    EXPECT_FALSE(follow->isChecked());
    const qint64 held = right();
    QTest::qWait(20);
    trend->refresh();
    EXPECT_EQ(right(), held);

    // A drag pauses too; the button brings the newest back to the right edge, at the zoom chosen.
    follow->click();
    wheel(plotPoint(0.5), 120);
    const qint64 span = right() - left();
    QTest::mousePress(plot(), Qt::LeftButton, {}, plotPoint(0.5));
    QTest::mouseMove(plot(), plotPoint(0.9));
    QTest::mouseRelease(plot(), Qt::LeftButton, {}, plotPoint(0.9));
    EXPECT_FALSE(follow->isChecked());
    const qint64 beforeClick = QDateTime::currentMSecsSinceEpoch();
    follow->click();
    EXPECT_TRUE(follow->isChecked());
    EXPECT_GE(right(), beforeClick);
    EXPECT_EQ(right() - left(), span);
}

TEST_F(TrendWindow, ExportSuggestsCaptionAndDateAndWritesOneQuotedRowPerValue)
{
    model.setCaption(0, uR"(Tank "A", level)"_s);
    open({50, 85, 95, 85.5, 70});
    QTemporaryDir dir;
    const QString path = dir.filePath(u"out.csv"_s);
    QString suggested;
    const QDate today = QDate::currentDate();
    ModalRunner::setRunner([&](QDialog *d) {
        auto *files = qobject_cast<QFileDialog *>(d);
        if (!files)
            return false;
        suggested = QFileInfo(files->selectedFiles().value(0)).fileName();
        files->selectFile(path);
        return true;
    });
    trend->btnExport->click();
    const QString date = u"-%1.csv"_s;
    EXPECT_TRUE(suggested == uR"(Tank _A_, level)"_s + date.arg(today.toString(Qt::ISODate))
                || suggested == uR"(Tank _A_, level)"_s + date.arg(QDate::currentDate().toString(Qt::ISODate)))
        << suggested.toStdString();

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QStringList> records = readCsv(QString::fromUtf8(f.readAll()));
    ASSERT_EQ(records.size(), 6);
    EXPECT_EQ(records[0], QStringList({u"time"_s, u"caption"_s, u"value"_s, u"unit"_s, u"state"_s}));
    const struct
    {
        const char *value;
        const char *state;
    } rows[] = {{"50", "normal"}, {"85", "warning"}, {"95", "alarm"}, {"85.5", "warning"}, {"70", "normal"}};
    const QRegularExpression iso(uR"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}([+-]\d\d:\d\d|Z)$)"_s);
    QDateTime previous;
    for (int i = 0; i < 5; ++i) {
        const QStringList &r = records[i + 1];
        ASSERT_EQ(r.size(), 5) << i;
        EXPECT_TRUE(iso.match(r[0]).hasMatch()) << r[0].toStdString();
        const QDateTime t = QDateTime::fromString(r[0], Qt::ISODateWithMs);
        EXPECT_TRUE(t.isValid()) << r[0].toStdString();
        if (i > 0) {
            EXPECT_EQ(previous.msecsTo(t), 1000) << i;
        }
        previous = t;
        EXPECT_EQ(r[1], uR"(Tank "A", level)"_s);
        EXPECT_EQ(r[2], QLatin1String(rows[i].value));
        EXPECT_EQ(r[3], u"%"_s);
        EXPECT_EQ(r[4], QLatin1String(rows[i].state));
    }
}

} // namespace

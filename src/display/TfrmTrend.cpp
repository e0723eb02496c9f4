#include "TfrmTrend.h"

#include "ErrorGuard.h"
#include "MessageBoxes.h"
#include "ModalRunner.h"
#include "PanelModel.h"
#include "StepSeries.h"
#include "TColor.h"
#include "TrendAxis.h"
#include "TrendCsv.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int RefreshMs = 250;
// One notch of the wheel shows this share of the span.
constexpr double ZoomPerNotch = 0.8;
constexpr int BandAlpha = 60;

QString statText(const std::optional<double> &v)
{
    return v ? QLocale().toString(*v, 'g', 6) : QStringLiteral("-");
}

// The wall clock time of a point on the model's steady clock.
qint64 wallMs(qint64 pointMs, qint64 modelNow, qint64 wallNow)
{
    return wallNow - (modelNow - pointMs);
}

QDateTime axisTime(double ms)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(ms)));
}

// The held points, oldest first, on the wall clock.
QList<QPointF> wallPoints(const LineHistory &history, qint64 modelNow, qint64 wallNow)
{
    QList<QPointF> points;
    points.reserve(history.size());
    for (int i = 0; i < history.size(); ++i) {
        const HistoryPoint &p = history.at(i);
        points.append(QPointF(double(wallMs(p.Ms, modelNow, wallNow)), p.Value));
    }
    return points;
}

} // namespace

TfrmTrend::TfrmTrend(PanelModel *model, int line, QWidget *parent)
    : QDialog(parent, Qt::Window)
    , FModel(model)
    , FLine(line)
{
    setObjectName(QStringLiteral("frmTrend"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Trend - %1").arg(model->line(line).Caption));
    resize(640, 400);

    FSeries = new QLineSeries;
    FChart = new QChart;
    FChart->legend()->hide();
    FChart->setLocalizeNumbers(true);
    FTimeAxis = new QDateTimeAxis;
    FTimeAxis->setTickCount(5);
    FValueAxis = new QValueAxis;
    FChart->addAxis(FTimeAxis, Qt::AlignBottom);
    FChart->addAxis(FValueAxis, Qt::AlignLeft);
    // The bands first, so the values draw over them.
    for (QAreaSeries *&band : FBands) {
        band = new QAreaSeries(new QLineSeries, new QLineSeries);
        FChart->addSeries(band);
        band->attachAxis(FTimeAxis);
        band->attachAxis(FValueAxis);
    }
    FChart->addSeries(FSeries);
    FSeries->attachAxis(FTimeAxis);
    FSeries->attachAxis(FValueAxis);
    ChartView = new QChartView(FChart, this);
    ChartView->setObjectName(QStringLiteral("TrendChart"));
    ChartView->setToolTip(tr("Wheel: zoom the time axis; drag: move it; double-click: the whole trend time"));
    ChartView->viewport()->installEventFilter(this);

    auto *stats = new QGridLayout;
    const auto label = [this](const QString &name) {
        auto *l = new QLabel(this);
        l->setObjectName(name);
        return l;
    };
    MinimumLabel = label(QStringLiteral("MinimumLabel"));
    MaximumLabel = label(QStringLiteral("MaximumLabel"));
    MeanLabel = label(QStringLiteral("MeanLabel"));
    btnReset = new QPushButton(tr("Reset"), this);
    btnReset->setObjectName(QStringLiteral("btnReset"));
    btnExport = new QPushButton(tr("Export CSV..."), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnFollow = new QPushButton(tr("Follow"), this);
    btnFollow->setObjectName(QStringLiteral("btnFollow"));
    btnFollow->setCheckable(true);
    btnFollow->setChecked(true);
    btnFollow->setToolTip(tr("Keep the newest value at the right edge; zooming or moving the plot stops following"));
    stats->addWidget(new QLabel(tr("Minimum:"), this), 0, 0);
    stats->addWidget(MinimumLabel, 0, 1);
    stats->addWidget(new QLabel(tr("Maximum:"), this), 0, 2);
    stats->addWidget(MaximumLabel, 0, 3);
    stats->addWidget(new QLabel(tr("Mean:"), this), 0, 4);
    stats->addWidget(MeanLabel, 0, 5);
    stats->setColumnStretch(6, 1);
    stats->addWidget(btnFollow, 0, 7);
    stats->addWidget(btnReset, 0, 8);
    stats->addWidget(btnExport, 0, 9);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ChartView, 1);
    layout->addLayout(stats);

    FTimer = new QTimer(this);
    FTimer->setInterval(RefreshMs);
    connect(FTimer, &QTimer::timeout, this, &TfrmTrend::refresh);
    connect(btnReset, &QPushButton::clicked, this, &TfrmTrend::btnResetClick);
    connect(btnExport, &QPushButton::clicked, this, &TfrmTrend::btnExportClick);
    connect(btnFollow, &QPushButton::clicked, this, &TfrmTrend::btnFollowClick);
    // The line gone (fewer lines) closes its window.
    connect(FModel, &PanelModel::lineCountChanged, this, [this](int count) {
        if (FLine >= count)
            close();
    });
    refresh();
}

void TfrmTrend::refresh()
{
    const LineHistory &history = FModel->history(FLine);
    const LineLimits &limits = FModel->limits(FLine);
    const qint64 now = FModel->now();
    const qint64 wallNow = QDateTime::currentMSecsSinceEpoch();
    const QList<QPointF> points = wallPoints(history, now, wallNow);
    FSeries->replace(StepPoints(points, double(wallNow)));

    FView.setFullSpan(double(std::max<qint64>(1000, qint64(history.windowSeconds()) * 1000)));
    const TimeRange view = FView.range(double(wallNow));
    FTimeAxis->setFormat(TimeAxisFormat(view.span()));
    FTimeAxis->setRange(axisTime(view.Left), axisTime(view.Right));

    const ValueRange values = PlotRange(ShownValues(points, view.Left, view.Right), limits);
    const AxisTicks ticks = NiceTicks(values.Low, values.High);
    FValueAxis->setRange(ticks.Low, ticks.High);
    if (ticks.Step > 0) {
        FValueAxis->setTickType(QValueAxis::TicksDynamic);
        FValueAxis->setTickAnchor(ticks.Low);
        FValueAxis->setTickInterval(ticks.Step);
    } else {
        FValueAxis->setTickType(QValueAxis::TicksFixed);
        FValueAxis->setTickCount(2);
    }
    FValueAxis->setLabelFormat(QStringLiteral("%.%1f").arg(ticks.Decimals));
    FValueAxis->setTitleText(FModel->line(FLine).Dimension);
    showBands(LimitBands(limits, ticks.Low, ticks.High), view.Left, view.Right);
    btnFollow->setChecked(FView.following());

    const HistoryStats s = history.stats(now);
    MinimumLabel->setText(statText(s.Min));
    MaximumLabel->setText(statText(s.Max));
    MeanLabel->setText(statText(s.Mean));
}

void TfrmTrend::showBands(const std::vector<LimitBand> &bands, double left, double right)
{
    for (size_t i = 0; i < FBands.size(); ++i) {
        QAreaSeries *area = FBands[i];
        if (i >= bands.size()) {
            area->upperSeries()->clear();
            area->lowerSeries()->clear();
            continue;
        }
        const LimitBand &b = bands[i];
        area->upperSeries()->replace({QPointF(left, b.High), QPointF(right, b.High)});
        area->lowerSeries()->replace({QPointF(left, b.Low), QPointF(right, b.Low)});
        QColor colour = ColorToQColor(b.Alarm ? FModel->alarmColor() : FModel->warningColor());
        area->setPen(QPen(colour, 1));
        colour.setAlpha(BandAlpha);
        area->setBrush(colour);
    }
}

std::optional<QString> TfrmTrend::exportCsv(const QString &path) const
{
    const LineHistory &history = FModel->history(FLine);
    const qint64 now = FModel->now();
    const qint64 wallNow = QDateTime::currentMSecsSinceEpoch();
    std::vector<CsvPoint> points;
    points.reserve(size_t(history.size()));
    for (int i = 0; i < history.size(); ++i) {
        const HistoryPoint &p = history.at(i);
        points.push_back({wallMs(p.Ms, now, wallNow), p.Value});
    }
    const PanelLine &line = FModel->line(FLine);
    const QByteArray text = TrendCsvText(line.Caption, line.Dimension, FModel->limits(FLine), points,
                                         QTimeZone::systemTimeZone());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(text) != text.size())
        return file.errorString();
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

QString TfrmTrend::suggestedCsvName() const
{
    return CsvFileName(FModel->line(FLine).Caption, QDate::currentDate());
}

void TfrmTrend::btnResetClick()
{
    FModel->resetStats(FLine);
    refresh();
}

void TfrmTrend::btnExportClick()
{
    guarded(this, [this] {
        QFileDialog dialog(this, tr("Export CSV"), QString(), tr("CSV files (*.csv)"));
        dialog.setObjectName(QStringLiteral("ExportDialog"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        dialog.selectFile(suggestedCsvName());
        if (!ModalRunner::run(&dialog) || dialog.selectedFiles().isEmpty())
            return;
        const QString path = dialog.selectedFiles().first();
        if (const std::optional<QString> failure = exportCsv(path))
            MessageBoxes::showError(this, tr("The history could not be written to %1: %2").arg(path, *failure));
    });
}

void TfrmTrend::showEvent(QShowEvent *event)
{
    refresh();
    FTimer->start();
    QDialog::showEvent(event);
}

void TfrmTrend::hideEvent(QHideEvent *event)
{
    FTimer->stop();
    QDialog::hideEvent(event);
}

void TfrmTrend::btnFollowClick(bool checked)
{
    if (checked)
        FView.follow();
    else
        FView.pause(double(QDateTime::currentMSecsSinceEpoch()));
    refresh();
}

double TfrmTrend::timeAt(QPoint pos) const
{
    return FChart->mapToValue(FChart->mapFromScene(ChartView->mapToScene(pos)), FSeries).x();
}

bool TfrmTrend::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != ChartView->viewport())
        return QDialog::eventFilter(watched, event);
    const double wallNow = double(QDateTime::currentMSecsSinceEpoch());
    switch (event->type()) {
    case QEvent::Wheel: {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const int delta = wheel->angleDelta().y();
        if (delta == 0)
            return false;
        FView.zoom(std::pow(ZoomPerNotch, delta / 120.0), timeAt(wheel->position().toPoint()), wallNow);
        refresh();
        return true;
    }
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        FDragFrom = static_cast<QMouseEvent *>(event)->position().toPoint();
        return true;
    case QEvent::MouseMove: {
        if (!FDragFrom)
            return false;
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        const double width = FChart->plotArea().width();
        if (at.x() != FDragFrom->x() && width > 0) {
            // The time under the mouse moves with it: dragging right shows earlier times.
            FView.pan(-(at.x() - FDragFrom->x()) * FView.range(wallNow).span() / width, wallNow);
            refresh();
        }
        FDragFrom = at;
        return true;
    }
    case QEvent::MouseButtonRelease:
        FDragFrom.reset();
        return true;
    case QEvent::MouseButtonDblClick:
        FView.reset();
        refresh();
        return true;
    default:
        return false;
    }
}

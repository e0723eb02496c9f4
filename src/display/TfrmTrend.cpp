/*
 * Plots one panel line over time, either from the model's history in memory or from an envelope
 * read out of a recording with the newest history after it. The timer, the mouse, the buttons, the
 * span box and a finished read all lead to refresh, which takes the visible range from FView and
 * redraws series, axes, bands and figures. With FRecorded set, refresh also calls requestEnvelope;
 * the answer arrives in envelopeLoaded, which stores it and refreshes again. FRequested holds the
 * last request and FEnvelope the last answer. Model times are moved from the steady clock to the
 * wall clock before they are drawn.
 */
#include "TfrmTrend.h"

#include "ErrorGuard.h"
#include "MessageBoxes.h"
#include "ModalRunner.h"
#include "PanelModel.h"
#include "RecordingRangeDialog.h"
#include "StepSeries.h"
#include "TColor.h"
#include "TrendAxis.h"
#include "TrendCsv.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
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

// Four redraws a second, and only while the window shows: showEvent starts the timer and hideEvent
// stops it.
constexpr int RefreshMs = 250;
// One notch of the wheel shows this share of the span.
constexpr double ZoomPerNotch = 0.8;
// Opacity out of 255. The limit bands stay fainter than the envelope, which is drawn over them.
constexpr int BandAlpha = 60;
constexpr int EnvelopeAlpha = 110;
// The columns of an envelope: one per pixel of the plot, within these bounds.
constexpr int MinColumns = 16;
constexpr int MaxColumns = 4096;
// What the recording may still lack at its newest end (the writer's batches are
// at most a quarter of a second apart): the history draws this much before the
// end of a read as well.
constexpr qint64 TailOverlapMs = 2000;
// A span that follows is read again once it has moved on by a column (or by half
// the history, so that what came since the last read is still held), at most
// this often.
constexpr qint64 MinRereadMs = 1000;

QString statText(const std::optional<double> &v)
{
    return v ? QLocale().toString(*v, 'g', 6) : QStringLiteral("-");
}

// The wall clock time of a point on the model's steady clock.
qint64 wallMs(qint64 pointMs, qint64 modelNow, qint64 wallNow)
{
    // The point's age is measured on the steady clock and taken off the wall time: a point at 3000
    // with the model at 5000 is 2000 ms old, so at wall time 100000 it stands at 98000.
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
    // The window deletes itself on closing, so it must be created with new and a pointer to it
    // must not be used after that.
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
        // A series has to be in the chart before an axis can be attached to it, here and for the
        // two series below.
        FChart->addSeries(band);
        band->attachAxis(FTimeAxis);
        band->attachAxis(FValueAxis);
    }
    FChart->addSeries(FSeries);
    FSeries->attachAxis(FTimeAxis);
    FSeries->attachAxis(FValueAxis);
    // After the values, so their colour is the one the chart gives them without it.
    EnvelopeSeries = new QAreaSeries(new QLineSeries, new QLineSeries);
    EnvelopeSeries->setName(QStringLiteral("EnvelopeSeries"));
    FChart->addSeries(EnvelopeSeries);
    EnvelopeSeries->attachAxis(FTimeAxis);
    EnvelopeSeries->attachAxis(FValueAxis);
    // The outline takes the opaque colour and the fill the same colour with its alpha lowered, so
    // the pen must be set before the alpha changes.
    QColor envelope = FSeries->color();
    EnvelopeSeries->setPen(QPen(envelope, 1));
    envelope.setAlpha(EnvelopeAlpha);
    EnvelopeSeries->setBrush(envelope);
    ChartView = new QChartView(FChart, this);
    ChartView->setObjectName(QStringLiteral("TrendChart"));
    ChartView->setToolTip(tr("Wheel: zoom the time axis; drag: move it; double-click: the whole trend time"));
    // Mouse and wheel events over the plot go to the viewport, not to the view around it, so the
    // filter has to sit there.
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

    // Hidden without a recording: the window is laid out as before.
    SpanBar = new QWidget(this);
    SpanBar->setObjectName(QStringLiteral("SpanBar"));
    SpanBar->setVisible(false);
    auto *spanRow = new QHBoxLayout(SpanBar);
    spanRow->setContentsMargins(0, 0, 0, 0);
    SpanComboBox = new QComboBox(SpanBar);
    SpanComboBox->setObjectName(QStringLiteral("SpanComboBox"));
    SpanComboBox->setToolTip(tr("The trend time from memory, or a span of the recording"));
    // The item's data tells SpanComboBoxChange what to do: 0 is the history in memory, a positive
    // number is a span in milliseconds, and -1 asks for a range. showSpan and showRange find their
    // entry by the same values.
    SpanComboBox->addItem(tr("Trend time"), qint64(0));
    // Paired with SpanChoicesMs by index, so both need the same order and length.
    const QString spanNames[] = {tr("Last hour"), tr("Last 8 hours"), tr("Last 24 hours"), tr("Last 7 days")};
    for (size_t i = 0; i < std::size(SpanChoicesMs); ++i)
        SpanComboBox->addItem(spanNames[i], SpanChoicesMs[i]);
    SpanComboBox->addItem(tr("From - to..."), qint64(-1));
    SpanStatusLabel = new QLabel(SpanBar);
    SpanStatusLabel->setObjectName(QStringLiteral("SpanStatusLabel"));
    spanRow->addWidget(new QLabel(tr("Span:"), SpanBar));
    spanRow->addWidget(SpanComboBox);
    spanRow->addWidget(SpanStatusLabel, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(SpanBar);
    layout->addWidget(ChartView, 1);
    layout->addLayout(stats);

    FTimer = new QTimer(this);
    FTimer->setInterval(RefreshMs);
    connect(FTimer, &QTimer::timeout, this, &TfrmTrend::refresh);
    connect(btnReset, &QPushButton::clicked, this, &TfrmTrend::btnResetClick);
    connect(btnExport, &QPushButton::clicked, this, &TfrmTrend::btnExportClick);
    connect(btnFollow, &QPushButton::clicked, this, &TfrmTrend::btnFollowClick);
    // activated comes only from the user, so setCurrentIndex in showSpan and showRange does not
    // lead back here. It also comes when the current entry is picked again, which lets "From -
    // to..." ask once more.
    connect(SpanComboBox, &QComboBox::activated, this, &TfrmTrend::SpanComboBoxChange);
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
    const qint64 wall = wallNow();
    QList<QPointF> points = wallPoints(history, now, wall);
    // In memory mode the full span follows the history's window, which may change between
    // refreshes, and is at least one second, so a window of 0 gives 1000 ms. With a recording,
    // showSpan or showRange has set it.
    if (!FRecorded)
        FView.setFullSpan(double(std::max<qint64>(1000, qint64(history.windowSeconds()) * 1000)));
    const TimeRange view = FView.range(double(wall));
    std::optional<ValueRange> recorded;
    if (FRecorded) {
        // May drop FEnvelope when the recording's path has changed, so it runs before the envelope
        // is used below.
        requestEnvelope(view);
        // The history from where the recording read ends: what came since.
        if (FEnvelope) {
            // The request is in microseconds and the points are in milliseconds: a read ending at
            // 60000000 keeps the history from 58000 on.
            const double tailFrom = double(FEnvelope->request.to / 1000 - TailOverlapMs);
            points.erase(points.begin(), std::find_if(points.begin(), points.end(),
                                                      [tailFrom](const QPointF &p) { return p.x() >= tailFrom; }));
        }
        recorded = drawEnvelope(view);
    } else if (EnvelopeSeries->upperSeries()->count() > 0) {
        // Back in memory mode the envelope is emptied once; the count test spares the later
        // refreshes the work.
        EnvelopeSeries->upperSeries()->clear();
        EnvelopeSeries->lowerSeries()->clear();
    }
    FSeries->replace(StepPoints(points, double(wall)));

    FTimeAxis->setFormat(TimeAxisFormat(view.span()));
    FTimeAxis->setRange(axisTime(view.Left), axisTime(view.Right));

    std::optional<ValueRange> shown = ShownValues(points, view.Left, view.Right);
    // The value axis has to hold both sources: history from 2 to 5 and an envelope from 1 to 4
    // give 1 to 5. Either may have nothing in view, and then the other counts alone.
    if (recorded)
        shown = shown ? ValueRange{std::min(shown->Low, recorded->Low), std::max(shown->High, recorded->High)}
                      : recorded;
    const ValueRange values = PlotRange(shown, limits);
    const AxisTicks ticks = NiceTicks(values.Low, values.High);
    // The axis makes an item for each tick of the range it gets: set with the step
    // of the range before, a range many steps wider (values from 0 to 1, then to
    // 8000) would make hundreds of thousands of them and hold the window for
    // minutes. Two fixed ticks while the range changes, then the new step.
    if (FValueAxis->min() != ticks.Low || FValueAxis->max() != ticks.High) {
        FValueAxis->setTickType(QValueAxis::TicksFixed);
        FValueAxis->setTickCount(2);
        FValueAxis->setRange(ticks.Low, ticks.High);
    }
    // Only a positive step can serve as a tick interval; otherwise the axis keeps two fixed ticks,
    // one at each end.
    if (ticks.Step > 0) {
        FValueAxis->setTickType(QValueAxis::TicksDynamic);
        FValueAxis->setTickAnchor(ticks.Low);
        FValueAxis->setTickInterval(ticks.Step);
    } else {
        FValueAxis->setTickType(QValueAxis::TicksFixed);
        FValueAxis->setTickCount(2);
    }
    // Two decimals turn the pattern into "%.2f".
    FValueAxis->setLabelFormat(QStringLiteral("%.%1f").arg(ticks.Decimals));
    FValueAxis->setTitleText(FModel->line(FLine).Dimension);
    showBands(LimitBands(limits, ticks.Low, ticks.High), view.Left, view.Right);
    // setChecked does not emit clicked, so showing the state here does not run btnFollowClick.
    btnFollow->setChecked(FView.following());

    if (FRecorded) {
        // The span's lowest and highest; the envelope keeps no sums for a mean.
        MinimumLabel->setText(statText(shown ? std::optional<double>(shown->Low) : std::nullopt));
        MaximumLabel->setText(statText(shown ? std::optional<double>(shown->High) : std::nullopt));
        MeanLabel->setText(statText(std::nullopt));
        return;
    }
    // These figures come from the history as a whole and do not change with zooming or moving the
    // plot.
    const HistoryStats s = history.stats(now);
    MinimumLabel->setText(statText(s.Min));
    MaximumLabel->setText(statText(s.Max));
    MeanLabel->setText(statText(s.Mean));
}

// Draws every filled column of the envelope held, but returns the lowest and highest value only of
// those that touch the view, or nothing if none does. The caller scales the value axis with it.
std::optional<ValueRange> TfrmTrend::drawEnvelope(const TimeRange &view)
{
    QList<QPointF> upper, lower;
    std::optional<ValueRange> range;
    if (FEnvelope && !FEnvelope->columns.empty()) {
        const EnvelopeRequest &r = FEnvelope->request;
        const double from = double(r.from) / 1000;
        // Width of a column in milliseconds: a request from 0 to 8000000 microseconds in 4 columns
        // gives 2000 each, so column 1 covers 2000 to 4000.
        const double width = double(r.to - r.from) / 1000 / double(FEnvelope->columns.size());
        upper.reserve(qsizetype(FEnvelope->columns.size() * 2));
        lower.reserve(upper.capacity());
        for (size_t i = 0; i < FEnvelope->columns.size(); ++i) {
            const EnvelopeColumn &c = FEnvelope->columns[i];
            // A column without values adds no points, so the area runs straight on from the filled
            // column before it to the next one.
            if (c.count == 0)
                continue;
            // Each column level across its width, so a column stands where its values were.
            const double left = from + double(i) * width, right = left + width;
            upper << QPointF(left, c.high) << QPointF(right, c.high);
            lower << QPointF(left, c.low) << QPointF(right, c.low);
            if (right >= view.Left && left <= view.Right)
                range = range ? ValueRange{std::min(range->Low, c.low), std::max(range->High, c.high)}
                              : ValueRange{c.low, c.high};
        }
    }
    // Without an envelope both lists are empty, and replacing with them clears what was drawn
    // before.
    EnvelopeSeries->upperSeries()->replace(upper);
    EnvelopeSeries->lowerSeries()->replace(lower);
    return range;
}

QString TfrmTrend::recordingFile() const
{
    // The source is asked on each call, so a new path is noticed at the next refresh. No source,
    // an empty path and a file that does not exist all give an empty result.
    const QString path = FRecording ? FRecording() : QString();
    return !path.isEmpty() && QFileInfo::exists(path) ? path : QString();
}

qint64 TfrmTrend::wallNow() const
{
    return FWallClock ? FWallClock() : QDateTime::currentMSecsSinceEpoch();
}

void TfrmTrend::setRecordingSource(std::function<QString()> file)
{
    FRecording = std::move(file);
    updateSpanBar();
}

void TfrmTrend::setWallClock(std::function<qint64()> clock)
{
    FWallClock = std::move(clock);
    refresh();
}

void TfrmTrend::updateSpanBar()
{
    // A window showing the recording keeps its choice though the file went away.
    SpanBar->setVisible(FRecorded || !recordingFile().isEmpty());
}

void TfrmTrend::showSpan(qint64 spanMs)
{
    FRecorded = spanMs > 0;
    if (FRecorded) {
        FView.setFullSpan(double(spanMs));
    } else {
        // Forgetting request and answer makes reading() false and keeps an old envelope from
        // showing when a recorded span is chosen later.
        FRequested.reset();
        FEnvelope.reset();
        SpanStatusLabel->clear();
    }
    FView.reset();
    const int index = SpanComboBox->findData(spanMs);
    // Remembered so that a cancelled range dialog can put the box back on this entry.
    FSpanIndex = index < 0 ? 0 : index;
    SpanComboBox->setCurrentIndex(FSpanIndex);
    updateSpanBar();
    refresh();
}

void TfrmTrend::showRange(qint64 fromMs, qint64 toMs)
{
    // An empty or reversed range is ignored and the window stays as it was.
    if (toMs <= fromMs)
        return;
    FRecorded = true;
    // One reading of the clock serves both the full span and the view. At wall time 100000 the
    // range 20000 to 30000 gives a full span of 80000, while a range longer than the way back from
    // now to its start counts with its own length.
    const qint64 wall = wallNow();
    // The trend time reaches back to the range, so the view may stand there.
    FView.setFullSpan(double(std::max(wall - fromMs, toMs - fromMs)));
    FView.reset();
    FView.show({double(fromMs), double(toMs)}, double(wall));
    FSpanIndex = SpanComboBox->findData(qint64(-1));
    SpanComboBox->setCurrentIndex(FSpanIndex);
    updateSpanBar();
    refresh();
}

bool TfrmTrend::reading() const
{
    // True from a request until the envelope held answers that very request; an answer to an
    // earlier one does not count.
    return FRequested && !(FEnvelope && FEnvelope->request == *FRequested);
}

void TfrmTrend::requestEnvelope(const TimeRange &view)
{
    const QString path = recordingFile();
    if (path.isEmpty()) {
        // An envelope read earlier stays on the chart; only the label tells that the file is gone.
        SpanStatusLabel->setText(tr("No recording"));
        return;
    }
    if (!FLoader || FLoader->path() != path) {
        // Deleting the loader ends its connection too, so no answer from the former file can
        // arrive after the switch. Request and answer are reset because they belong to that file.
        delete FLoader;
        FLoader = new EnvelopeLoader(path, this);
        connect(FLoader, &EnvelopeLoader::loaded, this, &TfrmTrend::envelopeLoaded);
        FRequested.reset();
        FEnvelope.reset();
    }
    // The bounds also cover a plot that has no size yet: a width of 0 asks for 16 columns, and one
    // of 5000 for 4096.
    const int plot = int(FChart->plotArea().width());
    EnvelopeRequest r{FModel->line(FLine).Caption, qint64(std::llround(view.Left)) * 1000,
                      qint64(std::llround(view.Right)) * 1000, std::clamp(plot, MinColumns, MaxColumns)};
    if (FRequested) {
        const EnvelopeRequest &last = *FRequested;
        // An hour in 600 columns makes a column 6000 ms. With a history window of 60 s, held is
        // 30000, so the step is 6000 ms. Over seven days a column is 1008000 ms and held decides
        // instead. The result is turned into microseconds to compare with the request's ends.
        const qint64 column = (last.to - last.from) / 1000 / std::max(last.columns, 1);
        const qint64 held = qint64(FModel->history(FLine).windowSeconds()) * 1000 / 2;
        const qint64 step = std::max(held > 0 ? std::min(column, held) : column, MinRereadMs) * 1000;
        // No new read while the caption, the columns and the span's length are unchanged and the
        // end has moved less than a step. A zoom changes the length and so reads at once.
        if (last.caption == r.caption && last.columns == r.columns && last.to - last.from == r.to - r.from
            && std::abs(r.to - last.to) < step)
            return;
    }
    // Stored before the loader is asked, so that reading() and the comparison above already know
    // of this request.
    FRequested = r;
    FLoader->request(r);
}

void TfrmTrend::envelopeLoaded(const Envelope &envelope)
{
    // The envelope brings its own request along, and drawEnvelope places the columns by that, so
    // an answer for a slightly older view still stands at the right times.
    FEnvelope = envelope;
    SpanStatusLabel->setText(envelope.problem);
    // This passes through requestEnvelope again, but the view has hardly moved since the request,
    // so normally no further read follows.
    refresh();
}

void TfrmTrend::SpanComboBoxChange(int index)
{
    const qint64 span = SpanComboBox->itemData(index).toLongLong();
    if (span >= 0) {
        showSpan(span);
        return;
    }
    // Only the -1 entry gets here. The dialog starts from the span in view, and the chart stays as
    // it is until the dialog is accepted.
    guarded(this, [this] {
        RecordingRangeDialog range(this, tr("Show a span of the recording"));
        const TimeRange view = FView.range(double(wallNow()));
        range.setRange(qint64(view.Left), qint64(view.Right));
        if (ModalRunner::run(&range)) {
            showRange(range.fromMs(), range.toMs());
        } else {
            SpanComboBox->setCurrentIndex(FSpanIndex);
        }
    });
}

void TfrmTrend::showBands(const std::vector<LimitBand> &bands, double left, double right)
{
    for (size_t i = 0; i < FBands.size(); ++i) {
        QAreaSeries *area = FBands[i];
        // Slots without a band are emptied, or a limit that was removed would stay on the chart.
        // Bands beyond the number of slots are not drawn.
        if (i >= bands.size()) {
            area->upperSeries()->clear();
            area->lowerSeries()->clear();
            continue;
        }
        const LimitBand &b = bands[i];
        area->upperSeries()->replace({QPointF(left, b.High), QPointF(right, b.High)});
        area->lowerSeries()->replace({QPointF(left, b.Low), QPointF(right, b.Low)});
        // The colours are read from the model on each refresh, so a changed setting shows without
        // reopening the window.
        QColor colour = ColorToQColor(b.Alarm ? FModel->alarmColor() : FModel->warningColor());
        area->setPen(QPen(colour, 1));
        colour.setAlpha(BandAlpha);
        area->setBrush(colour);
    }
}

// Writes all points the history holds, whatever part is in view. Returns the error text, or
// nothing on success.
std::optional<QString> TfrmTrend::exportCsv(const QString &path) const
{
    const LineHistory &history = FModel->history(FLine);
    const qint64 now = FModel->now();
    const qint64 wall = wallNow();
    std::vector<CsvPoint> points;
    points.reserve(size_t(history.size()));
    for (int i = 0; i < history.size(); ++i) {
        const HistoryPoint &p = history.at(i);
        points.push_back({wallMs(p.Ms, now, wall), p.Value});
    }
    const PanelLine &line = FModel->line(FLine);
    const QByteArray text = TrendCsvText(line.Caption, line.Dimension, FModel->limits(FLine), points,
                                         QTimeZone::systemTimeZone());
    // QSaveFile writes to a temporary file and puts it in place only on commit, so each early
    // return below leaves an existing file as it was.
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
        // With a recording: a span of it and a choice of lines, this one checked.
        if (const QString recording = recordingFile(); !recording.isEmpty()) {
            // The ends are widened to whole milliseconds: 1000.7 to 2000.2 becomes 1000 to 2001.
            const TimeRange view = FView.range(double(wallNow()));
            RecordingRangeDialog::exportRecording(this, recording, qint64(view.Left), qint64(std::ceil(view.Right)),
                                                  {FModel->line(FLine).Caption});
            return;
        }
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
    updateSpanBar();
    // Drawn at once, or the window would show old values until the timer's first tick.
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
    // clicked passes the state after the click, so checked means that following was just switched
    // on.
    if (checked)
        FView.follow();
    else
        FView.pause(double(wallNow()));
    refresh();
}

double TfrmTrend::timeAt(QPoint pos) const
{
    // The position goes from viewport pixels to the scene, then to the chart and then to axis
    // values; x is the time in milliseconds since the epoch.
    return FChart->mapToValue(FChart->mapFromScene(ChartView->mapToScene(pos)), FSeries).x();
}

bool TfrmTrend::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != ChartView->viewport())
        return QDialog::eventFilter(watched, event);
    const double wall = double(wallNow());
    switch (event->type()) {
    case QEvent::Wheel: {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        // An ordinary wheel notch is 120 units: 120 scales the span by 0.8, 240 by 0.64 and -120
        // by 1.25. Fine steps of touchpads scale in proportion. A purely sideways turn has a delta
        // of 0 and is passed on.
        const int delta = wheel->angleDelta().y();
        if (delta == 0)
            return false;
        FView.zoom(std::pow(ZoomPerNotch, delta / 120.0), timeAt(wheel->position().toPoint()), wall);
        refresh();
        return true;
    }
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        FDragFrom = static_cast<QMouseEvent *>(event)->position().toPoint();
        // Returning true keeps the press from the chart view, so its own mouse handling does not
        // start as well.
        return true;
    case QEvent::MouseMove: {
        if (!FDragFrom)
            return false;
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        const double width = FChart->plotArea().width();
        // Moving 10 pixels right on a plot 500 wide that shows 60000 ms pans by -1200 ms. The
        // width test avoids dividing by zero before the plot has a size.
        if (at.x() != FDragFrom->x() && width > 0) {
            // The time under the mouse moves with it: dragging right shows earlier times.
            FView.pan(-(at.x() - FDragFrom->x()) * FView.range(wall).span() / width, wall);
            refresh();
        }
        // The start moves along with the mouse, so each event pans only by the pixels since the
        // one before.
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

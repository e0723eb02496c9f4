#pragma once
// The trend window of one value line: its history over the line's trend time as
// steps over clock time, on a value axis with round ticks and the line's unit,
// with the warning and alarm limits as bands; minimum, maximum and mean, a reset
// of the three, and an export of the history as CSV. It reads the panel
// model and redraws while open, a few times a second.
//
// The plot follows the newest value at its right edge. The mouse wheel zooms the
// time axis around the cursor, dragging pans it, and either stops following;
// Follow resumes at the zoom chosen, a double-click shows the whole trend time
// again, following.
//
// With a recording on disk (setRecordingSource) the window offers spans of it
// beside the trend time: the last hour, 8 hours, 24 hours, 7 days, or a range
// from - to. Such a span is drawn as the envelope of the line's numbers, their
// lowest and highest per pixel column, read from the recording's summaries on
// a thread of its own (EnvelopeLoader) so the panel never waits for it; the
// values that came after the read are drawn on as steps from the model's
// history, and a span that follows is read again as it moves on.

#include "EnvelopeLoader.h"
#include "LimitBands.h"
#include "TrendAxis.h"
#include "TrendViewport.h"

#include <QDialog>
#include <QPoint>

#include <array>
#include <functional>
#include <optional>

class PanelModel;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class QChart;
class QChartView;
class QLineSeries;
class QAreaSeries;
class QDateTimeAxis;
class QValueAxis;

class TfrmTrend : public QDialog
{
    Q_OBJECT
public:
    TfrmTrend(PanelModel *model, int line, QWidget *parent = nullptr);

    int line() const { return FLine; }
    // Draws the model's history now.
    void refresh();
    // The history as CSV into path (TrendCsvText: time with its offset, caption,
    // value, unit, limit state); the reason when it could not be written whole.
    std::optional<QString> exportCsv(const QString &path) const;
    // The name the export suggests: the caption and today's date.
    QString suggestedCsvName() const;

    // The recording the window may read: file gives its path, or nothing when
    // there is none. Asked again whenever the window shows or reads.
    void setRecordingSource(std::function<QString()> file);
    // The wall clock, ms since the epoch (tests and screenshots fix it).
    void setWallClock(std::function<qint64()> clock);
    // The spans of the recording offered, after the trend time.
    static constexpr qint64 SpanChoicesMs[] = {qint64(3600) * 1000, qint64(8 * 3600) * 1000, qint64(24 * 3600) * 1000,
                                               qint64(7 * 24 * 3600) * 1000};
    // The last spanMs of the recording, following; 0: the trend time from the
    // model's history, as without a recording.
    void showSpan(qint64 spanMs);
    // [fromMs, toMs) of the recording, not following.
    void showRange(qint64 fromMs, qint64 toMs);
    bool showsRecording() const { return FRecorded; }
    // An envelope asked for has not come yet.
    bool reading() const;
    // The envelope drawn (its request and columns), if any.
    const std::optional<Envelope> &envelope() const { return FEnvelope; }

    QChartView *ChartView = nullptr;
    QLabel *MinimumLabel = nullptr;
    QLabel *MaximumLabel = nullptr;
    QLabel *MeanLabel = nullptr;
    QPushButton *btnReset = nullptr;
    QPushButton *btnExport = nullptr;
    QPushButton *btnFollow = nullptr; // checked while following
    // The span choice, shown only while a recording is on disk.
    QWidget *SpanBar = nullptr;
    QComboBox *SpanComboBox = nullptr;
    QLabel *SpanStatusLabel = nullptr; // why the recording cannot be read
    QAreaSeries *EnvelopeSeries = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // The chart's mouse: wheel, drag and double-click on its viewport.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void btnResetClick();
    void btnExportClick();
    void btnFollowClick(bool checked);
    void SpanComboBoxChange(int index);
    void envelopeLoaded(const Envelope &envelope);
    // The recording's path when it is on disk, else empty.
    QString recordingFile() const;
    qint64 wallNow() const;
    void updateSpanBar();
    // Asks for the envelope of view unless the one asked for last still serves.
    void requestEnvelope(const TimeRange &view);
    // Draws the envelope; the range of its numbers within view.
    std::optional<ValueRange> drawEnvelope(const TimeRange &view);
    void showBands(const std::vector<LimitBand> &bands, double left, double right);
    // The time under a point of the chart's viewport, in wall milliseconds.
    double timeAt(QPoint pos) const;

    PanelModel *FModel;
    int FLine;
    QTimer *FTimer = nullptr;
    QChart *FChart = nullptr;
    QLineSeries *FSeries = nullptr;
    QDateTimeAxis *FTimeAxis = nullptr;
    QValueAxis *FValueAxis = nullptr;
    std::array<QAreaSeries *, MaxLimitBands> FBands{};
    TrendViewport FView;
    std::optional<QPoint> FDragFrom;
    std::function<QString()> FRecording;
    std::function<qint64()> FWallClock;
    bool FRecorded = false;
    EnvelopeLoader *FLoader = nullptr;
    std::optional<EnvelopeRequest> FRequested;
    std::optional<Envelope> FEnvelope;
    // The span chosen before "From - to...", for a range dialog cancelled.
    int FSpanIndex = 0;
};

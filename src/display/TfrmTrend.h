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

#include "LimitBands.h"
#include "TrendViewport.h"

#include <QDialog>
#include <QPoint>

#include <array>
#include <optional>

class PanelModel;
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

    QChartView *ChartView = nullptr;
    QLabel *MinimumLabel = nullptr;
    QLabel *MaximumLabel = nullptr;
    QLabel *MeanLabel = nullptr;
    QPushButton *btnReset = nullptr;
    QPushButton *btnExport = nullptr;
    QPushButton *btnFollow = nullptr; // checked while following

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // The chart's mouse: wheel, drag and double-click on its viewport.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void btnResetClick();
    void btnExportClick();
    void btnFollowClick(bool checked);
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
};

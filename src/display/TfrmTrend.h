#pragma once
// The trend window of one value line: its history over the line's trend time as
// a plot over clock time, with minimum, maximum and mean, a reset of the three,
// and an export of the history as CSV. It reads the panel model and
// redraws while open, a few times a second.

#include <QDialog>

#include <optional>

class PanelModel;
class QLabel;
class QPushButton;
class QTimer;
class QChart;
class QChartView;
class QLineSeries;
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
    // The history as CSV ("time,value", ISO time, "." decimals) into path; the
    // reason when it could not be written whole.
    std::optional<QString> exportCsv(const QString &path) const;

    QChartView *ChartView = nullptr;
    QLabel *MinimumLabel = nullptr;
    QLabel *MaximumLabel = nullptr;
    QLabel *MeanLabel = nullptr;
    QPushButton *btnReset = nullptr;
    QPushButton *btnExport = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void btnResetClick();
    void btnExportClick();

    PanelModel *FModel;
    int FLine;
    QTimer *FTimer = nullptr;
    QChart *FChart = nullptr;
    QLineSeries *FSeries = nullptr;
    QDateTimeAxis *FTimeAxis = nullptr;
    QValueAxis *FValueAxis = nullptr;
};

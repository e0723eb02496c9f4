#include "TfrmTrend.h"

#include "ErrorGuard.h"
#include "MessageBoxes.h"
#include "ModalRunner.h"
#include "PanelModel.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int RefreshMs = 250;

QString statText(const std::optional<double> &v)
{
    return v ? QLocale().toString(*v, 'g', 6) : QStringLiteral("-");
}

// The wall clock time of a point on the model's steady clock.
qint64 wallMs(qint64 pointMs, qint64 modelNow, qint64 wallNow)
{
    return wallNow - (modelNow - pointMs);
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
    resize(560, 360);

    FSeries = new QLineSeries;
    FChart = new QChart;
    FChart->legend()->hide();
    FChart->addSeries(FSeries);
    FTimeAxis = new QDateTimeAxis;
    FTimeAxis->setFormat(QStringLiteral("HH:mm:ss"));
    FTimeAxis->setTickCount(5);
    FValueAxis = new QValueAxis;
    FChart->addAxis(FTimeAxis, Qt::AlignBottom);
    FChart->addAxis(FValueAxis, Qt::AlignLeft);
    FSeries->attachAxis(FTimeAxis);
    FSeries->attachAxis(FValueAxis);
    ChartView = new QChartView(FChart, this);
    ChartView->setObjectName(QStringLiteral("TrendChart"));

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
    stats->addWidget(new QLabel(tr("Minimum:"), this), 0, 0);
    stats->addWidget(MinimumLabel, 0, 1);
    stats->addWidget(new QLabel(tr("Maximum:"), this), 0, 2);
    stats->addWidget(MaximumLabel, 0, 3);
    stats->addWidget(new QLabel(tr("Mean:"), this), 0, 4);
    stats->addWidget(MeanLabel, 0, 5);
    stats->setColumnStretch(6, 1);
    stats->addWidget(btnReset, 0, 7);
    stats->addWidget(btnExport, 0, 8);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ChartView, 1);
    layout->addLayout(stats);

    FTimer = new QTimer(this);
    FTimer->setInterval(RefreshMs);
    connect(FTimer, &QTimer::timeout, this, &TfrmTrend::refresh);
    connect(btnReset, &QPushButton::clicked, this, &TfrmTrend::btnResetClick);
    connect(btnExport, &QPushButton::clicked, this, &TfrmTrend::btnExportClick);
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
    const qint64 now = FModel->now();
    const qint64 wallNow = QDateTime::currentMSecsSinceEpoch();
    const std::vector<HistoryPoint> points = history.window(now);
    QList<QPointF> plotted;
    plotted.reserve(qsizetype(points.size()));
    for (const HistoryPoint &p : points)
        plotted.append(QPointF(double(wallMs(p.Ms, now, wallNow)), p.Value));
    FSeries->replace(plotted);

    const qint64 span = std::max<qint64>(1000, qint64(history.windowSeconds()) * 1000);
    FTimeAxis->setRange(QDateTime::fromMSecsSinceEpoch(wallNow - span), QDateTime::fromMSecsSinceEpoch(wallNow));
    const HistoryStats s = history.stats(now);
    if (!points.empty()) {
        const auto [low, high] = std::minmax_element(points.begin(), points.end(),
                                                     [](const auto &a, const auto &b) { return a.Value < b.Value; });
        const double margin = std::max(1e-9, (high->Value - low->Value) * 0.05);
        FValueAxis->setRange(low->Value - margin, high->Value + margin);
    }
    MinimumLabel->setText(statText(s.Min));
    MaximumLabel->setText(statText(s.Max));
    MeanLabel->setText(statText(s.Mean));
}

std::optional<QString> TfrmTrend::exportCsv(const QString &path) const
{
    const LineHistory &history = FModel->history(FLine);
    const qint64 now = FModel->now();
    const qint64 wallNow = QDateTime::currentMSecsSinceEpoch();
    QByteArray text = "time,value\r\n";
    for (int i = 0; i < history.size(); ++i) {
        const HistoryPoint &p = history.at(i);
        text += QDateTime::fromMSecsSinceEpoch(wallMs(p.Ms, now, wallNow)).toString(Qt::ISODateWithMs).toUtf8();
        text += ',' + QByteArray::number(p.Value, 'g', 17) + "\r\n";
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(text) != text.size())
        return file.errorString();
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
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

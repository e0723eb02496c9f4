// Limits, stale values and trends on the value lines: the model's limit states,
// stale marks and histories onto the lines, the alarm packets out through the
// session's remote commands, and the trend windows.
#include "PanelModel.h"
#include "PanelSession.h"
#include "RemoteCommands.h"
#include "TNumira.h"
#include "TfrmConfiguration.h"
#include "TfrmTrend.h"

#include <QPointer>
#include <QTimer>

namespace {

// How often stale times are checked; a stale mark is at most this late.
constexpr int StaleCheckMs = 250;

// The points of the line's trend window: x from 0 (the window's start) to 1 (now).
QList<QPointF> sparklinePoints(const PanelModel *model, int index)
{
    const LineHistory &h = model->history(index);
    const qint64 span = qint64(h.windowSeconds()) * 1000;
    QList<QPointF> points;
    if (span <= 0)
        return points;
    const qint64 now = model->now();
    const qint64 from = now - span;
    points.reserve(h.size());
    for (int i = 0; i < h.size(); ++i) {
        const HistoryPoint &p = h.at(i);
        if (p.Ms >= from)
            points.append(QPointF(double(p.Ms - from) / double(span), p.Value));
    }
    return points;
}

} // namespace

void TfrmConfiguration::ShowLineWatch(int Index, TNumira *Line)
{
    if (!Line)
        return;
    const LimitState state = FPanel->limitState(Index);
    Line->setValueColor(IsAlarm(state) ? FPanel->alarmColor() : IsWarning(state) ? FPanel->warningColor() : clNone);
    const bool stale = FPanel->isStale(Index);
    Line->setStale(stale);
    Line->setExtraTip(stale ? tr("No new value for %1 s").arg(FPanel->valueAgeMs(Index) / 1000) : QString());
    const bool trend = FPanel->limits(Index).TrendSeconds > 0;
    if (trend != Line->hasSparkline()) {
        const PanelModel *model = FPanel;
        Line->setSparklineSource(trend
                                     ? TNumira::SparklineSource([model, Index] { return sparklinePoints(model, Index); })
                                     : TNumira::SparklineSource());
    }
}

void TfrmConfiguration::ShowLimitColors()
{
    for (int i = 0; i < FPanel->lineCount(); ++i)
        ShowLineWatch(i, LineControl(i));
}

void TfrmConfiguration::CheckStaleLines()
{
    if (!FPanel->checkStale()) {
        StaleTimer->stop();
        return;
    }
    // The age in the tool tips of stale lines moves on.
    for (int i = 0; i < FPanel->lineCount(); ++i) {
        if (FPanel->isStale(i)) {
            if (TNumira *nx = LineControl(i))
                nx->setExtraTip(tr("No new value for %1 s").arg(FPanel->valueAgeMs(i) / 1000));
        }
    }
}

void TfrmConfiguration::SendAlarmPacket(int Index, const QString &Text)
{
    FSession.commands().sendAlarmPacket(Index, Text);
}

TfrmTrend *TfrmConfiguration::OpenTrendWindow(int Index)
{
    if (Index < 0 || Index >= FPanel->lineCount())
        return nullptr;
    for (TfrmTrend *open : findChildren<TfrmTrend *>()) {
        if (open->line() == Index) {
            open->raise();
            open->activateWindow();
            return open;
        }
    }
    // A window of the dialog, which owns the model it reads.
    auto *window = new TfrmTrend(FPanel, Index, this);
    window->show();
    return window;
}

void TfrmConfiguration::connectLimitHandlers()
{
    StaleTimer = new QTimer(this);
    StaleTimer->setInterval(StaleCheckMs);
    connect(StaleTimer, &QTimer::timeout, this, &TfrmConfiguration::CheckStaleLines);
    connect(FPanel, &PanelModel::limitColorsChanged, this, &TfrmConfiguration::ShowLimitColors);
    connect(FPanel, &PanelModel::lineChanged, this, [this](int, PanelModel::LinePart what) {
        if (what == PanelModel::LinePart::Limits && !StaleTimer->isActive() && FPanel->checkStale())
            StaleTimer->start();
    });
}

// Renders the value lines with limits, a stale value and trends, the trend window,
// the alarm banner, a line whose alarm waits, the alarm list and its history, and
// the Limits and trends page:
//   limits_screenshots DIR
// writes lines-limits-trends.png, trend-window.png, alarm-banner.png,
// alarm-line-unacknowledged.png, alarm-list.png, alarm-history.png and
// dialog-values-limits.png into DIR.

#include "AlarmListView.h"
#include "ScreenshotTool.h"
#include "TNumiraPanel.h"
#include "TNexoCmdProtocol5X.h"
#include "TTabulon2.h"
#include "TUpDown.h"
#include "TfrmConfiguration.h"
#include "TfrmMain.h"
#include "TfrmTrend.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace {

LineLimits limits(std::optional<double> highWarning, std::optional<double> highAlarm, int staleSeconds)
{
    LineLimits l;
    l.HighWarning = highWarning;
    l.HighAlarm = highAlarm;
    l.Deadband = 0.5;
    l.StaleSeconds = staleSeconds;
    l.TrendSeconds = 60;
    return l;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ScreenshotRun run(argc, argv);
    if (!run.started())
        return 2;
    const QDir &dir = run.dir();
    TfrmMain *window = run.window();
    TfrmConfiguration *d = run.dialog();
    PanelModel &model = *d->FPanel;
    qint64 now = 1'000'000;
    model.setClock([&now] { return now; });
    run.stillAlarms([&now] { return now; });

    d->NoOfLinesUpDown->stepBy(1); // four lines
    d->CaptionsTabulon->setConfigXML(gridText({{QStringLiteral("Supply"), QStringLiteral("°C")},
                                               {QStringLiteral("Return"), QStringLiteral("°C")},
                                               {QStringLiteral("Pressure"), QStringLiteral("bar")},
                                               {QStringLiteral("Flow"), QStringLiteral("l/min")}}));
    Q_EMIT d->CaptionsTabulon->OnItemChange();
    window->show();
    window->move(0, 0);
    window->resize(640, 380);

    // Supply ends in warning, Return in alarm, Pressure within its limits.
    model.setLimits(0, limits(72, 85, 0));
    model.setLimits(1, limits(40, 45, 0));
    model.setLimits(2, limits(3, 4, 0));
    model.setLimits(3, limits(std::nullopt, std::nullopt, 10));
    // A minute of values, four a second; Flow stops twenty seconds ago.
    for (int step = 0; step <= 240; ++step) {
        now += 250;
        const double t = step / 40.0;
        QString packet = QStringLiteral("SetValue;Supply=%1;Return=%2;Pressure=%3")
                             .arg(70 + 6 * std::sin(t) + step / 40.0)
                             .arg(48 + 8 * std::sin(t * 0.7) + step / 30.0)
                             .arg(2.4 + 0.3 * std::sin(t * 1.3));
        if (step < 160)
            packet += QStringLiteral(";Flow=%1").arg(12 + 2 * std::cos(t));
        d->NexoCmdProtocol5X->injectPacket(QStringLiteral("Simulator"), packet);
    }
    d->CheckStaleLines();
    bool ok = save(window, dir, QStringLiteral("lines-limits-trends.png"));

    TfrmTrend *trend = d->OpenTrendWindow(0);
    if (trend) {
        trend->refresh();
        ok = save(trend, dir, QStringLiteral("trend-window.png")) && ok;
        trend->close();
    }

    // The alarms: the banner and a framed value of a line waiting for acknowledgement,
    // then the list and the history after an operator acknowledged Supply.
    ok = save(window->AlarmBanner, dir, QStringLiteral("alarm-banner.png")) && ok;
    if (TNumiraPanel *line = window->LinePanels().value(1))
        ok = save(line, dir, QStringLiteral("alarm-line-unacknowledged.png")) && ok;
    now += 5000;
    run.session().alarms().acknowledge(0, QStringLiteral("operator"));
    window->PopUpAlarmsClick();
    if (AlarmListView *list = window->alarmList()) {
        list->resize(760, 240);
        ok = save(list, dir, QStringLiteral("alarm-list.png")) && ok;
        list->AlarmTabs->setCurrentIndex(1);
        ok = save(list, dir, QStringLiteral("alarm-history.png")) && ok;
        list->close();
    }

    // The page shows the options as a panel has them by default.
    run.session().alarms().setBlink(true);
    d->show();
    d->PageControl->setCurrentWidget(d->PanelTabSheet);
    d->PanelPageControl->setCurrentWidget(d->LimitsTabSheet);
    ok = save(d, dir, QStringLiteral("dialog-values-limits.png")) && ok;
    run.finish(); // the model's clock reads a local of this function
    return ok ? 0 : 1;
}

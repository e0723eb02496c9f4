// Renders the recorder on the desktop into PNG files, from a recording of known
// values and at a fixed clock, in UTC, so the pictures come out the same on
// every run: a recorded day in the trend window (trend-window-recorded.png) and
// the main window while it records, its mark in the corner
// (main-window-recording.png).
//   recorder_screenshots OUTPUT_DIR
#include "AlarmModel.h"
#include "MessageBoxes.h"
#include "PanelConfig.h"
#include "PanelModel.h"
#include "PanelSession.h"
#include "Program.h"
#include "RecordIndicator.h"
#include "Recorder.h"
#include "RecorderSettings.h"
#include "TNexoCmdProtocol5X.h"
#include "TfrmConfiguration.h"
#include "TfrmMain.h"
#include "TfrmTrend.h"
#include "WriteRecording.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

// 2027-01-03T20:00:00Z: the end of the recorded day and the windows' clock.
constexpr qint64 WallMs = qint64(1'799'006'400) * 1000;
constexpr qint64 DayMs = qint64(24 * 3600) * 1000;

bool save(QWidget *w, const QString &dir, const QString &name)
{
    QApplication::processEvents();
    const QString path = QDir(dir).filePath(name);
    if (!w->grab().save(path)) {
        std::fprintf(stderr, "%s could not be written\n", qPrintable(path));
        return false;
    }
    std::printf("wrote %s\n", qPrintable(path));
    return true;
}

// A supply temperature over a day, a value every 10 s: a daily swing, a faster
// ripple, and an afternoon that runs hot past the limits.
double supply(qint64 ms)
{
    const double hours = double(ms - (WallMs - DayMs)) / 3.6e6;
    double v = 64 + 6 * std::sin(hours / 24 * 6.2832 - 1.2) + 1.2 * std::sin(hours * 5.1) + 0.4 * std::sin(hours * 47);
    if (hours > 13.5 && hours < 15.5)
        v += 9 * std::sin((hours - 13.5) / 2 * 3.1416);
    return std::round(v * 10) / 10;
}

// Waits, within a bound, until the trend window has the envelope it asked for.
bool settle(TfrmTrend *trend)
{
    for (int round = 0; round < 3; ++round) {
        QDeadlineTimer deadline(10000);
        while (trend->reading() && !deadline.hasExpired()) {
            QApplication::processEvents();
            QThread::msleep(5);
        }
        if (trend->reading())
            return false;
        QApplication::processEvents();
        trend->refresh();
    }
    return !trend->reading();
}

} // namespace

int main(int argc, char **argv)
{
    // The time axis in UTC, whatever the machine's zone.
    qputenv("TZ", "UTC");
    tzset();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Numbers as in the other pictures, whatever the machine's language.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvane"));
    const QStringList args = QApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: recorder_screenshots OUTPUT_DIR\n");
        return 2;
    }
    const QString out = args[1];
    QDir().mkpath(out);
    MessageBoxes::setHandler([](const MessageBoxes::Request &r) {
        std::fprintf(stderr, "%s\n", qPrintable(r.text));
        return r.buttons.isEmpty() ? MessageBoxes::Answer::Ok : r.buttons.first();
    });

    QTemporaryDir dir;
    const QString panel = dir.filePath(QStringLiteral("boiler.arx"));
    PanelConfig config;
    config.lines(2)
        .caption(QStringLiteral("Supply"), QStringLiteral("°C"))
        .caption(QStringLiteral("Return"), QStringLiteral("°C"))
        .confirmClose(false)
        .autoSave(false);
    std::vector<RecordedSample> day;
    for (qint64 t = WallMs - DayMs; t < WallMs; t += 10 * 1000) {
        day.push_back(recordedSample(0, QStringLiteral("Supply"), QStringLiteral("°C"), t * 1000,
                                     QString::number(supply(t), 'f', 1)));
        day.push_back(recordedSample(1, QStringLiteral("Return"), QStringLiteral("°C"), t * 1000,
                                     QString::number(supply(t) - 12, 'f', 1)));
    }
    if (!config.writeTo(panel) || !writeRecording(RecorderSettings::defaultFile(panel), day).isEmpty()) {
        std::fprintf(stderr, "the panel and its recording could not be written in %s\n", qPrintable(dir.path()));
        return 1;
    }

    Forms forms;
    forms.create({panel});
    TfrmMain *window = forms.main();
    TfrmConfiguration *d = forms.configuration();
    PanelModel &model = *d->FPanel;
    qint64 now = 1'000'000;
    model.setClock([&now] { return now; });
    forms.session()->alarms().setClock([&now] { return now; });
    forms.session()->alarms().setBlink(false);
    window->StartTimerTimer();
    window->resize(560, 300);
    window->show();
    LineLimits limits;
    limits.HighWarning = 74;
    limits.HighAlarm = 78;
    limits.TrendSeconds = 60;
    model.setLimits(0, limits);
    LineLimits trendOnly;
    trendOnly.TrendSeconds = 60;
    model.setLimits(1, trendOnly);

    Recorder *recorder = window->recordIndicator()->recorder();
    RecorderSettings settings = recorder->settings();
    settings.enabled = true;
    if (!recorder || recorder->setSettings(settings) || !recorder->isRecording()) {
        std::fprintf(stderr, "the recorder did not start\n");
        return 1;
    }
    // The last minute again, live: the lines show it and the trend draws it on.
    for (int step = 0; step <= 60; ++step) {
        now += 1000;
        const qint64 t = WallMs - 60 * 1000 + step * 1000;
        d->NexoCmdProtocol5X->injectPacket(QStringLiteral("Simulator"), QStringLiteral("SetValue;Supply=%1;Return=%2")
                                                                            .arg(supply(t), 0, 'f', 1)
                                                                            .arg(supply(t) - 12, 0, 'f', 1));
    }
    // The lines draw their trends at the next frames.
    for (int frame = 0; frame < 10; ++frame) {
        QThread::msleep(20);
        QApplication::processEvents();
    }
    bool ok = save(window, out, QStringLiteral("main-window-recording.png"));

    TfrmTrend *trend = d->OpenTrendWindow(0);
    if (!trend)
        return 1;
    trend->setWallClock([] { return WallMs; });
    trend->resize(800, 480);
    trend->showSpan(DayMs);
    if (!settle(trend)) {
        std::fprintf(stderr, "the recording was not read in time\n");
        return 1;
    }
    ok = save(trend, out, QStringLiteral("trend-window-recorded.png")) && ok;
    trend->close();
    forms.destroy();
    return ok ? 0 : 1;
}

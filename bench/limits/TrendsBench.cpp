// Fifty value lines flooded with SetValue, once with trends off and once with a
// 60 s trend on every line, in alternating rounds in this process: the SetValue
// rate side by side, the paints per line and second against the frame cap, and
// the histories' memory against its bound.
//
// Then the same lines with a limit that every value crosses (they alternate below
// and above it), in alternating rounds with alarms off (a warning limit on lines
// whose warnings do not alarm: the same limit states, colours and paints, no
// alarm) and on (an alarm limit: the alarm model changes each line's state once
// a frame, records it in the history and tells the banner): the SetValue rate
// side by side, the paints per line and second, and the alarm records made.
//
// Usage: bench_trends [seconds per round, default 1]

#include "AlarmModel.h"
#include "CommandExecutor.h"
#include "MessageBoxes.h"
#include "NumiraFrameClock.h"
#include "PanelModel.h"
#include "PanelSession.h"
#include "Program.h"
#include "TNumira.h"
#include "TNumiraPanel.h"
#include "TTabulon2.h"
#include "TUpDown.h"
#include "TfrmConfiguration.h"
#include "FrameProbes.h"
#include "TNumira.h"
#include "TNumiraPanel.h"
#include "TfrmMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Lines = 50;
constexpr int Rounds = 5;            // per mode, alternating
constexpr int ValuesPerSlice = 2000; // between two turns of the event loop

struct RoundResult
{
    double valuesPerSecond = 0;
    double paintsPerLineSecond = 0;
};

void buildPanel(Forms &forms)
{
    // Set before the forms are created, so a message box raised through MessageBoxes while they
    // are built is answered with Ok at once instead of waiting for a user.
    MessageBoxes::setHandler([](const MessageBoxes::Request &) { return MessageBoxes::Answer::Ok; });
    forms.create({QStringLiteral("/nonexistent/bench.arx")});
    TfrmMain *window = forms.main();
    TfrmConfiguration *dialog = forms.configuration();
    window->show();
    window->StartTimerTimer();
    TTabulon2 *captions = dialog->CaptionsTabulon;
    for (int i = 0; i < Lines; ++i)
        captions->SetValueOf(QStringLiteral("Line%1").arg(i + 1), QStringLiteral("bar"));
    dialog->NoOfLinesUpDown->setPosition(Lines);
    dialog->NoOfLinesUpDownClick();
    Q_EMIT captions->OnItemChange();
    window->resize(900, 3000); // every line on screen
}

// Reads each line's limits, changes only TrendSeconds and writes them back, so the other limits
// stay as they were. The events this queues are handled here, before a flood starts its clock.
void setTrends(PanelModel &model, int seconds)
{
    for (int i = 0; i < Lines; ++i) {
        LineLimits l = model.limits(i);
        l.TrendSeconds = seconds;
        model.setLimits(i, l);
    }
    QCoreApplication::processEvents();
}

// Alarms on: an alarm limit at 50 on every line. Off: a warning limit at 50 on
// lines whose warnings do not alarm.
void setAlarms(PanelModel &model, AlarmModel &alarms, bool on)
{
    for (int i = 0; i < Lines; ++i) {
        LineLimits l;
        (on ? l.HighAlarm : l.HighWarning) = 50;
        alarms.setWarningsAlarm(i, false);
        model.setLimits(i, l);
    }
    alarms.flushPending();
    alarms.acknowledgeAll(QStringLiteral("bench"));
    QCoreApplication::processEvents();
}

RoundResult flood(PanelModel &model, qint64 ms, const std::vector<QList<ValueRec>> &values, LinePaints &counter)
{
    CommandExecutor executor(model, 1 << 20);
    QCoreApplication::processEvents();
    counter.reset();
    QElapsedTimer timer;
    timer.start();
    qint64 sent = 0;
    size_t next = 0;
    // Bounded in time and, should the clock stall, in count.
    while (timer.elapsed() < ms && sent < 2'000'000'000) {
        for (int i = 0; i < ValuesPerSlice; ++i) {
            executor.setValue(values[next]);
            next = next + 1 == values.size() ? 0 : next + 1;
        }
        sent += ValuesPerSlice;
        QCoreApplication::processEvents();
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return {double(sent) / seconds, double(counter.total()) / Lines / seconds};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 roundMs = argc > 1 ? qint64(std::max(0.1, std::atof(argv[1])) * 1000) : 1000;
    Forms forms;
    buildPanel(forms);
    PanelModel &model = *forms.configuration()->FPanel;

    QList<TNumira *> lines;
    for (int i = 0; i < Lines; ++i)
        lines.append(forms.main()->LinePanels()[i]->NX);
    LinePaints counter(forms.main(), lines);
    counter.watch();
    // Line by line, each value differing from the line's last one.
    std::vector<QList<ValueRec>> values;
    for (int k = 0; k < 4096; ++k)
        values.push_back({ValueRec{QStringLiteral("Line%1").arg(k % Lines + 1), QString::number(k * 0.37, 'f', 2)}});

    RoundResult best[2];
    for (int round = 0; round < 2 * Rounds; ++round) {
        const int on = round % 2;
        setTrends(model, on ? 60 : 0);
        const RoundResult r = flood(model, roundMs, values, counter);
        best[on].valuesPerSecond = std::max(best[on].valuesPerSecond, r.valuesPerSecond);
        best[on].paintsPerLineSecond = std::max(best[on].paintsPerLineSecond, r.paintsPerLineSecond);
    }
    setTrends(model, 60);
    flood(model, roundMs, values, counter);
    qsizetype bytes = 0;
    int most = 0;
    for (int i = 0; i < Lines; ++i) {
        bytes += model.history(i).bytes();
        most = std::max(most, model.history(i).size());
    }

    // Line by line, each value on the other side of 50 from the line's last one.
    std::vector<QList<ValueRec>> crossing;
    for (int k = 0; k < 4100; ++k) {
        const int round = k / Lines;
        const double v = (round % 2 ? 60 : 40) + (k % 7) * 0.01;
        crossing.push_back({ValueRec{QStringLiteral("Line%1").arg(k % Lines + 1), QString::number(v, 'f', 2)}});
    }
    AlarmModel &alarms = forms.session()->alarms();
    setTrends(model, 0);
    RoundResult alarmBest[2];
    qint64 records[2] = {0, 0};
    double recordSeconds[2] = {0, 0};
    for (int round = 0; round < 2 * Rounds; ++round) {
        const int on = round % 2;
        setAlarms(model, alarms, on);
        qint64 recorded = 0;
        const QMetaObject::Connection counting = QObject::connect(&alarms, &AlarmModel::recordAdded, &alarms,
                                                                  [&recorded] { ++recorded; });
        const RoundResult r = flood(model, roundMs, crossing, counter);
        QObject::disconnect(counting);
        records[on] += recorded;
        recordSeconds[on] += double(roundMs) / 1000;
        alarmBest[on].valuesPerSecond = std::max(alarmBest[on].valuesPerSecond, r.valuesPerSecond);
        alarmBest[on].paintsPerLineSecond = std::max(alarmBest[on].paintsPerLineSecond, r.paintsPerLineSecond);
    }

    const double cap = 1000.0 / NumiraFrameClock::FrameIntervalMs;
    std::printf("%d lines, best of %d rounds of %lld ms per mode\n", Lines, Rounds, static_cast<long long>(roundMs));
    std::printf("trends off: %10.0f SetValue/s  %5.1f paints per line and second (frame cap %.1f)\n",
                best[0].valuesPerSecond, best[0].paintsPerLineSecond, cap);
    std::printf("trends on:  %10.0f SetValue/s  %5.1f paints per line and second (frame cap %.1f)\n",
                best[1].valuesPerSecond, best[1].paintsPerLineSecond, cap);
    std::printf("on / off:   %10.3f (within 10 %% when >= 0.900)\n", best[1].valuesPerSecond / best[0].valuesPerSecond);
    std::printf("histories:  %lld bytes for %d lines, at most %d points a line (bound %lld bytes)\n",
                static_cast<long long>(bytes), Lines, most, static_cast<long long>(Lines * LineHistory::MaxBytes));
    std::printf("alarms off: %10.0f SetValue/s  %5.1f paints per line and second (frame cap %.1f)  %6.0f records/s\n",
                alarmBest[0].valuesPerSecond, alarmBest[0].paintsPerLineSecond, cap, records[0] / recordSeconds[0]);
    std::printf("alarms on:  %10.0f SetValue/s  %5.1f paints per line and second (frame cap %.1f)  %6.0f records/s\n",
                alarmBest[1].valuesPerSecond, alarmBest[1].paintsPerLineSecond, cap, records[1] / recordSeconds[1]);
    std::printf("on / off:   %10.3f (within 10 %% when >= 0.900)\n",
                alarmBest[1].valuesPerSecond / alarmBest[0].valuesPerSecond);
    forms.destroy();
    return 0;
}

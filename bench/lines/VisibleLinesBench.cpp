// 500 value lines, all on screen, painting at their frame cap. The forms are
// built in this process as the program builds them and shown on a real X
// server (bench/run-lines.sh runs this under Xvfb); one client floods SetValue
// over every line in turn (16 in flight), so each line has a new value every
// frame, while a second client asks GetValue once per millisecond and a timer
// on the GUI thread measures how late it fires.
//
// Figures: the time the GUI thread spends painting (the window's update
// requests, the lines' paints inside them) as a share of one core, the GUI
// thread's whole time on a core, the second client's round trip, the timer's
// lateness and the fewest paints of a line a second.
//
// Usage: bench_visible_lines [seconds, default 3]
//        bench_visible_lines --previous OTHER [seconds] [rounds, default 3]
// With --previous it runs itself and OTHER (this benchmark built from an older
// tree) in turn as child processes, each under the same X server, and prints
// their figures side by side with medians and ranges.

#include "MessageBoxes.h"
#include "NumiraFrameClock.h"
#include "FrameProbes.h"
#include "PanelProcess.h"
#include "Program.h"
#include "TNumira.h"
#include "TNumiraPanel.h"
#include "TfrmMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QPaintEvent>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Lines = 500;
constexpr int InFlight = 16;
constexpr size_t MaxSamples = LatenessProbe::MaxSamples; // the second client's trips, bounded alike
constexpr int AskIntervalUs = 1000;

[[noreturn]] void fail(const char *what)
{
    benchFailure("bench_visible_lines", what);
}

qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

double percentile(std::vector<qint64> s, double q)
{
    if (s.empty())
        return 0;
    std::sort(s.begin(), s.end());
    return double(s[std::min(s.size() - 1, size_t(q * double(s.size())))]) / 1e6;
}

// Times the outermost update requests and paints on the GUI thread: the
// window's backing store sync, with every paint inside it.
class TimingApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Paint && FPaints)
            FPaints->painted(receiver, static_cast<QPaintEvent *>(event)->region());
        if (FDepth > 0 || (type != QEvent::UpdateRequest && type != QEvent::Paint))
            return QApplication::notify(receiver, event);
        if (FPaints)
            FPaints->sync();
        ++FDepth;
        const qint64 t0 = threadCpuNs();
        const bool done = QApplication::notify(receiver, event);
        FPaintNs += threadCpuNs() - t0;
        --FDepth;
        return done;
    }
    qint64 FPaintNs = 0;
    LinePaints *FPaints = nullptr;

private:
    int FDepth = 0;
};

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Floods SetValue over every line in turn until stop; returns the values applied.
long flood(int fd, const std::atomic<bool> &stop)
{
    long counter = 0, sent = 0, answered = 0;
    const auto send = [&](long n) {
        std::string batch;
        for (long i = 0; i < n; ++i) {
            const int line = int(counter % Lines);
            ++counter;
            batch += "SetValue;Line" + std::to_string(line + 1) + '=' + std::to_string(counter / 10) + '.'
                     + std::to_string(counter % 10) + '\n';
        }
        writeAllOrFail("bench_visible_lines", fd, batch.data(), batch.size());
        sent += n;
    };
    send(InFlight);
    while (answered < sent) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0)
            fail("the flood got no answers for 10 s");
        char chunk[65536];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0)
            fail(n == 0 ? "the flood connection was closed" : std::strerror(errno));
        const long answers = long(std::count(chunk, chunk + n, '\n'));
        answered += answers;
        if (!stop && answers > 0)
            send(answers);
    }
    return answered;
}

// Asks GetValue once per millisecond until stop; the round trips in ns.
std::vector<qint64> ask(int fd, const std::atomic<bool> &stop)
{
    std::vector<qint64> trips;
    const std::string request = "GetValue;Value=Line2\n";
    while (!stop && trips.size() < MaxSamples) {
        const auto t0 = Clock::now();
        writeAllOrFail("bench_visible_lines", fd, request.data(), request.size());
        for (bool answered = false; !answered;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0)
                fail("the asker got no answer for 10 s");
            char chunk[4096];
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n <= 0)
                fail(n == 0 ? "the asker's connection was closed" : std::strerror(errno));
            answered = std::count(chunk, chunk + n, '\n') > 0;
        }
        trips.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count());
        std::this_thread::sleep_until(t0 + std::chrono::microseconds(AskIntervalUs));
    }
    return trips;
}

struct Figures
{
    double paintPercent = 0, guiPercent = 0, askP50 = 0, askP99 = 0, lateP99 = 0, fewestPaints = 0, values = 0;
};

Figures measure(TimingApplication &app, quint16 port, double seconds, LatenessProbe &probe, LinePaints &paints)
{
    Figures f;
    const int floodFd = connectLoopbackWithin(port, 5000);
    const int askFd = connectLoopbackWithin(port, 5000);
    if (floodFd < 0 || askFd < 0)
        fail("could not connect to the panel");
    runFor(200); // both connections accepted before the figures start
    std::atomic<bool> stop{false};
    long applied = 0;
    std::vector<qint64> trips;
    QEventLoop loop;
    std::atomic<int> running{2};
    const auto done = [&] {
        if (--running == 0)
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    };
    paints.reset();
    probe.start();
    app.FPaintNs = 0;
    const qint64 cpu0 = threadCpuNs();
    QElapsedTimer wall;
    wall.start();
    std::thread flooder([&] {
        applied = flood(floodFd, stop);
        done();
    });
    std::thread asker([&] {
        trips = ask(askFd, stop);
        done();
    });
    QTimer::singleShot(int(seconds * 1000), &loop, [&] { stop = true; });
    loop.exec();
    const double elapsedNs = double(wall.nsecsElapsed());
    const qint64 cpu = threadCpuNs() - cpu0;
    probe.stop();
    flooder.join();
    asker.join();
    ::close(floodFd);
    ::close(askFd);
    f.paintPercent = 100.0 * double(app.FPaintNs) / elapsedNs;
    f.guiPercent = 100.0 * double(cpu) / elapsedNs;
    f.askP50 = percentile(trips, 0.50);
    f.askP99 = percentile(trips, 0.99);
    f.lateP99 = percentile(probe.samples(), 0.99);
    f.fewestPaints = double(paints.fewest()) / (elapsedNs / 1e9);
    f.values = double(applied) / (elapsedNs / 1e9);
    return f;
}

int runOnce(int argc, char **argv, double seconds)
{
    TimingApplication app(argc, argv);
    MessageBoxes::setHandler([](const MessageBoxes::Request &) { return MessageBoxes::Answer::Ok; });
    QTemporaryDir folder;
    const quint16 port = freeLoopbackPort();
    const QString file = folder.filePath(QStringLiteral("bench.arx"));
    {
        QFile f(file);
        const QByteArray text = benchPanelConfiguration(port, Lines, true);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            fail("could not write the panel file");
    }
    Forms forms;
    forms.create({file});
    TfrmMain *window = forms.main();
    window->StartTimerTimer();
    window->show();
    runFor(300);
    if (window->LineCount() != Lines)
        fail("the panel did not build its lines");
    QList<TNumira *> lines;
    for (int i = 0; i < Lines; ++i)
        lines.append(window->LinePanels()[i]->NX);
    // Tall enough for every line: the X server's screen is as tall.
    const QWidget *last = window->LinePanels()[Lines - 1];
    window->setGeometry(0, 0, 700, window->height() + last->mapTo(window, QPoint(0, last->height())).y() + 20);
    runFor(500);
    // On screen: inside the screen and inside every widget that holds it.
    const auto shown = [window](const QWidget *line) {
        const QRect r(line->mapTo(window, QPoint()), line->size());
        for (const QWidget *w = line->parentWidget(); w && w != window; w = w->parentWidget()) {
            if (!QRect(w->mapTo(window, QPoint()), w->size()).contains(r))
                return false;
        }
        return window->rect().contains(r) && window->screen()->geometry().contains(window->geometry());
    };
    for (int i = 0; i < Lines; ++i) {
        if (!shown(lines[i])) {
            std::fprintf(stderr, "bench_visible_lines: line %d of %d is not on screen (window %dx%d)\n", i + 1, Lines,
                         window->width(), window->height());
            fail("give the X server a taller screen");
        }
    }
    LatenessProbe probe;
    LinePaints paints(window, lines);
    app.FPaints = &paints;
    const Figures f = measure(app, port, seconds, probe, paints);
    app.FPaints = nullptr;
    std::printf("%s platform, %d lines on screen, %.1f s, 1 connection flooding every line (%d in flight), "
                "1 asking GetValue every %d us\n",
                qPrintable(app.platformName()), Lines, seconds, InFlight, AskIntervalUs);
    std::printf("RESULT paint%%=%.2f gui%%=%.2f ask_p50_ms=%.3f ask_p99_ms=%.3f late_p99_ms=%.2f "
                "fewest_paints_per_s=%.1f setvalue_per_s=%.0f\n",
                f.paintPercent, f.guiPercent, f.askP50, f.askP99, f.lateP99, f.fewestPaints, f.values);
    forms.destroy();
    return 0;
}

// Runs a build of this benchmark as a child and reads its figures.
bool runChild(const QString &binary, double seconds, std::vector<double> &out)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(binary, {QString::number(seconds)});
    if (!p.waitForFinished(int(seconds * 1000) + 120000) || p.exitCode() != 0)
        return false;
    const QByteArray text = p.readAllStandardOutput();
    const qsizetype at = text.indexOf("RESULT ");
    if (at < 0)
        return false;
    out.clear();
    for (const QByteArray &field : text.mid(at + 7, text.indexOf('\n', at) - at - 7).split(' '))
        out.push_back(field.mid(field.indexOf('=') + 1).toDouble());
    return out.size() == 7;
}

int compare(const QString &self, const QString &previous, double seconds, int rounds)
{
    const char *names[] = {"painting, % of a core",
                           "GUI thread, % of a core",
                           "second client p50, ms",
                           "second client p99, ms",
                           "timer lateness p99, ms",
                           "fewest paints/line/s",
                           "SetValue/s"};
    std::vector<std::vector<double>> now(7), before(7);
    std::vector<double> r;
    for (int i = 0; i < rounds; ++i) {
        // In turn, so both see the machine as it is.
        for (int which = 0; which < 2; ++which) {
            const bool mine = (i + which) % 2 == 0;
            if (!runChild(mine ? self : previous, seconds, r))
                fail(mine ? "this build's run failed" : "the previous build's run failed");
            for (size_t k = 0; k < 7; ++k)
                (mine ? now : before)[k].push_back(r[k]);
        }
    }
    const auto summary = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        char text[64];
        std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", v[v.size() / 2], v.front(), v.back());
        return std::string(text);
    };
    std::printf("%d lines on screen, %d rounds of %.1f s each, taken in turn; median (range)\n", Lines, rounds, seconds);
    std::printf("%-26s %24s %24s %8s\n", "", "previous build", "this build", "ratio");
    for (size_t k = 0; k < 7; ++k) {
        std::vector<double> a = before[k], b = now[k];
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        const double ma = a[a.size() / 2], mb = b[b.size() / 2];
        std::printf("%-26s %24s %24s %8.2f\n", names[k], summary(before[k]).c_str(), summary(now[k]).c_str(),
                    ma > 0 ? mb / ma : 0.0);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--previous") == 0) {
        QCoreApplication app(argc, argv);
        const double seconds = argc > 3 ? std::max(0.5, std::atof(argv[3])) : 3.0;
        const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
        return compare(QCoreApplication::applicationFilePath(), QString::fromLocal8Bit(argv[2]), seconds, rounds);
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        std::fprintf(stderr, "bench_visible_lines: no DISPLAY; run it under xvfb-run (bench/run-lines.sh does)\n");
    const double seconds = argc > 1 ? std::max(0.5, std::atof(argv[1])) : 3.0;
    return runOnce(argc, argv, seconds);
}

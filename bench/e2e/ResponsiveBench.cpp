// Whether the window stays responsive while remote commands flood in. The forms
// are built in this process as the program builds them and shown on a real X
// server (bench/run-e2e.sh runs this under Xvfb); clients in threads of their own
// flood SetValue over loopback. Meanwhile a timer on the GUI thread measures how
// late it fires, every line's paints are counted against the frame cap, and when
// a flood stops every line must show the newest value sent to it.
//
// Usage: bench_responsive [seconds per flood, default 3]

#include "LineText.h"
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
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Lines = 64;    // one per client of the widest flood
constexpr int InFlight = 16; // requests each client keeps unanswered
constexpr int ProbeIntervalMs = LatenessProbe::IntervalMs;
constexpr double LatenessTargetMs = 20.0;

[[noreturn]] void fail(const char *what)
{
    benchFailure("bench_responsive", what);
}

std::string lineName(int i)
{
    return "Line" + std::to_string(i + 1);
}

// One flooding connection: which lines it sets, in turn, and what it sent last to each.
struct Client
{
    int fd = -1;
    std::vector<int> lines;
    size_t nextLine = 0;
    long counter = 0;
    long sent = 0;
    long answered = 0;
};

// Floods for the given time with inFlight requests unanswered per client, then
// waits for the outstanding answers. last[i] is the value last sent to line i.
// Returns SetValue applied per second.
double flood(std::vector<Client> &clients, int inFlight, double seconds, std::vector<std::string> &last)
{
    const auto send = [&last](Client &c, long n) {
        std::string batch;
        for (long i = 0; i < n; ++i) {
            const int line = c.lines[c.nextLine++ % c.lines.size()];
            ++c.counter;
            std::string value = std::to_string(c.counter / 10) + '.' + std::to_string(c.counter % 10);
            batch += "SetValue;" + lineName(line) + '=' + value + '\n';
            last[size_t(line)] = std::move(value);
        }
        writeAllOrFail("bench_responsive", c.fd, batch.data(), batch.size());
        c.sent += n;
    };
    const auto t0 = Clock::now();
    const auto stopAt = t0 + std::chrono::duration<double>(seconds);
    for (Client &c : clients)
        send(c, inFlight);
    std::vector<pollfd> polls(clients.size());
    bool sending = true;
    for (;;) {
        sending = sending && Clock::now() < stopAt;
        size_t waiting = 0;
        for (size_t i = 0; i < clients.size(); ++i) {
            const bool open = clients[i].answered < clients[i].sent;
            waiting += open ? 1 : 0;
            polls[i] = {clients[i].fd, short(open ? POLLIN : 0), 0};
        }
        if (waiting == 0)
            break;
        if (::poll(polls.data(), polls.size(), 10000) <= 0)
            fail("the flood got no answers for 10 s");
        for (size_t i = 0; i < clients.size(); ++i) {
            if (!(polls[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Client &c = clients[i];
            char chunk[65536];
            const ssize_t n = ::read(c.fd, chunk, sizeof chunk);
            if (n <= 0)
                fail(n == 0 ? "a flood connection was closed" : std::strerror(errno));
            const long answers = long(std::count(chunk, chunk + n, '\n'));
            c.answered += answers;
            if (sending && answers > 0)
                send(c, answers);
        }
    }
    long applied = 0;
    for (const Client &c : clients)
        applied += c.answered;
    return double(applied) / std::chrono::duration<double>(Clock::now() - t0).count();
}

struct Phase
{
    const char *name;
    int connections;
    bool linePerClient; // client i sets line i only; otherwise each sets every line in turn
    int inFlight;       // requests each client keeps unanswered
};

struct PhaseResult
{
    double valuesPerSecond = 0;
    LatenessProbe::Figures lateness;
    double fewestPaintsPerLineSecond = 0;
    int stale = 0; // lines not showing the newest value sent to them
};

// Lets the GUI thread run for the given time.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

PhaseResult runPhase(const Phase &phase, quint16 port, double seconds, LatenessProbe &probe, LinePaints &paints,
                     const QList<TNumira *> &lines)
{
    PhaseResult result;
    std::vector<std::string> last(static_cast<size_t>(Lines));
    QEventLoop loop;
    std::atomic<bool> connected{false};
    QElapsedTimer floodClock;
    // The clients connect and flood in a thread of their own while the GUI
    // thread accepts, answers and paints.
    std::thread clients([&] {
        std::vector<Client> cs(size_t(phase.connections));
        for (int i = 0; i < phase.connections; ++i) {
            cs[size_t(i)].fd = connectLoopbackWithin(port, 5000);
            if (cs[size_t(i)].fd < 0)
                fail("could not connect to the panel");
            if (phase.linePerClient)
                cs[size_t(i)].lines = {i % Lines};
            else
                for (int l = 0; l < Lines; ++l)
                    cs[size_t(i)].lines.push_back(l);
        }
        connected = true;
        if (seconds > 0)
            result.valuesPerSecond = flood(cs, phase.inFlight, seconds, last);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        for (Client &c : cs)
            ::close(c.fd);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Connections first, so the figures are of the flood alone.
    for (int i = 0; i < 500 && !connected; ++i)
        runFor(10);
    paints.reset();
    probe.start();
    floodClock.start();
    loop.exec();
    const double elapsed = double(floodClock.nsecsElapsed()) / 1e9;
    probe.stop();
    clients.join();
    result.lateness = probe.figures();
    result.fewestPaintsPerLineSecond = double(paints.fewest()) / elapsed;
    // The flood has stopped and every request was answered: a few frames later
    // each line shows the newest value it was sent.
    runFor(4 * NumiraFrameClock::FrameIntervalMs);
    for (int i = 0; i < Lines && seconds > 0; ++i) {
        if (last[size_t(i)].empty())
            continue;
        const QString wanted = LineText(lines[i]->FormatString(), QString::fromStdString(last[size_t(i)]));
        if (lines[i]->strValue() != wanted && ++result.stale <= 3)
            std::fprintf(stderr, "bench_responsive: %s shows \"%s\", its newest value is \"%s\"\n", lineName(i).c_str(),
                         qPrintable(lines[i]->strValue()), qPrintable(wanted));
    }
    return result;
}

const char *verdict(bool met)
{
    return met ? "met" : "NOT met";
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        std::fprintf(stderr, "bench_responsive: no DISPLAY; run it under xvfb-run (bench/run-e2e.sh does)\n");
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::max(0.2, std::atof(argv[1])) : 3.0;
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
    window->setGeometry(0, 0, 700, Lines * 30 + 120); // every line on screen
    window->show();
    runFor(500);
    if (window->LineCount() != Lines)
        fail("the panel did not build its lines");
    QList<TNumira *> lines;
    for (int i = 0; i < Lines; ++i)
        lines.append(window->LinePanels()[i]->NX);

    LatenessProbe probe;
    LinePaints paints(window, lines);
    paints.watch();
    const Phase phases[] = {
        {"idle, one connection open", 1, false, InFlight},
        {"1 connection, 16 in flight", 1, false, InFlight},
        {"64 clients, 16 in flight each", 64, true, InFlight},
        // As many clients as the panel takes, each keeping a whole turn's worth
        // of packets unanswered: the longest turn the transport allows.
        {"64 clients, 64 in flight each", 64, true, 64},
    };
    const double cap = 1000.0 / NumiraFrameClock::FrameIntervalMs;
    std::printf("%s platform, %d lines, %.1f s per flood, probe every %d ms\n", qPrintable(app.platformName()), Lines,
                seconds, ProbeIntervalMs);
    std::printf("%-32s %12s %9s %9s %9s %20s %8s\n", "", "SetValue/s", "late p50", "late p99", "late max",
                "paints/line/s fewest", "stale");
    bool latenessMet = true, paintsMet = true, newestMet = true;
    for (size_t p = 0; p < std::size(phases); ++p) {
        const bool flooding = p > 0;
        const PhaseResult r = runPhase(phases[p], port, flooding ? seconds : 0, probe, paints, lines);
        std::printf("%-32s ", phases[p].name);
        // Without a flood nothing is sent, painted or checked: only the lateness is a figure.
        if (flooding)
            std::printf("%12.0f ", r.valuesPerSecond);
        else
            std::printf("%12s ", "-");
        std::printf("%6.2f ms %6.2f ms %6.2f ms ", r.lateness.p50, r.lateness.p99, r.lateness.max);
        if (flooding)
            std::printf("%9.1f (cap %.1f) %8d\n", r.fewestPaintsPerLineSecond, cap, r.stale);
        else
            std::printf("%20s %8s\n", "-", "-");
        if (flooding) {
            latenessMet = latenessMet && r.lateness.p99 <= LatenessTargetMs;
            paintsMet = paintsMet && r.fewestPaintsPerLineSecond >= 0.9 * cap;
            newestMet = newestMet && r.stale == 0;
        }
    }
    std::printf("p99 lateness under every flood at most %.0f ms: %s\n", LatenessTargetMs, verdict(latenessMet));
    std::printf("every line repaints at its frame cap under flood (fewest >= 90 %% of %.1f/s): %s\n", cap,
                verdict(paintsMet));
    std::printf("every line shows its newest value when the flood stops: %s\n", verdict(newestMet));
    forms.destroy();
    return 0;
}

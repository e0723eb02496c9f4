// Remote commands end to end: the real program, offscreen, with 20 captioned
// lines, spoken to over one loopback connection, side by side in one run with
// a raw TCP echo (the physical limit: a thread of this process, and the same
// echo as a process of its own) and, when redis-server is installed, with
// redis SET/GET over one connection in the same pattern:
//   pipelined: SetValue (redis SET) with 16 requests in flight, each answered;
//              applied per second;
//   round trip: GetValue (redis GET) one at a time; p50, p99 and per second;
//   polled: GetValue (redis GET) one every 20 µs to 10 ms; each server's time
//           on a core per request.
// The program is measured twice: as it runs, and with its busy poll off
// (ORVANE_BUSY_POLL_US=0). Prints every figure, the ratios and whether the
// targets are met.
#include "BenchClient.h"
#include "PanelProcess.h"
#include "RawEcho.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <functional>
#include <memory>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Lines = 20;
constexpr int InFlight = 16;
constexpr int Rounds = 10;
constexpr int PipelinedRequests = 400000;
constexpr int RoundTrips = 30000;
constexpr int WarmUp = 2000;

[[noreturn]] void fail(const char *what)
{
    benchFailure("bench_e2e", what);
}

// Waits until t: asleep while it is far, busily for the last 100 µs, so that
// requests leave on time also 20 µs apart (a wake-up alone can take longer).
void waitUntil(Clock::time_point t)
{
    using namespace std::chrono_literals;
    if (t - Clock::now() > 200us)
        std::this_thread::sleep_until(t - 100us);
    while (Clock::now() < t) {
    }
}

// A process's time on a core over the calls made meanwhile.
class CpuMeter
{
public:
    explicit CpuMeter(qint64 pid)
        : FPid(pid)
        , FStart(cpuNs(pid))
    {
    }
    // Nanoseconds since construction; -1 when not measured.
    qint64 elapsedNs() const
    {
        const qint64 now = cpuNs(FPid);
        return FStart < 0 || now < 0 ? -1 : now - FStart;
    }

private:
    qint64 FPid;
    qint64 FStart;
};

// One system under test over one connection, measured in rounds taken in turn
// with the others, so load from elsewhere on the machine falls on all alike.
class Subject
{
public:
    // pid: the process that serves it, whose time on a core is measured (0: none).
    Subject(const char *name, int fd, Protocol protocol, qint64 pid = 0)
        : FName(name)
        , FConnection("bench_e2e", fd)
        , FProtocol(std::move(protocol))
        , FPid(pid)
    {
    }

    const char *name() const { return FName; }

    void warmUp()
    {
        for (int i = 0; i < WarmUp; ++i) {
            FConnection.send(FProtocol.sets[size_t(i) % FProtocol.sets.size()]);
            FConnection.answer(FProtocol.setAnswerLines);
            FConnection.send(FProtocol.gets[size_t(i) % FProtocol.gets.size()]);
            FConnection.answer(FProtocol.getAnswerLines);
        }
    }

    // count SET-like requests, at most InFlight unanswered; requests freed by
    // answers that arrived together leave together.
    void pipelined(int count)
    {
        const auto t0 = Clock::now();
        int sent = 0;
        int answered = 0;
        std::string batch;
        const auto queue = [&](int n) {
            batch.clear();
            for (int i = 0; i < n; ++i)
                batch += FProtocol.sets[FNextSet++ % FProtocol.sets.size()];
            FConnection.send(batch);
            sent += n;
        };
        const CpuMeter cpu(FPid);
        queue(std::min(InFlight, count));
        while (answered < count) {
            const int n = FConnection.takeAnswers(FProtocol.setAnswerLines);
            answered += n;
            if (sent < count)
                queue(std::min(n, count - sent));
        }
        FSetSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
        FSets += count;
        FSetCpuNs += std::max<qint64>(0, cpu.elapsedNs());
    }

    // count GET-like requests, one at a time.
    void roundTrips(int count)
    {
        const CpuMeter cpu(FPid);
        for (int i = 0; i < count; ++i) {
            const auto t0 = Clock::now();
            FConnection.send(FProtocol.gets[FNextGet++ % FProtocol.gets.size()]);
            FConnection.answer(FProtocol.getAnswerLines);
            FSamples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
        FGetCpuNs += std::max<qint64>(0, cpu.elapsedNs());
    }

    // count GET-like requests, one every intervalUs, as a stand that polls its
    // panel now and then: the share of a core the server takes meanwhile.
    double pacedCpuShare(int count, int intervalUs)
    {
        const CpuMeter cpu(FPid);
        const auto t0 = Clock::now();
        for (int i = 0; i < count; ++i) {
            std::this_thread::sleep_until(t0 + std::chrono::microseconds(qint64(i) * intervalUs));
            FConnection.send(FProtocol.gets[FNextGet++ % FProtocol.gets.size()]);
            FConnection.answer(FProtocol.getAnswerLines);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        return double(cpu.elapsedNs()) / 1e9 / seconds;
    }

    // count GET-like requests, one every intervalUs: the server's time on a core
    // per request, in microseconds.
    double pacedCpuPerRequestUs(int count, int intervalUs)
    {
        const CpuMeter cpu(FPid);
        const auto t0 = Clock::now();
        for (int i = 0; i < count; ++i) {
            waitUntil(t0 + std::chrono::microseconds(qint64(i) * intervalUs));
            FConnection.send(FProtocol.gets[FNextGet++ % FProtocol.gets.size()]);
            FConnection.answer(FProtocol.getAnswerLines);
        }
        return double(cpu.elapsedNs()) / 1e3 / count;
    }

    bool measuresCpu() const { return FPid > 0; }
    // Microseconds on a core per request of each kind.
    double cpuPerSetUs() const { return double(FSetCpuNs) / 1e3 / double(FSets); }
    double cpuPerGetUs() const { return double(FGetCpuNs) / 1e3 / double(FSamples.size()); }

    double setsPerSecond() const { return FSets / FSetSeconds; }
    double percentile(int p) const
    {
        std::vector<double> s = FSamples;
        std::sort(s.begin(), s.end());
        return s[std::min(s.size() - 1, s.size() * size_t(p) / 100)];
    }
    double getsPerSecond() const
    {
        double total = 0;
        for (double s : FSamples)
            total += s;
        return double(FSamples.size()) / (total / 1e6);
    }

private:
    const char *FName;
    LineConnection FConnection;
    Protocol FProtocol;
    size_t FNextSet = 0;
    size_t FNextGet = 0;
    qint64 FPid;
    double FSetSeconds = 0;
    long FSets = 0;
    qint64 FSetCpuNs = 0;
    qint64 FGetCpuNs = 0;
    std::vector<double> FSamples;
};

// redis-benchmark's own figure for SET with the given clients and pipeline, when installed.
std::optional<double> redisBenchmark(quint16 port, int clients, int pipeline, long count)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("redis-benchmark"));
    if (tool.isEmpty())
        return std::nullopt;
    QProcess p;
    p.start(tool, {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port),
                   QStringLiteral("-c"), QString::number(clients), QStringLiteral("-P"), QString::number(pipeline),
                   QStringLiteral("-t"), QStringLiteral("set"), QStringLiteral("-n"), QString::number(count),
                   QStringLiteral("--csv")});
    if (!p.waitForFinished(120000))
        return std::nullopt;
    // "test","rps",...  then "SET","123456.79",...
    for (const QByteArray &row : p.readAllStandardOutput().split('\n')) {
        if (row.startsWith("\"SET\"")) {
            const QList<QByteArray> cells = row.split(',');
            if (cells.size() > 1)
                return QByteArray(cells[1]).replace('"', "").toDouble();
        }
    }
    return std::nullopt;
}

QByteArray panelConfiguration(quint16 port)
{
    return benchPanelConfiguration(port, Lines, true);
}

// Request texts: the value cycles through 100 numbers, the line through all 20.
std::string line(int i)
{
    return QStringLiteral("Line%1").arg(i % Lines + 1).toStdString();
}

std::string number(int i)
{
    return QStringLiteral("%1.%2").arg(i).arg(i % 10).toStdString();
}

Protocol panelProtocol()
{
    return ::panelProtocol(Lines);
}

// A redis command in its array form.
std::string resp(const QStringList &words)
{
    QString s = QStringLiteral("*%1\r\n").arg(words.size());
    for (const QString &w : words)
        s += QStringLiteral("$%1\r\n%2\r\n").arg(w.toUtf8().size()).arg(w);
    return s.toStdString();
}

Protocol redisProtocol()
{
    Protocol p;
    for (int i = 0; i < 100; ++i)
        p.sets.push_back(
            resp({QStringLiteral("SET"), QString::fromStdString(line(i)), QString::fromStdString(number(i))}));
    for (int i = 0; i < Lines; ++i)
        p.gets.push_back(resp({QStringLiteral("GET"), QString::fromStdString(line(i))}));
    p.getAnswerLines = 2; // "$n" and the value
    return p;
}

void print(const Subject &s)
{
    std::printf("  %-9s SET-like %9.0f /s (%d in flight)   GET-like p50 %7.1f us  p99 %7.1f us  %8.0f /s\n", s.name(),
                s.setsPerSecond(), InFlight, s.percentile(50), s.percentile(99), s.getsPerSecond());
}

constexpr int PacedRequests = 1000;
constexpr int PacedIntervalUs = 1000;

// What serving costs each process on a core: per request above (a server that
// waits for the next request busily spends more than one that sleeps), and
// while it is polled now and then.
void printCpu(std::vector<std::unique_ptr<Subject>> &subjects)
{
    std::printf("cpu: the serving process's time on a core\n");
    for (auto &s : subjects) {
        if (!s->measuresCpu())
            continue;
        const double share = s->pacedCpuShare(PacedRequests, PacedIntervalUs);
        std::printf("  %-9s %6.2f us a SET-like request, %6.2f us a GET-like round trip; %d GET-like %d us apart: "
                    "%.2f %% of a core\n",
                    s->name(), s->cpuPerSetUs(), s->cpuPerGetUs(), PacedRequests, PacedIntervalUs, share * 100);
    }
}

// The polling intervals of the table, and the requests at each: at least 50,
// and about 0.2 s of them.
constexpr int PollIntervalsUs[] = {20, 50, 90, 250, 1000, 10000};
constexpr int PollRounds = 3;
int pollRequests(int intervalUs)
{
    return std::max(50, 200000 / intervalUs);
}

// Each server's time on a core per request while one client polls it at each
// interval, in rounds taken in turn; the panel's beside redis's, with the
// target: at most 1.2 times.
void printPolling(std::vector<Subject *> subjects, const Subject *redis, const Subject &panel)
{
    std::printf("polling: one GET-like request every interval, %d rounds, the subjects in turn; time on a core "
                "per request, medians\n",
                PollRounds);
    constexpr size_t Intervals = std::size(PollIntervalsUs);
    // cpu[subject][interval] holds the rounds.
    std::vector<std::vector<std::vector<double>>> cpu(subjects.size(), std::vector<std::vector<double>>(Intervals));
    for (int round = 0; round < PollRounds; ++round) {
        for (size_t k = 0; k < Intervals; ++k) {
            for (size_t i = 0; i < subjects.size(); ++i) {
                const size_t j = (i + size_t(round)) % subjects.size();
                cpu[j][k].push_back(
                    subjects[j]->pacedCpuPerRequestUs(pollRequests(PollIntervalsUs[k]), PollIntervalsUs[k]));
            }
        }
    }
    std::printf("  %-9s", "interval");
    for (const Subject *s : subjects)
        std::printf(" %10s", s->name());
    if (redis)
        std::printf("   panel/redis (rounds)    target <= 1.2x");
    std::printf("\n");
    size_t panelIndex = 0;
    size_t redisIndex = 0;
    for (size_t i = 0; i < subjects.size(); ++i) {
        if (subjects[i] == &panel)
            panelIndex = i;
        if (subjects[i] == redis)
            redisIndex = i;
    }
    for (size_t k = 0; k < Intervals; ++k) {
        std::printf("  %6d us", PollIntervalsUs[k]);
        for (size_t i = 0; i < subjects.size(); ++i)
            std::printf(" %7.2f us", median(cpu[i][k]));
        if (redis) {
            std::vector<double> perRound;
            for (int round = 0; round < PollRounds; ++round)
                perRound.push_back(cpu[panelIndex][k][size_t(round)] / cpu[redisIndex][k][size_t(round)]);
            const auto [low, high] = std::minmax_element(perRound.begin(), perRound.end());
            const double ratio = median(cpu[panelIndex][k]) / median(cpu[redisIndex][k]);
            std::printf("   %5.2f (%.2f to %.2f)   %s", ratio, *low, *high, ratio <= 1.2 ? "PASS" : "FAIL");
        }
        std::printf("\n");
    }
}

void ratios(const char *label, const Subject &a, const Subject &b)
{
    std::printf("  %-15s SetValue %.2f   GetValue p50 %.2f  p99 %.2f  per second %.2f\n", label,
                a.setsPerSecond() / b.setsPerSecond(), a.percentile(50) / b.percentile(50),
                a.percentile(99) / b.percentile(99), a.getsPerSecond() / b.getsPerSecond());
}

const char *verdict(bool met)
{
    return met ? "met" : "NOT met";
}

constexpr int FloodClients = 64;
// The flood runs in rounds, the subjects taking turns in each, so a change of
// the machine's speed falls on all of them alike; the medians are compared.
// ORVANE_BENCH_FLOOD_ROUNDS sets more or fewer, as for a profile of the flood.
int floodRounds()
{
    const int n = qEnvironmentVariableIntValue("ORVANE_BENCH_FLOOD_ROUNDS");
    return n > 0 ? n : 5;
}
const int FloodRounds = floodRounds();
constexpr long FloodRequestsPerRound = 400000;

// Packets for the memory figure: RSS after the first million beside RSS after
// all of them (ORVANE_BENCH_MEMORY_PACKETS, by default ten million).
long memoryPackets()
{
    const long n = qEnvironmentVariableIntValue("ORVANE_BENCH_MEMORY_PACKETS");
    return n > 1000000 ? n : 10000000;
}

// The rates of one subject, round by round, and their median; with the
// server's time on a core per request, when measured.
struct FloodRates
{
    std::vector<double> rounds;
    std::vector<double> cpuUs;
    double median() const { return ::median(rounds); }
    // Runs one round with meter watching the server.
    template<typename Round>
    void measure(qint64 pid, Round round)
    {
        const CpuMeter cpu(pid);
        const std::optional<double> rate = round();
        if (!rate)
            return;
        rounds.push_back(*rate);
        if (const qint64 ns = cpu.elapsedNs(); ns >= 0)
            cpuUs.push_back(double(ns) / 1e3 / double(FloodRequestsPerRound));
    }
    void print(const char *label, const char *note = "") const
    {
        const auto [low, high] = std::minmax_element(rounds.begin(), rounds.end());
        std::printf("  %-13s %9.0f /s (rounds %.0f to %.0f)", label, median(), *low, *high);
        if (cpuUs.size() == rounds.size())
            std::printf(", %.2f us on a core a request", ::median(cpuUs));
        std::printf("%s\n", note);
    }
};

// The ratio of the medians, with the range of the ratios round by round.
void printRatio(const char *label, const FloodRates &a, const FloodRates &b)
{
    std::vector<double> perRound;
    for (size_t i = 0; i < std::min(a.rounds.size(), b.rounds.size()); ++i)
        perRound.push_back(a.rounds[i] / b.rounds[i]);
    const auto [low, high] = std::minmax_element(perRound.begin(), perRound.end());
    std::printf("  %-24s %.2f (rounds %.2f to %.2f)\n", label, a.median() / b.median(), *low, *high);
}

// previousPort: another build of the program flooded alike (0: none).
// The server processes, whose time on a core is measured (0: not measured).
struct FloodPids
{
    qint64 panel = 0;
    qint64 previous = 0;
    qint64 redis = 0;
};

void floodAndMemory(quint16 port, quint16 previousPort, quint16 redisPort, const FloodPids &pids)
{
    std::printf("flood: %d clients, %d in flight each, %d rounds of %ld SetValue (redis SET) in all, the subjects "
                "in turn; medians\n",
                FloodClients, InFlight, FloodRounds, FloodRequestsPerRound);
    // The panel serves 64 connections at most: the round trips' connection must be
    // gone first, or the flood's last one takes its place.
    QThread::msleep(500);
    const std::vector<int> panelFds = connectMany("bench_e2e", port, FloodClients);
    const std::vector<int> previousFds = previousPort ? connectMany("bench_e2e", previousPort, FloodClients)
                                                      : std::vector<int>();
    const std::vector<int> redisFds = redisPort ? connectMany("bench_e2e", redisPort, FloodClients) : std::vector<int>();
    FloodRates panel;
    FloodRates previous;
    FloodRates redisOwn;
    FloodRates redisTool;
    const auto floodOf = [](const std::vector<int> &fds, const Protocol &protocol) {
        return [&fds, protocol] {
            return std::optional<double>(flood("bench_e2e", fds, protocol, FloodRequestsPerRound, InFlight));
        };
    };
    std::vector<std::function<void()>> turns;
    turns.push_back([&] { panel.measure(pids.panel, floodOf(panelFds, panelProtocol())); });
    if (previousPort)
        turns.push_back([&] { previous.measure(pids.previous, floodOf(previousFds, panelProtocol())); });
    if (redisPort) {
        turns.push_back([&] { redisOwn.measure(pids.redis, floodOf(redisFds, redisProtocol())); });
        turns.push_back([&] {
            redisTool.measure(pids.redis, [redisPort] {
                return redisBenchmark(redisPort, FloodClients, InFlight, FloodRequestsPerRound);
            });
        });
    }
    // Each round begins with the next subject: the one after redis-benchmark
    // floods while the kernel takes down its 64 connections, and no subject
    // should always be that one.
    for (int round = 0; round < FloodRounds; ++round)
        for (size_t i = 0; i < turns.size(); ++i)
            turns[(size_t(round) + i) % turns.size()]();
    closeAll(panelFds);
    closeAll(previousFds);
    closeAll(redisFds);
    QThread::msleep(500); // the panel sees its 64 connections close before the memory run's opens
    panel.print("panel");
    if (previousPort) {
        previous.print("previous");
        printRatio("panel/previous", panel, previous);
    }
    if (redisPort) {
        redisOwn.print("redis", " with this client");
        const bool tool = redisTool.rounds.size() == size_t(FloodRounds);
        if (tool)
            redisTool.print("redis", QStringLiteral(" with redis-benchmark -c %1 -P %2 -t set")
                                         .arg(FloodClients)
                                         .arg(InFlight)
                                         .toUtf8()
                                         .constData());
        printRatio("panel/redis, this client", panel, redisOwn);
        if (tool)
            printRatio("panel/redis-benchmark", panel, redisTool);
        std::printf("  target: at least 1.0x redis-benchmark's SET: %s\n",
                    tool ? verdict(panel.median() >= redisTool.median())
                         : "not checked, redis-benchmark is not installed");
    }

    const long total = memoryPackets();
    std::printf("memory: %ld SetValue over one connection, %d in flight\n", total, InFlight);
    Subject memory("panel", connectLoopbackWithin(port, 5000), panelProtocol());
    memory.pipelined(1000000);
    const long first = residentKb(pids.panel);
    memory.pipelined(int(total - 1000000));
    const long last = residentKb(pids.panel);
    std::printf("  RSS after 1,000,000: %ld kB   after %ld: %ld kB   growth %ld kB\n", first, total, last, last - first);
    std::printf("  target: growth within 5 MB: %s\n", verdict(last - first <= 5 * 1024));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // figures show as they come, also into a file
    ::prctl(PR_SET_TIMERSLACK, 1UL);          // the polling client's sleeps end when asked, not up to 50 µs later
    std::printf("bench_e2e: %d lines; %d rounds of %d pipelined requests (%d in flight) and %d round trips\n", Lines,
                Rounds, PipelinedRequests / Rounds, InFlight, RoundTrips / Rounds);

    // The panel: the real program with the configuration of 20 lines.
    QTemporaryDir dir;
    const quint16 port = freeLoopbackPort();
    QProcess orvane;
    if (!startPanel(orvane, QStringLiteral(ORVANE_BINARY), dir.filePath(QStringLiteral("bench.arx")),
                    panelConfiguration(port)))
        fail("the program does not start");
    const int panelFd = connectLoopbackWithin(port, 20000);
    if (panelFd < 0)
        fail("the program does not listen");
    // Another build of the program (ORVANE_BENCH_PREVIOUS), measured beside this one.
    QProcess previous;
    int previousFd = -1;
    quint16 previousPort = 0;
    if (const QString binary = qEnvironmentVariable("ORVANE_BENCH_PREVIOUS"); !binary.isEmpty()) {
        previousPort = freeLoopbackPort();
        if (!startPanel(previous, binary, dir.filePath(QStringLiteral("previous.arx")), panelConfiguration(previousPort))
            || (previousFd = connectLoopbackWithin(previousPort, 20000)) < 0)
            fail("the previous program does not start");
    }
    // The same program with its busy poll off: what it answers when it sleeps
    // between requests as redis does.
    QProcess unspun;
    const quint16 unspunPort = freeLoopbackPort();
    if (!startPanel(unspun, QStringLiteral(ORVANE_BINARY), dir.filePath(QStringLiteral("unspun.arx")),
                    panelConfiguration(unspunPort), {QStringLiteral("ORVANE_BUSY_POLL_US=0")}))
        fail("the program with its busy poll off does not start");
    const int unspunFd = connectLoopbackWithin(unspunPort, 20000);
    if (unspunFd < 0)
        fail("the program with its busy poll off does not listen");
    {
        // The port opens with the configuration, and the lines come with it.
        LineConnection probe("bench_e2e", connectLoopbackWithin(port, 1000));
        std::string answer;
        probe.send("GetValue;Value=Line20\n");
        probe.answer(1, &answer);
        if (answer != "GetValueResponse;Line20=-;")
            fail("line 20 does not answer");
    }

    // redis, when installed, with nothing saved to disk.
    QProcess redisProcess;
    int redisFd = -1;
    const QString redisServer = QStandardPaths::findExecutable(QStringLiteral("redis-server"));
    quint16 redisPort = 0;
    if (!redisServer.isEmpty()) {
        redisPort = freeLoopbackPort();
        redisProcess.setStandardOutputFile(QProcess::nullDevice());
        endsWithThisProcess(redisProcess);
        redisProcess.start(redisServer, {QStringLiteral("--port"), QString::number(redisPort), QStringLiteral("--bind"),
                                         QStringLiteral("127.0.0.1"), QStringLiteral("--save"), QString(),
                                         QStringLiteral("--appendonly"), QStringLiteral("no")});
        if (redisProcess.waitForStarted(10000))
            redisFd = connectLoopbackWithin(redisPort, 10000);
    }

    // ORVANE_BENCH_FLOOD_ONLY=1 leaves out the one-connection rounds.
    if (qEnvironmentVariableIntValue("ORVANE_BENCH_FLOOD_ONLY") != 0) {
        ::close(panelFd);
        ::close(unspunFd);
        if (previousFd >= 0)
            ::close(previousFd);
    } else {
        RawEcho echo;
        // The raw echo answers each request with its own bytes: one line. It runs
        // as a thread of this process, and as a process of its own, as the panel
        // and redis are (a wake-up across processes can cost more); that process
        // once more waiting in poll() before each read, as a server with an event
        // loop waits, which is a wake-up of its own; and once waiting busily after
        // each echo, as the panel waits for a quick client, which is none.
        QProcess echoProcess;
        QProcess pollingEchoProcess;
        QProcess spinningEchoProcess;
        const auto startEcho = [](QProcess &process, const QStringList &arguments) -> quint16 {
            process.setReadChannel(QProcess::StandardOutput);
            endsWithThisProcess(process);
            process.start(QStringLiteral(RAW_ECHO_BINARY), arguments);
            bool portRead = false;
            quint16 port = 0;
            if (process.waitForStarted(10000) && process.waitForReadyRead(10000))
                port = QString::fromLatin1(process.readLine()).trimmed().toUShort(&portRead);
            if (!portRead)
                fail("the echo process does not start");
            return port;
        };
        const quint16 echoProcessPort = startEcho(echoProcess, {});
        const quint16 pollingEchoPort = startEcho(pollingEchoProcess, {QStringLiteral("--poll")});
        const quint16 spinningEchoPort = startEcho(spinningEchoProcess, {QStringLiteral("--spin")});
        std::vector<std::unique_ptr<Subject>> subjects;
        const auto add = [&subjects](const char *name, int fd, Protocol protocol, qint64 pid) {
            subjects.push_back(std::make_unique<Subject>(name, fd, std::move(protocol), pid));
            return subjects.back().get();
        };
        const Subject &raw = *add("raw echo", connectLoopback(echo.port()), panelProtocol(), 0);
        const Subject &panel = *add("panel", panelFd, panelProtocol(), orvane.processId());
        const Subject &unspunPanel = *add("no spin", unspunFd, panelProtocol(), unspun.processId());
        const Subject *redis = redisFd >= 0 ? add("redis", redisFd, redisProtocol(), redisProcess.processId()) : nullptr;
        const Subject *before = previousFd >= 0 ? add("previous", previousFd, panelProtocol(), previous.processId())
                                                : nullptr;
        const Subject &echoProcessSubject = *add("echo proc", connectLoopback(echoProcessPort), panelProtocol(),
                                                 echoProcess.processId());
        const Subject &pollingEcho = *add("echo poll", connectLoopback(pollingEchoPort), panelProtocol(),
                                          pollingEchoProcess.processId());
        const Subject &spinningEcho = *add("echo spin", connectLoopback(spinningEchoPort), panelProtocol(),
                                           spinningEchoProcess.processId());
        for (auto &s : subjects)
            s->warmUp();
        for (int round = 0; round < Rounds; ++round) {
            for (auto &s : subjects)
                s->pipelined(PipelinedRequests / Rounds);
            for (auto &s : subjects)
                s->roundTrips(RoundTrips / Rounds);
        }

        std::printf("figures\n");
        for (auto &s : subjects)
            print(*s);
        if (!redis)
            std::printf("  redis     not measured: redis-server is not installed\n");
        std::printf("ratios\n");
        ratios("panel/raw", panel, raw);
        ratios("panel/echo proc", panel, echoProcessSubject);
        ratios("panel/echo poll", panel, pollingEcho);
        ratios("panel/echo spin", panel, spinningEcho);
        if (redis) {
            ratios("panel/redis", panel, *redis);
            ratios("no spin/redis", unspunPanel, *redis);
        }
        if (before)
            ratios("panel/previous", panel, *before);
        std::printf("targets\n");
        std::printf("  GetValue p50 within 1.2x the raw echo's:                    %.2fx  %s\n",
                    panel.percentile(50) / raw.percentile(50),
                    verdict(panel.percentile(50) <= 1.2 * raw.percentile(50)));
        std::printf("    and within 1.2x the echo process's:                      %.2fx  %s\n",
                    panel.percentile(50) / echoProcessSubject.percentile(50),
                    verdict(panel.percentile(50) <= 1.2 * echoProcessSubject.percentile(50)));
        if (redis) {
            std::printf("  GetValue per second at least redis GET's:                   %.2fx  %s\n",
                        panel.getsPerSecond() / redis->getsPerSecond(),
                        verdict(panel.getsPerSecond() >= redis->getsPerSecond()));
            std::printf("  SetValue applied at least 1.0x redis SET with %d in flight: %.2fx  %s (aim: 2x)\n", InFlight,
                        panel.setsPerSecond() / redis->setsPerSecond(),
                        verdict(panel.setsPerSecond() >= redis->setsPerSecond()));
            std::printf("  back to back at least 2x redis: GetValue per second %.2fx  %s, SetValue %.2fx  %s\n",
                        panel.getsPerSecond() / redis->getsPerSecond(),
                        verdict(panel.getsPerSecond() >= 2 * redis->getsPerSecond()),
                        panel.setsPerSecond() / redis->setsPerSecond(),
                        verdict(panel.setsPerSecond() >= 2 * redis->setsPerSecond()));
            std::printf("  busy poll off at least 1.0x redis: GetValue per second %.2fx  %s, SetValue %.2fx  %s\n",
                        unspunPanel.getsPerSecond() / redis->getsPerSecond(),
                        verdict(unspunPanel.getsPerSecond() >= redis->getsPerSecond()),
                        unspunPanel.setsPerSecond() / redis->setsPerSecond(),
                        verdict(unspunPanel.setsPerSecond() >= redis->setsPerSecond()));
        } else {
            std::printf("  redis targets not checked: redis-server is not installed\n");
        }
        printCpu(subjects);
        std::vector<Subject *> polled;
        for (auto &s : subjects) {
            const Subject *subject = s.get();
            if (subject == &panel || subject == &unspunPanel || subject == redis || subject == before)
                polled.push_back(s.get());
        }
        printPolling(polled, redis, panel);
        subjects.clear(); // the connections close, so the echo's thread and process end
        echoProcess.waitForFinished(10000);
        pollingEchoProcess.waitForFinished(10000);
        spinningEchoProcess.waitForFinished(10000);
    }

    floodAndMemory(port, previousPort, redisFd >= 0 ? redisPort : 0,
                   {orvane.processId(), previous.processId(), redisProcess.processId()});

    for (QProcess *p : {&orvane, &previous, &unspun}) {
        if (p->state() != QProcess::NotRunning) {
            ::kill(pid_t(p->processId()), SIGTERM);
            p->waitForFinished(20000);
        }
    }
    if (redisProcess.state() != QProcess::NotRunning) {
        redisProcess.terminate();
        redisProcess.waitForFinished(10000);
    }
    return 0;
}

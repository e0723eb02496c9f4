// The panel's live views under load: the real headless program with 50
// captioned lines, its browser view and its MQTT bridge on (a private mosquitto
// on loopback), flooded with SetValue by 64 clients with 16 in flight each, in
// phases taken in turn in every round:
//   alone: nobody watches;
//   stream: the watchers (200 by default) open /api/v1/stream with the view token;
//   mqtt: as many MQTT clients subscribe to the panel's value/# topics, all
//     that the stream carries;
//   mqtt markers: as many subscribe only to the ten marker lines' topics.
// The flood puts a marker value into one of the ten marker lines 100 times a
// second; each watcher notes when each marker first reaches it, so a marker's
// latency runs from its SetValue leaving the flood to its arrival at the
// watcher. Printed: the flood's rate in each phase and its ratio to the rate
// alone, the latencies (p50, p99), the messages each watcher gets a second,
// markers that never arrived, the panel's resident set per watcher, and the
// verdicts against the targets.
#include "BrokerProcess.h"
#include "Flood.h"
#include "PanelProcess.h"
#include "StreamWatchers.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char *Name = "bench_web";
constexpr int Lines = 50;
constexpr int FloodLines = 40; // Line1..Line40; the markers go to Line41..Line50
constexpr int MarkerLines = Lines - FloodLines;
constexpr int FloodClients = 64;
constexpr int InFlight = 16;
constexpr int MarkersPerSecond = 100;
constexpr int Rounds = 3;
const QByteArray ViewToken = "bench-view-token-0123456789abcdef";
const QByteArray OperateToken = "bench-operate-token-0123456789abcd";
const char *const Prefix = "bench/web/";

// Targets.
constexpr double MaxMessagesPerSecond = 60;
constexpr double MinRateRatio = 0.9;

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

double median(const std::vector<double> &v)
{
    return percentile(v, 0.5);
}

QByteArray sections(quint16 webPort, quint16 brokerPort)
{
    return "  <ARX name=\"WebView\">\r\n"
           "    <NTP_BOOL name=\"Enabled\" value=\"true\"/>\r\n"
           "    <NTP_TXT name=\"Address\" value=\"127.0.0.1\"/>\r\n"
           "    <NTP_INT name=\"Port\" value=\""
           + QByteArray::number(webPort)
           + "\"/>\r\n"
             "    <NTP_TXT name=\"ViewToken\" value=\""
           + ViewToken
           + "\"/>\r\n"
             "    <NTP_TXT name=\"OperateToken\" value=\""
           + OperateToken
           + "\"/>\r\n"
             "  </ARX>\r\n"
             "  <ARX name=\"MqttBridge\">\r\n"
             "    <NTP_BOOL name=\"Enabled\" value=\"true\"/>\r\n"
             "    <NTP_TXT name=\"Host\" value=\"127.0.0.1\"/>\r\n"
             "    <NTP_INT name=\"Port\" value=\""
           + QByteArray::number(brokerPort)
           + "\"/>\r\n"
             "    <NTP_TXT name=\"TopicPrefix\" value=\""
           + QByteArray(Prefix)
           + "\"/>\r\n"
             "  </ARX>\r\n";
}

// The flood's requests, with a marker in place of one of them whenever one is
// due; each marker's sending time is kept.
class MarkedRequests
{
public:
    explicit MarkedRequests(std::int64_t capacity)
        : FSentAt(size_t(capacity), 0)
    {
        for (int i = 0; i < 100; ++i)
            FSets.push_back("SetValue;Line" + std::to_string(i % FloodLines + 1) + "=" + std::to_string(i) + "."
                            + std::to_string(i % 10) + "\n");
    }

    // Markers from now on, MarkersPerSecond of them a second.
    void begin()
    {
        FFirst = FNext;
        FDue = Clock::now();
    }
    std::int64_t first() const { return FFirst; }
    std::int64_t next() const { return FNext; }
    std::int64_t sentAt(std::int64_t k) const { return FSentAt[size_t(k)]; }

    void append(std::string &batch)
    {
        const auto now = Clock::now();
        if (now >= FDue && FNext < std::int64_t(FSentAt.size())) {
            const std::int64_t k = FNext++;
            FSentAt[size_t(k)] = nowNs();
            batch += "SetValue;Line" + std::to_string(FloodLines + 1 + k % MarkerLines) + "="
                     + std::to_string(StreamWatchers::MarkerBase + k) + "\n";
            FDue = std::max(FDue + std::chrono::microseconds(1000000 / MarkersPerSecond), now);
            return;
        }
        batch += FSets[FIndex++ % FSets.size()];
    }

private:
    std::vector<std::string> FSets;
    std::vector<std::int64_t> FSentAt;
    size_t FIndex = 0;
    std::int64_t FFirst = 0;
    std::int64_t FNext = 0;
    Clock::time_point FDue;
};

// The figures of one kind of phase, over the rounds.
struct Phase
{
    std::vector<double> rates;           // SetValue answered per second, a round each
    std::vector<double> seconds;         // the flood's length, a round each
    std::vector<double> panelCpuUs;      // the panel's time on a core a SetValue, a round each
    std::vector<double> brokerShare;     // the broker's share of a core meanwhile, a round each
    std::vector<double> latencies;       // microseconds, every marker at every watcher
    std::vector<double> perSecond;       // messages a watcher got a second, every watcher of every round
    std::vector<double> rssConnected;    // kB a watcher once they are connected, a round each
    std::vector<double> rssPerWatcher;   // kB a watcher after the flood, a round each
    std::vector<int> admitted;           // a round each
    std::map<std::string, int> refusals; // summed over the rounds
    long markersExpected = 0;
    long markersUnseen = 0;
    int closed = 0;
};

struct Options
{
    double seconds = 4;
    int watchers = 200;
};

Options parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (std::strcmp(argv[i], "--seconds") == 0 && more)
            o.seconds = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--watchers") == 0 && more)
            o.watchers = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: bench_web [--seconds S (the flood of each phase, 4)] [--watchers N (200)]\n");
            std::exit(2);
        }
    }
    if (o.seconds <= 0 || o.seconds > 60 || o.watchers < 1 || o.watchers > 1000) {
        std::fprintf(stderr, "bench_web: --seconds takes 0 to 60, --watchers 1 to 1000\n");
        std::exit(2);
    }
    return o;
}

// The MQTT topics of the marker lines.
std::vector<std::string> markerTopics()
{
    std::vector<std::string> topics;
    for (int i = 0; i < MarkerLines; ++i)
        topics.push_back(std::string(Prefix) + "value/Line" + std::to_string(FloodLines + 1 + i));
    return topics;
}

// The panel's count of packets received, from its metrics; nothing when not read.
std::optional<long> packetsReceived(quint16 webPort)
{
    const int fd = connectLoopbackWithin(webPort, 5000);
    if (fd < 0)
        return std::nullopt;
    const std::string request =
        "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nAuthorization: Bearer "
        + ViewToken.toStdString() + "\r\n\r\n";
    writeAllOrFail(Name, fd, request.data(), request.size());
    std::string reply;
    char chunk[65536];
    const auto t0 = Clock::now();
    for (ssize_t n; Clock::now() - t0 < std::chrono::seconds(10) && (n = ::read(fd, chunk, sizeof chunk)) > 0;)
        reply.append(chunk, size_t(n));
    ::close(fd);
    static constexpr std::string_view Counter = "\norvane_protocol_packets_received_total ";
    const size_t at = reply.find(Counter);
    if (at == std::string::npos)
        return std::nullopt;
    return std::atol(reply.c_str() + at + Counter.size());
}

// Waits until a stream client is admitted: the view listens.
void waitForStream(quint16 webPort)
{
    const auto t0 = Clock::now();
    for (;;) {
        StreamWatchers::Setup s;
        s.kind = StreamWatchers::Kind::WebSocket;
        s.port = webPort;
        s.count = 1;
        s.token = ViewToken;
        if (StreamWatchers(s).admitted() == 1)
            return;
        if (Clock::now() - t0 > std::chrono::seconds(20))
            benchFailure(Name, "the web view does not admit a stream client");
        QThread::msleep(50);
    }
}

// Waits until a value set over TCP reaches a subscriber: the bridge is connected and publishing.
void waitForBridge(quint16 port, quint16 brokerPort, MarkedRequests &requests)
{
    const auto t0 = Clock::now();
    const int fd = connectLoopbackWithin(port, 5000);
    if (fd < 0)
        benchFailure(Name, "the panel does not listen");
    for (int attempt = 0;; ++attempt) {
        StreamWatchers::Setup s;
        s.kind = StreamWatchers::Kind::Mqtt;
        s.port = brokerPort;
        s.count = 1;
        s.topicFilters = markerTopics();
        s.firstMarkerLine = FloodLines + 1;
        s.markerLines = MarkerLines;
        requests.begin();
        s.firstMarker = requests.first();
        s.markers = 1;
        StreamWatchers probe(s);
        std::string batch;
        requests.append(batch);
        writeAllOrFail(Name, fd, batch.data(), batch.size());
        QThread::msleep(200);
        probe.stop();
        if (probe.admitted() == 1 && probe.arrivals(0)[0] != 0)
            break;
        if (Clock::now() - t0 > std::chrono::seconds(30))
            benchFailure(Name, "the bridge publishes nothing");
    }
    ::close(fd);
}

// Who watches in a phase.
struct Watch
{
    bool watched = false;
    StreamWatchers::Kind kind = StreamWatchers::Kind::WebSocket;
    std::vector<std::string> topicFilters;
};

void runPhase(Phase &phase, const Watch &watch, const Options &options, qint64 pid, qint64 brokerPid, quint16 port,
              quint16 webPort, quint16 brokerPort, MarkedRequests &requests)
{
    const StreamWatchers::Kind kind = watch.kind;
    const auto duration = std::chrono::milliseconds(qint64(options.seconds * 1000));
    const long rssBefore = residentKb(pid);
    requests.begin();
    std::unique_ptr<StreamWatchers> watchers;
    if (watch.watched) {
        StreamWatchers::Setup s;
        s.kind = kind;
        s.port = kind == StreamWatchers::Kind::WebSocket ? webPort : brokerPort;
        s.count = options.watchers;
        s.token = ViewToken;
        s.topicFilters = watch.topicFilters;
        s.firstMarkerLine = FloodLines + 1;
        s.markerLines = MarkerLines;
        s.firstMarker = requests.first();
        s.markers = std::int64_t(options.seconds * MarkersPerSecond) + 100;
        s.maxSeconds = int(options.seconds) + 60;
        watchers = std::make_unique<StreamWatchers>(s);
        phase.admitted.push_back(watchers->admitted());
        if (watchers->admitted() > 0)
            phase.rssConnected.push_back(double(residentKb(pid) - rssBefore) / watchers->admitted());
        for (const auto &[why, n] : watchers->refusals())
            phase.refusals[why] += n;
    }
    const std::vector<int> fds = connectMany(Name, port, FloodClients);
    FloodPlan plan;
    plan.inFlight = InFlight;
    plan.duration = duration;
    if (watchers)
        watchers->startCounting();
    const qint64 panelCpu = cpuNs(pid);
    const qint64 brokerCpu = cpuNs(brokerPid);
    const auto t0 = Clock::now();
    phase.rates.push_back(flood(Name, fds, plan, [&](size_t, std::string &batch) { requests.append(batch); }));
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    phase.seconds.push_back(seconds);
    phase.panelCpuUs.push_back(double(cpuNs(pid) - panelCpu) / 1e3 / (phase.rates.back() * seconds));
    phase.brokerShare.push_back(double(cpuNs(brokerPid) - brokerCpu) / 1e9 / seconds);
    if (watchers)
        watchers->stopCounting();
    closeAll(fds);
    if (!watchers)
        return;
    // The last markers' frames.
    QThread::msleep(300);
    const long rssAfter = residentKb(pid);
    watchers->stop();
    if (watchers->admitted() > 0)
        phase.rssPerWatcher.push_back(double(rssAfter - rssBefore) / watchers->admitted());
    phase.closed += watchers->closedWhileServed();
    for (const long n : watchers->messagesCounted())
        phase.perSecond.push_back(double(n) / seconds);
    for (int c = 0; c < watchers->admitted(); ++c) {
        const std::vector<std::int64_t> &arrived = watchers->arrivals(c);
        const std::int64_t last = std::min(requests.next(), requests.first() + std::int64_t(arrived.size()));
        for (std::int64_t k = requests.first(); k < last; ++k) {
            ++phase.markersExpected;
            const std::int64_t at = arrived[size_t(k - requests.first())];
            if (at == 0)
                ++phase.markersUnseen;
            else
                phase.latencies.push_back(double(at - requests.sentAt(k)) / 1e3);
        }
    }
    watchers.reset();
    // The panel sees the watchers go before the next phase.
    QThread::msleep(300);
}

const char *verdict(bool met)
{
    return met ? "met" : "NOT met";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const Options options = parse(argc, argv);
    std::printf("bench_web: %d lines, %d flood clients with %d in flight each; %d rounds of four phases of %.1f s "
                "(alone, %d stream watchers, %d MQTT subscribers to all lines and to the marker lines); %d markers a "
                "second\n",
                Lines, FloodClients, InFlight, Rounds, options.seconds, options.watchers, options.watchers,
                MarkersPerSecond);

    QTemporaryDir dir;
    const quint16 brokerPort = freeLoopbackPort();
    QProcess broker;
    startBroker(Name, broker, dir.path(), brokerPort);
    const quint16 port = freeLoopbackPort();
    const quint16 webPort = freeLoopbackPort();
    QProcess panel;
    if (!startPanel(panel, QStringLiteral(ORVANE_HEADLESS_BINARY), dir.filePath(QStringLiteral("bench.arx")),
                    benchPanelConfiguration(port, Lines, true, sections(webPort, brokerPort))))
        benchFailure(Name, "the program does not start");
    // Markers for every phase, with room to spare.
    MarkedRequests requests(std::int64_t(Rounds * 4 * (options.seconds + 1) * MarkersPerSecond) + 1000);
    waitForStream(webPort);
    waitForBridge(port, brokerPort, requests);
    QThread::msleep(300);

    Phase alone;
    std::vector<Phase> watchedPhases(3);
    const char *const columns[] = {"WebSocket stream", "MQTT, value/#", "MQTT, marker lines"};
    const Watch watches[] = {{true, StreamWatchers::Kind::WebSocket, {}},
                             {true, StreamWatchers::Kind::Mqtt, {std::string(Prefix) + "value/#"}},
                             {true, StreamWatchers::Kind::Mqtt, markerTopics()}};
    const long rssStart = residentKb(panel.processId());
    const std::optional<long> packetsStart = packetsReceived(webPort);
    const auto runStart = Clock::now();
    double answered = 0;
    const auto run = [&](Phase &phase, const Watch &watch) {
        runPhase(phase, watch, options, panel.processId(), broker.processId(), port, webPort, brokerPort, requests);
        answered += phase.rates.back() * phase.seconds.back();
    };
    for (int round = 0; round < Rounds; ++round) {
        for (int i = 0; i < 4; ++i) {
            const int which = (round + i) % 4;
            if (which == 0)
                run(alone, Watch{});
            else
                run(watchedPhases[size_t(which - 1)], watches[which - 1]);
        }
    }
    const double runSeconds = std::chrono::duration<double>(Clock::now() - runStart).count();
    const long rssEnd = residentKb(panel.processId());
    const std::optional<long> packetsEnd = packetsReceived(webPort);

    const auto ratio = [&](const Phase &p) { return median(p.rates) / median(alone.rates); };
    const auto ratioRange = [&](const Phase &p) {
        std::vector<double> r;
        for (size_t i = 0; i < std::min(p.rates.size(), alone.rates.size()); ++i)
            r.push_back(p.rates[i] / alone.rates[i]);
        const auto [lo, hi] = std::minmax_element(r.begin(), r.end());
        return std::pair(*lo, *hi);
    };
    const auto maxOf = [](const std::vector<double> &v) {
        return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
    };
    const auto text = [](const char *format, auto... values) {
        char b[96];
        std::snprintf(b, sizeof b, format, values...);
        return std::string(b);
    };
    // One table: the rows are the figures, the columns the ways out.
    const auto row = [&](const char *label, const auto &cell) {
        std::printf("  %-42s", label);
        for (const Phase &p : watchedPhases)
            std::printf(" %22s", cell(p).c_str());
        std::printf("\n");
    };
    const auto [aloneLo, aloneHi] = std::minmax_element(alone.rates.begin(), alone.rates.end());
    std::printf("\nnobody watching: %.0f SetValue a second (rounds %.0f to %.0f), the panel %.2f us on a core a "
                "SetValue, the broker %.0f %% of a core\n",
                median(alone.rates), *aloneLo, *aloneHi, median(alone.panelCpuUs), 100 * median(alone.brokerShare));
    std::printf("watched, medians of %d rounds (the range beside)\n", Rounds);
    std::printf("  %-42s", "");
    for (const char *c : columns)
        std::printf(" %22s", c);
    std::printf("\n");
    row("watchers admitted of asked", [&](const Phase &p) {
        const auto [lo, hi] = std::minmax_element(p.admitted.begin(), p.admitted.end());
        return (*lo == *hi ? std::to_string(*lo) : text("%d to %d", *lo, *hi)) + " of "
               + std::to_string(options.watchers);
    });
    row("SetValue per second", [&](const Phase &p) { return text("%.0f", median(p.rates)); });
    row("rate watched / alone", [&](const Phase &p) {
        const auto [lo, hi] = ratioRange(p);
        return text("%.2f (%.2f to %.2f)", ratio(p), lo, hi);
    });
    row("panel's time on a core a SetValue, us", [&](const Phase &p) { return text("%.2f", median(p.panelCpuUs)); });
    row("broker's share of a core", [&](const Phase &p) { return text("%.0f %%", 100 * median(p.brokerShare)); });
    row("marker latency p50, us", [&](const Phase &p) { return text("%.0f", percentile(p.latencies, 0.5)); });
    row("marker latency p99, us", [&](const Phase &p) { return text("%.0f", percentile(p.latencies, 0.99)); });
    row("markers that never arrived", [&](const Phase &p) {
        return text("%.2f %%", 100.0 * double(p.markersUnseen) / double(std::max(1L, p.markersExpected)));
    });
    row("messages a watcher a second, median", [&](const Phase &p) { return text("%.1f", median(p.perSecond)); });
    row("  the most any watcher got", [&](const Phase &p) { return text("%.1f", maxOf(p.perSecond)); });
    row("watchers closed while served", [&](const Phase &p) { return std::to_string(p.closed); });
    row("panel's RSS a watcher, connected, kB", [&](const Phase &p) { return text("%.1f", median(p.rssConnected)); });
    row("  and after the flood, kB", [&](const Phase &p) { return text("%.1f", median(p.rssPerWatcher)); });
    for (size_t i = 0; i < watchedPhases.size(); ++i) {
        for (const auto &[why, n] : watchedPhases[i].refusals)
            std::printf("  %s: not admitted, %s: %d over the rounds\n", columns[i], why.c_str(), n);
    }
    std::printf("  panel's RSS at the first round %ld kB, after the last %ld kB\n", rssStart, rssEnd);
    if (packetsStart && packetsEnd)
        std::printf("  packets the panel counted %ld, answers the flood took %.0f (%.3f of them), in %.0f s\n",
                    *packetsEnd - *packetsStart, answered, double(*packetsEnd - *packetsStart) / answered, runSeconds);

    const Phase &stream = watchedPhases[0];
    const int admittedLeast = *std::min_element(stream.admitted.begin(), stream.admitted.end());
    std::printf("targets\n");
    std::printf("  %d stream watchers admitted:                      %d  %s\n", options.watchers, admittedLeast,
                verdict(admittedLeast >= options.watchers));
    std::printf("  stream messages a watcher a second at most %.0f:    %.1f  %s\n", MaxMessagesPerSecond,
                maxOf(stream.perSecond), verdict(maxOf(stream.perSecond) <= MaxMessagesPerSecond));
    for (size_t i = 0; i < watchedPhases.size(); ++i)
        std::printf("  SetValue rate, %-18s at least %.1fx alone: %.2f  %s\n", columns[i], MinRateRatio,
                    ratio(watchedPhases[i]), verdict(ratio(watchedPhases[i]) >= MinRateRatio));

    ::kill(pid_t(panel.processId()), SIGTERM);
    panel.waitForFinished(10000);
    broker.terminate();
    broker.waitForFinished(10000);
    return 0;
}

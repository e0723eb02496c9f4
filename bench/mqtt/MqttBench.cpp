// Values from an MQTT broker into the real program (offscreen, 20 captioned
// lines, the bridge on), measured in the same run beside the same values sent as
// SetValue over the panel's own TCP protocol:
//   applied per second: one producer sends Values values (QoS 0 over MQTT, one
//     pipelined stream over TCP) cycling through the 20 lines, then a marker;
//     the time runs from the first value until GetValue (asked once a
//     millisecond) shows the marker;
//   latency: one value, then GetValue asked until it shows; p50 and p99. Values
//     come 20 ms apart, as a producer at 50 Hz sends them;
//   paced: a producer sends values to one line at 100 and at 10,000 a second
//     while a reader asks GetValue back to back; each value's time from publish
//     to the first answer showing it (p50, p99), and the share of values no
//     answer showed (a later one was shown first).
// The same values through the broker to a subscriber that only notes them show
// what the broker itself delivers on this machine (the limit of any client).
// With ORVANE_BENCH_PREVIOUS=/path/to/an/older/orvane the MQTT figures are
// measured for that build too, a panel of its own on the same broker.
// Rounds alternate between all of them so load from elsewhere falls on all alike.
#include "BrokerProcess.h"
#include "PanelProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <mosquitto.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Lines = 20;
constexpr int Rounds = 4;
constexpr int Values = 100000;      // per round
constexpr int LatencySamples = 100; // per round
constexpr int SpacingMs = 20;
const char *const Prefix = "bench/panel/";
const char *const PreviousPrefix = "bench/previous/";
const char *const RawPrefix = "bench/raw/"; // no panel listens here
const int PacedRates[] = {100, 10000};

[[noreturn]] void fail(const char *what)
{
    benchFailure("bench_mqtt", what);
}

void writeAll(int fd, const char *data, size_t n)
{
    writeAllOrFail("bench_mqtt", fd, data, n);
}

// Where a value is seen arriving.
struct Watcher
{
    virtual ~Watcher() = default;
    // The line's value as seen now.
    virtual std::string current(const std::string &line) = 0;
    // Until the line shows value, compared as numbers (the panel's lines have their
    // default format), pausing between looks; bounded.
    virtual void waitFor(const std::string &line, const std::string &value, std::chrono::microseconds pause = {}) = 0;
};

// GetValue for one line over its own connection, answer by answer.
class Asker : public Watcher
{
public:
    explicit Asker(int fd)
        : FFd(fd)
    {
    }
    ~Asker() override { ::close(FFd); }

    std::string value(const std::string &line)
    {
        const std::string request = "GetValue;Value=" + line + "\n";
        writeAll(FFd, request.data(), request.size());
        for (;;) {
            const size_t lf = FBuffer.find('\n');
            if (lf != std::string::npos) {
                std::string answer = FBuffer.substr(0, lf);
                FBuffer.erase(0, lf + 1);
                const size_t eq = answer.find('=');
                const size_t end = answer.rfind(';');
                return eq == std::string::npos ? answer : answer.substr(eq + 1, end - eq - 1);
            }
            char chunk[4096];
            const ssize_t n = ::read(FFd, chunk, sizeof chunk);
            if (n <= 0)
                fail("the panel closed the connection");
            FBuffer.append(chunk, size_t(n));
        }
    }

    std::string current(const std::string &line) override { return value(line); }

    void waitFor(const std::string &line, const std::string &value, std::chrono::microseconds pause = {}) override
    {
        const double wanted = std::strtod(value.c_str(), nullptr);
        const auto t0 = Clock::now();
        while (std::strtod(this->value(line).c_str(), nullptr) != wanted) {
            if (Clock::now() - t0 > std::chrono::seconds(60))
                fail("a value never showed");
            std::this_thread::sleep_for(pause);
        }
    }

private:
    int FFd;
    std::string FBuffer;
};

std::string lineName(int i)
{
    return "Line" + std::to_string(i % Lines + 1);
}

// Every producer: sends one value to a line.
struct Producer
{
    virtual ~Producer() = default;
    virtual void send(const std::string &line, const std::string &value) = 0;
    virtual void flood(int count, const std::string &marker) = 0;
};

class TcpProducer : public Producer
{
public:
    explicit TcpProducer(int fd)
        : FFd(fd)
    {
    }
    ~TcpProducer() override { ::close(FFd); }
    void send(const std::string &line, const std::string &value) override
    {
        const std::string p = "SetValue;" + line + "=" + value + "\n";
        writeAll(FFd, p.data(), p.size());
    }
    void flood(int count, const std::string &marker) override
    {
        std::string all;
        for (int i = 0; i < count; ++i)
            all += "SetValue;" + lineName(i) + "=" + std::to_string(i % 1000) + ".5\n";
        all += "SetValue;Line20=" + marker + "\n";
        writeAll(FFd, all.data(), all.size());
    }

private:
    int FFd;
};

class MqttProducer : public Producer
{
public:
    MqttProducer(quint16 port, std::string prefix)
        : FPrefix(std::move(prefix))
    {
        FMosq = mosquitto_new(nullptr, true, nullptr);
        if (FMosq)
            mosquitto_int_option(FMosq, MOSQ_OPT_TCP_NODELAY, 1);
        if (!FMosq || mosquitto_connect(FMosq, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS)
            fail("the producer cannot connect to the broker");
        mosquitto_loop_start(FMosq);
    }
    ~MqttProducer() override
    {
        mosquitto_disconnect(FMosq);
        mosquitto_loop_stop(FMosq, false);
        mosquitto_destroy(FMosq);
    }
    void send(const std::string &line, const std::string &value) override
    {
        const std::string topic = FPrefix + "set/" + line;
        if (mosquitto_publish(FMosq, nullptr, topic.c_str(), int(value.size()), value.data(), 0, false)
            != MOSQ_ERR_SUCCESS)
            fail("publish failed");
    }
    void flood(int count, const std::string &marker) override
    {
        for (int i = 0; i < count; ++i)
            send(lineName(i), std::to_string(i % 1000) + ".5");
        send("Line20", marker);
    }

private:
    std::string FPrefix;
    mosquitto *FMosq = nullptr;
};

// The broker alone: a subscriber that only notes the last value per line, the
// limit any client of this broker meets.
class BrokerWatcher : public Watcher
{
public:
    BrokerWatcher(quint16 port, const std::string &prefix)
    {
        FMosq = mosquitto_new("bench-watcher", true, this);
        if (!FMosq)
            fail("the watcher cannot be made");
        mosquitto_int_option(FMosq, MOSQ_OPT_TCP_NODELAY, 1);
        mosquitto_message_callback_set(FMosq, &BrokerWatcher::onMessage);
        const std::string filter = prefix + "set/+";
        if (mosquitto_connect(FMosq, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS
            || mosquitto_subscribe(FMosq, nullptr, filter.c_str(), 0) != MOSQ_ERR_SUCCESS)
            fail("the watcher cannot subscribe");
        mosquitto_loop_start(FMosq);
    }
    ~BrokerWatcher() override
    {
        mosquitto_disconnect(FMosq);
        mosquitto_loop_stop(FMosq, false);
        mosquitto_destroy(FMosq);
    }
    std::string current(const std::string &line) override
    {
        const std::lock_guard lock(FMutex);
        return FLast[line];
    }

    void waitFor(const std::string &line, const std::string &value, std::chrono::microseconds pause = {}) override
    {
        const double wanted = std::strtod(value.c_str(), nullptr);
        const auto t0 = Clock::now();
        for (;;) {
            {
                const std::lock_guard lock(FMutex);
                if (std::strtod(FLast[line].c_str(), nullptr) == wanted)
                    return;
            }
            if (Clock::now() - t0 > std::chrono::seconds(60))
                fail("a value never reached the watcher");
            std::this_thread::sleep_for(pause);
        }
    }

private:
    static void onMessage(mosquitto *, void *self, const mosquitto_message *m)
    {
        auto *w = static_cast<BrokerWatcher *>(self);
        const std::string topic = m->topic;
        const std::lock_guard lock(w->FMutex);
        w->FLast[topic.substr(topic.rfind('/') + 1)].assign(static_cast<const char *>(m->payload),
                                                            size_t(m->payloadlen));
    }

    mosquitto *FMosq = nullptr;
    std::mutex FMutex;
    std::map<std::string, std::string> FLast;
};

struct Figures
{
    double seconds = 0;
    long values = 0;
    std::vector<double> latencies; // microseconds

    double perSecond() const { return double(values) / seconds; }
    double percentile(int p) const
    {
        std::vector<double> s = latencies;
        std::sort(s.begin(), s.end());
        return s[std::min(s.size() - 1, s.size() * size_t(p) / 100)];
    }
};

void measure(Producer &producer, Watcher &asker, Figures &f, int round)
{
    const std::string marker = std::to_string(900000 + round);
    const auto t0 = Clock::now();
    producer.flood(Values, marker);
    // Asked once a millisecond, so the question does not take the machine from the values.
    asker.waitFor("Line20", marker, std::chrono::milliseconds(1));
    f.seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    f.values += Values + 1;
    for (int i = 0; i < LatencySamples; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(SpacingMs));
        const std::string value = std::to_string(round * 1000 + i) + ".25";
        const auto s0 = Clock::now();
        producer.send("Line1", value);
        asker.waitFor("Line1", value);
        f.latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - s0).count());
    }
}

// Paced values, one line, at perSecond; see the header.
struct Paced
{
    std::vector<double> latencies; // microseconds, of the values seen
    long sent = 0;
    long unseen = 0;

    double percentile(int p) const
    {
        if (latencies.empty())
            return 0;
        std::vector<double> s = latencies;
        std::sort(s.begin(), s.end());
        return s[std::min(s.size() - 1, s.size() * size_t(p) / 100)];
    }
    double unseenShare() const { return sent ? double(unseen) / double(sent) : 0; }
};

constexpr double PacedSeconds = 3; // per round and rate

void measurePaced(Producer &producer, Watcher &watcher, Paced &f, int perSecond, int round)
{
    const int count = int(perSecond * PacedSeconds);
    // Values the line never held: a round starts from a value of its own.
    const long base = 1000000L * (round + 1);
    producer.send("Line2", std::to_string(base - 1));
    watcher.waitFor("Line2", std::to_string(base - 1));
    std::vector<Clock::time_point> sentAt(static_cast<size_t>(count));
    std::vector<Clock::time_point> seenAt(static_cast<size_t>(count));
    std::vector<bool> seen(size_t(count), false);
    const auto period = std::chrono::nanoseconds(1000000000L / perSecond);
    std::atomic<bool> done{false};
    std::thread sender([&] {
        const auto t0 = Clock::now();
        for (int k = 0; k < count; ++k) {
            std::this_thread::sleep_until(t0 + k * period);
            sentAt[size_t(k)] = Clock::now();
            producer.send("Line2", std::to_string(base + k));
        }
        done = true;
    });
    long last = -1;
    const auto t0 = Clock::now();
    while (last < count - 1) {
        const long v = std::strtol(watcher.current("Line2").c_str(), nullptr, 10) - base;
        const auto now = Clock::now();
        if (v > last && v < count) {
            seen[size_t(v)] = true;
            seenAt[size_t(v)] = now;
            last = v;
        }
        if (done && now - t0 > std::chrono::duration<double>(PacedSeconds + 5))
            break; // the last value lost: counted unseen
    }
    sender.join();
    for (int k = 0; k < count; ++k) {
        ++f.sent;
        if (!seen[size_t(k)])
            ++f.unseen;
        else
            f.latencies.push_back(
                std::chrono::duration<double, std::micro>(seenAt[size_t(k)] - sentAt[size_t(k)]).count());
    }
}

QByteArray panelConfiguration(quint16 port, quint16 brokerPort, const char *prefix)
{
    return benchPanelConfiguration(port, Lines, false,
                                   "  <ARX name=\"MqttBridge\">\r\n"
                                   "    <NTP_BOOL name=\"Enabled\" value=\"true\"/>\r\n"
                                   "    <NTP_TXT name=\"Host\" value=\"127.0.0.1\"/>\r\n"
                                   "    <NTP_INT name=\"Port\" value=\""
                                       + QByteArray::number(brokerPort)
                                       + "\"/>\r\n"
                                         "    <NTP_TXT name=\"TopicPrefix\" value=\""
                                       + QByteArray(prefix)
                                       + "\"/>\r\n"
                                         "  </ARX>\r\n");
}

void print(const char *name, const Figures &f)
{
    std::printf("  %-14s applied %9.0f values/s   latency p50 %8.1f us  p99 %8.1f us\n", name, f.perSecond(),
                f.percentile(50), f.percentile(99));
}

void printPaced(const char *name, int perSecond, const Paced &f)
{
    std::printf("  %-14s %6d/s  publish->seen p50 %8.1f us  p99 %8.1f us   unseen %5.1f %% of %ld\n", name, perSecond,
                f.percentile(50), f.percentile(99), 100 * f.unseenShare(), f.sent);
}

// One program under test: its panel, its reader and its producers.
struct Panel
{
    const char *name;
    QProcess process;
    std::unique_ptr<Asker> asker;
    std::unique_ptr<TcpProducer> tcp;
    std::unique_ptr<MqttProducer> mqtt;
    Figures viaTcp;
    Figures viaMqtt;
    std::map<int, Paced> paced;
};

void startPanelFor(Panel &panel, const QString &binary, const QString &file, quint16 brokerPort, const char *prefix)
{
    const quint16 port = freeLoopbackPort();
    if (!startPanel(panel.process, binary, file, panelConfiguration(port, brokerPort, prefix)))
        fail("the program does not start");
    panel.asker = std::make_unique<Asker>(connectLoopbackWithin(port, 20000));
    panel.tcp = std::make_unique<TcpProducer>(connectLoopbackWithin(port, 20000));
    panel.mqtt = std::make_unique<MqttProducer>(brokerPort, prefix);
    // The bridge is subscribed once a value sent through the broker shows.
    const auto t0 = Clock::now();
    while (std::strtod(panel.asker->value("Line2").c_str(), nullptr) != 424242.0) {
        if (Clock::now() - t0 > std::chrono::seconds(30))
            fail("the bridge does not connect");
        panel.mqtt->send("Line2", "424242");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    const QString previous = qEnvironmentVariable("ORVANE_BENCH_PREVIOUS");
    std::printf("bench_mqtt: %d lines; %d rounds of %d values and %d latency samples %d ms apart; paced rounds of "
                "%.0f s at 100 and 10000 values/s\n",
                Lines, Rounds, Values, LatencySamples, SpacingMs, PacedSeconds);
    QTemporaryDir dir;
    const quint16 brokerPort = freeLoopbackPort();
    QProcess broker;
    startBroker("bench_mqtt", broker, dir.path(), brokerPort);
    mosquitto_lib_init();

    // Each panel's file has a name of its own: the default client id follows it.
    std::vector<std::unique_ptr<Panel>> panels;
    panels.push_back(std::make_unique<Panel>());
    panels.back()->name = "this build";
    startPanelFor(*panels.back(), QStringLiteral(ORVANE_BINARY), dir.filePath(QStringLiteral("bench.arx")), brokerPort,
                  Prefix);
    if (!previous.isEmpty()) {
        panels.push_back(std::make_unique<Panel>());
        panels.back()->name = "previous";
        startPanelFor(*panels.back(), previous, dir.filePath(QStringLiteral("previous.arx")), brokerPort,
                      PreviousPrefix);
        std::printf("previous: %s\n", qPrintable(previous));
    }
    MqttProducer raw(brokerPort, RawPrefix);
    BrokerWatcher watcher(brokerPort, RawPrefix);

    Figures viaBroker;
    std::map<int, Paced> brokerPaced;
    for (int round = 0; round < Rounds; ++round) {
        int r = round * 8;
        for (auto &p : panels) {
            measure(*p->tcp, *p->asker, p->viaTcp, r++);
            measure(*p->mqtt, *p->asker, p->viaMqtt, r++);
        }
        measure(raw, watcher, viaBroker, r++);
        for (const int rate : PacedRates) {
            for (auto &p : panels)
                measurePaced(*p->mqtt, *p->asker, p->paced[rate], rate, r++);
            measurePaced(raw, watcher, brokerPaced[rate], rate, r++);
        }
    }
    std::printf("figures\n");
    for (auto &p : panels) {
        std::printf(" %s\n", p->name);
        print("TCP SetValue", p->viaTcp);
        print("MQTT set/", p->viaMqtt);
    }
    std::printf(" broker alone\n");
    print("subscriber", viaBroker);
    std::printf("paced, publish to the first GetValue showing it\n");
    for (const int rate : PacedRates) {
        for (auto &p : panels)
            printPaced(p->name, rate, p->paced[rate]);
        printPaced("broker alone", rate, brokerPaced[rate]);
    }
    const auto ratios = [](const char *label, const Figures &a, const Figures &b) {
        std::printf("  %-22s applied %.2f   latency p50 %.2f  p99 %.2f\n", label, a.perSecond() / b.perSecond(),
                    a.percentile(50) / b.percentile(50), a.percentile(99) / b.percentile(99));
    };
    const Panel &now = *panels.front();
    std::printf("ratios\n");
    ratios("MQTT/TCP", now.viaMqtt, now.viaTcp);
    ratios("MQTT/broker alone", now.viaMqtt, viaBroker);
    if (panels.size() > 1) {
        const Panel &before = *panels.back();
        ratios("MQTT this/previous", now.viaMqtt, before.viaMqtt);
        ratios("TCP this/previous", now.viaTcp, before.viaTcp);
        for (const int rate : PacedRates) {
            const Paced &a = now.paced.at(rate);
            const Paced &b = before.paced.at(rate);
            std::printf("  paced %5d/s this/previous   p50 %.2f  p99 %.2f\n", rate, a.percentile(50) / b.percentile(50),
                        a.percentile(99) / b.percentile(99));
        }
    }
    std::printf("targets\n  MQTT values applied per second at least 100,000:  %.0f  %s\n", now.viaMqtt.perSecond(),
                now.viaMqtt.perSecond() >= 100000 ? "met" : "NOT met");
    for (const int rate : PacedRates) {
        const Paced &a = now.paced.at(rate);
        std::printf("  publish->GetValue p99 at most 1 ms at %5d/s:  %.1f us  %s\n", rate, a.percentile(99),
                    a.percentile(99) <= 1000 ? "met" : "NOT met");
    }

    for (auto &p : panels) {
        p->asker.reset();
        p->tcp.reset();
        p->mqtt.reset();
        p->process.terminate();
        p->process.waitForFinished(10000);
    }
    broker.terminate();
    broker.waitForFinished(10000);
    return 0;
}

// Values from an MQTT broker into the real program (offscreen, 20 captioned
// lines, the bridge on), measured in the same run beside the same values sent as
// SetValue over the panel's own TCP protocol:
//   applied per second: one producer sends Values values (QoS 0 over MQTT, one
//     pipelined stream over TCP) cycling through the 20 lines, then a marker;
//     the time runs from the first value until GetValue (asked once a
//     millisecond) shows the marker;
//   latency: one value, then GetValue asked until it shows; p50 and p99. Values
//     come 20 ms apart, as a producer at 50 Hz sends them.
// The same values through the broker to a subscriber that only notes them show
// what the broker itself delivers on this machine (the limit of any client).
// Rounds alternate between the three so load from elsewhere falls on all alike.
#include "PanelProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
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
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Lines = 20;
constexpr int Rounds = 4;
constexpr int Values = 100000; // per round
constexpr int LatencySamples = 100; // per round
constexpr int SpacingMs = 20;
const char *const Prefix = "bench/panel/";
const char *const RawPrefix = "bench/raw/"; // no panel listens here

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
        w->FLast[topic.substr(topic.rfind('/') + 1)].assign(static_cast<const char *>(m->payload), size_t(m->payloadlen));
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

QByteArray panelConfiguration(quint16 port, quint16 brokerPort)
{
    return benchPanelConfiguration(port, Lines, false,
                                   "  <ARX name=\"MqttBridge\">\r\n"
                                   "    <NTP_BOOL name=\"Enabled\" value=\"true\"/>\r\n"
                                   "    <NTP_TXT name=\"Host\" value=\"127.0.0.1\"/>\r\n"
                                   "    <NTP_INT name=\"Port\" value=\"" + QByteArray::number(brokerPort) + "\"/>\r\n"
                                   "    <NTP_TXT name=\"TopicPrefix\" value=\"" + QByteArray(Prefix) + "\"/>\r\n"
                                   "  </ARX>\r\n");
}

void startBroker(QProcess &broker, const QTemporaryDir &dir, quint16 port)
{
    const QString program = QStandardPaths::findExecutable(
        QStringLiteral("mosquitto"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    if (program.isEmpty())
        fail("mosquitto is not installed");
    QFile config(dir.filePath(QStringLiteral("mosquitto.conf")));
    if (!config.open(QIODevice::WriteOnly))
        fail("cannot write the broker's configuration");
    // Small messages leave at once, as the panel's own connections send them.
    config.write("listener " + QByteArray::number(port)
                 + " 127.0.0.1\nallow_anonymous true\npersistence false\nset_tcp_nodelay true\n");
    config.close();
    broker.setStandardOutputFile(QProcess::nullDevice());
    broker.setStandardErrorFile(QProcess::nullDevice());
    endsWithThisProcess(broker);
    broker.start(program, {QStringLiteral("-c"), config.fileName()});
    if (!broker.waitForStarted(10000))
        fail("the broker does not start");
    const int fd = connectLoopbackWithin(port, 10000);
    if (fd < 0)
        fail("the broker does not listen");
    ::close(fd);
}

void print(const char *name, const Figures &f)
{
    std::printf("  %-14s applied %9.0f values/s   latency p50 %8.1f us  p99 %8.1f us\n", name, f.perSecond(),
                f.percentile(50), f.percentile(99));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    std::printf("bench_mqtt: %d lines; %d rounds of %d values and %d latency samples %d ms apart\n", Lines, Rounds,
                Values, LatencySamples, SpacingMs);
    QTemporaryDir dir;
    const quint16 brokerPort = freeLoopbackPort();
    QProcess broker;
    startBroker(broker, dir, brokerPort);

    const quint16 port = freeLoopbackPort();
    QProcess orvane;
    if (!startPanel(orvane, QStringLiteral(ORVANE_BINARY), dir.filePath(QStringLiteral("bench.arx")),
                    panelConfiguration(port, brokerPort)))
        fail("the program does not start");
    Asker asker(connectLoopbackWithin(port, 20000));
    TcpProducer tcp(connectLoopbackWithin(port, 20000));
    mosquitto_lib_init();
    MqttProducer mqtt(brokerPort, Prefix);
    MqttProducer raw(brokerPort, RawPrefix);
    BrokerWatcher watcher(brokerPort, RawPrefix);
    {
        // The bridge is subscribed once a value sent through the broker shows.
        const auto t0 = Clock::now();
        while (std::strtod(asker.value("Line2").c_str(), nullptr) != 424242.0) {
            if (Clock::now() - t0 > std::chrono::seconds(30))
                fail("the bridge does not connect");
            mqtt.send("Line2", "424242");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    Figures viaTcp;
    Figures viaMqtt;
    Figures viaBroker;
    for (int round = 0; round < Rounds; ++round) {
        measure(tcp, asker, viaTcp, round * 3);
        measure(mqtt, asker, viaMqtt, round * 3 + 1);
        measure(raw, watcher, viaBroker, round * 3 + 2);
    }
    std::printf("figures\n");
    print("TCP SetValue", viaTcp);
    print("MQTT set/", viaMqtt);
    print("broker alone", viaBroker);
    const auto ratios = [](const char *label, const Figures &a, const Figures &b) {
        std::printf("  %-22s applied %.2f   latency p50 %.2f  p99 %.2f\n", label, a.perSecond() / b.perSecond(),
                    a.percentile(50) / b.percentile(50), a.percentile(99) / b.percentile(99));
    };
    std::printf("ratios\n");
    ratios("MQTT/TCP", viaMqtt, viaTcp);
    ratios("MQTT/broker alone", viaMqtt, viaBroker);
    std::printf("targets\n  MQTT values applied per second at least 100,000:  %.0f  %s\n", viaMqtt.perSecond(),
                viaMqtt.perSecond() >= 100000 ? "met" : "NOT met");

    orvane.terminate();
    orvane.waitForFinished(10000);
    broker.terminate();
    broker.waitForFinished(10000);
    return 0;
}

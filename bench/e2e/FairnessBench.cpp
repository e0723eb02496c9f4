// Fairness end to end: the real program, offscreen, asked GetValue once per
// millisecond over one loopback connection while a second connection floods it
// with SetValue as fast as the socket takes them, in rounds taken in turn with
// the same asking and no flood. Prints the asker's p50 and p99 round trip in
// both, their ratios, how much the flood got through, and whether the p99 under
// the flood stays within a few milliseconds.
#include "PanelProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Rounds = 4;
constexpr int AsksPerRound = 1000; // one per millisecond: about a second per round
constexpr double P99TargetMs = 5.0;
// An asker still waiting after this long stops the flood (the round ends there),
// so that a panel that serves one client at a time cannot stall the benchmark.
constexpr auto LateAfter = std::chrono::seconds(2);

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "bench_fairness: %s\n", what);
    std::exit(1);
}

// Sends one request and reads its one-line answer; false when the connection
// failed or no answer came by the deadline. With late set, a missed deadline
// calls late() once and the wait goes on to the final deadline.
template<typename Late>
bool ask(int fd, const std::string &request, std::string &buffer, Clock::time_point deadline, Late &&late,
         Clock::time_point finalDeadline)
{
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
        return false;
    bool called = false;
    for (;;) {
        const size_t lf = buffer.find('\n');
        if (lf != std::string::npos) {
            buffer.erase(0, lf + 1);
            return true;
        }
        const auto now = Clock::now();
        if (now >= finalDeadline)
            return false;
        if (now >= deadline && !called) {
            called = true;
            late();
        }
        const auto limit = called ? finalDeadline : deadline;
        pollfd p{fd, POLLIN, 0};
        const int waitMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(limit - now).count()) + 1;
        if (::poll(&p, 1, waitMs) <= 0)
            continue;
        char chunk[4096];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0)
            return false;
        buffer.append(chunk, size_t(n));
    }
}

// Floods from its own thread while on() is true; counts the bytes the panel took.
class Flood
{
public:
    explicit Flood(int fd)
        : FFd(fd)
    {
        for (int i = 0; i < 4096; ++i)
            FChunk += "SetValue;Line1=" + std::to_string(i % 100) + ".5\n";
        FThread = std::thread([this] { run(); });
    }
    ~Flood()
    {
        FQuit = true;
        FThread.join();
        ::close(FFd);
    }
    void setOn(bool on) { FOn = on; }
    long long bytes() const { return FBytes; }
    double bytesPerPacket() const { return double(FChunk.size()) / 4096; }

private:
    void run()
    {
        size_t at = 0;
        while (!FQuit) {
            if (!FOn) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            pollfd p{FFd, POLLOUT, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = ::send(FFd, FChunk.data() + at, FChunk.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue;
            if (n <= 0)
                return;
            FBytes += n;
            at = (at + size_t(n)) % FChunk.size();
        }
    }

    int FFd;
    std::string FChunk;
    std::atomic<bool> FOn = false;
    std::atomic<bool> FQuit = false;
    std::atomic<long long> FBytes = 0;
    std::thread FThread;
};

QByteArray panelConfiguration(quint16 port)
{
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\r\n<ARX name=\"Orvane\">\r\n"
           "  <NTP_INT name=\"NoOfLines\" value=\"2\"/>\r\n"
           "  <NTP_BOOL name=\"ConfirmClose\" value=\"false\"/>\r\n"
           // The flood reads nothing: SetValue goes unanswered, as many senders run.
           "  <NTP_BOOL name=\"SendSetValueOKCmdResponse\" value=\"false\"/>\r\n"
           "  <ARX name=\"NexoCmdProtocol5\">\r\n"
           "    <NTP_INT name=\"Mode\" value=\"0\"/>\r\n"
           "    <NTP_TXT name=\"ListenPort\" value=\""
           + QByteArray::number(port)
           + "\"/>\r\n"
             "  </ARX>\r\n"
             "  <ARX name=\"CaptionsTabulon\">\r\n    <ARX name=\"Tabulon2X\">\r\n"
             "      <ARX name=\"Item1\">\r\n        <NTP_TXT name=\"Key\" value=\"Line1\"/>\r\n"
             "        <NTP_TXT name=\"Value\" value=\"bar\"/>\r\n      </ARX>\r\n"
             "      <ARX name=\"Item2\">\r\n        <NTP_TXT name=\"Key\" value=\"Line2\"/>\r\n"
             "        <NTP_TXT name=\"Value\" value=\"bar\"/>\r\n      </ARX>\r\n"
             "    </ARX>\r\n  </ARX>\r\n</ARX>\r\n";
}

double percentile(std::vector<double> samples, int p)
{
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, samples.size() * size_t(p) / 100)];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    std::printf("bench_fairness: %d rounds of %d GetValue, one per ms, with and without a SetValue flood\n", Rounds,
                AsksPerRound);

    QTemporaryDir dir;
    const quint16 port = freeLoopbackPort();
    QProcess orvane;
    if (!startPanel(orvane, QStringLiteral(ORVANE_BINARY), dir.filePath(QStringLiteral("fairness.arx")),
                    panelConfiguration(port)))
        fail("the program does not start");
    const int asker = connectLoopbackWithin(port, 20000);
    const int flooder = connectLoopbackWithin(port, 5000);
    if (asker < 0 || flooder < 0)
        fail("the program does not listen");

    std::string buffer;
    const std::string request = "GetValue;Value=Line2\n";
    const auto nothing = [] {};
    for (int i = 0; i < 500; ++i) { // warm up
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        if (!ask(asker, request, buffer, deadline, nothing, deadline))
            fail("no answer");
    }
    std::vector<double> quiet;
    std::vector<double> flooded;
    double floodSeconds = 0;
    double floodPackets = 0;
    int late = 0;
    {
        Flood flood(flooder);
        for (int round = 0; round < 2 * Rounds; ++round) {
            const bool flooding = round % 2 == 1;
            const long long before = flood.bytes();
            flood.setOn(flooding);
            const auto started = Clock::now();
            if (flooding)
                std::this_thread::sleep_for(std::chrono::milliseconds(50)); // let the flood fill the pipe
            auto next = Clock::now();
            bool cut = false;
            for (int i = 0; i < AsksPerRound && !cut; ++i) {
                std::this_thread::sleep_until(next);
                next += std::chrono::milliseconds(1);
                const auto t0 = Clock::now();
                const auto stopFlood = [&] {
                    if (!flooding)
                        return;
                    flood.setOn(false);
                    cut = true;
                    ++late;
                };
                if (!ask(asker, request, buffer, t0 + LateAfter, stopFlood, t0 + std::chrono::seconds(60)))
                    fail("the asker lost its connection or got no answer in 60 s");
                (flooding ? flooded : quiet)
                    .push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            }
            flood.setOn(false);
            if (flooding) {
                floodSeconds += std::chrono::duration<double>(Clock::now() - started).count();
                floodPackets += double(flood.bytes() - before) / flood.bytesPerPacket();
            }
        }
    }

    const double qp50 = percentile(quiet, 50), qp99 = percentile(quiet, 99);
    const double fp50 = percentile(flooded, 50), fp99 = percentile(flooded, 99);
    std::printf("figures (GetValue round trip of the asker)\n");
    std::printf("  without flood  p50 %7.3f ms  p99 %7.3f ms\n", qp50, qp99);
    std::printf("  with flood     p50 %7.3f ms  p99 %7.3f ms   flood taken: %.0f SetValue/s\n", fp50, fp99,
                floodPackets / floodSeconds);
    if (late > 0)
        std::printf("  %d flood round(s) cut short: an answer took longer than %lld s, until the flood stopped\n", late,
                    static_cast<long long>(LateAfter.count()));
    std::printf("ratios\n");
    std::printf("  flood/none     p50 %.2f  p99 %.2f\n", fp50 / qp50, fp99 / qp99);
    std::printf("targets\n");
    std::printf("  p99 under the flood within %.0f ms: %.3f ms  %s\n", P99TargetMs, fp99,
                fp99 <= P99TargetMs ? "met" : "NOT met");

    ::close(asker);
    ::kill(pid_t(orvane.processId()), SIGTERM);
    if (!orvane.waitForFinished(20000))
        fail("the program does not stop on SIGTERM");
    return 0;
}

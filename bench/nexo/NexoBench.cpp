// The command protocol control against a minimal raw TCP echo server, side by
// side in one run on loopback:
//   pipelined: short packets per second over one connection (trivial handler);
//   round trip: request/response latency p50/p99 (handler answers every packet).
// Prints each figure and the ratio to the raw echo.
#include "RawEcho.h"
#include "TNexoCmdProtocol5X.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The one LF at the end is what readLine waits for, so an echo of this text counts as exactly one
// answer. It holds one command and one value, which is why controlPipelined expects as many of
// each as packets.
const std::string Request = "SetValue;Speed=12.5\n"; // a short packet, 20 bytes
constexpr int PipelinedPackets = 1000000;
constexpr int RoundTrips = 20000;
constexpr int WarmUp = 1000;

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        std::perror("connect");
        std::exit(1);
    }
    // Without TCP_NODELAY a small write can wait for the acknowledgement of earlier data, and the
    // round trips would measure that delay instead of the server.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// A single write may take only part of the data, so this loops until the kernel has accepted
// everything. It blocks while the peer does not read, and an error ends the run.
void writeAll(int fd, const char *data, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w <= 0) {
            std::perror("write");
            std::exit(1);
        }
        data += w;
        n -= size_t(w);
    }
}

// Reads until one LF has arrived; returns false at end of stream.
bool readLine(int fd, std::string &pending)
{
    // One read can bring less than a line or more than one. The bytes after the LF stay in pending
    // for the next call, so the caller must pass the same string each time for one connection.
    char buffer[4096];
    for (;;) {
        const size_t lf = pending.find('\n');
        if (lf != std::string::npos) {
            pending.erase(0, lf + 1);
            return true;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // End of stream and a read error are treated alike; an unfinished line stays in pending.
        if (n <= 0)
            return false;
        pending.append(buffer, size_t(n));
    }
}

// Runs the event loop until done() holds; waits in the loop, not in a busy spin.
template<typename F>
void pumpUntil(F done)
{
    // The done flags set by the client threads post no event to this loop. Without the timer
    // WaitForMoreEvents could sleep on after the last socket event; with it the flag is noticed
    // within about 20 ms.
    QTimer tick; // wakes the loop to look at done() when no socket event comes
    tick.start(20);
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

struct Latency
{
    double p50us;
    double p99us;
};

// Takes the samples by value because it sorts them. They must not be empty, since the middle
// element is read unchecked.
Latency percentiles(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    // With 20,000 samples the sorted indexes are 10,000 for p50 and 20,000 * 99 / 100 = 19,800 for
    // p99.
    return {samples[samples.size() / 2], samples[samples.size() * 99 / 100]};
}

// Round trips of one request at a time from a client thread.
std::vector<double> roundTrips(int fd)
{
    std::vector<double> samples;
    // Reserved up front so that no reallocation falls between the measurements.
    samples.reserve(RoundTrips);
    std::string pending;
    // The next request goes out only after the answer to the last one, so each sample is the time
    // of one request without queueing.
    for (int i = 0; i < WarmUp + RoundTrips; ++i) {
        const auto t0 = Clock::now();
        writeAll(fd, Request.data(), Request.size());
        if (!readLine(fd, pending)) {
            std::fprintf(stderr, "connection closed during round trips\n");
            std::exit(1);
        }
        // The first 1,000 rounds run like the rest but are not kept, which leaves exactly
        // RoundTrips samples.
        if (i >= WarmUp)
            samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    return samples;
}

// Builds the whole load before the clock starts: a million packets of 20 bytes are 20 MB in
// memory.
std::string pipelinedBlock(int packets)
{
    std::string block;
    block.reserve(Request.size() * size_t(packets));
    for (int i = 0; i < packets; ++i)
        block += Request;
    return block;
}

double rawPipelined()
{
    RawEcho echo;
    const int fd = connectTo(echo.port());
    const std::string block = pipelinedBlock(PipelinedPackets);
    const auto t0 = Clock::now();
    // The echo has to be drained while the block is still being sent. If nobody read, the socket
    // buffers would fill in both directions and writeAll would block for good.
    std::thread reader([fd, total = block.size()] {
        char buffer[65536];
        size_t got = 0;
        while (got < total) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got += size_t(n);
        }
    });
    writeAll(fd, block.data(), block.size());
    // The clock stops only after the reader is through, so the rate covers the way there and back.
    reader.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    return PipelinedPackets / seconds;
}

Latency rawRoundTrip()
{
    RawEcho echo;
    const int fd = connectTo(echo.port());
    const auto samples = roundTrips(fd);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    return percentiles(samples);
}

// The configuration asks for port 0, so no fixed port has to be free; the callers get the real one
// from listeningPort().
QString config()
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\r\n"
                          "<ARX name=\"NexoCmdProtocol5\">\r\n"
                          "  <NTP_INT name=\"Mode\" value=\"0\"/>\r\n"
                          "  <NTP_TXT name=\"ListenPort\" value=\"0\"/>\r\n"
                          "</ARX>\r\n");
}

void waitListening(TNexoCmdProtocol5X &control)
{
    // qWaitFor runs the event loop between its checks, so the control can go on starting up while
    // this waits, for 10 s at most.
    if (!QTest::qWaitFor([&] { return control.listeningPort() != 0; }, 10000)) {
        std::fprintf(stderr, "the control does not listen\n");
        std::exit(1);
    }
}

double controlPipelined()
{
    TNexoCmdProtocol5X control;
    control.setConfigXML(config());
    waitListening(control);
    // The trivial handler: what the program's collector does, minus the work.
    long commands = 0, values = 0, ends = 0;
    QObject::connect(&control, &TNexoCmdProtocol5X::OnPacketStart, &control, [](const QString &) {});
    QObject::connect(&control, &TNexoCmdProtocol5X::OnCommand, &control, [&](const QString &) { ++commands; });
    QObject::connect(&control, &TNexoCmdProtocol5X::OnValue, &control,
                     [&](const QString &, const QString &) { ++values; });
    QObject::connect(&control, &TNexoCmdProtocol5X::OnPacketEnd, &control, [&](const QString &) { ++ends; });
    const std::string block = pipelinedBlock(PipelinedPackets);
    // Read here so that the writer thread needs only the number and does not call into the
    // control.
    const quint16 port = control.listeningPort();
    std::atomic<bool> sent{false};
    // The time runs from before the writer starts until the last packet end has been handled, so
    // it includes the connect.
    const auto t0 = Clock::now();
    std::thread writer([&] {
        const int fd = connectTo(port);
        writeAll(fd, block.data(), block.size());
        sent = true;
        // Keep the connection open until the panel has read everything.
        char c;
        (void)::read(fd, &c, 1);
        ::close(fd);
    });
    pumpUntil([&] { return ends >= PipelinedPackets; });
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    control.setConfigXML(QStringLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\r\n"
                                        "<ARX name=\"NexoCmdProtocol5\">\r\n"
                                        "  <NTP_INT name=\"Mode\" value=\"1\"/>\r\n</ARX>\r\n"));
    // Mode 1 closes the listener; closing the clients ends the writer's read.
    writer.detach();
    // A mismatch is only reported on stderr; the rate is still returned.
    if (commands != PipelinedPackets || values != PipelinedPackets)
        std::fprintf(stderr, "event counts off: %ld commands, %ld values\n", commands, values);
    return PipelinedPackets / seconds;
}

Latency controlRoundTrip()
{
    TNexoCmdProtocol5X control;
    control.setConfigXML(config());
    waitListening(control);
    // Answers every packet the way the program's SetValue/GetValue responses go back.
    QObject::connect(&control, &TNexoCmdProtocol5X::OnPacketEnd, &control, [&](const QString &source) {
        // The text has no LF of its own, yet roundTrips waits for one, so this relies on
        // SendPacket to end the packet.
        control.SendPacket(QStringLiteral("destination=") + source + QStringLiteral(":SetValueResponse;Speed=OK;"));
    });
    const quint16 port = control.listeningPort();
    // The client thread fills samples and this thread reads them only after join(), so the vector
    // needs no lock.
    std::vector<double> samples;
    std::atomic<bool> done{false};
    std::thread client([&] {
        const int fd = connectTo(port);
        samples = roundTrips(fd);
        ::close(fd);
        done = true;
    });
    // The control is served by this thread's event loop; a plain join() here would leave the
    // client waiting for its first answer.
    pumpUntil([&] { return done.load(); });
    client.join();
    return percentiles(samples);
}

// Echo on the Qt event loop with a bare socket notifier.
Latency notifierRoundTrip()
{
    QTcpServer server;
    // Listening comes before the client thread starts: the port is then known, and the kernel can
    // complete the connect before the loop accepts it.
    server.listen(QHostAddress::LocalHost, 0);
    std::vector<double> samples;
    std::atomic<bool> done{false};
    std::thread client([&] {
        const int fd = connectTo(server.serverPort());
        samples = roundTrips(fd);
        ::close(fd);
        done = true;
    });
    QTcpSocket *s = nullptr;
    pumpUntil([&] { return (s = server.nextPendingConnection()) != nullptr; });
    // The duplicate must be made before abort(), which closes the socket object's own descriptor.
    // The connection lives on through the copy, without QTcpSocket reading from it.
    const int fd = ::dup(int(s->socketDescriptor()));
    s->abort();
    QSocketNotifier n(fd, QSocketNotifier::Read);
    QObject::connect(&n, &QSocketNotifier::activated, &n, [fd] {
        char buffer[4096];
        const ssize_t r = ::read(fd, buffer, sizeof buffer);
        // At end of stream read returns 0 and nothing is echoed; the wait ends through done, not
        // here.
        if (r > 0)
            writeAll(fd, buffer, size_t(r));
    });
    pumpUntil([&] { return done.load(); });
    client.join();
    ::close(fd);
    return percentiles(samples);
}

// Echo on the Qt event loop through QTcpSocket's own buffers.
Latency qtSocketRoundTrip()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    std::vector<double> samples;
    std::atomic<bool> done{false};
    std::thread client([&] {
        const int fd = connectTo(server.serverPort());
        samples = roundTrips(fd);
        ::close(fd);
        done = true;
    });
    QTcpSocket *s = nullptr;
    pumpUntil([&] { return (s = server.nextPendingConnection()) != nullptr; });
    QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
        s->write(s->readAll());
        // Sends the buffered answer at once instead of leaving it for a later pass of the event
        // loop.
        s->flush();
    });
    pumpUntil([&] { return done.load(); });
    client.join();
    return percentiles(samples);
}

} // namespace

int main(int argc, char **argv)
{
    // Lets the benchmark run without a display, while a platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Line buffering shows each figure as it is printed, even when the output goes to a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    std::printf("bench_nexo: %d pipelined packets of %zu bytes, %d round trips (after %d warm-up)\n", PipelinedPackets,
                Request.size(), RoundTrips, WarmUp);
    const double rawRate = rawPipelined();
    const double controlRate = controlPipelined();
    std::printf("pipelined   raw echo %12.0f packets/s\n", rawRate);
    std::printf("pipelined   control  %12.0f packets/s   ratio %.2f of raw   target >= 300000 packets/s: %s\n",
                controlRate, controlRate / rawRate, controlRate >= 300000 ? "met" : "NOT met");

    // Two more references: the floor of any server on the Qt event loop, and
    // what a socket object's buffering adds on top of it.
    const Latency floor = notifierRoundTrip();
    const Latency qtSocket = qtSocketRoundTrip();
    const Latency raw = rawRoundTrip();
    const Latency ctl = controlRoundTrip();
    std::printf("round trip  raw echo  p50 %7.1f us   p99 %7.1f us   (blocking thread)\n", raw.p50us, raw.p99us);
    std::printf("round trip  loop echo p50 %7.1f us   p99 %7.1f us   p50 ratio %.2f   (socket notifier on the event "
                "loop)\n",
                floor.p50us, floor.p99us, floor.p50us / raw.p50us);
    std::printf("round trip  qt socket p50 %7.1f us   p99 %7.1f us   p50 ratio %.2f   (QTcpSocket echo on the event "
                "loop)\n",
                qtSocket.p50us, qtSocket.p99us, qtSocket.p50us / raw.p50us);
    // The target compares medians only: at a raw p50 of 20 us the control may take up to 25 us.
    // The p99 ratio is printed without a verdict.
    std::printf("round trip  control   p50 %7.1f us   p99 %7.1f us   p50 ratio %.2f   p99 ratio %.2f   target p50 <= "
                "1.25x: %s\n",
                ctl.p50us, ctl.p99us, ctl.p50us / raw.p50us, ctl.p99us / raw.p99us,
                ctl.p50us <= 1.25 * raw.p50us ? "met" : "NOT met");
    // A missed target shows only in the text; the exit code stays 0.
    return 0;
}

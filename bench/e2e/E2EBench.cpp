// Remote commands end to end: the real program, offscreen, with 20 captioned
// lines, spoken to over one loopback connection, side by side in one run with
// a raw TCP echo (the physical limit) and, when redis-server is installed, with
// redis SET/GET over one connection in the same pattern:
//   pipelined: SetValue (redis SET) with 16 requests in flight, each answered;
//              applied per second;
//   round trip: GetValue (redis GET) one at a time; p50, p99 and per second.
// Prints every figure, the ratios and whether the targets are met.
#include "PanelProcess.h"
#include "RawEcho.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <memory>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <string>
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
    std::fprintf(stderr, "bench_e2e: %s\n", what);
    std::exit(1);
}

void writeAll(int fd, const char *data, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w <= 0)
            fail("write failed");
        data += w;
        n -= size_t(w);
    }
}

// A blocking line reader over one socket.
class Connection
{
public:
    explicit Connection(int fd)
        : FFd(fd)
    {
    }
    ~Connection() { ::close(FFd); }

    void send(const std::string &s) { writeAll(FFd, s.data(), s.size()); }

    // The next line without its LF (and CR); false at end of stream.
    bool readLine(std::string *line = nullptr)
    {
        for (;;) {
            const size_t lf = FBuffer.find('\n', FStart);
            if (lf != std::string::npos) {
                if (line) {
                    size_t end = lf;
                    if (end > FStart && FBuffer[end - 1] == '\r')
                        --end;
                    line->assign(FBuffer, FStart, end - FStart);
                }
                FStart = lf + 1;
                return true;
            }
            if (!fill())
                return false;
        }
    }

    // Waits for at least one whole answer of linesPerAnswer lines, then takes every
    // whole answer already received; returns how many.
    int takeAnswers(int linesPerAnswer)
    {
        for (;;) {
            int lines = 0;
            size_t end = FStart;
            size_t lastAnswerEnd = FStart;
            for (size_t lf; (lf = FBuffer.find('\n', end)) != std::string::npos; end = lf + 1) {
                if (++lines % linesPerAnswer == 0)
                    lastAnswerEnd = lf + 1;
            }
            if (lines >= linesPerAnswer) {
                FStart = lastAnswerEnd;
                return lines / linesPerAnswer;
            }
            if (!fill())
                fail("connection closed while waiting for answers");
        }
    }

    // Reads one answer of the given number of lines; the first line when wanted.
    void answer(int lines, std::string *first = nullptr)
    {
        for (int i = 0; i < lines; ++i) {
            if (!readLine(i == 0 ? first : nullptr))
                fail("connection closed while waiting for an answer");
        }
    }

private:
    bool fill()
    {
        FBuffer.erase(0, FStart);
        FStart = 0;
        char chunk[65536];
        const ssize_t n = ::read(FFd, chunk, sizeof chunk);
        if (n <= 0)
            return false;
        FBuffer.append(chunk, size_t(n));
        return true;
    }

    int FFd;
    std::string FBuffer;
    size_t FStart = 0;
};

// What one side is asked and how it answers.
struct Protocol {
    std::vector<std::string> sets; // requests of the pipelined run, used in turn
    std::vector<std::string> gets; // requests of the round trips, used in turn
    int setAnswerLines = 1;
    int getAnswerLines = 1;
};

// One system under test over one connection, measured in rounds taken in turn
// with the others, so load from elsewhere on the machine falls on all alike.
class Subject
{
public:
    Subject(const char *name, int fd, Protocol protocol)
        : FName(name)
        , FConnection(fd)
        , FProtocol(std::move(protocol))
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
        queue(std::min(InFlight, count));
        while (answered < count) {
            const int n = FConnection.takeAnswers(FProtocol.setAnswerLines);
            answered += n;
            if (sent < count)
                queue(std::min(n, count - sent));
        }
        FSetSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
        FSets += count;
    }

    // count GET-like requests, one at a time.
    void roundTrips(int count)
    {
        for (int i = 0; i < count; ++i) {
            const auto t0 = Clock::now();
            FConnection.send(FProtocol.gets[FNextGet++ % FProtocol.gets.size()]);
            FConnection.answer(FProtocol.getAnswerLines);
            FSamples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
    }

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
    Connection FConnection;
    Protocol FProtocol;
    size_t FNextSet = 0;
    size_t FNextGet = 0;
    double FSetSeconds = 0;
    long FSets = 0;
    std::vector<double> FSamples;
};

QByteArray panelConfiguration(quint16 port)
{
    QByteArray t = "<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\r\n<ARX name=\"Orvane\">\r\n";
    t += "  <NTP_INT name=\"NoOfLines\" value=\"" + QByteArray::number(Lines) + "\"/>\r\n";
    t += "  <NTP_INT name=\"LineHeight\" value=\"30\"/>\r\n";
    t += "  <NTP_BOOL name=\"ConfirmClose\" value=\"false\"/>\r\n";
    t += "  <NTP_BOOL name=\"SendSetValueOKCmdResponse\" value=\"true\"/>\r\n";
    t += "  <ARX name=\"NexoCmdProtocol5\">\r\n"
         "    <NTP_INT name=\"Mode\" value=\"0\"/>\r\n"
         "    <NTP_TXT name=\"ListenPort\" value=\"" + QByteArray::number(port) + "\"/>\r\n"
         "    <NTP_BOOL name=\"ShowInMessages\" value=\"false\"/>\r\n"
         "    <NTP_BOOL name=\"ShowOutMessages\" value=\"false\"/>\r\n"
         "  </ARX>\r\n";
    t += "  <ARX name=\"CaptionsTabulon\">\r\n    <ARX name=\"Tabulon2X\">\r\n";
    for (int i = 1; i <= Lines; ++i)
        t += "      <ARX name=\"Item" + QByteArray::number(i) + "\">\r\n        <NTP_TXT name=\"Key\" value=\"Line" +
             QByteArray::number(i) + "\"/>\r\n        <NTP_TXT name=\"Value\" value=\"bar\"/>\r\n      </ARX>\r\n";
    t += "    </ARX>\r\n  </ARX>\r\n</ARX>\r\n";
    return t;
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
    Protocol p;
    for (int i = 0; i < 100; ++i)
        p.sets.push_back(QStringLiteral("SetValue;%1=%2\n")
                             .arg(QString::fromStdString(line(i)), QString::fromStdString(number(i)))
                             .toStdString());
    for (int i = 0; i < Lines; ++i)
        p.gets.push_back(QStringLiteral("GetValue;Value=%1\n").arg(QString::fromStdString(line(i))).toStdString());
    return p;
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
        p.sets.push_back(resp({QStringLiteral("SET"), QString::fromStdString(line(i)), QString::fromStdString(number(i))}));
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

void ratios(const char *label, const Subject &a, const Subject &b)
{
    std::printf("  %-12s SetValue %.2f   GetValue p50 %.2f  p99 %.2f  per second %.2f\n", label,
                a.setsPerSecond() / b.setsPerSecond(), a.percentile(50) / b.percentile(50),
                a.percentile(99) / b.percentile(99), a.getsPerSecond() / b.getsPerSecond());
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
    {
        // The port opens with the configuration, and the lines come with it.
        Connection probe(connectLoopbackWithin(port, 1000));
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
    if (!redisServer.isEmpty()) {
        const quint16 redisPort = freeLoopbackPort();
        redisProcess.setStandardOutputFile(QProcess::nullDevice());
        redisProcess.start(redisServer, {QStringLiteral("--port"), QString::number(redisPort), QStringLiteral("--bind"),
                                         QStringLiteral("127.0.0.1"), QStringLiteral("--save"), QString(),
                                         QStringLiteral("--appendonly"), QStringLiteral("no")});
        if (redisProcess.waitForStarted(10000))
            redisFd = connectLoopbackWithin(redisPort, 10000);
    }

    {
        RawEcho echo;
        // The raw echo answers each request with its own bytes: one line.
        std::vector<std::unique_ptr<Subject>> subjects;
        subjects.push_back(std::make_unique<Subject>("raw echo", connectLoopback(echo.port()), panelProtocol()));
        subjects.push_back(std::make_unique<Subject>("panel", panelFd, panelProtocol()));
        if (redisFd >= 0)
            subjects.push_back(std::make_unique<Subject>("redis", redisFd, redisProtocol()));
        for (auto &s : subjects)
            s->warmUp();
        for (int round = 0; round < Rounds; ++round) {
            for (auto &s : subjects)
                s->pipelined(PipelinedRequests / Rounds);
            for (auto &s : subjects)
                s->roundTrips(RoundTrips / Rounds);
        }

        const Subject &raw = *subjects[0];
        const Subject &panel = *subjects[1];
        const Subject *redis = subjects.size() > 2 ? subjects[2].get() : nullptr;
        std::printf("figures\n");
        for (auto &s : subjects)
            print(*s);
        if (!redis)
            std::printf("  redis     not measured: redis-server is not installed\n");
        std::printf("ratios\n");
        ratios("panel/raw", panel, raw);
        if (redis)
            ratios("panel/redis", panel, *redis);
        std::printf("targets\n");
        std::printf("  GetValue p50 within 1.25x the raw echo's:                   %.2fx  %s\n",
                    panel.percentile(50) / raw.percentile(50), verdict(panel.percentile(50) <= 1.25 * raw.percentile(50)));
        if (redis) {
            std::printf("  GetValue per second at least redis GET's:                   %.2fx  %s\n",
                        panel.getsPerSecond() / redis->getsPerSecond(),
                        verdict(panel.getsPerSecond() >= redis->getsPerSecond()));
            std::printf("  SetValue applied at least 1.5x redis SET with %d in flight: %.2fx  %s\n", InFlight,
                        panel.setsPerSecond() / redis->setsPerSecond(),
                        verdict(panel.setsPerSecond() >= 1.5 * redis->setsPerSecond()));
        } else {
            std::printf("  redis targets not checked: redis-server is not installed\n");
        }
    } // the connections close, so the echo's thread ends

    ::kill(pid_t(orvane.processId()), SIGTERM);
    orvane.waitForFinished(20000);
    if (redisProcess.state() != QProcess::NotRunning) {
        redisProcess.terminate();
        redisProcess.waitForFinished(10000);
    }
    return 0;
}

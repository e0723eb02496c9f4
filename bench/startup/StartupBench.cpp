// Start-up until the panel answers GetVersion on its port, with the demo panel and
// with a 1,000-line panel; and one save of each (the close of the run, which
// rebuilds the store from the window and writes the file). Then the resident
// memory of a panel of 1 line and of 1,000 lines once started, beside a bare Qt
// widgets program, and what each line adds. Last, the panel without a screen
// (`orvane --headless`, which hands over to orvane-headless, and orvane-headless
// itself) beside the desktop program offscreen and, when given, a previous build's
// `orvane --headless` (ORVANE_BENCH_PREVIOUS or the first argument): the time to
// the first answered GetValue, and VmRSS/VmHWM once started and after a short
// flood of SetValue, in rounds taken in turn.
#include "PanelProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <functional>
#include <cstdio>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace {

// Port 0 makes the system pick a free port. The probe is destroyed on return, which releases the
// port for the panel.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The demo panel with its port moved, or a generated panel of n lines.
QByteArray configuration(const QString &demoPath, int lines, quint16 port)
{
    if (lines == 0) {
        QFile f(demoPath);
        f.open(QIODevice::ReadOnly);
        QByteArray text = f.readAll();
        const QByteArray key = "name=\"ListenPort\" value=\"";
        const qsizetype at = text.indexOf(key);
        if (at >= 0) {
            const qsizetype start = at + key.size();
            text.replace(start, text.indexOf('"', start) - start, QByteArray::number(port));
        }
        return text;
    }
    QByteArray t = "<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\r\n<ARX name=\"Orvane\">\r\n";
    t += "  <NTP_INT name=\"NoOfLines\" value=\"" + QByteArray::number(lines) + "\"/>\r\n";
    t += "  <NTP_INT name=\"LineHeight\" value=\"24\"/>\r\n";
    t += "  <NTP_BOOL name=\"ConfirmClose\" value=\"false\"/>\r\n";
    t += "  <ARX name=\"NexoCmdProtocol5\">\r\n    <NTP_TXT name=\"ListenPort\" value=\"" + QByteArray::number(port)
         + "\"/>\r\n  </ARX>\r\n";
    t += "  <ARX name=\"CaptionsTabulon\">\r\n    <ARX name=\"Tabulon2X\">\r\n";
    for (int i = 1; i <= lines; ++i)
        t += "      <ARX name=\"Item" + QByteArray::number(i) + "\">\r\n        <NTP_TXT name=\"Key\" value=\"Line"
             + QByteArray::number(i) + "\"/>\r\n        <NTP_TXT name=\"Value\" value=\"bar\"/>\r\n      </ARX>\r\n";
    t += "    </ARX>\r\n  </ARX>\r\n";
    for (int i = 1; i <= lines; ++i)
        t += "  <ARX name=\"Numira" + QByteArray::number(i)
             + "\">\r\n    <ARX name=\"Numira\">\r\n      <NTP_INT name=\"TagColor\" value=\"65280\"/>\r\n"
               "      <NTP_TXT name=\"TagName\" value=\"T"
             + QByteArray::number(i) + "\"/>\r\n    </ARX>\r\n  </ARX>\r\n";
    t += "</ARX>\r\n";
    return t;
}

struct Run
{
    double startMs = -1;
    double closeMs = -1;
    long rssKb = -1; // SettleMs after it answered
};

// The time a started program is left before its memory is read: its window
// shown and painted, the timers of its first seconds run.
constexpr int SettleMs = 1000;

QProcessEnvironment offscreen()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

Run measure(const QString &binary, const QString &file)
{
    Run run;
    const quint16 port = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        const QByteArray text = f.readAll();
        const QByteArray key = "name=\"ListenPort\" value=\"";
        const qsizetype at = text.indexOf(key) + key.size();
        return quint16(text.mid(at, text.indexOf('"', at) - at).toUInt());
    }();
    QProcess p;
    p.setProcessEnvironment(offscreen());
    QElapsedTimer t;
    t.start();
    p.start(binary, {file});
    p.waitForStarted();
    while (t.elapsed() < 30000) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        if (s.waitForConnected(200)) {
            s.write("GetVersion\n");
            if (s.waitForReadyRead(2000) && s.readAll().startsWith("GetVersionResponse")) {
                run.startMs = double(t.nsecsElapsed()) / 1e6;
                break;
            }
        }
        QThread::usleep(500);
    }
    if (run.startMs >= 0) {
        QThread::msleep(SettleMs);
        run.rssKb = residentKb(p.processId());
    }
    QElapsedTimer c;
    c.start();
    ::kill(pid_t(p.processId()), SIGTERM);
    if (p.waitForFinished(30000))
        run.closeMs = double(c.nsecsElapsed()) / 1e6;
    else
        p.kill();
    return run;
}

// Sorts its own copy and takes the middle element: of five values, the third smallest. An empty
// list gives -1.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// The bare widgets program's resident set once its window is shown, in kB.
long bareWidgetsKb()
{
    QProcess p;
    p.setProcessEnvironment(offscreen());
    p.start(QStringLiteral(BARE_WIDGETS_BINARY), {});
    long kb = -1;
    if (p.waitForStarted() && p.waitForReadyRead(30000)) {
        QThread::msleep(SettleMs);
        kb = residentKb(p.processId());
    }
    p.kill();
    p.waitForFinished();
    return kb;
}

// One file of a generated panel of the given lines on a free port.
QString writePanel(const QTemporaryDir &dir, const QString &demo, int lines, const QString &name)
{
    const QString file = dir.filePath(name);
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(configuration(demo, lines, freePort()));
    return file;
}

// VmRSS and VmHWM of a process, in kB; -1 for what cannot be read.
struct Memory
{
    long rssKb = -1;
    long hwmKb = -1;
};

Memory memoryOf(qint64 pid)
{
    Memory m;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return m;
    const auto kb = [](const QByteArray &row) { return row.mid(6).trimmed().split(' ').value(0).toLong(); };
    for (const QByteArray &row : status.readAll().split('\n')) {
        if (row.startsWith("VmRSS:"))
            m.rssKb = kb(row);
        else if (row.startsWith("VmHWM:"))
            m.hwmKb = kb(row);
    }
    return m;
}

// One program of the comparison: how it is started on a file.
struct Subject
{
    const char *label;
    QString binary;
    QStringList leadingArguments;
};

struct HeadlessRun
{
    double startMs = -1;
    Memory started;
    Memory flooded;
    long applied = 0; // SetValue answered in the flood
};

constexpr int FloodLines = 20;
constexpr int FloodRequests = 200000;
constexpr int FloodInFlight = 16;
constexpr int FloodLimitMs = 20000;

// The first GetValue answered: connects every half millisecond until the panel
// listens and the line it was configured with answers.
bool firstGetValue(quint16 port, const QElapsedTimer &since)
{
    const std::string ask = "GetValue;Value=Line20\n";
    while (since.elapsed() < 30000) {
        const int fd = connectLoopback(port);
        if (fd >= 0) {
            std::string answer;
            writeAllOrFail("bench_startup", fd, ask.data(), ask.size());
            while (answer.find('\n') == std::string::npos && readSome(fd, answer, 2000)) {
            }
            ::close(fd);
            if (answer.rfind("GetValueResponse;Line20=", 0) == 0)
                return true;
        }
        QThread::usleep(500);
    }
    return false;
}

// SetValue with FloodInFlight in flight on one connection, as many sent again as
// answers came; the number answered, bounded in count and time.
long flood(quint16 port)
{
    const int fd = connectLoopbackWithin(port, 5000);
    if (fd < 0)
        return 0;
    std::vector<std::string> sets;
    for (int i = 0; i < 100; ++i)
        sets.push_back("SetValue;Line" + std::to_string(i % FloodLines + 1) + "=" + std::to_string(i) + "."
                       + std::to_string(i % 10) + "\n");
    long sent = 0, answered = 0;
    const auto send = [&](long n) {
        std::string batch;
        for (; n > 0 && sent < FloodRequests; --n, ++sent)
            batch += sets[size_t(sent % 100)];
        writeAllOrFail("bench_startup", fd, batch.data(), batch.size());
    };
    send(FloodInFlight);
    QElapsedTimer t;
    t.start();
    std::string buffer;
    while (answered < FloodRequests && t.elapsed() < FloodLimitMs) {
        if (!readSome(fd, buffer, 2000))
            break;
        const long lines = long(std::count(buffer.begin(), buffer.end(), '\n'));
        buffer.erase(0, buffer.rfind('\n') + 1);
        answered += lines;
        send(lines);
    }
    ::close(fd);
    return answered;
}

HeadlessRun measureHeadless(const Subject &subject, const QString &file)
{
    HeadlessRun run;
    const quint16 port = freeLoopbackPort();
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(benchPanelConfiguration(port, FloodLines, true));
    }
    QProcess p;
    p.setProcessEnvironment(offscreen());
    endsWithThisProcess(p);
    QElapsedTimer t;
    t.start();
    p.start(subject.binary, subject.leadingArguments + QStringList{file});
    if (p.waitForStarted() && firstGetValue(port, t)) {
        run.startMs = double(t.nsecsElapsed()) / 1e6;
        QThread::msleep(SettleMs);
        run.started = memoryOf(p.processId());
        run.applied = flood(port);
        run.flooded = memoryOf(p.processId());
    }
    ::kill(pid_t(p.processId()), SIGTERM);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
    }
    return run;
}

QString spread(const std::vector<double> &v, int decimals)
{
    const auto [low, high] = std::minmax_element(v.begin(), v.end());
    return QStringLiteral("%1 to %2").arg(*low, 0, 'f', decimals).arg(*high, 0, 'f', decimals);
}

// The headless panel beside the desktop program and a previous build's headless panel.
void compareHeadless(const QString &previous, const QTemporaryDir &dir)
{
    std::vector<Subject> subjects = {
        {"orvane --headless", QStringLiteral(ORVANE_BINARY), {QStringLiteral("--headless")}},
        {"orvane-headless", QStringLiteral(ORVANE_HEADLESS_BINARY), {}},
        {"orvane (desktop)", QStringLiteral(ORVANE_BINARY), {}},
    };
    if (!previous.isEmpty())
        subjects.push_back({"previous --headless", previous, {QStringLiteral("--headless")}});
    constexpr int Rounds = 5;
    std::vector<std::vector<HeadlessRun>> runs(subjects.size());
    // Each round begins with the next subject, so a slow spell of the machine falls on all alike.
    for (int round = 0; round < Rounds; ++round) {
        for (size_t k = 0; k < subjects.size(); ++k) {
            const size_t s = (size_t(round) + k) % subjects.size();
            const HeadlessRun r = measureHeadless(subjects[s],
                                                  dir.filePath(QStringLiteral("headless%1-%2.arx").arg(s).arg(round)));
            if (r.startMs < 0 || r.applied < FloodRequests)
                benchFailure("bench_startup", "a headless comparison run did not start or did not finish its flood");
            runs[s].push_back(r);
        }
    }
    using Field = std::function<double(const HeadlessRun &)>;
    struct Measure
    {
        const char *name;
        int decimals;
        Field field;
    };
    const std::vector<Measure> measures = {
        {"start to first GetValue, ms", 1, [](const HeadlessRun &r) { return r.startMs; }},
        {"VmRSS started, kB", 0, [](const HeadlessRun &r) { return double(r.started.rssKb); }},
        {"VmHWM started, kB", 0, [](const HeadlessRun &r) { return double(r.started.hwmKb); }},
        {"VmRSS after flood, kB", 0, [](const HeadlessRun &r) { return double(r.flooded.rssKb); }},
        {"VmHWM after flood, kB", 0, [](const HeadlessRun &r) { return double(r.flooded.hwmKb); }},
    };
    std::printf("\nheadless beside desktop%s: %d lines, %d ms settle, flood of %d SetValue (%d in flight), "
                "%d rounds in turn; medians (range)\n",
                previous.isEmpty() ? "" : " and the previous build", FloodLines, SettleMs, FloodRequests, FloodInFlight,
                Rounds);
    for (const auto &[name, decimals, field] : measures) {
        std::printf("  %s\n", name);
        std::vector<std::vector<double>> values(subjects.size());
        for (size_t s = 0; s < subjects.size(); ++s) {
            for (const HeadlessRun &r : runs[s])
                values[s].push_back(field(r));
            std::printf("    %-20s %10.*f  (%s)\n", subjects[s].label, decimals, median(values[s]),
                        qPrintable(spread(values[s], decimals)));
        }
        // Ratios of the new headless panel to each reference, round by round.
        for (size_t ref = 2; ref < subjects.size(); ++ref) {
            for (size_t s = 0; s < 2; ++s) {
                std::vector<double> ratios;
                for (int round = 0; round < Rounds; ++round)
                    ratios.push_back(values[s][size_t(round)] / values[ref][size_t(round)]);
                std::printf("    %s / %s: %.3f (%s)\n", subjects[s].label, subjects[ref].label, median(ratios),
                            qPrintable(spread(ratios, 3)));
            }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString binary = QStringLiteral(ORVANE_BINARY);
    const QString demo = QStringLiteral(ORVANE_SOURCE_DIR "/examples/demo.arx");
    QTemporaryDir dir;
    QString previous = qEnvironmentVariable("ORVANE_BENCH_PREVIOUS");
    if (argc > 1)
        previous = QString::fromLocal8Bit(argv[1]);
    // ORVANE_BENCH_HEADLESS_ONLY=1 leaves out the desktop program's start, save and memory per line.
    if (qEnvironmentVariableIntValue("ORVANE_BENCH_HEADLESS_ONLY") == 1) {
        compareHeadless(previous, dir);
        return 0;
    }
    std::printf("%-22s %12s %12s %12s\n", "configuration", "start p50", "start max", "close+save");
    for (const int lines : {0, 1000}) {
        std::vector<double> starts, closes;
        for (int i = 0; i < 5; ++i) {
            const QString file = dir.filePath(QStringLiteral("bench%1-%2.arx").arg(lines).arg(i));
            QFile f(file);
            f.open(QIODevice::WriteOnly);
            f.write(configuration(demo, lines, freePort()));
            f.close();
            const Run r = measure(binary, file);
            starts.push_back(r.startMs);
            closes.push_back(r.closeMs);
        }
        std::printf("%-22s %10.1fms %10.1fms %10.1fms\n", lines ? "1,000 lines" : "demo panel", median(starts),
                    *std::max_element(starts.begin(), starts.end()), median(closes));
    }
    std::printf("targets: demo start under 500 ms, 1,000 lines under 2000 ms\n");

    // Memory: three of each, taken in turn, the medians.
    std::vector<double> one, thousand, bare;
    for (int i = 0; i < 3; ++i) {
        one.push_back(double(measure(binary, writePanel(dir, demo, 1, QStringLiteral("rss1-%1.arx").arg(i))).rssKb));
        thousand.push_back(
            double(measure(binary, writePanel(dir, demo, 1000, QStringLiteral("rss1000-%1.arx").arg(i))).rssKb));
        bare.push_back(double(bareWidgetsKb()));
    }
    const auto range = [](const std::vector<double> &v) {
        const auto [low, high] = std::minmax_element(v.begin(), v.end());
        return QStringLiteral("%1 to %2").arg(*low, 0, 'f', 0).arg(*high, 0, 'f', 0).toStdString();
    };
    std::printf("resident memory %d ms after start, medians of 3 (range)\n", SettleMs);
    std::printf("  bare Qt widgets program %8.0f kB (%s)\n", median(bare), range(bare).c_str());
    std::printf("  panel, 1 line           %8.0f kB (%s)   %+.0f kB beside bare Qt\n", median(one), range(one).c_str(),
                median(one) - median(bare));
    std::printf("  panel, 1,000 lines      %8.0f kB (%s)   %+.0f kB beside bare Qt\n", median(thousand),
                range(thousand).c_str(), median(thousand) - median(bare));
    const double perLine = (median(thousand) - median(one)) / 999;
    std::printf("  growth per line         %8.1f kB\n", perLine);
    std::printf("target: at most 10 kB a line: %s\n", perLine <= 10 ? "PASS" : "FAIL");

    compareHeadless(previous, dir);
    return 0;
}

// Start-up until the panel answers GetVersion on its port, with the demo panel and
// with a 1,000-line panel; and one save of each (the close of the run, which
// rebuilds the store from the window and writes the file). Then the resident
// memory of a panel of 1 line and of 1,000 lines once started, beside a bare Qt
// widgets program, and what each line adds.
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
#include <cstdio>
#include <vector>

namespace {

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString binary = QStringLiteral(ORVANE_BINARY);
    const QString demo = QStringLiteral(ORVANE_SOURCE_DIR "/examples/demo.arx");
    QTemporaryDir dir;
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
    return 0;
}

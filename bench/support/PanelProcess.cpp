/*
 * Holds what the benchmarks need around the program they measure: failing with a message, loopback
 * sockets, the panel's configuration, its start, and its memory and CPU figures from /proc. A run
 * takes a free port, builds a configuration for it, hands that to startPanel() and then connects
 * with connectLoopbackWithin(), because a started process may not listen yet. The socket helpers
 * return plain descriptors that the caller closes.
 */
#include "PanelProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QThread>

#include <cstdio>
#include <cstdlib>

#include <arpa/inet.h>
#include <csignal>
#include <sys/prctl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

void benchFailure(const char *name, const char *what)
{
    std::fprintf(stderr, "%s: %s\n", name, what);
    // exit() does not unwind the stack, so a local QProcess is not destroyed here;
    // endsWithThisProcess() is what ends its child.
    std::exit(1);
}

void writeAllOrFail(const char *name, int fd, const char *data, size_t n)
{
    // One write() may take only part of the data, so the loop goes on from the first byte not
    // taken.
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w <= 0)
            benchFailure(name, "write failed");
        data += w;
        n -= size_t(w);
    }
}

bool readSome(int fd, std::string &buffer, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0)
        return false;
    char chunk[65536];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0)
        return false;
    buffer.append(chunk, size_t(n));
    return true;
}

quint16 freeLoopbackPort()
{
    QTcpServer probe;
    // Port 0 lets the system choose. The probe's socket closes on return, so the port is free
    // again but not reserved.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

int connectLoopback(quint16 port)
{
    // Not inherited by the servers the benchmarks start later, which would keep it open.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

int connectLoopbackWithin(quint16 port, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    // A timeoutMs of 0 or less makes no attempt at all and returns -1.
    while (t.elapsed() < timeoutMs) {
        const int fd = connectLoopback(port);
        if (fd >= 0)
            return fd;
        QThread::msleep(20);
    }
    return -1;
}

// The text is put together without escaping, so sections must already be well-formed XML in the
// declared encoding.
QByteArray benchPanelConfiguration(quint16 listenPort, int lines, bool okAnswers, const QByteArray &sections)
{
    QByteArray t = "<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\r\n<ARX name=\"Orvane\">\r\n";
    t += "  <NTP_INT name=\"NoOfLines\" value=\"" + QByteArray::number(lines) + "\"/>\r\n";
    t += "  <NTP_INT name=\"LineHeight\" value=\"30\"/>\r\n";
    t += "  <NTP_BOOL name=\"ConfirmClose\" value=\"false\"/>\r\n";
    t += QByteArray("  <NTP_BOOL name=\"SendSetValueOKCmdResponse\" value=\"") + (okAnswers ? "true" : "false")
         + "\"/>\r\n";
    t += "  <ARX name=\"NexoCmdProtocol5\">\r\n"
         "    <NTP_INT name=\"Mode\" value=\"0\"/>\r\n"
         "    <NTP_TXT name=\"ListenPort\" value=\""
         + QByteArray::number(listenPort)
         + "\"/>\r\n"
           "    <NTP_BOOL name=\"ShowInMessages\" value=\"false\"/>\r\n"
           "    <NTP_BOOL name=\"ShowOutMessages\" value=\"false\"/>\r\n"
           "  </ARX>\r\n";
    t += "  <ARX name=\"CaptionsTabulon\">\r\n    <ARX name=\"Tabulon2X\">\r\n";
    // Counts from 1, so the keys are the Line1..LineN that panelProtocol() addresses; use the same
    // number of lines in both.
    for (int i = 1; i <= lines; ++i)
        t += "      <ARX name=\"Item" + QByteArray::number(i) + "\">\r\n        <NTP_TXT name=\"Key\" value=\"Line"
             + QByteArray::number(i) + "\"/>\r\n        <NTP_TXT name=\"Value\" value=\"bar\"/>\r\n      </ARX>\r\n";
    t += "    </ARX>\r\n  </ARX>\r\n";
    t += sections;
    t += "</ARX>\r\n";
    return t;
}

void endsWithThisProcess(QProcess &process)
{
    // Runs in the child between fork and exec, and the setting survives the exec. Linux takes the
    // thread that started the child as its parent, so start it from a thread that lives as long as
    // the child is needed.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

bool startPanel(QProcess &process, const QString &binary, const QString &file, const QByteArray &configuration,
                const QStringList &environment)
{
    return startPanel(process, binary, {}, file, configuration, environment);
}

bool startPanel(QProcess &process, const QString &binary, const QStringList &leadingArguments, const QString &file,
                const QByteArray &configuration, const QStringList &environment)
{
    QFile f(file);
    // A short write counts as a failure, so the panel does not start on a truncated file.
    if (!f.open(QIODevice::WriteOnly) || f.write(configuration) != configuration.size())
        return false;
    f.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Applied after the platform is set, so an entry may replace it. Only the first '=' separates:
    // "A=b=c" sets A to "b=c".
    for (const QString &entry : environment)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endsWithThisProcess(process);
    process.start(binary, leadingArguments + QStringList{file});
    return process.waitForStarted(10000);
}

long residentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &row : status.readAll().split('\n')) {
        // A row such as "VmRSS:   5120 kB" gives 5120: the name is cut off, the blanks trimmed and
        // the first word read.
        if (row.startsWith("VmRSS:"))
            return row.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

qint64 cpuNs(qint64 pid)
{
    // QProcess reports process id 0 when nothing is running, which ends here as -1.
    if (pid <= 0)
        return -1;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    // Lists the threads alive now. The time of one that has already ended is missing, so the total
    // can fall between two calls.
    const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (threads.isEmpty())
        return -1;
    qint64 total = 0;
    for (const QString &thread : threads) {
        QFile stat(tasks.filePath(thread + QStringLiteral("/schedstat")));
        bool ok = false;
        if (stat.open(QIODevice::ReadOnly))
            total += stat.readAll().split(' ').value(0).toLongLong(&ok);
        // A thread that ends between the listing and this read makes the whole result -1 instead
        // of a partial sum.
        if (!ok)
            return -1;
    }
    return total;
}

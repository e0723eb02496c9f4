#pragma once
// Starts the real orvane program on the offscreen platform and talks to it over TCP.

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QElapsedTimer>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

#include <functional>
#include <optional>

// A loopback port nobody listens on right now, and that no other test takes
// before the panel listens on it. Tests run side by side: a port the kernel hands
// out for "any port" may be handed to another test's server or client between
// this probe and the panel's own listen. So the port is taken below the kernel's
// range for such ports, where neither lands, and reserved for this test process
// by a lock on a file of its number, held until the process ends.
inline quint16 freeLoopbackPort()
{
    static const QString folder = QDir::temp().filePath(QStringLiteral("orvane-test-ports"));
    QDir().mkpath(folder);
    int first = 32768;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly))
        first = QString::fromLatin1(range.readAll()).split(QLatin1Char('\t')).value(0).trimmed().toInt();
    const int low = std::max(1024, first - 12000);
    const int count = std::max(1, first - low);
    static QRandomGenerator random(quint32(QCoreApplication::applicationPid())
                                   ^ quint32(QDateTime::currentMSecsSinceEpoch()));
    for (int attempt = 0; attempt < 500; ++attempt) {
        const auto port = quint16(low + random.bounded(count));
        const int fd = ::open(qPrintable(QDir(folder).filePath(QString::number(port))), O_RDWR | O_CREAT | O_CLOEXEC,
                              0666);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return port; // the lock stays with this process
        ::close(fd);
    }
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class OrvaneProcess
{
public:
    ~OrvaneProcess()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }

    struct Launch
    {
        // "minimal" runs real, modal message boxes without a screen; "offscreen"
        // writes them to standard error.
        QString platform = QStringLiteral("offscreen");
        // Standard error kept for errors() instead of passed on.
        bool captureErrors = false;
        // Runs in the child between fork and exec (limits, signal dispositions).
        std::function<void()> inChild;
        // Variables set on top of this process's environment (a locale, say).
        QProcessEnvironment environment;
    };

    void start(const QStringList &arguments) { start(arguments, Launch{}); }

    void start(const QStringList &arguments, const QProcessEnvironment &extra)
    {
        Launch launch;
        launch.environment = extra;
        start(arguments, launch);
    }

    void start(const QStringList &arguments, const Launch &launch)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), launch.platform);
        env.insert(launch.environment);
        FProcess.setProcessEnvironment(env);
        if (launch.captureErrors) {
            FProcess.setProcessChannelMode(QProcess::SeparateChannels);
            FProcess.setReadChannel(QProcess::StandardError);
        } else {
            FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        }
        if (launch.inChild)
            FProcess.setChildProcessModifier(launch.inChild);
        FProcess.start(QStringLiteral(ORVANE_BINARY), arguments);
        FProcess.waitForStarted(10000);
    }

    // True once the program has installed its handler for sig (the start of its
    // run, before any form exists); false when it did not within the time.
    bool waitForHandler(int sig, int timeoutMs = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs && running()) {
            QFile status(QStringLiteral("/proc/%1/status").arg(pid()));
            if (status.open(QIODevice::ReadOnly)) {
                for (const QByteArray &line : status.readAll().split('\n')) {
                    if (line.startsWith("SigCgt:") && (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (sig - 1)) & 1)
                        return true;
                }
            }
            QThread::msleep(2);
        }
        return false;
    }

    // What the program wrote to standard error so far (with captureErrors).
    QString errors()
    {
        FErrors += FProcess.readAllStandardError();
        return QString::fromUtf8(FErrors);
    }

    // Waits until standard error holds text; false when it did not come in time.
    bool waitForErrors(const QString &text, int timeoutMs = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (!errors().contains(text)) {
            const int left = timeoutMs - int(t.elapsed());
            if (left <= 0 || !FProcess.waitForReadyRead(left))
                return errors().contains(text);
        }
        return true;
    }

    bool running() const { return FProcess.state() == QProcess::Running; }
    qint64 pid() const { return FProcess.processId(); }

    // Sends a signal and waits for the exit; the exit code, or nothing when it hung or crashed.
    std::optional<int> stopWith(int signal, int timeoutMs = 20000)
    {
        ::kill(pid_t(FProcess.processId()), signal);
        if (!FProcess.waitForFinished(timeoutMs) || FProcess.exitStatus() != QProcess::NormalExit)
            return std::nullopt;
        return FProcess.exitCode();
    }

    QProcess &process() { return FProcess; }

private:
    QProcess FProcess;
    QByteArray FErrors;
};

// One line-oriented connection to the panel.
class LineClient
{
public:
    // Retries until the panel listens or the time is up.
    bool connectTo(quint16 port, int timeoutMs = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            FSocket.connectToHost(QHostAddress::LocalHost, port);
            if (FSocket.waitForConnected(1000))
                return true;
            FSocket.abort();
            QThread::msleep(50);
        }
        return false;
    }

    void send(const QString &line)
    {
        FSocket.write(line.toUtf8() + '\n');
        FSocket.waitForBytesWritten(5000);
    }

    void sendRaw(const QByteArray &bytes)
    {
        FSocket.write(bytes);
        FSocket.waitForBytesWritten(5000);
    }

    // The next line received, without its line end; nothing when none came in time.
    std::optional<QString> readLine(int timeoutMs = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (!FSocket.canReadLine()) {
            const int left = timeoutMs - int(t.elapsed());
            if (left <= 0 || !FSocket.waitForReadyRead(left))
                return std::nullopt;
        }
        QByteArray line = FSocket.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        return QString::fromUtf8(line);
    }

    QTcpSocket &socket() { return FSocket; }

private:
    QTcpSocket FSocket;
};

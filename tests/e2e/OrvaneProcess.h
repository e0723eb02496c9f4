#pragma once
// Starts the real orvane program on the offscreen platform and talks to it over TCP.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QElapsedTimer>
#include <QThread>

#include <csignal>

#include <optional>

// A loopback port nobody listens on right now.
inline quint16 freeLoopbackPort()
{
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

    // extra: variables set on top of this process's environment (a locale, say).
    void start(const QStringList &arguments, const QProcessEnvironment &extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(extra);
        FProcess.setProcessEnvironment(env);
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start(QStringLiteral(ORVANE_BINARY), arguments);
        FProcess.waitForStarted(10000);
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

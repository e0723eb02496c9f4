#pragma once
// A real mosquitto broker on a free loopback port for the tests, started from a
// generated configuration and stopped with the object, and the broker's own
// command-line clients to publish and subscribe. Needs Qt Network.

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <optional>

class MosquittoBroker
{
public:
    ~MosquittoBroker() { stop(); }

    // The broker's program, or empty when it is not installed.
    static QString program()
    {
        return QStandardPaths::findExecutable(QStringLiteral("mosquitto"),
                                              {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                               QStringLiteral("/usr/local/sbin")});
    }
    static bool installed() { return !program().isEmpty() && !tool("mosquitto_pub").isEmpty(); }

    // Starts on port (a free one when 0) and waits until it accepts connections.
    // anonymous: whether clients without a login are let in (else every login is
    // refused); tlsDir: a folder made by makeCertificates(), to listen with TLS only.
    bool start(quint16 port = 0, bool anonymous = true, const QString &tlsDir = {})
    {
        if (port == 0) {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            port = probe.serverPort();
        }
        FPort = port;
        QFile config(FDir.filePath(QStringLiteral("mosquitto.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write("listener " + QByteArray::number(port) + " 127.0.0.1\nallow_anonymous "
                     + (anonymous ? "true" : "false")
                     + "\npersistence false\n"
                     // Started as root (CI), the broker would turn into its own user, which
                     // cannot read the test's private folders.
                     + "user root\n");
        if (!tlsDir.isEmpty()) {
            const QDir d(tlsDir);
            config.write("cafile " + d.filePath(QStringLiteral("ca.crt")).toLocal8Bit() + "\ncertfile "
                         + d.filePath(QStringLiteral("server.crt")).toLocal8Bit() + "\nkeyfile "
                         + d.filePath(QStringLiteral("server.key")).toLocal8Bit() + "\n");
        }
        config.close();
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.setStandardOutputFile(FDir.filePath(QStringLiteral("mosquitto.out")));
        FProcess.start(program(), {QStringLiteral("-c"), config.fileName()});
        if (!FProcess.waitForStarted(5000))
            return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000 && FProcess.state() == QProcess::Running) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (socket.waitForConnected(500))
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    // A test CA (ca.crt) and a server certificate for 127.0.0.1 signed by it, in dir;
    // false when openssl is missing or fails.
    static bool makeCertificates(const QString &dir)
    {
        const QString openssl = tool("openssl");
        if (openssl.isEmpty())
            return false;
        const auto run = [&](const QStringList &args) {
            QProcess p;
            p.setWorkingDirectory(dir);
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(openssl, args);
            return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        };
        QFile ext(QDir(dir).filePath(QStringLiteral("san.ext")));
        if (!ext.open(QIODevice::WriteOnly) || ext.write("subjectAltName=IP:127.0.0.1\n") < 0)
            return false;
        ext.close();
        const QString subject = QStringLiteral("-subj");
        return run({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                    QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                    QStringLiteral("ca.key"), QStringLiteral("-out"), QStringLiteral("ca.crt"), QStringLiteral("-days"),
                    QStringLiteral("2"), subject, QStringLiteral("/CN=Orvane test CA")})
               && run({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                       QStringLiteral("-nodes"), QStringLiteral("-keyout"), QStringLiteral("server.key"),
                       QStringLiteral("-out"), QStringLiteral("server.csr"), subject, QStringLiteral("/CN=127.0.0.1")})
               && run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                       QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.crt"),
                       QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                       QStringLiteral("-out"), QStringLiteral("server.crt"), QStringLiteral("-days"),
                       QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("san.ext")});
    }

    void stop()
    {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        FProcess.terminate();
        if (!FProcess.waitForFinished(5000)) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }

    quint16 port() const { return FPort; }

    bool publish(const QString &topic, const QByteArray &payload, bool retain = false) const
    {
        QStringList args = common();
        // An empty payload is sent as a null message: "-s" refuses an empty input.
        args << QStringLiteral("-t") << topic << (payload.isEmpty() ? QStringLiteral("-n") : QStringLiteral("-s"));
        if (retain)
            args << QStringLiteral("-r");
        QProcess pub;
        pub.start(tool("mosquitto_pub"), args);
        if (!pub.waitForStarted(5000))
            return false;
        pub.write(payload);
        pub.closeWriteChannel();
        return pub.waitForFinished(10000) && pub.exitStatus() == QProcess::NormalExit && pub.exitCode() == 0;
    }

    // Each payload as a message of its own on topic, in order, from one client.
    bool publishEach(const QString &topic, const QList<QByteArray> &payloads) const
    {
        QStringList args = common();
        args << QStringLiteral("-t") << topic << QStringLiteral("-l");
        QProcess pub;
        pub.start(tool("mosquitto_pub"), args);
        if (!pub.waitForStarted(5000))
            return false;
        for (const QByteArray &payload : payloads)
            pub.write(payload + '\n');
        pub.closeWriteChannel();
        return pub.waitForFinished(10000) && pub.exitStatus() == QProcess::NormalExit && pub.exitCode() == 0;
    }

    // The first message on topic (a retained one at once), or nothing within timeoutSeconds.
    std::optional<QByteArray> receive(const QString &topic, int timeoutSeconds = 10) const
    {
        QProcess sub;
        sub.start(tool("mosquitto_sub"), common() << QStringLiteral("-t") << topic << QStringLiteral("-C")
                                                  << QStringLiteral("1") << QStringLiteral("-W")
                                                  << QString::number(timeoutSeconds));
        if (!sub.waitForFinished(timeoutSeconds * 1000 + 5000) || sub.exitCode() != 0)
            return std::nullopt;
        QByteArray out = sub.readAllStandardOutput();
        if (out.endsWith('\n'))
            out.chop(1);
        return out;
    }

    // Polls topic until it holds payload (retained) or the time is up.
    bool waitForRetained(const QString &topic, const QByteArray &payload, int timeoutMs = 20000) const
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            if (receive(topic, 2) == payload)
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    // A subscriber that is known to be subscribed once started: it sees its own probe.
    class Subscriber
    {
    public:
        bool start(const MosquittoBroker &broker, const QString &topic)
        {
            const QString probe = QStringLiteral("orvane-test/probe");
            FProcess.start(tool("mosquitto_sub"), broker.common() << QStringLiteral("-v") << QStringLiteral("-t")
                                                                  << topic << QStringLiteral("-t") << probe);
            if (!FProcess.waitForStarted(5000))
                return false;
            for (int i = 0; i < 100; ++i) {
                broker.publish(probe, "ready");
                if (nextLine(200).has_value())
                    return true;
            }
            return false;
        }
        ~Subscriber()
        {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
        // A line already received, without waiting for one.
        std::optional<QByteArray> poll()
        {
            std::optional<QByteArray> line;
            while ((line = nextLine(5)) && line->startsWith("orvane-test/probe")) {
            }
            return line;
        }
        // The next "topic payload" line other than the probe's.
        std::optional<QByteArray> next(int timeoutMs = 10000)
        {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < timeoutMs) {
                const std::optional<QByteArray> line = nextLine(int(timeoutMs - t.elapsed()));
                if (line && !line->startsWith("orvane-test/probe"))
                    return line;
            }
            return std::nullopt;
        }

    private:
        std::optional<QByteArray> nextLine(int timeoutMs)
        {
            QElapsedTimer t;
            t.start();
            while (!FProcess.canReadLine()) {
                const int left = timeoutMs - int(t.elapsed());
                if (left <= 0 || !FProcess.waitForReadyRead(left))
                    return std::nullopt;
            }
            return FProcess.readLine().chopped(1);
        }
        QProcess FProcess;
    };

private:
    static QString tool(const char *name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }
    QStringList common() const
    {
        return {QStringLiteral("-h"),   QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                QString::number(FPort), QStringLiteral("-q"),        QStringLiteral("1")};
    }

    QTemporaryDir FDir;
    QProcess FProcess;
    quint16 FPort = 0;
};

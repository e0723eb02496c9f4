// The wire under hostile and careless senders, against the real program: every
// request answered, every client served, no two panels answering each other.
#include "OrvaneProcess.h"
#include "PanelConfig.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct Panel
{
    int mode = 0;
    quint16 peerPort = 0; // 0: a port nobody listens on
    int timeout = 20;
    quint16 listenPort = 0; // 0: a free one
    bool okResponses = true;
};

// Lines Speed, Temperature and Mode ("%s"); answers to unknown commands on.
QByteArray configuration(quint16 listenPort, const Panel &p)
{
    const quint16 peerPort = p.peerPort ? p.peerPort : freeLoopbackPort();
    return PanelConfig()
        .lines(3)
        .confirmClose(false)
        .okResponses(p.okResponses)
        .unknownResponses(true)
        .mode(p.mode)
        .listenPort(listenPort)
        .timeout(p.timeout)
        .peer(QStringLiteral("127.0.0.1:%1").arg(peerPort))
        .caption(QStringLiteral("Speed"), QStringLiteral("km/h"))
        .caption(QStringLiteral("Temperature"), QStringLiteral("C"))
        .caption(QStringLiteral("Mode"), QString())
        .format(QStringLiteral("Mode"), QStringLiteral("%s"))
        .toArx();
}

class WireE2E : public ::testing::Test
{
protected:
    // Starts one more panel; returns its listen port.
    quint16 start(const Panel &panel = {}, const QProcessEnvironment &env = {})
    {
        OrvaneProcess::Launch launch;
        launch.environment = env;
        return start(panel, launch);
    }
    quint16 start(const Panel &panel, const OrvaneProcess::Launch &launch)
    {
        const quint16 listenPort = panel.listenPort ? panel.listenPort : freeLoopbackPort();
        const QString file = FDir.filePath(QStringLiteral("panel%1.arx").arg(FPanels.size()));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(configuration(listenPort, panel));
        f.close();
        FPanels.push_back(std::make_unique<OrvaneProcess>());
        FPanels.back()->start({file}, launch);
        EXPECT_TRUE(FPanels.back()->running());
        return listenPort;
    }

    OrvaneProcess &panel(size_t index = 0) { return *FPanels.at(index); }

    void TearDown() override
    {
        for (auto &p : FPanels) {
            if (p->running()) {
                EXPECT_EQ(p->stopWith(SIGTERM), std::optional<int>(0));
            }
        }
    }

    static std::optional<QString> line(const char *text) { return QString::fromUtf8(text); }

    static std::optional<QString> ask(LineClient &client, const QString &packet)
    {
        client.send(packet);
        return client.readLine();
    }

    // The raw bytes of the next line, its LF included; empty when none came in time.
    static QByteArray rawLine(QTcpSocket &socket, int timeoutMs = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (!socket.canReadLine()) {
            const int left = timeoutMs - int(t.elapsed());
            if (left <= 0 || !socket.waitForReadyRead(left))
                return {};
        }
        return socket.readLine();
    }

private:
    QTemporaryDir FDir;
    std::vector<std::unique_ptr<OrvaneProcess>> FPanels;
};

// Forwards bytes both ways between one accepted connection and a target port,
// counting the lines that cross.
class CountingRelay
{
public:
    bool listen() { return FServer.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return FServer.serverPort(); }

    // Waits for the inbound connection and opens the outbound one.
    bool link(quint16 target, int timeoutMs = 20000)
    {
        if (!FServer.waitForNewConnection(timeoutMs))
            return false;
        FInbound = FServer.nextPendingConnection();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) { // the target may still be starting
            FOutbound.connectToHost(QHostAddress::LocalHost, target);
            if (FOutbound.waitForConnected(1000))
                return FInbound != nullptr;
            FOutbound.abort();
            QThread::msleep(50);
        }
        return false;
    }

    // Sends bytes on towards the target as if the inbound side had sent them.
    void inject(const QByteArray &bytes)
    {
        FOutbound.write(bytes);
        FOutbound.waitForBytesWritten(5000);
    }

    // Pumps for ms milliseconds; returns the number of lines that crossed.
    int pump(int ms)
    {
        int lines = 0;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            for (auto [from, to] : {std::pair<QTcpSocket *, QTcpSocket *>{FInbound, &FOutbound},
                                    std::pair<QTcpSocket *, QTcpSocket *>{&FOutbound, FInbound}}) {
                from->waitForReadyRead(5);
                const QByteArray bytes = from->readAll();
                lines += int(bytes.count('\n'));
                if (!bytes.isEmpty()) {
                    to->write(bytes);
                    to->flush();
                }
            }
        }
        return lines;
    }

private:
    QTcpServer FServer;
    QTcpSocket *FInbound = nullptr;
    QTcpSocket FOutbound;
};

TEST_F(WireE2E, TwoPanelsPointedAtEachOtherNeverAnswerAnAnswer)
{
    // A's peer link runs through the relay to B; B's peer is A. One packet that
    // B does not know (a button's text, say) starts the exchange: B answers
    // "Unknown command" to A, and A must leave it at that.
    CountingRelay relay;
    ASSERT_TRUE(relay.listen());
    const quint16 a = freeLoopbackPort();
    const quint16 b = start({.mode = -1, .peerPort = a});
    ASSERT_NE(a, b);
    start({.mode = -1, .peerPort = relay.port(), .listenPort = a});
    ASSERT_TRUE(relay.link(b));
    relay.inject("Start\n");
    EXPECT_EQ(relay.pump(2000), 1);
    // Both still answer their own clients.
    for (quint16 port : {a, b}) {
        LineClient client;
        ASSERT_TRUE(client.connectTo(port));
        EXPECT_EQ(ask(client, QStringLiteral("Show;Value=Status")), line("ShowResponse;Status=Visible"));
    }
}

TEST_F(WireE2E, ProtocolWordsMatchUnderATurkishLocale)
{
    QProcessEnvironment turkish;
    turkish.insert(QStringLiteral("LC_ALL"), QStringLiteral("tr_TR.UTF-8"));
    turkish.insert(QStringLiteral("LANG"), QStringLiteral("tr_TR.UTF-8"));
    const quint16 port = start({}, turkish);
    LineClient client;
    ASSERT_TRUE(client.connectTo(port));
    const auto version = ask(client, QStringLiteral("GETVERSION"));
    ASSERT_TRUE(version);
    EXPECT_TRUE(version->startsWith(QStringLiteral("GetVersionResponse;Version="))) << version->toStdString();
    struct Case
    {
        const char *packet;
        const char *answer;
    };
    const Case cases[] = {
        {"SETVALUE;Mode=idle", "SetValueResponse;Mode=OK;"},
        {"GETVALUE;VALUE=Mode", "GetValueResponse;Mode=idle;"},
        {"SETTAGCOLOR;Mode=LIME", "SetTagColorResponse;Mode=OK;"},
        {"GETTAGCOLOR;value=Mode", "GetTagColorResponse;Mode=Lime;"},
        {"SHOW;VALUE=STATUS", "ShowResponse;Status=Visible"},
        {"show;value=hIDE", "ShowResponse;Status=Hidden"},
        {"Show;Value=NORMAL", "ShowResponse;Status=Visible"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ask(client, QString::fromUtf8(c.packet)), line(c.answer)) << c.packet;
}

// However long the panel waits busily between a quick client's requests, the
// client gets the same answers; a setting that is no window is reported and
// the default used.
TEST_F(WireE2E, AQuickClientIsAnsweredAlikeWhateverTheBusyWaitAndABadSettingIsReported)
{
    const char *const windows[] = {"0", "10000", "soon"};
    for (size_t i = 0; i < std::size(windows); ++i) {
        const QString window = QString::fromLatin1(windows[i]);
        OrvaneProcess::Launch launch;
        launch.captureErrors = true;
        launch.environment.insert(QStringLiteral("ORVANE_BUSY_POLL_US"), window);
        LineClient client;
        ASSERT_TRUE(client.connectTo(start({}, launch)));
        for (int n = 0; n < 200; ++n) {
            const QString mode = QStringLiteral("step%1").arg(n);
            ASSERT_EQ(ask(client, QStringLiteral("SetValue;Mode=") + mode), line("SetValueResponse;Mode=OK;"))
                << windows[i];
            ASSERT_EQ(ask(client, QStringLiteral("GetValue;Value=Mode")),
                      QStringLiteral("GetValueResponse;Mode=%1;").arg(mode))
                << windows[i];
        }
        if (window == QStringLiteral("soon"))
            EXPECT_TRUE(panel(i).waitForErrors(QStringLiteral("ORVANE_BUSY_POLL_US=soon is not a number")))
                << panel(i).errors().toStdString();
        else
            EXPECT_FALSE(panel(i).waitForErrors(QStringLiteral("ORVANE_BUSY_POLL_US"), 200)) << windows[i];
    }
}

TEST_F(WireE2E, EightBitSendersAreAnsweredInWindows1252)
{
    const quint16 port = start();
    LineClient client;
    ASSERT_TRUE(client.connectTo(port));
    struct Case
    {
        QByteArray sent;
        QByteArray answer;
    };
    const Case cases[] = {
        {"SetValue;\xD6ltemp=5", "SetValueResponse;\xD6ltemp=Error;"},
        {"SetValue;Mode=gr\xFCn \x80", "SetValueResponse;Mode=OK;"},
        {"GetValue;Value=Mode", "GetValueResponse;Mode=gr\xFCn \x80;"}, // ASCII: still Windows-1252
        {"GetValue;Value=Mode;x=\xC3\xA4", "GetValueResponse;Mode=gr\xC3\xBCn \xE2\x82\xAC;x=Error;"}, // UTF-8 again
    };
    for (const Case &c : cases) {
        client.sendRaw(c.sent + "\n");
        EXPECT_EQ(rawLine(client.socket()), c.answer + "\n") << c.sent.toStdString();
    }
}

TEST_F(WireE2E, EveryRequestIsAnsweredHoweverLongTheAnswer)
{
    const quint16 port = start();
    LineClient client;
    ASSERT_TRUE(client.connectTo(port));
    const QString value(40000, u'v');
    EXPECT_EQ(ask(client, QStringLiteral("SetValue;Mode=") + value), line("SetValueResponse;Mode=OK;"));
    struct Case
    {
        QString request;
        QString answer;
    };
    const Case cases[] = {
        {QStringLiteral("GetValue;Value=Mode;Value=Mode"),
         QStringLiteral("GetValueResponse;Mode=") + value + QStringLiteral(";Mode=") + value + u';'},
        {QStringLiteral("GetValue;Value=A\rB"), QStringLiteral("GetValueResponse;A\rB=Error;")},
        {QStringLiteral("SetValue;Mode=a\rb"), QStringLiteral("SetValueResponse;Mode=OK;")},
        {QStringLiteral("GetValue;Value=Mode"), QStringLiteral("GetValueResponse;Mode=a\rb;")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ask(client, c.request), std::optional<QString>(c.answer)) << c.request.left(40).toStdString();

    // An answer longer than a connection may queue (1 MiB): the connection closes, no part of it comes.
    EXPECT_EQ(ask(client, QStringLiteral("SetValue;Mode=") + QString(60000, u'w')), line("SetValueResponse;Mode=OK;"));
    client.send(QStringLiteral("GetValue") + QStringLiteral(";Value=Mode").repeated(20));
    EXPECT_TRUE(client.socket().state() == QAbstractSocket::UnconnectedState
                || client.socket().waitForDisconnected(10000));
    EXPECT_EQ(client.socket().readAll(), QByteArray());
}

TEST_F(WireE2E, ALastPacketWithoutLineEndIsAnsweredWhenTheSenderIsDone)
{
    const quint16 port = start();
    LineClient client;
    ASSERT_TRUE(client.connectTo(port));
    client.sendRaw("SetValue;Mode=x\nGetVersion"); // printf 'GetVersion' | nc -N
    ::shutdown(int(client.socket().socketDescriptor()), SHUT_WR);
    EXPECT_EQ(client.readLine(), line("SetValueResponse;Mode=OK;"));
    const auto version = client.readLine();
    ASSERT_TRUE(version);
    EXPECT_TRUE(version->startsWith(QStringLiteral("GetVersionResponse;Version="))) << version->toStdString();
    // Then the panel closes its side.
    EXPECT_TRUE(client.socket().state() == QAbstractSocket::UnconnectedState
                || client.socket().waitForDisconnected(10000));
}

// Idle is silent or sending only empty lines, which are no requests.
TEST_F(WireE2E, IdleConnectionsMakeRoomForANewClient)
{
    for (const bool emptyLines : {false, true}) {
        SCOPED_TRACE(emptyLines ? "empty lines" : "silent");
        const quint16 port = start({.timeout = 1});
        std::vector<std::unique_ptr<LineClient>> idle;
        for (int i = 0; i < 64; ++i) {
            idle.push_back(std::make_unique<LineClient>());
            ASSERT_TRUE(idle.back()->connectTo(port));
            if (i == 0) { // the first falls silent well before the others
                EXPECT_EQ(ask(*idle.back(), QStringLiteral("Show;Value=Status")), line("ShowResponse;Status=Visible"));
                QThread::msleep(300);
            }
        }
        // Accepted in order: once the last one is answered, all 64 are in.
        EXPECT_EQ(ask(*idle.back(), QStringLiteral("Show;Value=Status")), line("ShowResponse;Status=Visible"));
        for (int pause = 0; pause < 6; ++pause) {
            if (emptyLines) {
                for (auto &client : idle)
                    client->sendRaw(pause % 2 ? QByteArray("\r\n") : QByteArray("\n"));
            }
            QThread::msleep(250);
        }
        LineClient newcomer;
        ASSERT_TRUE(newcomer.connectTo(port));
        EXPECT_EQ(ask(newcomer, QStringLiteral("Show;Value=Status")), line("ShowResponse;Status=Visible"));
        // The longest idle one, the first, made room.
        EXPECT_TRUE(idle.front()->socket().state() == QAbstractSocket::UnconnectedState
                    || idle.front()->socket().waitForDisconnected(10000));
    }
}

// Writes SetValue packets without pause from its own thread until told to stop
// (or for at most 60 s).
class Flood
{
public:
    explicit Flood(quint16 port)
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        FConnected = ::connect(FSocket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        if (FConnected)
            FThread = std::thread([this] { run(); });
    }
    ~Flood()
    {
        stop();
        ::close(FSocket);
    }
    bool connected() const { return FConnected; }
    bool running() const { return FRunning; }
    qint64 bytesSent() const { return FSent; }
    void stop()
    {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
    }

private:
    void run()
    {
        QByteArray chunk;
        for (int i = 0; i < 4096; ++i)
            chunk += "SetValue;Speed=12.5\n";
        QElapsedTimer t;
        t.start();
        FRunning = true;
        while (!FStop && t.elapsed() < 60000) {
            const ssize_t n = ::send(FSocket, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            FSent += n;
        }
        FRunning = false;
    }

    int FSocket = -1;
    bool FConnected = false;
    std::atomic<bool> FStop = false;
    std::atomic<bool> FRunning = false;
    std::atomic<qint64> FSent = 0;
    std::thread FThread;
};

TEST_F(WireE2E, AFloodingClientDoesNotHoldUpOthersNorAStopRequest)
{
    const quint16 port = start({.okResponses = false});
    LineClient asker;
    ASSERT_TRUE(asker.connectTo(port));
    asker.send(QStringLiteral("SetValue;Temperature=3")); // no answer when OK is off
    Flood flood(port);
    ASSERT_TRUE(flood.connected());
    QElapsedTimer started;
    started.start();
    while (flood.bytesSent() < 4 * 1024 * 1024 && started.elapsed() < 20000)
        QThread::msleep(10);
    ASSERT_TRUE(flood.running());
    // Answered while the flood goes on, each time.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ask(asker, QStringLiteral("GetValue;Value=Temperature")),
                  line("GetValueResponse;Temperature=  3.00;"));
    EXPECT_TRUE(flood.running());
    EXPECT_EQ(panel().stopWith(SIGTERM, 15000), std::optional<int>(0));
    flood.stop();
}

// The local ports a process listens on over TCP: its sockets, found by their
// inodes in the kernel's tables.
QSet<quint16> listeningPortsOf(qint64 pid)
{
    QSet<QByteArray> inodes;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString &fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const QByteArray path = QFile::encodeName(fds + u'/' + fd);
        const ssize_t n = ::readlink(path.constData(), target, sizeof target - 1);
        const QByteArray link(target, n > 0 ? n : 0);
        if (link.startsWith("socket:["))
            inodes.insert(link.mid(8).chopped(1));
    }
    QSet<quint16> ports;
    for (const char *table : {"tcp", "tcp6"}) {
        QFile f(QStringLiteral("/proc/%1/net/%2").arg(pid).arg(QLatin1String(table)));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> rows = f.readAll().split('\n');
        for (qsizetype i = 1; i < rows.size(); ++i) { // the first is the heading
            const QList<QByteArray> columns = rows[i].simplified().split(' ');
            if (columns.size() > 9 && columns[3] == "0A" && inodes.contains(columns[9]))
                ports.insert(columns[1].split(':').value(1).toUShort(nullptr, 16));
        }
    }
    return ports;
}

// A panel listens on the port its file names and on no other, not even the
// default one for a moment. While that port is taken it says so on standard
// error and tries again; once the port is free it listens and answers.
TEST_F(WireE2E, APanelWaitsForItsTakenPortAndListensOnNoOther)
{
    auto squatter = std::make_unique<QTcpServer>();
    ASSERT_TRUE(squatter->listen(QHostAddress::LocalHost, 0));
    const quint16 port = squatter->serverPort();
    OrvaneProcess::Launch launch;
    launch.captureErrors = true;
    start({.listenPort = port}, launch);
    QSet<quint16> seen;
    const QString taken = QStringLiteral("Cannot listen on 127.0.0.1:%1").arg(port);
    // Watched from its start, until it has said so and for a second after.
    QElapsedTimer watched;
    watched.start();
    while (!panel().waitForErrors(taken, 2) && watched.elapsed() < 20000 && panel().running())
        seen.unite(listeningPortsOf(panel().pid()));
    EXPECT_TRUE(panel().errors().contains(taken)) << panel().errors().toStdString();
    for (QElapsedTimer held; !held.isValid() || held.elapsed() < 1000; QThread::msleep(2)) {
        if (!held.isValid())
            held.start();
        seen.unite(listeningPortsOf(panel().pid()));
    }
    EXPECT_TRUE(seen.isEmpty()) << seen.values().value(0);
    squatter.reset();
    LineClient client;
    ASSERT_TRUE(client.connectTo(port)) << panel().errors().toStdString();
    EXPECT_EQ(ask(client, QStringLiteral("Show;Value=Status")), line("ShowResponse;Status=Visible"));
    seen.unite(listeningPortsOf(panel().pid()));
    EXPECT_EQ(seen, QSet<quint16>{port});
    EXPECT_TRUE(panel().waitForErrors(QStringLiteral("Listening on 127.0.0.1:%1").arg(port)))
        << panel().errors().toStdString();
}

} // namespace

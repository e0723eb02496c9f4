// The wire under hostile and careless senders, against the real program: every
// request answered, every client served, no two panels answering each other.
#include "OrvaneProcess.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

struct Panel {
    int mode = 0;
    quint16 peerPort = 0; // 0: a port nobody listens on
    int timeout = 20;
    quint16 listenPort = 0; // 0: a free one
};

// Lines Speed, Temperature and Mode ("%s"); both answer options on.
QByteArray configuration(quint16 listenPort, const Panel &p)
{
    const QByteArray peer = "127.0.0.1:" + QByteArray::number(p.peerPort ? p.peerPort : freeLoopbackPort());
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\r\n"
           "<ARX name=\"Orvane\">\r\n"
           "  <NTP_INT name=\"NoOfLines\" value=\"3\"/>\r\n"
           "  <NTP_BOOL name=\"ConfirmClose\" value=\"false\"/>\r\n"
           "  <NTP_BOOL name=\"SendSetValueOKCmdResponse\" value=\"true\"/>\r\n"
           "  <NTP_BOOL name=\"SendUnknownCmdResponse\" value=\"true\"/>\r\n"
           "  <ARX name=\"NexoCmdProtocol5\">\r\n"
           "    <NTP_INT name=\"Mode\" value=\"" + QByteArray::number(p.mode) + "\"/>\r\n"
           "    <NTP_TXT name=\"ListenPort\" value=\"" + QByteArray::number(listenPort) + "\"/>\r\n"
           "    <NTP_INT name=\"Timeout\" value=\"" + QByteArray::number(p.timeout) + "\"/>\r\n"
           "    <NTP_TXT name=\"PortParametres\" value=\"" + peer + "\"/>\r\n"
           "  </ARX>\r\n"
           "  <ARX name=\"CaptionsTabulon\">\r\n"
           "    <ARX name=\"Tabulon2X\">\r\n"
           "      <ARX name=\"Item1\">\r\n"
           "        <NTP_TXT name=\"Key\" value=\"Speed\"/>\r\n"
           "        <NTP_TXT name=\"Value\" value=\"km/h\"/>\r\n"
           "      </ARX>\r\n"
           "      <ARX name=\"Item2\">\r\n"
           "        <NTP_TXT name=\"Key\" value=\"Temperature\"/>\r\n"
           "        <NTP_TXT name=\"Value\" value=\"C\"/>\r\n"
           "      </ARX>\r\n"
           "      <ARX name=\"Item3\">\r\n"
           "        <NTP_TXT name=\"Key\" value=\"Mode\"/>\r\n"
           "        <NTP_TXT name=\"Value\" value=\"\"/>\r\n"
           "      </ARX>\r\n"
           "    </ARX>\r\n"
           "  </ARX>\r\n"
           "  <ARX name=\"FormatStringsTabulon\">\r\n"
           "    <ARX name=\"Tabulon2X\">\r\n"
           "      <ARX name=\"Item1\">\r\n"
           "        <NTP_TXT name=\"Key\" value=\"Mode\"/>\r\n"
           "        <NTP_TXT name=\"Value\" value=\"%s\"/>\r\n"
           "      </ARX>\r\n"
           "    </ARX>\r\n"
           "  </ARX>\r\n"
           "</ARX>\r\n";
}

class WireE2E : public ::testing::Test
{
protected:
    // Starts one more panel; returns its listen port.
    quint16 start(const Panel &panel = {}, const QProcessEnvironment &env = {})
    {
        const quint16 listenPort = panel.listenPort ? panel.listenPort : freeLoopbackPort();
        const QString file = FDir.filePath(QStringLiteral("panel%1.arx").arg(FPanels.size()));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(configuration(listenPort, panel));
        f.close();
        FPanels.push_back(std::make_unique<OrvaneProcess>());
        FPanels.back()->start({file}, env);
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
    struct Case {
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

} // namespace

// The browser view of the real headless program, over loopback: the API, the
// stream, the metrics, bad input, TLS and the allowed clients.
#include "OrvaneProcess.h"
#include "PanelConfig.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

// The long limit for things that should come soon, such as the start or a stream message. It is
// reached only when something has failed.
constexpr int WaitMs = 20000;
// The two roles of the view: this token reads, the next one also changes lines, presses buttons
// and acknowledges alarms. writeFile puts both into the panel's settings.
const QByteArray ViewToken = "view-token-for-the-tests-0123";
const QByteArray OperateToken = "operate-token-for-the-tests-0123";
const QString Xss = QStringLiteral("<img src=x onerror=alert(1)>");

// A status of 0 means that no complete header block came, and -1 that the first line had no second
// word to read a status from.
struct HttpReply
{
    int status = 0;
    QByteArray head;
    QByteArray body;

    QByteArray header(const QByteArray &name) const
    {
        // The status line is skipped because it has no colon. Names are compared without regard to
        // case, the first match wins, and trimming removes the carriage return that splitting at
        // the line feed leaves. A value may hold colons itself, since the cut is at the first one.
        for (const QByteArray &line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
    // A body that is no JSON object gives an empty object, so lookups return their defaults and
    // the expectations fail without a crash.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// Sends request on socket and reads one response (or what came before it closed).
HttpReply exchange(QTcpSocket &socket, const QByteArray &request, int timeoutMs = 5000)
{
    socket.write(request);
    QByteArray data;
    QElapsedTimer t;
    t.start();
    HttpReply reply;
    // Collects bytes until one whole response is there, the server has closed, or the time is up.
    while (t.elapsed() < timeoutMs) {
        data += socket.readAll();
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end >= 0) {
            reply.head = data.left(end);
            const QList<QByteArray> first = reply.head.left(reply.head.indexOf("\r\n")).split(' ');
            reply.status = first.size() > 1 ? first.at(1).toInt() : -1;
            // Without a Content-Length the conversion gives 0, and the reply is complete as soon
            // as its headers are.
            const qint64 length = reply.header("content-length").toLongLong();
            // The 4 is the blank line's "\r\n\r\n". With end at 100 and a length of 5, the body is
            // complete once 109 bytes are there.
            if (data.size() - end - 4 >= length) {
                // Bytes after the body are dropped with the local buffer, so this helper suits one
                // request and one response at a time. The test that sends several at once reads
                // the socket itself.
                reply.body = data.mid(end + 4, length);
                return reply;
            }
        }
        // Bytes may still be waiting after the server has closed, so the loop ends only when these
        // are taken too.
        if (socket.state() != QAbstractSocket::ConnectedState && !socket.bytesAvailable())
            break;
        socket.waitForReadyRead(100);
    }
    // No complete response: everything received goes into the body for the caller to look at. Head
    // and status stay set if the headers had come.
    reply.body = data;
    return reply;
}

// The path is sent as given, so callers encode special characters themselves. Headers come without
// their line ends, which are added here.
QByteArray request(const QByteArray &method, const QByteArray &path, quint16 port,
                   const QList<QByteArray> &headers = {}, const QByteArray &body = {})
{
    QByteArray r = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    for (const QByteArray &h : headers)
        r += h + "\r\n";
    // A PUT or POST states its length even with no body, as a button press does with
    // "Content-Length: 0", so the server knows where the request ends.
    if (!body.isEmpty() || method == "PUT" || method == "POST")
        r += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return r + "\r\n" + body;
}

// Gives the header without a line end, because request adds one and the handshakes written by hand
// add their own.
QByteArray bearer(const QByteArray &token)
{
    return "Authorization: Bearer " + token;
}

// A stream client on a plain socket from the loopback address from: its
// handshake's status and the first frame's opcode (and code, for a close).
struct RawStream
{
    // Owned by this object and closed in its destructor. The streams are handed around in
    // unique_ptr, so a descriptor is closed once, and dropping the pointer disconnects the client.
    int fd = -1;
    int status = 0;
    // Stays -1 when no frame came, which is no valid opcode.
    int opcode = -1;
    int closeCode = 0;
    ~RawStream()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

std::unique_ptr<RawStream> openRawStream(quint16 port, const char *from, const QByteArray &token)
{
    auto s = std::make_unique<RawStream>();
    s->fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &source.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The caller gets the object with status 0, and the destructor still closes the descriptor.
    if (::bind(s->fd, reinterpret_cast<sockaddr *>(&source), sizeof source) != 0
        || ::connect(s->fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0)
        return s;
    const QByteArray handshake = "GET /api/v1/stream HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
                                 + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                                 + bearer(token) + "\r\n\r\n";
    // MSG_NOSIGNAL turns a write to a closed connection into an error. Without it the SIGPIPE
    // would end the whole test program.
    if (::send(s->fd, handshake.constData(), size_t(handshake.size()), MSG_NOSIGNAL) != handshake.size())
        return s;
    QByteArray in;
    QElapsedTimer t;
    t.start();
    qsizetype end = -1;
    // Waits for the blank line and four bytes after it, hence end + 8. Four bytes are enough for a
    // close frame's two header bytes and its two-byte code.
    while (t.elapsed() < 5000 && ((end = in.indexOf("\r\n\r\n")) < 0 || in.size() < end + 8)) {
        pollfd p{s->fd, POLLIN, 0};
        char chunk[4096];
        // Waits at most 100 ms for data, so that the time limit is looked at again. Here -1 means
        // nothing yet and 0 that the server has closed.
        const ssize_t n = ::poll(&p, 1, 100) > 0 ? ::read(s->fd, chunk, sizeof chunk) : -1;
        if (n == 0)
            break;
        if (n > 0)
            in.append(chunk, n);
    }
    // In "HTTP/1.1 101 ..." the status takes the three characters from position 9. With nothing
    // received the text is empty and gives 0.
    s->status = in.mid(9, 3).toInt();
    if (end >= 0 && in.size() >= end + 8) {
        const QByteArray frame = in.mid(end + 4);
        // The low four bits are the opcode and the top bit marks a final frame: 0x81 gives 1,
        // text, and 0x88 gives 8, close.
        s->opcode = frame[0] & 0x0f;
        // The code comes high byte first: 0x03 and 0xF5 give 768 + 245 = 1013. The casts to uchar
        // keep a byte above 0x7F from turning negative. A server's frames carry no mask, so the
        // payload of a close frame begins at byte 2.
        if (s->opcode == 0x8)
            s->closeCode = (int(uchar(frame[2])) << 8) | int(uchar(frame[3]));
    }
    return s;
}

// Runs one panel per test, with a web view, a TCP client and a peer that receives button commands.
// A test calls start itself, since the options differ, and TearDown stops the panel if it is still
// running.
class WebE2E : public ::testing::Test
{
protected:
    // Tests fill this by position, as in {QString(), false, true} for limits, so the order of the
    // members matters and new ones belong at the end.
    struct Options
    {
        QString allowedClients;
        bool tls = false;
        // Torque alarms above 100 and warns above 50.
        bool limits = false;
        // Standard error kept for orvane.errors().
        bool captureErrors = false;
        // In a sanitizer build: the panel reports what it leaks at its end (exit code 23).
        bool checkLeaks = false;
    };

    void start() { start(Options{}); }
    void start(const Options &options)
    {
        ASSERT_TRUE(dir.isValid());
        // The peer has to listen before writeFile runs, because its port goes into the panel's
        // settings.
        ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
        ASSERT_NO_FATAL_FAILURE(writeFile(options));
        // The process takes its error capture and environment at launch, so both are set before
        // start.
        OrvaneProcess::Launch launch;
        launch.captureErrors = options.captureErrors;
        if (options.checkLeaks)
            launch.environment.insert(QStringLiteral("ASAN_OPTIONS"),
                                      QStringLiteral("detect_leaks=1:exitcode=23:detect_stack_use_after_return=0"));
        orvane.start({QStringLiteral("--headless"), file}, launch);
        // This is the panel's own command port. The web port opens separately, which is why
        // waitForWeb follows.
        ASSERT_TRUE(client.connectTo(port));
        ASSERT_NO_FATAL_FAILURE(waitForWeb());
    }
    // The server opens once the control has started.
    void waitForWeb()
    {
        QElapsedTimer t;
        t.start();
        // The page needs no token. Until the server listens, the connection fails and the status
        // is 0, so the loop goes on.
        while (get("/index.html").status != 200) {
            ASSERT_LT(t.elapsed(), WaitMs) << "the web view does not answer";
            QThread::msleep(50);
        }
    }
    // Writes the whole panel file from the fixture's current ports. The reload test calls it a
    // second time after changing webPort.
    void writeFile(const Options &options)
    {
        // Remembered because connection uses it to choose between TLS and plain sockets.
        tls = options.tls;
        QByteArray web = "  <ARX name=\"WebView\">\r\n"
                         "    <NTP_BOOL name=\"Enabled\" value=\"true\"/>\r\n"
                         "    <NTP_INT name=\"Port\" value=\""
                         + QByteArray::number(webPort)
                         + "\"/>\r\n"
                           "    <NTP_TXT name=\"ViewToken\" value=\""
                         + ViewToken
                         + "\"/>\r\n"
                           "    <NTP_TXT name=\"OperateToken\" value=\""
                         + OperateToken + "\"/>\r\n";
        if (tls) {
            const QString cert = dir.filePath(QStringLiteral("cert.pem"));
            const QString key = dir.filePath(QStringLiteral("key.pem"));
            QProcess openssl;
            // Makes a self-signed certificate for one day in the test's directory. With -nodes the
            // key has no passphrase, so the panel can load it unattended.
            openssl.start(QStringLiteral("openssl"),
                          {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                           QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key,
                           QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("1"),
                           QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")});
            ASSERT_TRUE(openssl.waitForFinished(30000));
            ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
            web += "    <NTP_TXT name=\"CertificateFile\" value=\"" + cert.toUtf8() + "\"/>\r\n";
            web += "    <NTP_TXT name=\"KeyFile\" value=\"" + key.toUtf8() + "\"/>\r\n";
        }
        web += "  </ARX>\r\n";
        PanelConfig config;
        // OK answers are on, unlike in the recorder's tests: a SetValue over TCP is answered, and
        // a test that reads lines afterwards has to take that answer first.
        config.lines(3).confirmClose(false).autoSave(false).okResponses(true).mode(0).listenPort(port);
        config.peer(QStringLiteral("127.0.0.1:%1").arg(peer.serverPort()));
        // logText reads this file, so tests can look for refusals in it.
        config.protocolFlag(QStringLiteral("Logging"), true).protocolText(QStringLiteral("LogFileName"), logFile);
        // With no list given the entry is left out altogether, rather than written empty.
        if (!options.allowedClients.isEmpty())
            config.allowedClients(options.allowedClients);
        // The order fixes the line numbers that tests and metrics use: Speed is 1, Torque 2 and
        // the markup caption 3.
        config.caption(QStringLiteral("Speed"), QStringLiteral("km/h"))
            .caption(QStringLiteral("Torque"), QStringLiteral("Nm"))
            .caption(Xss, QString());
        // With "%s" the text is shown as it was sent, so 42.5 is not rounded or padded.
        config.format(QStringLiteral("Torque"), QStringLiteral("%s"));
        config.format(QStringLiteral("Speed"), QStringLiteral("%s")).format(Xss, QStringLiteral("%s"));
        // Button 1, the number in the press path. Its command goes to the peer set above.
        config.button(QStringLiteral("Start"), QStringLiteral("Start;Mode=1")).section(web);
        // Line2 is Torque, so 10 is normal, while 150 is past both the warning at 50 and the alarm
        // at 100.
        if (options.limits)
            config.section("  <ARX name=\"LineLimits\">\r\n    <ARX name=\"Line2\">\r\n"
                           "      <NTP_TXT name=\"HighWarning\" value=\"50\"/>\r\n"
                           "      <NTP_TXT name=\"HighAlarm\" value=\"100\"/>\r\n    </ARX>\r\n  </ARX>\r\n");
        ASSERT_TRUE(config.writeTo(file));
    }

    void TearDown() override
    {
        // A test that has stopped the panel itself skips this. For the others, a panel that
        // crashed while stopping or ended with another code fails the test here.
        if (orvane.running()) {
            EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
        }
    }

    // With from given, the server sees the client at that address, which the tests of the address
    // rules need. It has no effect on a TLS connection.
    std::unique_ptr<QTcpSocket> connection(const QHostAddress &from = {})
    {
        std::unique_ptr<QTcpSocket> socket;
        if (tls) {
            auto *ssl = new QSslSocket;
            // The certificate is signed by itself, so checking it would end the handshake.
            ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
            socket.reset(ssl);
            ssl->connectToHostEncrypted(QStringLiteral("127.0.0.1"), webPort);
            ssl->waitForEncrypted(5000);
        } else {
            socket = std::make_unique<QTcpSocket>();
            // Binding has to come before connecting, as it sets the source address; port 0 lets
            // the system choose.
            if (!from.isNull())
                socket->bind(from, 0);
            socket->connectToHost(QHostAddress::LocalHost, webPort);
            // The result is not looked at here: without a connection, exchange ends with status 0
            // and the caller's expectation fails.
            socket->waitForConnected(5000);
        }
        return socket;
    }
    HttpReply call(const QByteArray &method, const QByteArray &path, const QList<QByteArray> &headers = {},
                   const QByteArray &body = {})
    {
        // A new connection for each call, closed on return, so one request cannot affect the next
        // through a shared socket.
        auto socket = connection();
        return exchange(*socket, request(method, path, webPort, headers, body));
    }
    HttpReply get(const QByteArray &path, const QByteArray &token = {})
    {
        // An empty token sends no Authorization header at all, which is a different case from a
        // wrong token.
        return call("GET", path, token.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{bearer(token)});
    }
    // The caption goes into the path unencoded, so it suits plain names such as Speed. A failed
    // request gives an empty text.
    QString lineText(const QByteArray &caption)
    {
        return get("/api/v1/lines/" + caption, ViewToken).json().value(QStringLiteral("text")).toString();
    }
    // The control's log file as it is now (it is flushed within half a second).
    QString logText()
    {
        // Longer than the half second between flushes, so entries made just before the call are in
        // the file.
        QThread::msleep(800);
        QFile f(logFile);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // The paths below are built from dir, so it has to be declared first. Members are destroyed in
    // reverse order, so the client and the process go before the directory their files are in.
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("panel.arx"));
    QString logFile = dir.filePath(QStringLiteral("protocol.log"));
    quint16 port = freeLoopbackPort();
    quint16 webPort = freeLoopbackPort();
    bool tls = false;
    QTcpServer peer;
    OrvaneProcess orvane;
    LineClient client;
};

} // namespace

TEST_F(WebE2E, TheApiReadsAndChangesThePanelAsItsRolesAllow)
{
    start();
    // No token and a wrong token both give 401. The view token on a change gives 403 further down:
    // known, but not allowed.
    EXPECT_EQ(get("/api/v1/panel").status, 401);
    EXPECT_EQ(get("/api/v1/panel", "wrong-token-0123456789").status, 401);

    const HttpReply panel = get("/api/v1/panel", ViewToken);
    ASSERT_EQ(panel.status, 200) << panel.body.toStdString();
    const QJsonArray lines = panel.json().value(QStringLiteral("lines")).toArray();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0).toObject().value(QStringLiteral("unit")).toString(), QStringLiteral("km/h"));
    // Text from the panel is data: the caption comes as it was written.
    EXPECT_EQ(lines.at(2).toObject().value(QStringLiteral("caption")).toString(), Xss);

    // The operate token changes a line exactly as SetValue does, with its answer.
    EXPECT_EQ(call("PUT", "/api/v1/lines/Speed", {bearer(ViewToken)}, "1").status, 403);
    // The caption is found whatever its case, and the answer repeats it as the request spelled it.
    // The line break at the end of the body is not part of the value.
    const HttpReply set = call("PUT", "/api/v1/lines/speed", {bearer(OperateToken)}, "42.5\n");
    ASSERT_EQ(set.status, 200) << set.body.toStdString();
    EXPECT_EQ(set.json().value(QStringLiteral("result")).toString(), QStringLiteral("OK"));
    EXPECT_EQ(set.json().value(QStringLiteral("answer")).toString(), QStringLiteral("SetValueResponse;speed=OK;"));
    // The text as the panel shows it, in the locale's decimal separator; the number as it is.
    const QString shown = QStringLiteral("42") + QLocale().decimalPoint() + u'5';
    const QJsonObject speed = get("/api/v1/lines/Speed", ViewToken).json();
    EXPECT_EQ(speed.value(QStringLiteral("text")).toString(), shown);
    EXPECT_EQ(speed.value(QStringLiteral("number")).toDouble(), 42.5);
    // Asks the panel itself over TCP, to show that the web change reached it. The protocol's
    // answer has a dot even where the shown text has another separator.
    client.send(QStringLiteral("GetValue;Value=Speed"));
    EXPECT_EQ(client.readLine(), std::optional<QString>(QStringLiteral("GetValueResponse;Speed=42.5;")));
    // JSON bodies too; a line with a caption of any characters is found by its encoded path.
    EXPECT_EQ(call("PUT", "/api/v1/lines/%3Cimg%20src%3Dx%20onerror%3Dalert(1)%3E",
                   {bearer(OperateToken), "Content-Type: application/json"}, "{\"value\": \"on\"}")
                  .status,
              200);
    // The encoded path decodes to the caption in Xss, and the value set from the JSON body comes
    // back.
    EXPECT_EQ(get("/api/v1/lines/%3Cimg%20src%3Dx%20onerror%3Dalert(1)%3E", ViewToken)
                  .json()
                  .value(QStringLiteral("text"))
                  .toString(),
              QStringLiteral("on"));

    // The reply has both the HTTP status and the answer a TCP client would get for an unknown
    // caption.
    const HttpReply unknown = call("PUT", "/api/v1/lines/Nothing", {bearer(OperateToken)}, "1");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.json().value(QStringLiteral("result")).toString(), QStringLiteral("Error"));
    EXPECT_EQ(unknown.json().value(QStringLiteral("answer")).toString(),
              QStringLiteral("SetValueResponse;Nothing=Error;"));
    EXPECT_EQ(get("/api/v1/lines/Nothing", ViewToken).status, 404);

    // History on request.
    const QJsonObject withHistory = get("/api/v1/panel?history=1", ViewToken).json();
    EXPECT_TRUE(
        withHistory.value(QStringLiteral("lines")).toArray().at(0).toObject().contains(QStringLiteral("history")));

    // A cross-site request changes nothing, whatever token it carries.
    EXPECT_EQ(call("PUT", "/api/v1/lines/Speed", {bearer(OperateToken), "Origin: http://evil.example"}, "7").status,
              403);
    // Still the 42.5 set above, so the refused 7 was not stored.
    EXPECT_EQ(lineText("Speed"), shown);

    // A button press delivers the button's command to the control's peer.
    const HttpReply pressed = call("POST", "/api/v1/buttons/1/press", {bearer(OperateToken)});
    EXPECT_EQ(pressed.status, 200) << pressed.body.toStdString();
    EXPECT_TRUE(pressed.json().value(QStringLiteral("sent")).toBool());
    ASSERT_TRUE(peer.waitForNewConnection(5000));
    // The server object owns this socket and deletes it with itself, so the test must not.
    QTcpSocket *station = peer.nextPendingConnection();
    QElapsedTimer t;
    t.start();
    // The command may arrive in pieces, so this waits for a whole line.
    while (!station->canReadLine() && t.elapsed() < 5000)
        station->waitForReadyRead(100);
    EXPECT_EQ(station->readLine().trimmed(), "Start;Mode=1");
    // The panel has one button, so 9 does not exist. The press after it names a real button, but
    // with a token that may not operate.
    EXPECT_EQ(call("POST", "/api/v1/buttons/9/press", {bearer(OperateToken)}).status, 404);
    EXPECT_EQ(call("POST", "/api/v1/buttons/1/press", {bearer(ViewToken)}).status, 403);
}

TEST_F(WebE2E, ThePageLogsInWithACookieAndShowsTextAsText)
{
    start();
    // The page and its script load without a token, since the login happens on the page.
    const HttpReply page = get("/");
    ASSERT_EQ(page.status, 200);
    EXPECT_TRUE(page.header("content-security-policy").contains("default-src 'self'"));
    EXPECT_TRUE(page.body.contains("app.js"));
    const HttpReply js = get("/app.js");
    ASSERT_EQ(js.status, 200);
    EXPECT_TRUE(js.body.contains("textContent"));
    // These would turn text into markup or code. The script must not contain them, so that a
    // caption such as the one in Xss stays text.
    for (const char *markup : {"innerHTML", "outerHTML", "insertAdjacentHTML", "document.write", "eval("})
        EXPECT_FALSE(js.body.contains(markup)) << markup;
    EXPECT_TRUE(js.body.contains("Connection lost, reconnecting"));

    // The token is the body of the login request. A wrong one gives 401, and the right one sent
    // from another site's origin 403.
    EXPECT_EQ(call("POST", "/login", {}, "not-the-token-012345").status, 401);
    EXPECT_EQ(call("POST", "/login", {"Origin: http://evil.example"}, ViewToken).status, 403);
    // The page's own origin includes the port, which differs from run to run.
    const HttpReply login = call("POST", "/login", {"Origin: http://127.0.0.1:" + QByteArray::number(webPort)},
                                 ViewToken);
    ASSERT_EQ(login.status, 200);
    EXPECT_EQ(login.json().value(QStringLiteral("role")).toString(), QStringLiteral("view"));
    const QByteArray cookie = login.header("set-cookie");
    EXPECT_TRUE(cookie.contains("HttpOnly"));
    EXPECT_TRUE(cookie.contains("SameSite=Strict"));
    // Browsers keep Secure cookies for HTTPS, so over plain HTTP the login would not last. The TLS
    // test expects the opposite.
    EXPECT_FALSE(cookie.contains("Secure"));
    // Cuts off the attributes and leaves name and value, which is what a browser sends back.
    const QByteArray pair = cookie.left(cookie.indexOf(';'));
    EXPECT_EQ(call("GET", "/api/v1/panel", {"Cookie: " + pair}).status, 200);
    // The view's cookie may not operate.
    EXPECT_EQ(call("PUT", "/api/v1/lines/Speed", {"Cookie: " + pair}, "1").status, 403);
}

TEST_F(WebE2E, BadInputIsAnsweredClearlyLoggedOnceAndChangesNothing)
{
    start();
    // The request is raw bytes, because several cases could not be built with the request helper.
    struct Case
    {
        const char *what;
        QByteArray request;
        int status;
    };
    // Ends with its own line break, as the cases written by hand join their headers directly.
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(webPort) + "\r\n";
    const QByteArray bigHeader = "X-Filler: " + QByteArray(20000, 'x') + "\r\n";
    // The case with too large a body announces 100000 bytes and sends none, so the refusal has to
    // come from the headers alone. "Wrong method" and "unknown method" share 405, while a missing
    // path gives 404.
    const QList<Case> cases = {
        {"no HTTP", "GARBAGE\r\n\r\n", 400},
        {"unknown method", "BREW /api/v1/panel HTTP/1.1\r\n" + host + "\r\n", 405},
        {"wrong method", "DELETE /api/v1/panel HTTP/1.1\r\n" + host + "\r\n", 405},
        {"unknown path", "GET /nothing/here HTTP/1.1\r\n" + host + "\r\n", 404},
        {"headers too large", "GET /api/v1/panel HTTP/1.1\r\n" + host + bigHeader + "\r\n", 413},
        {"body too large",
         "PUT /api/v1/lines/Speed HTTP/1.1\r\n" + host + bearer(OperateToken) + "\r\nContent-Length: 100000\r\n\r\n",
         413},
        {"bad JSON",
         request("PUT", "/api/v1/lines/Speed", webPort, {bearer(OperateToken), "Content-Type: application/json"},
                 "{\"value\": "),
         400},
        {"no UTF-8", request("PUT", "/api/v1/lines/Speed", webPort, {bearer(OperateToken)}, "\xff\xfe"), 400},
        {"two lines", request("PUT", "/api/v1/lines/Speed", webPort, {bearer(OperateToken)}, "1\n2"), 400},
        {"no token", request("PUT", "/api/v1/lines/Speed", webPort, {}, "1"), 401},
        {"wrong token", request("PUT", "/api/v1/lines/Speed", webPort, {bearer("wrong-token-0123456789")}, "1"), 401},
        {"wrong token again", request("GET", "/metrics", webPort, {bearer("wrong-token-0123456789")}), 401},
    };
    for (const Case &c : cases) {
        // Each case has its own connection, as the server may close one after bad input.
        auto socket = connection();
        const HttpReply reply = exchange(*socket, c.request);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.head.toStdString();
        // A refusal has a JSON body with a reason, even where the request was no HTTP.
        EXPECT_FALSE(reply.json().value(QStringLiteral("error")).toString().isEmpty()) << c.what;
    }
    // Nothing changed, and the panel and its other clients go on.
    EXPECT_EQ(lineText("Speed"), QStringLiteral("-"));
    // Asked over TCP as well: "-" is the text of a line that has had no value.
    client.send(QStringLiteral("GetValue;Value=Speed"));
    EXPECT_EQ(client.readLine(), std::optional<QString>(QStringLiteral("GetValueResponse;Speed=-;")));
    // One entry per kind and client: three wrong tokens, one entry.
    const QString log = logText();
    // Repeats of the same kind from one client must not fill the log, so the wrong tokens together
    // leave one entry.
    EXPECT_EQ(log.count(QLatin1String("The token is wrong")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QLatin1String("The request is no HTTP/1 request")), 1) << log.toStdString();
}

TEST_F(WebE2E, AFloodOfConnectionsIsRefusedAndTheOthersGoOn)
{
    start();
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    int tooMany = 0, fine = 0;
    // A connection the start-up probes closed may still hold its slot for a moment
    // on a busy machine: the flood is tried again, a few times at most.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Closes the connections of the attempt before. The pauses of 0, 300 and 600 ms give the
        // server time to free their places.
        flood.clear();
        QThread::msleep(attempt * 300);
        // All 40 are opened before the first request is sent, so they hold their places at the
        // same time.
        for (int i = 0; i < 40; ++i)
            flood.push_back(connection());
        tooMany = 0;
        fine = 0;
        // The requests go out one after another, while the connections not yet asked stay open and
        // count.
        for (auto &socket : flood) {
            const HttpReply reply = exchange(*socket, request("GET", "/index.html", webPort));
            tooMany += reply.status == 429 ? 1 : 0;
            fine += reply.status == 200 ? 1 : 0;
        }
        if (fine == 32)
            break;
    }
    // 32 served and 8 refused with 429 make up the 40, so none was left without an answer.
    EXPECT_EQ(fine, 32);
    EXPECT_EQ(tooMany, 8);
    // The panel's own command port still answers while the web connections are all in use.
    client.send(QStringLiteral("GetVersion"));
    EXPECT_TRUE(client.readLine());
    // Closing the flood frees the places. The loop below allows for the server noticing this a
    // little later.
    flood.clear();
    QElapsedTimer t;
    t.start();
    while (get("/api/v1/panel", ViewToken).status != 200)
        ASSERT_LT(t.elapsed(), WaitMs);
}

TEST_F(WebE2E, TheStreamSendsASnapshotThenCoalescedChanges)
{
    start();
    // No token at all. The stream tells its client by a close code, not by failing the HTTP
    // handshake, so the code can be read once the socket is closed.
    QWebSocket refused;
    refused.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/v1/stream").arg(webPort)));
    // qWaitFor runs the event loop, which QWebSocket needs for its work; a plain sleep would stop
    // the sockets too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused.state() == QAbstractSocket::UnconnectedState; }, WaitMs));
    EXPECT_EQ(refused.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated)
        << refused.closeReason().toStdString() << refused.errorString().toStdString();

    // The token is right and the origin is another site's, so the refusal comes from the origin.
    QWebSocket crossSite(QStringLiteral("http://evil.example"));
    QNetworkRequest crossRequest(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/v1/stream").arg(webPort)));
    crossRequest.setRawHeader("Authorization", "Bearer " + ViewToken);
    crossSite.open(crossRequest);
    ASSERT_TRUE(QTest::qWaitFor([&] { return crossSite.state() == QAbstractSocket::UnconnectedState; }, WaitMs));
    EXPECT_EQ(crossSite.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);

    // The page's own origin with the login cookie, as a browser opens it.
    QWebSocket page(QStringLiteral("http://127.0.0.1:%1").arg(webPort));
    QNetworkRequest pageRequest(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/v1/stream").arg(webPort)));
    // The cookie's name has to match the one the server sets at login.
    pageRequest.setRawHeader("Cookie", "orvane_token=" + ViewToken);
    int pageMessages = 0;
    QObject::connect(&page, &QWebSocket::textMessageReceived, &page, [&](const QString &) { ++pageMessages; });
    page.open(pageRequest);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pageMessages > 0; }, WaitMs)) << page.closeReason().toStdString();

    QWebSocket stream;
    QList<QJsonObject> messages;
    QObject::connect(&stream, &QWebSocket::textMessageReceived, &stream,
                     [&](const QString &text) { messages.append(QJsonDocument::fromJson(text.toUtf8()).object()); });
    QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/v1/stream").arg(webPort)));
    request.setRawHeader("Authorization", "Bearer " + ViewToken);
    stream.open(request);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, WaitMs));
    // A new client first gets the whole panel, nested under "panel". Later messages hold changed
    // lines at the top level.
    EXPECT_EQ(messages.first().value(QStringLiteral("type")).toString(), QStringLiteral("snapshot"));
    EXPECT_EQ(messages.first().value(QStringLiteral("panel")).toObject().value(QStringLiteral("lines")).toArray().size(),
              3);

    // A burst of values in one write: far fewer messages than values, each line
    // once a message, the last value last.
    constexpr int Values = 200;
    QByteArray burst;
    // Torque gets the negative of Speed's value, so a text shown under the wrong caption would be
    // noticed.
    for (int i = 1; i <= Values; ++i)
        burst += "SetValue;Speed=" + QByteArray::number(i) + ";Torque=" + QByteArray::number(-i) + "\n";
    // Drops the snapshot, so the messages counted below are those of the burst.
    messages.clear();
    client.sendRaw(burst);
    // Goes through the messages in the order of arrival and keeps the latest text for the caption,
    // or an empty one if it has not come.
    const auto last = [&](const QString &caption) {
        QString text;
        for (const QJsonObject &m : std::as_const(messages)) {
            for (const QJsonValue &line : m.value(QStringLiteral("lines")).toArray()) {
                if (line.toObject().value(QStringLiteral("caption")).toString() == caption)
                    text = line.toObject().value(QStringLiteral("text")).toString();
            }
        }
        return text;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return last(QStringLiteral("Speed")) == QString::number(Values); }, WaitMs));
    EXPECT_EQ(last(QStringLiteral("Torque")), QString::number(-Values));
    // Fewer than 50 messages for 200 commands.
    EXPECT_LT(messages.size(), Values / 4);
    for (const QJsonObject &m : std::as_const(messages)) {
        EXPECT_EQ(m.value(QStringLiteral("type")).toString(), QStringLiteral("lines"));
        QSet<QString> captions;
        for (const QJsonValue &line : m.value(QStringLiteral("lines")).toArray())
            captions.insert(line.toObject().value(QStringLiteral("caption")).toString());
        // A set drops repeats, so equal sizes mean that no caption came twice in one message.
        EXPECT_EQ(captions.size(), m.value(QStringLiteral("lines")).toArray().size());
    }
}

TEST_F(WebE2E, AClientThatDoesNotReadIsDroppedWhileAnotherKeepsReceiving)
{
    start();
    // A client that never reads, with a small receive window.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Set before connecting, so the small window applies from the start and the server's data
    // backs up sooner.
    int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(webPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    const QByteArray handshake = "GET /api/v1/stream HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(webPort)
                                 + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                                 + bearer(ViewToken) + "\r\n\r\n";
    // The handshake is written by hand and the descriptor is not read afterwards. A QWebSocket
    // would take the data off the socket by itself.
    ASSERT_EQ(::send(fd, handshake.constData(), size_t(handshake.size()), 0), handshake.size());

    // The second client reads normally. It has to be receiving before the long values start.
    QWebSocket reader;
    int received = 0;
    QObject::connect(&reader, &QWebSocket::textMessageReceived, &reader, [&](const QString &) { ++received; });
    QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/v1/stream").arg(webPort)));
    request.setRawHeader("Authorization", "Bearer " + ViewToken);
    reader.open(request);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received > 0; }, WaitMs));

    const auto dropped = [this] {
        const QByteArray metrics = get("/metrics", ViewToken).body;
        // The line break in front ties the match to the start of a line, so the metric's HELP and
        // TYPE lines do not count. The 1 means that the reader was not dropped as well.
        return metrics.contains("\norvane_web_stream_clients_dropped_total 1\n");
    };
    // Long values, each different, until the one that does not read is dropped.
    QElapsedTimer t;
    t.start();
    int round = 0;
    while (!dropped()) {
        ASSERT_LT(t.elapsed(), 30000) << "the client that does not read was never dropped";
        // Each round sends 20 values of 16000 characters. The letter moves on with each value, so
        // successive values differ and the line really changes.
        for (int i = 0; i < 20; ++i, ++round)
            client.send(QStringLiteral("SetValue;Speed=%1").arg(QString(16000, QChar(u'a' + round % 26))));
        // Runs the event loop, so the reader goes on taking its messages. With a sleep in its
        // place it would fall behind too.
        QTest::qWait(50);
    }
    // The reader goes on receiving after the drop.
    const int before = received;
    client.send(QStringLiteral("SetValue;Speed=1"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return received > before; }, WaitMs));
    EXPECT_EQ(reader.state(), QAbstractSocket::ConnectedState);
    ::close(fd);
}

TEST_F(WebE2E, StreamClientsPastTheBoundAreToldToTryLaterAndLeaveNoWarnings)
{
    Options options;
    // Needed for the search in the panel's errors further down.
    options.captureErrors = true;
    options.checkLeaks = true;
    start(options);
    // 256 clients, 32 from each of eight addresses (the most one address may
    // hold), none from the address the start-up's requests came from.
    std::vector<std::unique_ptr<RawStream>> admitted;
    for (int i = 0; i < 256; ++i) {
        const QByteArray from = "127.0.0." + QByteArray::number(11 + i / 32);
        admitted.push_back(openRawStream(webPort, from.constData(), ViewToken));
        // Checked for each client, so a failure names the one at which the bound set in too early.
        ASSERT_EQ(admitted.back()->status, 101) << i;
        ASSERT_EQ(admitted.back()->opcode, 0x1) << "the snapshot, client " << i;
    }
    // An address's streams count against its bound.
    EXPECT_EQ(openRawStream(webPort, "127.0.0.11", ViewToken)->status, 429);
    // From other addresses, so that the stream's bound is met and not the address's.
    for (const char *from : {"127.0.0.21", "127.0.0.22", "127.0.0.23"}) {
        // Past the stream's own bound the handshake still succeeds, and then a close frame with
        // 1013, try again later, comes in place of the snapshot. An address with too many streams
        // is refused earlier, by 429 with no upgrade.
        const std::unique_ptr<RawStream> refused = openRawStream(webPort, from, ViewToken);
        EXPECT_EQ(refused->status, 101) << from;
        EXPECT_EQ(refused->opcode, 0x8) << from;
        EXPECT_EQ(refused->closeCode, 1013) << from;
    }
    // The refused clients are gone; the panel's next turns see them go. The
    // streams take none of the requests' connections.
    QThread::msleep(500);
    // An address that holds no stream, so its bound plays no part. A 200 shows that the 256 open
    // streams leave room for ordinary requests.
    auto other = connection(QHostAddress(QStringLiteral("127.0.0.25")));
    EXPECT_EQ(exchange(*other, request("GET", "/api/v1/panel", webPort, {bearer(ViewToken)})).status, 200);
    // Qt's warnings about a closed device would come within this.
    EXPECT_FALSE(orvane.waitForErrors(QStringLiteral("QIODevice"), 1500)) << orvane.errors().toStdString();
    // Every client gone, nothing of theirs is left behind (each kept the socket under it).
    admitted.clear();
    // Gives the panel time to see the clients go before it is told to stop.
    QThread::msleep(300);
    // 23 is the exit code set in ASAN_OPTIONS for leaks. A build without the sanitizer ignores
    // that variable. As the panel ends here, TearDown does not stop it again.
    EXPECT_NE(orvane.stopWith(SIGTERM), std::optional<int>(23)) << orvane.errors().toStdString();
}

TEST_F(WebE2E, MetricsPassPromtool)
{
    // The limits are on so that Torque has an alarm state to show.
    start({QString(), false, true});
    EXPECT_EQ(get("/metrics").status, 401);
    client.send(QStringLiteral("SetValue;Speed=12.5;Torque=-3"));
    // Reading the answer makes sure that both values were taken before the metrics are fetched. It
    // is also the one packet and the one answer counted below.
    ASSERT_EQ(client.readLine(), std::optional<QString>(QStringLiteral("SetValueResponse;Speed=OK;Torque=OK;")));
    get("/nothing", ViewToken);
    const HttpReply metrics = get("/metrics", ViewToken);
    ASSERT_EQ(metrics.status, 200);
    // The content type of the Prometheus text format.
    EXPECT_TRUE(metrics.header("content-type").startsWith("text/plain; version=0.0.4"));
    EXPECT_TRUE(metrics.body.contains("orvane_line_value{line=\"1\",caption=\"Speed\",unit=\"km/h\"} 12.5\n"));
    // Comes from the request for an unknown path just before, made with a valid token so that it
    // counts as 404 and not as 401.
    EXPECT_TRUE(metrics.body.contains("orvane_web_responses_total{code=\"404\"} 1\n"));
    EXPECT_TRUE(metrics.body.contains("\norvane_protocol_packets_received_total 1\n"));
    EXPECT_TRUE(metrics.body.contains("\norvane_protocol_answers_sent_total 1\n"));
    // Counters are listed at 0 too, even though this panel has no MQTT settings.
    EXPECT_TRUE(metrics.body.contains("\norvane_mqtt_messages_received_total 0\n"));
    EXPECT_TRUE(metrics.body.contains("\norvane_line_alarm_state{line=\"2\",caption=\"Torque\",unit=\"Nm\"} 0\n"));
    EXPECT_TRUE(metrics.body.contains("\norvane_alarms_unacknowledged 0\n"));
    QProcess promtool;
    promtool.start(QStringLiteral("promtool"), {QStringLiteral("check"), QStringLiteral("metrics")});
    ASSERT_TRUE(promtool.waitForStarted(10000)) << "promtool (Debian prometheus) is not installed";
    promtool.write(metrics.body);
    // promtool reads its input to the end, so without closing the channel it would go on waiting
    // and the test would run into the time limit.
    promtool.closeWriteChannel();
    ASSERT_TRUE(promtool.waitForFinished(30000));
    EXPECT_EQ(promtool.exitCode(), 0) << promtool.readAllStandardOutput().toStdString()
                                      << promtool.readAllStandardError().toStdString();
}

TEST_F(WebE2E, TlsServesTheApiAndTheCookieIsSecure)
{
    // With tls set, get and call use encrypted sockets from here on.
    start({QString(), true});
    const HttpReply panel = get("/api/v1/panel", ViewToken);
    ASSERT_EQ(panel.status, 200);
    const HttpReply login = call("POST", "/login", {}, OperateToken);
    ASSERT_EQ(login.status, 200);
    EXPECT_TRUE(login.header("set-cookie").contains("; Secure"));
    // Plain HTTP on the TLS port gets no answer.
    QTcpSocket plain;
    plain.connectToHost(QHostAddress::LocalHost, webPort);
    ASSERT_TRUE(plain.waitForConnected(5000));
    // A timeout or a closed connection gives status 0, so the check is that plain HTTP does not
    // get the panel's data.
    EXPECT_NE(exchange(plain, request("GET", "/api/v1/panel", webPort, {bearer(ViewToken)}), 3000).status, 200);
}

TEST_F(WebE2E, TheControlsAllowedClientsApplyToWebClients)
{
    // The list holds the address that the fixture's own requests come from, so the start-up check
    // still gets through.
    start({QStringLiteral("127.0.0.1"), false});
    // The token is valid, so the 403 comes from the address alone.
    auto other = connection(QHostAddress(QStringLiteral("127.0.0.2")));
    const HttpReply refused = exchange(*other, request("GET", "/api/v1/panel", webPort, {bearer(ViewToken)}));
    EXPECT_EQ(refused.status, 403) << refused.head.toStdString();
    EXPECT_EQ(get("/api/v1/panel", ViewToken).status, 200);
    // The refusal is logged with the address, as someone looking for the cause would need it.
    EXPECT_TRUE(logText().contains(QLatin1String("127.0.0.2 is not among the allowed clients")));
}

// Requests one after another on a connection, each written in small pieces or
// several in one write, are each answered: the bounds follow each request, not
// the connection.
TEST_F(WebE2E, RequestsSharingAConnectionAreEachAnswered)
{
    start();
    // The requests are built once and used again below, on one connection.
    const QByteArray put = request("PUT", "/api/v1/lines/Speed", webPort, {bearer(OperateToken)}, "7");
    const QByteArray read = request("GET", "/api/v1/lines/Speed", webPort, {bearer(ViewToken)});
    // 60000 bytes are still accepted, whereas the 100000 announced in the bad input test are
    // refused.
    const QByteArray big = request("PUT", "/api/v1/lines/Speed", webPort, {bearer(OperateToken)},
                                   QByteArray(60000, '9'));
    auto socket = connection();
    // Reads until count status lines have come or the time is up, then gives them in order, with
    // the start of the request. Comparing this text shows at once which request got which answer,
    // or none.
    const auto answered = [&](const QByteArray &requests, int count) {
        QByteArray data;
        QElapsedTimer t;
        t.start();
        while (data.count("HTTP/1.1 ") < count && t.elapsed() < WaitMs) {
            socket->waitForReadyRead(100);
            data += socket->readAll();
        }
        QByteArrayList statuses;
        for (const QByteArray &line : data.split('\n')) {
            if (line.startsWith("HTTP/1.1 "))
                statuses.append(line.trimmed());
        }
        return statuses.join(" | ").toStdString() + " for " + requests.left(40).toStdString();
    };
    const std::string ok = "HTTP/1.1 200 OK";
    // The first request has an empty line in front, which a server should skip. The two big ones
    // together carry 120000 bytes, so a size limit that added up over the connection would refuse
    // the second.
    for (const QByteArray &one : {"\r\n" + put, read, big, big, read}) {
        // Pieces of 5 bytes split the request line, the headers and the body at arbitrary places.
        // The flush hands each piece to the system before the next is added.
        for (qsizetype at = 0; at < one.size(); at += 5) {
            socket->write(one.mid(at, 5));
            socket->flush();
        }
        EXPECT_EQ(answered(one, 1), ok + " for " + one.left(40).toStdString());
    }
    // Three requests in one write: the server must keep what follows the first and answer it as
    // well.
    socket->write(read + read + put);
    EXPECT_EQ(answered("three", 3), ok + " | " + ok + " | " + ok + " for three");
}

// A reload that leaves the view's address as it was keeps its clients; one
// that moves it opens the server on the new port.
TEST_F(WebE2E, AReloadMovesTheServerOnlyWhenItsAddressChanged)
{
    start();
    // This stream stays open over both reloads and shows whether the server was kept or closed.
    QWebSocket stream;
    int received = 0;
    QObject::connect(&stream, &QWebSocket::textMessageReceived, &stream, [&](const QString &) { ++received; });
    QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/v1/stream").arg(webPort)));
    request.setRawHeader("Authorization", "Bearer " + ViewToken);
    stream.open(request);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received > 0; }, WaitMs));

    ::kill(pid_t(orvane.pid()), SIGHUP);
    // Gives the reload time to happen and runs the event loop, so that a close would be seen here.
    QTest::qWait(1000);
    EXPECT_EQ(stream.state(), QAbstractSocket::ConnectedState);
    const int before = received;
    // Being connected is not enough: a change has to arrive as well, to show that the kept stream
    // is still fed after the reload.
    client.send(QStringLiteral("SetValue;Speed=3"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return received > before; }, WaitMs));

    const quint16 oldPort = webPort;
    // The fixture's member changes, so the file written next and the requests after it use the new
    // port. The options are the same as at the start.
    webPort = freeLoopbackPort();
    ASSERT_NO_FATAL_FAILURE(writeFile({}));
    ::kill(pid_t(orvane.pid()), SIGHUP);
    // Succeeds only once the view answers on the new port, so the checks below come after the
    // move.
    ASSERT_NO_FATAL_FAILURE(waitForWeb());
    EXPECT_TRUE(QTest::qWaitFor([&] { return stream.state() == QAbstractSocket::UnconnectedState; }, WaitMs));
    QTcpSocket old;
    old.connectToHost(QHostAddress::LocalHost, oldPort);
    // Nothing listens on the old port any more, so the server has moved and not just opened a
    // second one.
    EXPECT_FALSE(old.waitForConnected(1000));
}

// A line entering alarm shows in the API and on the stream with its value; the
// operate token acknowledges it, as AckAlarm does, and the panel has it so; the
// view token, another site, an unknown caption or a line in no alarm change nothing.
TEST_F(WebE2E, AlarmsShowAndOnlyTheOperateTokenAcknowledgesThem)
{
    start({QString(), false, true});
    // The line's alarm as the API gives it now. A failed request gives an empty object and so an
    // empty state.
    const auto alarmOf = [this](const QByteArray &caption) {
        return get("/api/v1/lines/" + caption, ViewToken).json().value(QStringLiteral("alarm")).toObject();
    };
    const auto stateOf = [&](const QByteArray &caption) { return alarmOf(caption).value(u"state").toString(); };
    // Adds the token to further headers, so the cross-site case can send an Origin along with a
    // valid token.
    const auto ack = [this](const QByteArray &path, const QByteArray &token, const QList<QByteArray> &more = {}) {
        return call("POST", path, QList<QByteArray>{bearer(token)} + more);
    };
    // The panel answers a SetValue (OK answers are on).
    const auto setTorque = [this](int value) {
        client.send(QStringLiteral("SetValue;Torque=%1").arg(value));
        // Taking the answer each time shows that the value was processed. It also keeps the later
        // AckAlarm answer the next line to read.
        EXPECT_EQ(client.readLine(), std::optional<QString>(QStringLiteral("SetValueResponse;Torque=OK;")));
    };
    EXPECT_EQ(stateOf("Torque"), QStringLiteral("Normal"));
    const HttpReply none = get("/api/v1/alarms", ViewToken);
    ASSERT_EQ(none.status, 200);
    EXPECT_TRUE(none.json().value(u"alarms").toArray().isEmpty());
    // The default of -1 tells a missing field from a real 0.
    EXPECT_EQ(none.json().value(u"unacknowledged").toInt(-1), 0);

    // The caption exists but its line is in no alarm, so this is 409, a conflict with the state,
    // and not the 404 of an unknown caption.
    const HttpReply notInAlarm = ack("/api/v1/alarms/Torque/ack", OperateToken);
    EXPECT_EQ(notInAlarm.status, 409);
    EXPECT_EQ(notInAlarm.json().value(u"result").toString(), QStringLiteral("NotInAlarm"));
    EXPECT_EQ(notInAlarm.json().value(u"answer").toString(), QStringLiteral("AckAlarmResponse;Torque=NotInAlarm;"));

    QWebSocket stream;
    QList<QJsonObject> messages;
    QObject::connect(&stream, &QWebSocket::textMessageReceived, &stream,
                     [&](const QString &text) { messages.append(QJsonDocument::fromJson(text.toUtf8()).object()); });
    QNetworkRequest streamRequest(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/v1/stream").arg(webPort)));
    streamRequest.setRawHeader("Authorization", "Bearer " + ViewToken);
    stream.open(streamRequest);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, WaitMs));
    // The line as the stream last sent it.
    const auto streamed = [&](const QString &caption) {
        // The snapshot adds nothing here: its lines are nested under "panel", so the lookup at the
        // top level finds none.
        QJsonObject last;
        for (const QJsonObject &m : std::as_const(messages)) {
            for (const QJsonValue &line : m.value(QStringLiteral("lines")).toArray()) {
                if (line.toObject().value(QStringLiteral("caption")).toString() == caption)
                    last = line.toObject();
            }
        }
        return last;
    };

    // 150 is past the warning at 50 and the alarm at 100, so the line goes straight to its high
    // alarm.
    setTorque(150);
    ASSERT_TRUE(QTest::qWaitFor([&] { return streamed(QStringLiteral("Torque")).value(u"text").toString() == u"150"; },
                                WaitMs));
    // The value comes with the alarm it raised, in one message, and once.
    QTest::qWait(100);
    QJsonObject first;
    int times = 0;
    for (const QJsonObject &m : std::as_const(messages)) {
        for (const QJsonValue &line : m.value(QStringLiteral("lines")).toArray()) {
            // The counter goes up only when the caption matches, because && stops before it
            // otherwise. The object is kept at the first match, when times was still 0.
            if (line.toObject().value(u"caption").toString() == u"Torque" && times++ == 0)
                first = line.toObject();
        }
    }
    EXPECT_EQ(first.value(u"alarm").toObject().value(u"state").toString(), QStringLiteral("ActiveUnacknowledged"));
    // A second message with this line would mean that the value and its alarm were sent apart.
    EXPECT_EQ(times, 1);
    const QJsonObject list = get("/api/v1/alarms", ViewToken).json();
    ASSERT_EQ(list.value(u"alarms").toArray().size(), 1);
    const QJsonObject entry = list.value(u"alarms").toArray().at(0).toObject();
    EXPECT_EQ(entry.value(u"caption").toString(), QStringLiteral("Torque"));
    EXPECT_EQ(entry.value(u"priority").toString(), QStringLiteral("High"));
    EXPECT_FALSE(entry.value(u"since").toString().isEmpty());
    EXPECT_EQ(list.value(u"unacknowledged").toInt(), 1);

    // Refused, and nothing changed.
    EXPECT_EQ(ack("/api/v1/alarms/Torque/ack", ViewToken).status, 403);
    // The path without a caption acknowledges all alarms, and needs the operate token in the same
    // way.
    EXPECT_EQ(ack("/api/v1/alarms/ack", ViewToken).status, 403);
    EXPECT_EQ(ack("/api/v1/alarms/Torque/ack", OperateToken, {"Origin: http://evil.example"}).status, 403);
    // Acknowledging changes something, so it is not open to GET, even with the right token.
    EXPECT_EQ(call("GET", "/api/v1/alarms/Torque/ack", {bearer(OperateToken)}).status, 405);
    const HttpReply unknown = ack("/api/v1/alarms/Nothing/ack", OperateToken);
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.json().value(u"answer").toString(), QStringLiteral("AckAlarmResponse;Nothing=Error;"));
    // After five refused requests the alarm is still unacknowledged.
    EXPECT_EQ(stateOf("Torque"), QStringLiteral("ActiveUnacknowledged"));

    // Found in lower case too, as in the PUT test.
    const HttpReply done = ack("/api/v1/alarms/torque/ack", OperateToken);
    ASSERT_EQ(done.status, 200) << done.body.toStdString();
    EXPECT_EQ(done.json().value(u"result").toString(), QStringLiteral("OK"));
    EXPECT_EQ(done.json().value(u"line").toInt(), 2);
    const QJsonObject acknowledged = alarmOf("Torque");
    EXPECT_EQ(acknowledged.value(u"state").toString(), QStringLiteral("ActiveAcknowledged"));
    // Made of the source, the role and the client's address, so that it can be seen later who
    // acknowledged.
    EXPECT_EQ(acknowledged.value(u"acknowledgedBy").toString(), QStringLiteral("web operate 127.0.0.1"));
    // The acknowledgement goes out on the stream although the value has not changed.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return streamed(QStringLiteral("Torque")).value(u"alarm").toObject().value(u"state").toString()
                   == u"ActiveAcknowledged";
        },
        WaitMs));
    // The panel itself has it acknowledged: AckAlarm over TCP says so.
    client.send(QStringLiteral("AckAlarm;Value=Torque"));
    EXPECT_EQ(client.readLine(),
              std::optional<QString>(QStringLiteral("AckAlarmResponse;Torque=AlreadyAcknowledged;")));
    // A second request is harmless and says that the alarm was acknowledged before.
    EXPECT_EQ(ack("/api/v1/alarms/Torque/ack", OperateToken).json().value(u"result").toString(),
              QStringLiteral("AlreadyAcknowledged"));

    // Back inside and beyond again: a new alarm, which "all" acknowledges.
    setTorque(10);
    // 10 is below both limits, which ends the first alarm. Waiting for Normal makes sure that 160
    // begins a new one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stateOf("Torque") == u"Normal"; }, WaitMs));
    setTorque(160);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stateOf("Torque") == u"ActiveUnacknowledged"; }, WaitMs));
    const HttpReply all = ack("/api/v1/alarms/ack", OperateToken);
    ASSERT_EQ(all.status, 200);
    // The number of alarms acknowledged by this request; the protocol's answer has the same number
    // after "All=".
    EXPECT_EQ(all.json().value(u"acknowledged").toInt(), 1);
    EXPECT_EQ(all.json().value(u"answer").toString(), QStringLiteral("AckAlarmResponse;All=1;"));
    EXPECT_EQ(stateOf("Torque"), QStringLiteral("ActiveAcknowledged"));
    const QByteArray metrics = get("/metrics", ViewToken).body;
    // An active, acknowledged alarm is 2 in the metrics, while a line in no alarm is 0, as the
    // promtool test expects.
    EXPECT_TRUE(metrics.contains("\norvane_line_alarm_state{line=\"2\",caption=\"Torque\",unit=\"Nm\"} 2\n"));
    EXPECT_TRUE(metrics.contains("\norvane_alarms_unacknowledged 0\n"));
    // One for the request naming Torque and one for "all". The refused requests and the repeated
    // one are not counted.
    EXPECT_TRUE(metrics.contains("\norvane_web_alarms_acknowledged_total 2\n"));
    // The refusals are in the control's log, as every refusal of the view.
    const QString log = logText();
    // This entry comes from the 409 near the start, the next one from the repeated
    // acknowledgement.
    EXPECT_TRUE(log.contains(QLatin1String("The line \"Torque\" is in no alarm"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String("The alarm of \"Torque\" was acknowledged before")));
}

/*
 * Serves the panel over HTTP or HTTPS: a small page, a JSON API, the metrics and the WebSocket
 * stream. Arriving bytes are first followed by received() and Connection::take, which enforce the
 * size bounds; then the server parses them, handle() has route() make a Reply, and send() writes
 * it. A WebSocket handshake goes to acceptStream instead, which hands the socket to WebStream.
 * Settings enter through setSettings, and a running server follows them on the event loop's next
 * turn. Each connection's record is a child of its socket and reaches the view through FSelf,
 * which is null once the view is being destroyed.
 */
#include "WebView.h"

#include "AlarmCommands.h"
#include "AlarmModel.h"
#include "CommandExecutor.h"
#include "ConfigurationDocument.h"
#include "PanelModel.h"
#include "PanelSession.h"
#include "Postrel.h"
#include "ProtocolWords.h"
#include "RemoteCommands.h"
#include "ResponsePacket.h"
#include "StationAddress.h"
#include "TNexoCmdProtocol5X.h"
#include "WebAccess.h"
#include "WebJson.h"
#include "WebStream.h"

#include <QAbstractHttpServer>
#include <QFile>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QWebSocket>

#include <stdexcept>

#include <unistd.h>

// Outside any namespace, as Q_INIT_RESOURCE needs.
static void initWebResources()
{
    Q_INIT_RESOURCE(web);
}

namespace {

// Hands each accepted descriptor to the view, which makes the socket or refuses it.
class Listener : public QTcpServer
{
public:
    // Must be set before listen(), as incomingConnection calls it without a check. A null result
    // means the descriptor was refused, and nothing is queued for the server.
    std::function<QTcpSocket *(qintptr)> make;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        if (QTcpSocket *socket = make(descriptor))
            addPendingConnection(socket);
    }
};

// Every complete request goes to the view, which routes it itself.
class HttpServer : public QAbstractHttpServer
{
public:
    // Set before the server is bound to a listener, since handleRequest calls it unchecked. It
    // answers on the socket itself, now or later.
    std::function<void(const QHttpServerRequest &, QTcpSocket *)> handler;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        handler(request, socket);
        return true;
    }
    // The base class asks for this when handleRequest returns false, which it does not do here;
    // unknown paths get their 404 from route().
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}
};

// The words for the status line. 101 is not among them because the WebSocket server answers a
// handshake itself. A status added elsewhere without a case here goes out as "Status", which still
// makes a well-formed line.
QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Status";
    }
}

const QByteArray JsonType = "application/json";

QByteArray jsonBytes(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

// Whatever is not Operate reads as view, so callers must have turned WebRole::None away first.
QString roleName(WebRole role)
{
    return role == WebRole::Operate ? QStringLiteral("operate") : QStringLiteral("view");
}

// Compared as written, so "get" is unknown. A known method that a path does not take, such as
// DELETE on the login path, passes this list and gets its 405 from route(), with an Allow header.
const QList<QByteArray> KnownMethods = {"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "PATCH"};

} // namespace

// An answer before it is written. Status 0 means that nothing is to be sent now; handle() then
// leaves the socket alone, and whoever took the request over answers it.
struct WebView::Reply
{
    int status = 200;
    QByteArray type = JsonType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool close = false;
    // The body is kept even for HEAD, so that send() can state the length a GET would have; send()
    // then leaves the body itself out.
    bool headOnly = false;
    // For the event log when refused: the kind and the text (empty: not logged).
    QString kind;
    QString logText;

    static Reply make(int status, const QByteArray &type, const QByteArray &body, bool headOnly = false)
    {
        Reply r;
        r.status = status;
        r.type = type;
        r.body = body;
        r.headOnly = headOnly;
        return r;
    }
    static Reply json(int status, const QJsonObject &o) { return make(status, JsonType, jsonBytes(o)); }
    // The same text goes to the client as the JSON error and to the event log, where kind limits
    // repeats.
    static Reply error(int status, const QString &kind, const QString &text)
    {
        Reply r = make(status, JsonType, webjson::error(text));
        r.kind = kind;
        r.logText = text;
        return r;
    }
    // Nothing now: the answer follows later.
    static Reply later() { return make(0, {}, {}); }
};

// What the view follows of one connection, a child of its socket, gone with it.
struct WebView::Connection : QObject
{
    // The record holds the shared pointer to the view and not the view's address, because a socket
    // may be deleted after the view began to go; the destructor looks through it first.
    Connection(QTcpSocket *socket, std::shared_ptr<WebView *> view, const QHostAddress &address)
        : QObject(socket)
        , socket(socket)
        , view(std::move(view))
        , address(address)
    {
        // The next line needs this->view: the parameter of the same name was moved from and is
        // empty by now.
        idle.start();
        (*this->view)->FConnections.insert(this);
    }
    ~Connection() override
    {
        if (WebView *v = *view)
            v->FConnections.remove(this);
    }
    // A request the server completed: a chunked body ends there.
    void requestDone()
    {
        idle.restart();
        // The end of a chunked body is seen by the server alone, so its state is reset here. A
        // body with a Content-Length was counted down in take() and needs nothing.
        if (chunked) {
            headDone = chunked = false;
            bodyBytes = 0;
        }
    }

    // Follows the requests in data, as it arrives, before the server parses it:
    // each request's line and headers, then its body by Content-Length (a
    // chunked body until the server completes the request). The refusal of a
    // request past a bound, or of one that is no HTTP/1 request.
    std::optional<Reply> take(QByteArrayView data)
    {
        // One read may hold the rest of a body, a whole request and the start of another, so the
        // loop goes on until the data is used up. After an upgrade header it stops following the
        // connection.
        while (!data.isEmpty() && !upgrading) {
            if (headDone && chunked) {
                // Counts the raw bytes, the chunks' size lines and line ends included, so the
                // bound is met a little before the decoded body reaches it.
                bodyBytes += data.size();
                if (bodyBytes > MaxBodyBytes)
                    return tooLarge(tr("The request's body exceeds %1 bytes").arg(MaxBodyBytes));
                return std::nullopt;
            }
            if (headDone) {
                // With 10 bytes left and 4 arriving, 6 stay left and headDone remains true. If 8
                // arrive next, 6 end the body and the other 2 begin the next request's head.
                const qsizetype n = qsizetype(std::min<qint64>(bodyLeft, data.size()));
                bodyLeft -= n;
                data = data.sliced(n);
                headDone = bodyLeft > 0;
                continue;
            }
            // Empty lines before a request line are allowed, and skipped.
            while (head.isEmpty() && (data.startsWith('\n') || data.startsWith("\r\n")))
                data = data.sliced(data.startsWith('\n') ? 1 : 2);
            if (data.isEmpty())
                break;
            // How much of the head came with earlier reads. It turns a position in head back into
            // one in data: with 30 bytes held and the blank line found at 50, the head ends after
            // 50 + 4 - 30 = 24 bytes of data.
            const qsizetype before = head.size();
            // Takes no more than the longest allowed head and its 4 closing bytes, so a client
            // cannot make head grow without bound. What is taken beyond this head's end is still
            // in data and is read again as body or as the next request.
            head += data.first(std::min(MaxHeaderBytes + 4 - before, data.size()));
            if (std::optional<Reply> r = checkRequestLine())
                return r;
            const qsizetype end = head.indexOf("\r\n\r\n");
            if (end < 0 || end > MaxHeaderBytes) {
                // An unfinished head within the bound waits in head for the next read; one past it
                // is refused without waiting for its end.
                if (head.size() > MaxHeaderBytes)
                    return tooLarge(tr("The request's headers exceed %1 bytes").arg(MaxHeaderBytes));
                return std::nullopt;
            }
            data = data.sliced(end + 4 - before);
            // Given only when the head is complete, so that the refusal answers a request. A
            // malformed request line gets its own refusal before this.
            if (deny)
                return deny;
            bodyLeft = 0;
            // The request line goes through the loop too and matches no name: without a colon,
            // name is the whole line. Splitting at the line feed leaves a carriage return, which
            // trimmed() takes off.
            for (const QByteArray &line : head.first(end).split('\n')) {
                const qsizetype colon = line.indexOf(':');
                const QByteArray name = line.left(colon).trimmed().toLower();
                const QByteArray value = line.mid(colon + 1).trimmed().toLower();
                if (name == "content-length")
                    bodyLeft = value.toLongLong();
                else if (name == "transfer-encoding")
                    chunked = value.contains("chunked");
                else if (name == "upgrade")
                    upgrading = true; // the stream's frames are no requests
            }
            // Refused by the announced length, before the body has to arrive.
            if (bodyLeft > MaxBodyBytes)
                return tooLarge(tr("The request's body exceeds %1 bytes").arg(MaxBodyBytes));
            // Ready for the next request. Without a body headDone stays false, and the next bytes
            // begin a new head.
            head.clear();
            lineChecked = false;
            bodyBytes = 0;
            headDone = chunked || bodyLeft > 0;
        }
        return std::nullopt;
    }

    QTcpSocket *socket;
    std::shared_ptr<WebView *> view;
    QHostAddress address;
    // The current request's head as far as it has arrived; empty between requests.
    QByteArray head;
    bool lineChecked = false;
    // True while a request's body is being followed, false while its head is.
    bool headDone = false;
    bool chunked = false;
    bool upgrading = false;
    qint64 bodyLeft = 0;
    qint64 bodyBytes = 0;
    // What the server left unread after its last turn: it sees those bytes again,
    // this view not.
    qint64 leftover = 0;
    // Answered with a refusal and closing: what the server still parses is ignored.
    bool refused = false;
    // Refused from the start (not an allowed client, too many connections): the
    // refusal answers its first request.
    std::optional<Reply> deny;
    // Taken over by the stream.
    bool stream = false;
    QElapsedTimer idle;

private:
    static Reply tooLarge(const QString &text) { return Reply::error(413, QStringLiteral("too-large"), text); }
    // The request line, METHOD TARGET HTTP/1.x, once it is in (or 1 KiB without it).
    std::optional<Reply> checkRequestLine()
    {
        // Called after each piece of the head, but judges the line once per request. "GET /ap" has
        // no line end and is short, so it waits; when "p.js HTTP/1.1" and the line end follow, the
        // line has its three parts and passes.
        const qsizetype lineEnd = head.indexOf("\r\n");
        if (lineChecked || (lineEnd < 0 && head.size() <= 1024))
            return std::nullopt;
        lineChecked = true;
        // Split at single blanks, so two blanks in a row make a fourth part and are refused. With
        // no line end after more than 1024 bytes the request is refused whatever they hold, which
        // stops a client that speaks another protocol early.
        const QList<QByteArray> parts = head.left(lineEnd < 0 ? 1024 : lineEnd).split(' ');
        if (lineEnd < 0 || parts.size() != 3 || !parts.at(2).startsWith("HTTP/1.") || parts.at(1).isEmpty())
            return Reply::error(400, QStringLiteral("malformed"), tr("The request is no HTTP/1 request"));
        if (!KnownMethods.contains(parts.at(0)))
            return Reply::error(405, QStringLiteral("method"),
                                tr("The method %1 is not known here").arg(QString::fromLatin1(parts.at(0))));
        return std::nullopt;
    }
};

// Null for a socket that has no record, such as one handed to the stream, whose record
// acceptStream deleted. Callers check for it.
WebView::Connection *WebView::connectionOf(QTcpSocket *socket)
{
    // A plain object without a meta-object of its own: found by its C++ type.
    for (QObject *child : socket->children()) {
        if (auto *c = dynamic_cast<Connection *>(child))
            return c;
    }
    return nullptr;
}

WebView::WebView(PanelSession &session, QObject *parent)
    : QObject(parent)
    , FSession(session)
    , FSelf(std::make_shared<WebView *>(this))
{
    initWebResources();
    FClock.start();
    FStatus = tr("Off");
    registerSection();
    TNexoCmdProtocol5X &protocol = session.protocol();
    connect(&protocol, &TNexoCmdProtocol5X::OnError, this,
            [this](int id, const QString &) { ++FCounters.protocolErrors[id]; });
    // The server opens when the control does: after the file was applied.
    const auto follow = [this, &protocol] {
        // The status changes many times while the control runs. FControlStarted lets the first
        // start through alone, so a view stopped by stop() is not opened again by a later status.
        if (!FControlStarted && protocol.transport() && protocol.transport()->isStarted()) {
            FControlStarted = true;
            start();
        }
    };
    connect(&protocol, &TNexoCmdProtocol5X::statusChanged, this, follow);
    // A connection may outlast its idle limit by up to about a second, until the next turn. The
    // timer runs between open() and close().
    FSweep.setInterval(1000);
    connect(&FSweep, &QTimer::timeout, this, &WebView::sweep);
}

// The shared pointer is cleared before close() deletes the sockets, so the records' destructors no
// longer touch FConnections. The section goes as well, because its callbacks hold this view.
WebView::~WebView()
{
    *FSelf = nullptr;
    FSession.document().removeSections(this);
    close();
}

void WebView::registerSection()
{
    ConfigurationDocument::Section section;
    section.name = WebSettings::SectionName;
    section.written = ConfigurationDocument::Section::Written::WhenReadOrUsed;
    // Settings that equal the defaults count as unused.
    section.used = [this] { return FSettings != WebSettings{}; };
    // The result can be ignored, since the default settings pass the check.
    section.reset = [this] { setSettings(WebSettings{}); };
    section.save = [this] { return webSettingsToBag(FSettings); };
    // Reads onto the defaults, not onto the current settings, so a key the text lacks does not
    // keep its old value. A problem is raised as an exception, since the callback has no result to
    // return it in, and the settings stay as they were.
    section.load = [this](const QString &text) {
        if (const std::optional<QString> problem = setSettings(webSettingsFromBag(text)))
            throw std::runtime_error(problem->toStdString());
    };
    // After the bridge's section, before the limits.
    FSession.document().addSection(this, PanelSession::SectionOrder::Bridge + 1, std::move(section));
}

// Returns what is wrong and leaves the settings untouched, or takes them over and returns nothing.
// Nothing is also returned when they equal the current ones; then no signal is sent.
std::optional<QString> WebView::setSettings(const WebSettings &settings)
{
    if (std::optional<QString> problem = checkWebSettings(settings))
        return problem;
    WebSettings s = settings;
    // Filled in before the comparison below, so enabled settings with an empty token count as a
    // change: the new token differs from the one in use.
    if (s.enabled) {
        if (s.viewToken.isEmpty())
            s.viewToken = generateWebToken();
        if (s.operateToken.isEmpty())
            s.operateToken = generateWebToken();
    }
    if (s == FSettings)
        return std::nullopt;
    FSettings = s;
    // Before start() and after stop() the settings are just stored, and the next open() reads
    // them.
    if (FWanted)
        restartLater();
    Q_EMIT settingsChanged();
    return std::nullopt;
}

void WebView::restartLater()
{
    // On the loop's next turn: a file's reload resets the section and loads it
    // again, and a server whose settings end as they were goes on as it was.
    if (FRestartPending)
        return;
    // Several changes within one turn end in one restart. In a reload, the reset switches the view
    // off and the load switches it on again; the timer then compares the final settings with
    // FOpened and may find nothing to do.
    FRestartPending = true;
    QTimer::singleShot(0, this, [this] {
        FRestartPending = false;
        if (!FWanted)
            return;
        if (FServer && listensAsSet()) {
            // Streams opened with a token that is gone end; a request asks with each.
            if (FSettings.viewToken != FOpened.viewToken || FSettings.operateToken != FOpened.operateToken)
                FStream->closeAll();
            // The tokens must be noted here as well, or the next change would be compared with
            // tokens already replaced and close the streams again.
            FOpened = FSettings;
            return;
        }
        // Reached with no server too, for instance after a port was taken: changed settings are
        // then tried at once.
        close();
        open();
    });
}

// Compares what the listener and its TLS setup were built from. The tokens are left out on
// purpose: they are looked up in FSettings with each request, so a new token needs no new
// listener.
bool WebView::listensAsSet() const
{
    const WebSettings &a = FOpened, &b = FSettings;
    return a.enabled == b.enabled && a.address == b.address && a.port == b.port
           && a.certificateFile == b.certificateFile && a.keyFile == b.keyFile;
}

// Replaces both tokens in one step. Requests are checked against the new ones at once; streams
// opened with the old ones end when restartLater's turn comes.
void WebView::renewTokens()
{
    WebSettings s = FSettings;
    s.viewToken = generateWebToken();
    s.operateToken = generateWebToken();
    setSettings(s);
}

void WebView::start()
{
    FWanted = true;
    // An open() that failed leaves FServer null, so calling start() again makes another attempt.
    if (!FServer)
        open();
}

void WebView::stop()
{
    // Cleared first: a restart still waiting for its turn looks at it and does not open the server
    // again.
    FWanted = false;
    close();
}

bool WebView::isListening() const
{
    return FListener && static_cast<QTcpServer *>(FListener.data())->isListening();
}

quint16 WebView::port() const
{
    return isListening() ? static_cast<QTcpServer *>(FListener.data())->serverPort() : 0;
}

// An empty URL while not listening. The scheme follows FTlsOn, set when the server opened, and not
// the current settings, which may have changed since.
QUrl WebView::address() const
{
    if (!isListening())
        return {};
    QUrl url;
    url.setScheme(FTlsOn ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(FSettings.address);
    url.setPort(port());
    url.setPath(QStringLiteral("/"));
    return url;
}

// A copy of the view's own counters, with the figures kept by the session, the protocol and the
// stream filled in at the moment of the call.
WebCounters WebView::counters() const
{
    WebCounters c = FCounters;
    const PacketTransport *transport = FSession.protocol().transport();
    c.packetsReceived = FSession.packetsReceived();
    c.answersSent = FSession.commands().answersSent();
    c.mqttReceived = FSession.mqtt().messagesReceived();
    c.mqttPublished = FSession.mqtt().messagesPublished();
    // No transport means no stations. The stream is tested in the same way below, as it exists
    // only while the server is open.
    c.stations = transport ? int(transport->stations().size()) : 0;
    c.eventLogEntries = quint64(FSession.protocol().eventLog()->count());
    c.streamClients = FStream ? FStream->clientCount() : 0;
    c.streamClientsDropped = FCounters.streamClientsDropped;
    return c;
}

void WebView::setStatus(const QString &status)
{
    if (status == FStatus)
        return;
    FStatus = status;
    Q_EMIT statusChanged();
}

// Expects everything closed. Each early return leaves FServer null and a status that tells why,
// and the members are set only after listening succeeded.
void WebView::open()
{
    if (!FSettings.enabled) {
        setStatus(tr("Off"));
        return;
    }
    // Noted before the attempt: these are the settings that later changes are compared with.
    FOpened = FSettings;
    FTlsOn = FSettings.tls();
    if (FTlsOn) {
        const QList<QSslCertificate> chain = QSslCertificate::fromPath(FSettings.certificateFile);
        QFile keyFile(FSettings.keyFile);
        QSslKey key;
        if (keyFile.open(QIODevice::ReadOnly)) {
            const QByteArray pem = keyFile.readAll();
            // The file does not tell this constructor its algorithm, so RSA is tried first and
            // elliptic curve after it. A file that holds neither leaves the key null and is
            // reported below.
            key = QSslKey(pem, QSsl::Rsa);
            if (key.isNull())
                key = QSslKey(pem, QSsl::Ec);
        }
        if (chain.isEmpty() || key.isNull()) {
            const QString why = chain.isEmpty() ? tr("no certificate in %1").arg(FSettings.certificateFile)
                                                : tr("no private key in %1").arg(FSettings.keyFile);
            setStatus(tr("Not listening: %1").arg(why));
            FSession.protocol().eventLog()->append(EventLogEntry::Direction::Error, tr("Web view"), FStatus);
            return;
        }
        FTls = QSslConfiguration::defaultConfiguration();
        FTls.setLocalCertificateChain(chain);
        FTls.setPrivateKey(key);
        // Browsers are not asked for a certificate of their own; the token tells who may do what.
        FTls.setPeerVerifyMode(QSslSocket::VerifyNone);
    }

    auto server = std::make_unique<HttpServer>();
    server->handler = [this](const QHttpServerRequest &request, QTcpSocket *socket) { handle(request, socket); };
    auto *listener = new Listener;
    // Set before listen(). The connections themselves arrive through the event loop, after
    // FListener below has been set, and accept() relies on that when it makes the sockets its
    // children.
    listener->make = [this](qintptr descriptor) { return accept(descriptor); };
    if (!listener->listen(QHostAddress(FSettings.address), quint16(FSettings.port))) {
        setStatus(
            tr("Not listening on %1:%2: %3").arg(FSettings.address).arg(FSettings.port).arg(listener->errorString()));
        FSession.protocol().eventLog()->append(EventLogEntry::Direction::Error, tr("Web view"), FStatus);
        delete listener;
        return;
    }
    listener->setMaxPendingConnections(MaxConnections);
    server->bind(listener);
    // After the server took its new sockets and began to read them: what it
    // leaves unread after each turn is noted after its own reading.
    connect(listener, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // The sockets accepted since the last turn. The pointers are guarded, because a socket may
        // be gone before this runs. The three readers of a socket then run in the order they were
        // connected: received(), the server, and this one, which notes the rest.
        for (const QPointer<QTcpSocket> &socket : std::as_const(FUnwired)) {
            if (Connection *c = socket ? connectionOf(socket) : nullptr)
                connect(socket, &QTcpSocket::readyRead, c,
                        [c, socket = socket.data()] { c->leftover = socket->bytesAvailable(); });
        }
        FUnwired.clear();
    });
    FListener = listener;
    FStream = std::make_unique<WebStream>(FSession.model(), &FSession.alarms());
    connect(FStream.get(), &WebStream::clientDropped, this, [this](const QString &peer) {
        ++FCounters.streamClientsDropped;
        // The peer is an address, a colon and a port. Cutting off the last field alone keeps the
        // colons of an IPv6 address: "::1:5000" gives "::1".
        log(QStringLiteral("stream-dropped"), QHostAddress(peer.section(u':', 0, -2)),
            tr("Stream client %1 dropped: more than %2 bytes waited for it").arg(peer).arg(WebStream::MaxQueuedBytes));
    });
    HttpServer *http = server.get();
    // Taken on the loop's next turn: the WebSocket server still reads the
    // socket after it announced it, and a stream refused and closed at once
    // would have it read a closed device.
    connect(http, &QAbstractHttpServer::newWebSocketConnection, this, [this, http] {
        // The timer's context is the server, so a turn still waiting is dropped when close()
        // deletes it. One turn takes every stream pending then, and a later turn may find none.
        QTimer::singleShot(0, http, [this, http] {
            while (http->hasPendingWebSocketConnections())
                acceptStream(http->nextPendingWebSocketConnection());
        });
    });
    FServer = std::move(server);
    FSweep.start();
    // Last, since address() gives an empty URL until FListener is set.
    setStatus(tr("Listening on %1").arg(address().toString()));
}

void WebView::close()
{
    FSweep.stop();
    // The stream goes first, while the rest still stands. Its sockets no longer belong to the
    // listener, so deleting the server would not close them.
    if (FStream)
        FStream->closeAll();
    FStream.reset();
    // The listener and its sockets go with the server, the connections' records with them.
    FServer.reset();
    // Records remove themselves as their sockets go, but not while the view is being destroyed;
    // clearing the set covers that case too.
    FConnections.clear();
    FUnwired.clear();
    if (FSettings.enabled)
        setStatus(tr("Closed"));
    else
        setStatus(tr("Off"));
}

// The list is parsed at each call, so a changed one applies from the next connection or stream on,
// without a restart.
bool WebView::allowed(const QHostAddress &address) const
{
    // The control's list, as it applies it: one that cannot be read lets nobody in.
    const std::optional<ClientAllowList> list = ClientAllowList::parse(FSession.protocol().settings().allowedClients);
    return list && list->allows(address);
}

// Makes the socket for a new connection, or returns null when it gets none. A connection that is
// unwelcome but below the hard bound still gets its socket, with the refusal stored in deny, so
// that the client reads a reason and not just a closed connection.
QTcpSocket *WebView::accept(qintptr descriptor)
{
    // The stream's clients are not among the connections (they have a bound
    // of their own); the bound of an address counts them too.
    const int total = int(FConnections.size());
    // Past this, a flood gets no socket at all: the descriptor is closed at once.
    if (total >= 2 * MaxConnections) {
        ++FCounters.connectionsRefused;
        ::close(int(descriptor));
        return nullptr;
    }
    QTcpSocket *socket = FTlsOn ? new QSslSocket(FListener) : new QTcpSocket(FListener);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return nullptr;
    }
    // The kernel holds little for a client that does not read; the rest waits
    // where the stream can see it (and drop the client).
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 128 * 1024);
    const QHostAddress address = socket->peerAddress();
    // This connection is not in the count yet, hence the >= below: with a bound of 8, the ninth is
    // refused. The tolerant comparison counts an IPv4 address and its IPv6-mapped form as one.
    int fromAddress = 0;
    for (const Connection *c : std::as_const(FConnections))
        fromAddress += c->address.isEqual(address, QHostAddress::TolerantConversion) ? 1 : 0;
    fromAddress += FStream ? FStream->clientsFrom(address) : 0;
    auto *connection = new Connection(socket, FSelf, address);
    // Only stored here. take() returns it when the first request's head is in, which with TLS is
    // after the handshake. The allow-list comes first, so a client that is not on it learns
    // nothing about the load.
    if (!allowed(address)) {
        connection->deny = Reply::error(403, QStringLiteral("not-allowed"),
                                        tr("%1 is not among the allowed clients").arg(address.toString()));
    } else if (total >= MaxConnections) {
        connection->deny = Reply::error(503, QStringLiteral("too-many"),
                                        tr("All %1 connections are taken").arg(MaxConnections));
    } else if (fromAddress >= MaxConnectionsPerAddress) {
        connection->deny = Reply::error(429, QStringLiteral("too-many"),
                                        tr("%1 holds %2 connections, the most one address may hold")
                                            .arg(address.toString())
                                            .arg(MaxConnectionsPerAddress));
    }
    if (connection->deny)
        ++FCounters.connectionsRefused;
    // Connected before the server's own reading: the bounds are checked on what
    // arrived before the server parses it.
    connect(socket, &QTcpSocket::readyRead, connection, [this, socket] { received(socket); });
    // The reader that notes leftover is connected later, when the server has connected its own.
    FUnwired.append(socket);
    // Started before the socket is queued. From here readyRead and peek() deal in decrypted bytes,
    // so take() follows the requests in the same way with and without TLS.
    if (auto *ssl = qobject_cast<QSslSocket *>(socket)) {
        ssl->setSslConfiguration(FTls);
        ssl->startServerEncryption();
    }
    return socket;
}

void WebView::received(QTcpSocket *socket)
{
    Connection *c = connectionOf(socket);
    // No record means the stream took the socket over. After a refusal nothing more is followed,
    // so a second refusal is not sent.
    if (!c || c->refused)
        return;
    c->idle.restart();
    // What arrived since the server's last turn; it reads after this.
    const QByteArray buffered = socket->peek(socket->bytesAvailable());
    // peek() leaves the bytes for the server, so those it did not read last time show up again and
    // are skipped. With 40 left over and 20 new, peek() gives 60 and take() gets the last 20;
    // counting the 40 twice would upset the body count.
    if (std::optional<Reply> refusal =
            c->take(QByteArrayView(buffered).sliced(std::min<qsizetype>(c->leftover, buffered.size())))) {
        // Set before the answer is sent: the server still parses the bytes after this, and
        // handle() must then ignore the request.
        c->refused = true;
        refusal->close = true;
        send(socket, *refusal);
    }
}

void WebView::sweep()
{
    // A copy, because a record removes itself from FConnections when its socket goes, which would
    // disturb a loop over the set.
    const QList<Connection *> all(FConnections.cbegin(), FConnections.cend());
    for (Connection *c : all) {
        if (!c->stream && c->idle.elapsed() > IdleTimeoutMs) {
            // Kept apart from the record before the abort, so the lines after it no longer depend
            // on c.
            QTcpSocket *socket = c->socket;
            socket->abort();
            socket->deleteLater();
        }
    }
}

// Takes each request the server completed, has it routed and sends the answer.
void WebView::handle(const QHttpServerRequest &request, QTcpSocket *socket)
{
    Connection *c = connectionOf(socket);
    if (c) {
        if (c->refused)
            return;
        // Before routing, so the state is ready for the connection's next request and the idle
        // time counts from here.
        c->requestDone();
    }
    Reply reply;
    try {
        reply = route(request, socket);
    } catch (const std::exception &e) {
        // Nothing the panel raises may cross the event loop.
        reply = Reply::error(500, QStringLiteral("internal"), QString::fromUtf8(e.what()));
    }
    // The request was handed on: pressButton answers it itself, or it is a handshake that
    // acceptStream gets.
    if (reply.status == 0)
        return;
    // HTTP/1.1 keeps a connection open unless one side says otherwise, so it is closed after the
    // answer just when the client asks.
    if (request.value("connection").toLower() == "close")
        reply.close = true;
    send(socket, reply);
}

// Writes a Reply as an HTTP/1.1 response. The view's plain HTTP answers go through here, so the
// count by status and the log entry are made in one place.
void WebView::send(QTcpSocket *socket, const Reply &reply)
{
    ++FCounters.responses[reply.status];
    if (!reply.kind.isEmpty())
        log(reply.kind, socket->peerAddress(), reply.logText);
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonOf(reply.status) + "\r\n";
    out += "Content-Type: " + reply.type + "\r\n";
    // The connection may stay open, so the client needs the length to know where the answer ends.
    // For HEAD it is the length of the body left out below.
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n";
    for (const auto &[name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    if (reply.close)
        out += "Connection: close\r\n";
    out += "\r\n";
    if (!reply.headOnly)
        out += reply.body;
    socket->write(out);
    // Closes after the bytes just written have gone out; abort() would throw them away.
    if (reply.close)
        socket->disconnectFromHost();
}

// Logs a refusal at most once per LogRepeatMs for a kind and a client. The kind serves as part of
// the key and is not written, so a wrong token and a cross-site request from one address are
// logged separately.
void WebView::log(const QString &kind, const QHostAddress &client, const QString &text)
{
    const QString key = kind + u' ' + client.toString();
    const qint64 now = FClock.elapsed();
    const auto it = FLogged.constFind(key);
    // A repeat that is skipped does not renew the time, so a client refused again and again still
    // shows up once per interval.
    if (it != FLogged.cend() && now - *it < LogRepeatMs)
        return;
    // Bounded: a flood from many addresses forgets the older ones.
    if (FLogged.size() >= 1024)
        FLogged.clear();
    FLogged.insert(key, now);
    FSession.protocol().eventLog()->append(EventLogEntry::Direction::Error, tr("Web %1").arg(client.toString()), text);
}

WebView::Reply WebView::serveFile(const QString &name, const QByteArray &type, bool head)
{
    // Reads from the program's resources. The name comes from the fixed table in route(), not from
    // the request's path.
    QFile file(QStringLiteral(":/web/page/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return Reply::error(404, QStringLiteral("not-found"), tr("No such file"));
    Reply r = Reply::make(200, type, file.readAll(), head);
    // The page's own files only, no inline script: a text that got into the
    // markup would still not run.
    r.headers = {{"Content-Security-Policy",
                  "default-src 'self'; connect-src 'self'; img-src 'self'; frame-ancestors 'none'; "
                  "base-uri 'none'; form-action 'self'"},
                 {"X-Frame-Options", "DENY"},
                 {"Referrer-Policy", "no-referrer"}};
    return r;
}

// Finds the path's handler from top to bottom. Requests that change the panel are checked for
// method, then origin, then role, and act after that. A path or method added here has to make the
// same checks itself, as nothing before the branches refuses a request for its role.
WebView::Reply WebView::route(const QHttpServerRequest &request, QTcpSocket *socket)
{
    using Method = QHttpServerRequest::Method;
    const Method method = request.method();
    // The server takes a WebSocket handshake over after this, whatever the
    // answer; acceptStream checks it then.
    if (request.value("upgrade").toLower() == "websocket")
        return Reply::later();
    // Left percent-encoded, so a slash inside a caption does not look like a path separator:
    // "A%2FB" stays one part and becomes "A/B" when the branch decodes it.
    const QString path = request.url().path(QUrl::FullyEncoded);
    const bool tls = FTlsOn;
    const auto wrongMethod = [&](const QByteArray &allow) {
        Reply r = Reply::error(405, QStringLiteral("method"),
                               tr("%1 takes %2 only").arg(path, QString::fromLatin1(allow)));
        r.headers.append(qMakePair(QByteArray("Allow"), allow));
        return r;
    };
    // Found once for the request, against the current settings. A bearer token is taken before the
    // cookie, and the cookie is not tried when a bearer token turns out wrong.
    const WebRole role = [&] {
        QByteArray token = webaccess::bearerToken(request.value("authorization"));
        if (token.isEmpty())
            token = webaccess::cookieToken(request.value("cookie"));
        return webaccess::roleOfToken(token, FSettings);
    }();
    // The role a request needs; a refusal when it has less.
    const auto refusal = [&](WebRole need) -> std::optional<Reply> {
        // 401 means that no valid token came, and the kind tells a wrong one from none at all. A
        // valid view token where operate is needed gets 403 below.
        if (role == WebRole::None) {
            const bool presented = !request.value("authorization").isEmpty()
                                   || !webaccess::cookieToken(request.value("cookie")).isEmpty();
            Reply r = Reply::error(401, presented ? QStringLiteral("token-wrong") : QStringLiteral("token-missing"),
                                   presented ? tr("The token is wrong") : tr("A token is needed"));
            r.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Bearer realm=\"orvane\"")));
            return r;
        }
        if (need == WebRole::Operate && role != WebRole::Operate)
            return Reply::error(403, QStringLiteral("role"), tr("Changing the panel needs the operate token"));
        return std::nullopt;
    };
    // A browser adds the cookie to requests by itself, even to those another site's page causes,
    // so the token alone does not show that the user meant the request. Used for the requests that
    // log in or out or change the panel, not for reads.
    const auto crossSite = [&]() -> std::optional<Reply> {
        if (webaccess::sameOrigin(request.value("origin"), request.value("sec-fetch-site"), request.value("host"), tls))
            return std::nullopt;
        return Reply::error(403, QStringLiteral("origin"), tr("Cross-site requests may not change the panel"));
    };
    const bool read = method == Method::Get || method == Method::Head;

    struct File
    {
        const char *path;
        const char *name;
        const char *type;
    };
    // Matched by exact path and served without asking for a role.
    static const File files[] = {{"/", "index.html", "text/html; charset=utf-8"},
                                 {"/index.html", "index.html", "text/html; charset=utf-8"},
                                 {"/app.js", "app.js", "text/javascript; charset=utf-8"},
                                 {"/style.css", "style.css", "text/css; charset=utf-8"}};
    for (const File &f : files) {
        if (path == QLatin1String(f.path))
            return read ? serveFile(QLatin1String(f.name), f.type, method == Method::Head) : wrongMethod("GET, HEAD");
    }

    if (path == QLatin1String("/login")) {
        if (method != Method::Post)
            return wrongMethod("POST");
        if (auto r = crossSite())
            return *r;
        return login(request);
    }
    if (path == QLatin1String("/logout")) {
        if (method != Method::Post)
            return wrongMethod("POST");
        if (auto r = crossSite())
            return *r;
        // Sends the login cookie with an empty token. There is no session to end here, as each
        // request brings its own token.
        Reply r = Reply::json(200, {{QStringLiteral("role"), QJsonValue::Null}});
        r.headers.append(qMakePair(QByteArray("Set-Cookie"), webaccess::loginCookie({}, tls)));
        return r;
    }
    if (path == QLatin1String("/metrics")) {
        if (!read)
            return wrongMethod("GET, HEAD");
        if (auto r = refusal(WebRole::View))
            return *r;
        // Composed in full for HEAD as well, since its length is needed. The role comes from the
        // same tokens as the API's.
        return Reply::make(200, "text/plain; version=0.0.4; charset=utf-8",
                           webmetrics::text(FSession.model(), counters(), &FSession.alarms()).toUtf8(),
                           method == Method::Head);
    }
    if (path == QLatin1String("/api/v1/panel")) {
        if (!read)
            return wrongMethod("GET, HEAD");
        if (auto r = refusal(WebRole::View))
            return *r;
        const bool history = request.query().queryItemValue(QStringLiteral("history")) == QLatin1String("1");
        Reply r = Reply::json(200, webjson::panel(FSession.model(), history, &FSession.alarms()));
        r.headOnly = method == Method::Head;
        return r;
    }
    if (path == QLatin1String("/api/v1/stream")) {
        // Handshakes left route() at the top, so a GET that gets here is a plain request.
        if (method != Method::Get)
            return wrongMethod("GET");
        return Reply::error(400, QStringLiteral("malformed"), tr("The stream needs a WebSocket handshake"));
    }
    const QLatin1String linesPrefix("/api/v1/lines/");
    if (path.startsWith(linesPrefix)) {
        const QString caption = QUrl::fromPercentEncoding(path.mid(linesPrefix.size()).toUtf8());
        // PUT is looked at before the read check, because this path takes both; it needs the
        // operate role, reading just the view role.
        if (method == Method::Put) {
            if (auto r = crossSite())
                return *r;
            if (auto r = refusal(WebRole::Operate))
                return *r;
            return setLine(request, caption);
        }
        if (!read)
            return wrongMethod("GET, HEAD, PUT");
        if (auto r = refusal(WebRole::View))
            return *r;
        const std::optional<int> index = FSession.model().findLine(caption);
        if (!index)
            return Reply::error(404, QStringLiteral("not-found"), tr("No line has the caption \"%1\"").arg(caption));
        Reply r = Reply::json(200, webjson::line(FSession.model(), *index,
                                                 request.query().queryItemValue(QStringLiteral("history"))
                                                     == QLatin1String("1"),
                                                 &FSession.alarms()));
        r.headOnly = method == Method::Head;
        return r;
    }
    const QLatin1String alarmsPath("/api/v1/alarms");
    if (path == alarmsPath) {
        if (!read)
            return wrongMethod("GET, HEAD");
        if (auto r = refusal(WebRole::View))
            return *r;
        Reply r = Reply::json(200, webjson::alarms(FSession.model(), FSession.alarms()));
        r.headOnly = method == Method::Head;
        return r;
    }
    // /api/v1/alarms/ack acknowledges every alarm, /api/v1/alarms/{caption}/ack one line's.
    if (path.startsWith(alarmsPath + u'/') && path.endsWith(QLatin1String("/ack"))) {
        // What stands between the prefix and "/ack". "/api/v1/alarms/ack" leaves nothing, which
        // means all alarms; "/api/v1/alarms/Pump%201/ack" leaves "/Pump%201", and without its
        // slash that decodes to the caption "Pump 1".
        const QString middle = path.mid(alarmsPath.size()).chopped(4);
        if (method != Method::Post)
            return wrongMethod("POST");
        if (auto r = crossSite())
            return *r;
        if (auto r = refusal(WebRole::Operate))
            return *r;
        // Says who acknowledged, by role and peer address, and is passed on with the command.
        const QString by = QStringLiteral("web %1 %2").arg(roleName(role), socket->peerAddress().toString());
        if (middle.isEmpty())
            return acknowledgeAll(by);
        return acknowledge(QUrl::fromPercentEncoding(middle.mid(1).toUtf8()), by);
    }
    const QLatin1String buttonsPrefix("/api/v1/buttons/");
    if (path.startsWith(buttonsPrefix) && path.endsWith(QLatin1String("/press"))) {
        bool ok = false;
        const int number = path.mid(buttonsPrefix.size()).chopped(6).toInt(&ok);
        if (!ok)
            return Reply::error(404, QStringLiteral("not-found"), tr("No such button"));
        if (method != Method::Post)
            return wrongMethod("POST");
        if (auto r = crossSite())
            return *r;
        if (auto r = refusal(WebRole::Operate))
            return *r;
        // Sends its own answer, at once or when the delivery's fate is known. The empty Reply
        // keeps handle() from writing a second one.
        pressButton(request, socket, number);
        return Reply::later();
    }
    return Reply::error(404, QStringLiteral("not-found"), tr("Nothing is at %1").arg(path));
}

WebView::Reply WebView::login(const QHttpServerRequest &request)
{
    // The body is the token, or a form's "token=...".
    QByteArray token = request.body().trimmed();
    // A form percent-encodes its value, so "token=ab%2Bc" means the token "ab+c". A bare token is
    // taken as it is, without the blanks or line end around it.
    if (token.startsWith("token="))
        token = QUrl::fromPercentEncoding(token.mid(6)).toLatin1();
    const WebRole role = webaccess::roleOfToken(token, FSettings);
    if (role == WebRole::None)
        return Reply::error(401, QStringLiteral("token-wrong"), tr("The token is wrong"));
    Reply r = Reply::json(200, {{QStringLiteral("role"), roleName(role)}});
    // The cookie holds the token the client just gave, so later requests get their role from it
    // without an Authorization header.
    r.headers.append(qMakePair(QByteArray("Set-Cookie"), webaccess::loginCookie(token, FTlsOn)));
    return r;
}

WebView::Reply WebView::setLine(const QHttpServerRequest &request, const QString &caption)
{
    const QByteArray body = request.body();
    // The whole body comes in one call, so a character cut off at its end counts as an error and
    // does not wait for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString value = decoder(body);
    if (decoder.hasError())
        return Reply::error(400, QStringLiteral("malformed"), tr("The value is no UTF-8 text"));
    if (request.value("content-type").startsWith("application/json")) {
        QJsonParseError error;
        // The brackets let a bare string or number through a parser that wants an array or object
        // on top: 12.5 is read as [12.5]. A body of "1,2" makes two elements, fails the size test
        // and is refused.
        const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &error);
        const QJsonValue v = doc.isArray() && doc.array().size() == 1 ? doc.array().at(0) : QJsonValue();
        const QJsonValue inner = v.isObject() ? v.toObject().value(QStringLiteral("value")) : v;
        if (error.error != QJsonParseError::NoError || !(inner.isString() || inner.isDouble()))
            return Reply::error(400, QStringLiteral("malformed"),
                                tr("The body is no JSON string, number or {\"value\": ...}"));
        // 17 significant digits keep a double's exact value, so the number 0.1 is set as
        // 0.10000000000000001. A JSON string is set as it was written.
        value = inner.isString() ? inner.toString() : QString::number(inner.toDouble(), 'g', 17);
    } else if (value.endsWith(QLatin1String("\r\n"))) {
        // Drops the one line end a plain text body may close with. Any other line break, one
        // inside a JSON string included, is refused below.
        value.chop(2);
    } else if (value.endsWith(u'\n')) {
        value.chop(1);
    }
    if (value.contains(u'\n') || value.contains(u'\r'))
        return Reply::error(400, QStringLiteral("malformed"), tr("A value is one line of text"));
    PanelModel &model = FSession.model();
    // Looked up here to choose the status and to name the line. The command runs even when the
    // caption is unknown, because its own answer is part of the 404.
    const std::optional<int> index = model.findLine(caption);
    // Exactly what SetValue does, its answer included.
    CommandExecutor executor(model, postrel::MaxSendQueueBytes);
    const std::optional<CommandAnswer> answer = executor.setValue({ValueRec{caption, value}});
    const QJsonValue answerText = answer ? QJsonValue(ResponseBody(answer->ResponseName, answer->Parameters))
                                         : QJsonValue(QJsonValue::Null);
    if (!index) {
        Reply r = Reply::json(404, {{QStringLiteral("error"), tr("No line has the caption \"%1\"").arg(caption)},
                                    {QStringLiteral("result"), QStringLiteral("Error")},
                                    {QStringLiteral("answer"), answerText}});
        r.kind = QStringLiteral("not-found");
        r.logText = tr("No line has the caption \"%1\"").arg(caption);
        return r;
    }
    ++FCounters.valuesSet;
    // Lines are numbered from 1 for the client, from 0 in the model.
    return Reply::json(200, {{QStringLiteral("line"), *index + 1},
                             {QStringLiteral("result"), QStringLiteral("OK")},
                             {QStringLiteral("answer"), answerText}});
}

WebView::Reply WebView::acknowledge(const QString &caption, const QString &by)
{
    const std::optional<int> index = FSession.model().findLine(caption);
    // Exactly what AckAlarm does, its answer included.
    AlarmCommands commands(FSession.alarms(), FSession.model());
    const std::optional<CommandAnswer> answer =
        commands.acknowledge({ValueRec{ProtocolWords::Value.toString(), caption}}, by);
    // The result below is read from behind the last equals sign, so a caption that holds one does
    // no harm: "A=B=OK;" gives "OK;" and, without its last character, "OK".
    const QString answerText = answer ? ResponseBody(answer->ResponseName, answer->Parameters) : QString();
    // The answer's one entry, "<caption>=<result>;".
    const QString result = answer ? answer->Parameters.section(u'=', -1).chopped(1) : QString();
    if (!index) {
        const QString text = tr("No line has the caption \"%1\"").arg(caption);
        Reply r = Reply::json(404, {{QStringLiteral("error"), text},
                                    {QStringLiteral("result"), result},
                                    {QStringLiteral("answer"), answerText}});
        r.kind = QStringLiteral("not-found");
        r.logText = text;
        return r;
    }
    QJsonObject o{{QStringLiteral("line"), *index + 1},
                  {QStringLiteral("result"), result},
                  {QStringLiteral("answer"), answerText}};
    if (result == ProtocolWords::OK) {
        ++FCounters.alarmsAcknowledged;
        return Reply::json(200, o);
    }
    // In no alarm, or acknowledged before: nothing changed.
    const bool before = result == ProtocolWords::AlreadyAcknowledged;
    const QString text = before ? tr("The alarm of \"%1\" was acknowledged before").arg(caption)
                                : tr("The line \"%1\" is in no alarm").arg(caption);
    // Added to the same object, so the 409 still tells the line, the result and the command's
    // answer beside the error.
    o.insert(QStringLiteral("error"), text);
    Reply r = Reply::json(409, o);
    r.kind = before ? QStringLiteral("acknowledged-before") : QStringLiteral("not-in-alarm");
    r.logText = text;
    return r;
}

WebView::Reply WebView::acknowledgeAll(const QString &by)
{
    AlarmCommands commands(FSession.alarms(), FSession.model());
    const std::optional<CommandAnswer> answer = commands.acknowledge({ValueRec{ProtocolWords::All.toString(), {}}}, by);
    // Parameters that end in "=3;" give 3. With nothing to acknowledge the count is 0 and the
    // request still gets a 200.
    const int count = answer ? answer->Parameters.section(u'=', -1).chopped(1).toInt() : 0;
    FCounters.alarmsAcknowledged += quint64(count);
    return Reply::json(200, {{QStringLiteral("acknowledged"), count},
                             {QStringLiteral("answer"),
                              answer ? ResponseBody(answer->ResponseName, answer->Parameters) : QString()}});
}

void WebView::pressButton(const QHttpServerRequest &request, QTcpSocket *socket, int number)
{
    // Read now, because handle() does not see this answer and so cannot set close on it.
    const bool close = request.value("connection").toLower() == "close";
    const PanelModel &model = FSession.model();
    // The range is tested first, as button() is asked with number - 1. Buttons are numbered from 1
    // in the path.
    if (number < 1 || number > model.buttonCount() || model.button(number - 1).Caption.isEmpty()
        || model.button(number - 1).Command.isEmpty()) {
        Reply r = Reply::error(404, QStringLiteral("not-found"), tr("Button %1 has no command").arg(number));
        r.close = close;
        send(socket, r);
        return;
    }
    ++FCounters.buttonsPressed;
    // The answer is the delivery's fate. With the bridge on, the session reports
    // what the broker took first and the fate after; that first report is known
    // by its text and not answered.
    struct Press
    {
        // Guarded, as the client may hang up while the command is on its way; the answer is then
        // dropped.
        QPointer<QTcpSocket> socket;
        // The timeout and the delivery's report both end in the lambda below. The first sets this,
        // and the second then does nothing, so the client gets one answer.
        bool answered = false;
        bool close = false;
        QTimer timeout;
    };
    auto press = std::make_shared<Press>();
    press->socket = socket;
    press->close = close;
    // The first report's text up to the broker's part, in the same translation. The callback
    // compares the beginnings, so this must stay the same sentence the session uses.
    const QString early = PanelSession::tr("TCP: not delivered yet\nMQTT: %1").arg(QString());
    const auto answer = [this, press, number](int status, bool sent, const QString &detail) {
        if (press->answered)
            return;
        press->answered = true;
        press->timeout.stop();
        if (!press->socket)
            return;
        Reply r = Reply::json(status, {{QStringLiteral("button"), number},
                                       {QStringLiteral("sent"), sent},
                                       {QStringLiteral("detail"), detail}});
        r.close = press->close;
        send(press->socket, r);
    };
    press->timeout.setSingleShot(true);
    connect(&press->timeout, &QTimer::timeout, this,
            [answer] { answer(504, false, tr("What became of the command is not known yet")); });
    // Five seconds beyond the protocol's own timeout, in milliseconds: a timeout of 10 gives
    // 15000. The delivery can thus report its own failure before the 504, which says just that the
    // outcome is unknown.
    press->timeout.start((FSession.protocol().Timeout() + 5) * 1000);
    // The session may report after the view is gone. The callback tests this before it calls
    // answer, which uses the view directly.
    QPointer<WebView> self(this);
    try {
        FSession.deliverButton(number, model.button(number - 1).Command,
                               [answer, early, self](bool sent, const QString &detail) {
                                   if (!self || detail.startsWith(early))
                                       return;
                                   // 502 tells the client that the request was in order but the
                                   // command did not get through.
                                   answer(sent ? 200 : 502, sent, detail);
                               });
    } catch (const std::exception &) {
        // The refusal was reported (and answered) before it was raised again.
    }
}

// Checks a stream's client after the WebSocket server has already completed the handshake, and
// passes it on to FStream. The view role is enough, since the stream only sends.
void WebView::acceptStream(std::unique_ptr<QWebSocket> socket)
{
    const QHostAddress peer = socket->peerAddress();
    Connection *connection = nullptr;
    for (Connection *c : std::as_const(FConnections)) {
        // The WebSocket does not give out the socket under it, so its record is found by the
        // peer's address and port. The mark keeps sweep() from cutting it off as idle.
        if (c->socket->peerPort() == socket->peerPort() && c->address.isEqual(peer)) {
            c->stream = true;
            connection = c;
        }
    }
    const QNetworkRequest request = socket->request();
    // The handshake is done, so a refusal goes out as a close code with its reason and not as an
    // HTTP answer. send() is not involved, which is why the count and the log entry are made here.
    const auto refuse = [&](QWebSocketProtocol::CloseCode code, const QString &kind, const QString &why) {
        ++FCounters.responses[code == QWebSocketProtocol::CloseCodePolicyViolated ? 403 : 400];
        log(kind, peer, why);
        socket->close(code, why);
        socket.release()->deleteLater();
    };
    // Asked again, as the list may have changed since the connection was accepted.
    if (!allowed(peer))
        return refuse(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("not-allowed"),
                      tr("%1 is not among the allowed clients").arg(peer.toString()));
    if (socket->requestUrl().path() != QLatin1String("/api/v1/stream"))
        return refuse(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("not-found"),
                      tr("No stream is at %1").arg(socket->requestUrl().path()));
    // Browsers let a page open a WebSocket to another site and send that site's cookies along, so
    // the origin is checked here even though the stream just reads.
    const QByteArray host = request.rawHeader("Host");
    if (!webaccess::sameOrigin(socket->origin().toUtf8(), request.rawHeader("Sec-Fetch-Site"), host, FTlsOn))
        return refuse(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("origin"),
                      tr("Cross-site pages may not open the stream"));
    // A script in a browser cannot set this header on a WebSocket, so there the login cookie
    // brings the token; other clients may use either.
    QByteArray token = webaccess::bearerToken(request.rawHeader("Authorization"));
    if (token.isEmpty())
        token = webaccess::cookieToken(request.rawHeader("Cookie"));
    if (webaccess::roleOfToken(token, FSettings) == WebRole::None)
        return refuse(QWebSocketProtocol::CloseCodePolicyViolated,
                      token.isEmpty() ? QStringLiteral("token-missing") : QStringLiteral("token-wrong"),
                      token.isEmpty() ? tr("A token is needed") : tr("The token is wrong"));
    // Counted by hand, since the WebSocket server sent this answer itself.
    ++FCounters.responses[101];
    // The stream counts its clients itself, and their sockets move to its thread.
    QTcpSocket *transport = connection ? connection->socket : nullptr;
    // Deleted before the socket changes threads: as its child the record would move along, and its
    // readers would go on running for a socket no longer this view's. Deleting it also takes the
    // client out of FConnections; from here the stream counts it.
    delete connection;
    // The result needs no look: when the stream is full or there is no transport, add() closes the
    // client itself.
    FStream->add(std::move(socket), transport);
}

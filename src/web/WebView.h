#pragma once
// The browser view of a panel: an HTTP server (Qt HttpServer) beside the
// session that serves the panel's page, a JSON API, the live stream over a
// WebSocket and Prometheus metrics (docs/web.md). It is a view like the
// windows: it takes the session, follows its model itself and registers its
// settings section ("WebView") with the session's document, written only when
// the file had it or the view is used, so a panel without it saves as before.
//
// The server opens once the protocol control has started (after the file was
// applied), and only while enabled; a settings change restarts it. Access
// takes one of two tokens (view, operate) in an Authorization header or the
// page's login cookie; the protocol control's allowed clients apply to the web
// clients as well. Requests are bounded (see the constants below); what is
// refused is answered with a status and a short JSON error, logged once per kind
// and client a minute in the control's event log. Nothing it does throws past it.

#include "WebMetrics.h"
#include "WebSettings.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

class PanelSession;
class QHttpServerRequest;
class QTcpSocket;
class QWebSocket;
class WebStream;

class WebView : public QObject
{
    Q_OBJECT
public:
    // Bounds of what a client may send and hold.
    static constexpr qint64 MaxHeaderBytes = 16 * 1024;
    static constexpr qint64 MaxBodyBytes = 64 * 1024;
    // Connections that make requests; the stream's clients count against
    // WebStream::MaxClients instead, and against MaxConnectionsPerAddress too.
    static constexpr int MaxConnections = 64;
    static constexpr int MaxConnectionsPerAddress = 32;
    // A connection that completes no request for this long is closed.
    static constexpr int IdleTimeoutMs = 15000;
    // The same kind of refusal of the same client is logged at most once in this time.
    static constexpr qint64 LogRepeatMs = 60000;

    explicit WebView(PanelSession &session, QObject *parent = nullptr);
    ~WebView() override;
    WebView(const WebView &) = delete;
    WebView &operator=(const WebView &) = delete;

    const WebSettings &settings() const { return FSettings; }
    // Takes settings when checkWebSettings passes them, and returns its problem
    // otherwise (nothing changes). Enabled settings without tokens get new ones.
    // A running server opens again on the loop's next turn when its address,
    // port or TLS files changed; new tokens close the streams.
    std::optional<QString> setSettings(const WebSettings &settings);
    // Both tokens anew: every client logged in with the old ones is out, its stream closed.
    void renewTokens();

    // Opens the server when enabled (also once the control starts, by itself),
    // and closes it.
    void start();
    void stop();
    bool isListening() const;
    quint16 port() const; // 0 when not listening
    // The address to open in a browser, while listening.
    QUrl address() const;
    // Where the server listens, or why it does not.
    QString status() const { return FStatus; }
    // The counters, as /metrics gives them.
    WebCounters counters() const;

Q_SIGNALS:
    void settingsChanged();
    void statusChanged();

private:
    struct Connection;
    struct Reply;
    void registerSection();
    void open();
    void close();
    void setStatus(const QString &status);
    void restartLater();
    // Whether the server opened with the address, port and TLS files set now.
    bool listensAsSet() const;
    QTcpSocket *accept(qintptr descriptor);
    static Connection *connectionOf(QTcpSocket *socket);
    void received(QTcpSocket *socket);
    void sweep();
    void handle(const QHttpServerRequest &request, QTcpSocket *socket);
    Reply route(const QHttpServerRequest &request, QTcpSocket *socket);
    Reply serveFile(const QString &name, const QByteArray &type, bool head);
    Reply login(const QHttpServerRequest &request);
    Reply setLine(const QHttpServerRequest &request, const QString &caption);
    // AckAlarm for one line or every alarm, by who asked ("web operate ADDRESS").
    Reply acknowledge(const QString &caption, const QString &by);
    Reply acknowledgeAll(const QString &by);
    void pressButton(const QHttpServerRequest &request, QTcpSocket *socket, int number);
    void acceptStream(std::unique_ptr<QWebSocket> socket);
    void send(QTcpSocket *socket, const Reply &reply);
    void log(const QString &kind, const QHostAddress &client, const QString &text);
    bool allowed(const QHostAddress &address) const;

    PanelSession &FSession;
    WebSettings FSettings;
    bool FWanted = false; // start() was called or the control started
    bool FRestartPending = false;
    // The control has started once: the server followed it (stop() is not undone).
    bool FControlStarted = false;
    // The settings the server last opened with.
    WebSettings FOpened;
    QString FStatus;
    QSslConfiguration FTls;
    bool FTlsOn = false;
    // The server and its listener; null while closed.
    std::unique_ptr<QObject> FServer;
    QPointer<QObject> FListener;
    std::unique_ptr<WebStream> FStream;
    QSet<Connection *> FConnections;
    // Sockets made for the server that it has not taken yet.
    QList<QPointer<QTcpSocket>> FUnwired;
    QTimer FSweep;
    QHash<QString, qint64> FLogged;
    QElapsedTimer FClock;
    WebCounters FCounters;
    // Shared with the connections, which outlive a closed server only as far as
    // their deletion: they tell a gone view nothing.
    std::shared_ptr<WebView *> FSelf;
};

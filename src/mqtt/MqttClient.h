#pragma once
// One session with an MQTT broker over libmosquitto, its network loop on a
// thread of its own so that nothing here blocks the GUI thread.
//
// start() returns at once; the thread resolves the host, connects, and on any
// failure or loss tries again after a backoff (ReconnectFirstMs doubling up to
// ReconnectMaxMs, back to the first after a session was established). Each
// session subscribes to the filters given, publishes the online status retained
// and leaves the offline status as its will; stop() publishes the offline status
// itself before it disconnects.
//
// A broker that ends the session soon after it began, TakenOverSessions times in a
// row, is most likely handing the client id to another client that connects with
// it too (an MQTT 3.1.1 broker just closes the connection then): the reason given
// says so, naming the id. Every reason names the broker as HOST:PORT, so a
// status line read alone says which broker it is about.
//
// Everything this object signals is raised on the thread it lives on (the GUI
// thread): connection events by queued calls, received messages in the order
// they came, in one batch at the next pass of its event loop. The queue of received messages is bounded by
// MaxQueuedMessages and MaxQueuedBytes; messages beyond are dropped and counted.
// publish() may be called from the GUI thread at any time; it fails while no
// session is established.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

struct mosquitto;
struct mosquitto_message;

class MqttClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int ReconnectFirstMs = 500;
    static constexpr int ReconnectMaxMs = 30 * 1000;
    static constexpr qsizetype MaxQueuedMessages = 1 << 20;
    static constexpr qint64 MaxQueuedBytes = 64LL * 1024 * 1024;
    // A session the broker ends within this time counts as a short one; this many
    // in a row are reported as the session taken over. Shorter than one and a half
    // of the shortest keep-alive, so a dead link is no take-over.
    static constexpr int ShortSessionMs = 5000;
    static constexpr int TakenOverSessions = 3;

    struct Options
    {
        QString host;
        int port = 1883;
        QString clientId;
        QString userName; // empty: no login
        QString password;
        bool tls = false;
        QString caFile; // empty with TLS: the system's certificate folder
        int keepAlive = 30;
        QString statusTopic;
        QByteArray onlinePayload;
        QByteArray offlinePayload;
        QStringList subscriptions;
    };

    struct Message
    {
        QByteArray topic;
        QByteArray payload;
        bool retained = false; // kept by the broker from before this subscription
    };

    // What a reason is about: the broker's name not found, no session begun, or an
    // established session ended.
    enum class Failure { Lookup, Connect, Lost };

    // HOST:PORT, an IPv6 address in brackets so the port stays apart.
    static QString brokerName(const QString &host, int port);
    // The reason given for failure with broker (brokerName()); cause is the
    // library's or the broker's sentence, which a failed lookup goes without.
    static QString failureText(Failure failure, const QString &broker, const QString &cause);

    explicit MqttClient(QObject *parent = nullptr);
    ~MqttClient() override;

    // Ends any session and begins one with options. Returns why it could not begin
    // (options libmosquitto refuses, an unreadable CA file); nothing is running then.
    std::optional<QString> start(const Options &options);
    // Publishes the offline status when connected, disconnects and waits for the thread.
    void stop();
    bool isRunning() const { return FThread.joinable(); }
    bool isConnected() const { return FConnected.load(); }

    // QoS 0 unless retained (retained values go at QoS 1). False when not connected
    // or refused by the library.
    bool publish(const QString &topic, const QByteArray &payload, bool retain);
    // Messages publish() handed to the library, and received messages handed on
    // (messagesReceived), since the object was made; read on its thread.
    quint64 publishedCount() const { return FPublished; }
    quint64 receivedCount() const { return FReceived; }

Q_SIGNALS:
    void connected();
    // A connection attempt failed or an established session ended (reason says
    // which, see failureText()); the next try comes after retryMs.
    void connectionFailed(const QString &reason, int retryMs);
    void messagesReceived(const QList<MqttClient::Message> &messages);
    // Messages dropped because the queue was full, since the last report.
    void messagesDropped(qint64 count);

private:
    static void onConnect(mosquitto *m, void *self, int rc);
    static void onMessage(mosquitto *m, void *self, const mosquitto_message *message);
    void run();
    int session();
    bool waitBeforeRetry(int ms);
    void finishSession();
    // Either thread; false when the library did not take it.
    bool publishOffline();
    void drain();
    void post(std::function<void()> call);

    Options FOptions;
    mosquitto *FMosq = nullptr;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FConnected{false};
    std::mutex FWaitMutex;
    std::condition_variable FWake;
    bool FOfflineQueued = false; // by stop(), under FWaitMutex

    // Filled by the network thread, taken by the GUI thread.
    std::mutex FQueueMutex;
    QList<Message> FQueue;
    qint64 FQueuedBytes = 0;
    qint64 FDropped = 0;
    bool FDrainPosted = false;
    // The GUI thread's own.
    quint64 FPublished = 0;
    quint64 FReceived = 0;

    // Network thread only: the broker's refusal of the last attempt, if any.
    QString FRefusal;
    bool FEstablished = false;
    std::chrono::steady_clock::time_point FEstablishedAt;
};

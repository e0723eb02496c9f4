/*
 * Keeps one libmosquitto session alive on a network thread and hands its events to the thread this
 * object lives on. start() configures the handle completely before it launches run(), which
 * alternates session() and waitBeforeRetry() until FStop is set. The library's callbacks run
 * inside mosquitto_loop(), so on the network thread, and cross over through post(); received
 * messages wait in a queue under FQueueMutex until drain() takes them. stop() joins the thread
 * before it destroys the handle, which both threads use.
 */
#include "MqttClient.h"

#include <mosquitto.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Blocks of the network thread wait at most this long before a session is
// established, so a stop is noticed soon; once it is, a stop wakes the loop
// with the offline status, and the loop waits up to a quarter of the
// keep-alive, which lets the library send its ping in time.
constexpr int LoopTimeoutMs = 100;
// Passes of the loop that may flush the offline status and the disconnect at a stop.
constexpr int FlushPassesAtStop = 10;

void initLibrary()
{
    // The initialiser of a function-local static runs once per process, even with several clients
    // starting from different threads.
    static const int once = [] {
        mosquitto_lib_init();
        return 0;
    }();
    (void)once;
}

// The library's sentences end in a full stop; ours go on after them.
QString reasonText(const char *text)
{
    QString reason = QString::fromUtf8(text);
    while (reason.endsWith(u'.'))
        reason.chop(1);
    return reason;
}

// savedErrno is taken by the caller right after the failing call, since later calls may overwrite
// errno. MOSQ_ERR_ERRNO itself only says that errno holds the cause.
QString errorText(int rc, int savedErrno)
{
    if (rc == MOSQ_ERR_ERRNO && savedErrno != 0)
        return QString::fromLocal8Bit(std::strerror(savedErrno));
    return reasonText(mosquitto_strerror(rc));
}

} // namespace

QString MqttClient::brokerName(const QString &host, int port)
{
    // Host "::1" with port 1883 gives "[::1]:1883", while "broker" gives "broker:1883".
    const QString name = host.contains(u':') ? u'[' + host + u']' : host;
    return name + u':' + QString::number(port);
}

QString MqttClient::failureText(Failure failure, const QString &broker, const QString &cause)
{
    switch (failure) {
    case Failure::Lookup:
        return tr("Cannot find %1 (lookup error)").arg(broker);
    case Failure::Connect:
        return tr("No connection to %1: %2").arg(broker, cause);
    case Failure::Lost:
        return tr("Connection to %1 lost: %2").arg(broker, cause);
    }
    return {};
}

MqttClient::MqttClient(QObject *parent)
    : QObject(parent)
{
}

MqttClient::~MqttClient()
{
    stop();
}

std::optional<QString> MqttClient::start(const Options &options)
{
    // The network thread reads FOptions without a lock, so the old thread must have ended before
    // they are replaced below.
    stop();
    initLibrary();
    FOptions = options;
    FStop = false;
    FOfflineQueued = false;
    const QByteArray id = options.clientId.toUtf8();
    // true asks for a clean session: the broker keeps no subscriptions, so onConnect() subscribes
    // anew each time. The callbacks get this back as self.
    FMosq = mosquitto_new(id.constData(), true, this);
    if (!FMosq)
        return tr("The MQTT client could not be created (client id \"%1\")").arg(options.clientId);
    // The loop runs on our own thread instead of the library's, so the library has to be told that
    // several threads call it.
    mosquitto_threaded_set(FMosq, true);
    mosquitto_int_option(FMosq, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_connect_callback_set(FMosq, &MqttClient::onConnect);
    mosquitto_message_callback_set(FMosq, &MqttClient::onMessage);
    int rc = MOSQ_ERR_SUCCESS;
    if (!options.userName.isEmpty()) {
        const QByteArray user = options.userName.toUtf8();
        const QByteArray password = options.password.toUtf8();
        rc = mosquitto_username_pw_set(FMosq, user.constData(),
                                       options.password.isEmpty() ? nullptr : password.constData());
    }
    const QByteArray status = options.statusTopic.toUtf8();
    // The will travels with the connect request, so it must be set before the thread connects.
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mosquitto_will_set(FMosq, status.constData(), int(options.offlinePayload.size()),
                                options.offlinePayload.constData(), 1, true);
    if (rc == MOSQ_ERR_SUCCESS && options.tls) {
        // The library says only "invalid arguments" for a file it cannot read.
        QFile ca(options.caFile);
        // Opened only to learn whether it can be read and, if not, to get a sentence that says
        // why.
        if (!options.caFile.isEmpty() && !ca.open(QIODevice::ReadOnly)) {
            mosquitto_destroy(FMosq);
            FMosq = nullptr;
            return tr("TLS could not be set up: the CA file \"%1\" cannot be read (%2)")
                .arg(options.caFile, ca.errorString());
        }
        const QByteArray caFile = options.caFile.toLocal8Bit();
        rc = options.caFile.isEmpty()
                 ? mosquitto_tls_set(FMosq, nullptr, "/etc/ssl/certs", nullptr, nullptr, nullptr)
                 : mosquitto_tls_set(FMosq, caFile.constData(), nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            mosquitto_destroy(FMosq);
            FMosq = nullptr;
            return tr("TLS could not be set up with the CA file \"%1\": %2").arg(options.caFile, errorText(rc, errno));
        }
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        mosquitto_destroy(FMosq);
        FMosq = nullptr;
        return tr("The MQTT client refused its settings: %1").arg(errorText(rc, errno));
    }
    FThread = std::thread([this] { run(); });
    return std::nullopt;
}

void MqttClient::stop()
{
    if (FThread.joinable()) {
        {
            // FStop changes under the mutex, or waitBeforeRetry() could test it, miss the
            // notification and sleep out its whole delay. finishSession() takes the same mutex and
            // so sees FOfflineQueued settled.
            const std::lock_guard lock(FWaitMutex);
            FStop = true;
            // Queued, the status wakes the loop of an established session at once.
            FOfflineQueued = FConnected && publishOffline();
        }
        FWake.notify_all();
        FThread.join();
    }
    if (FMosq) {
        mosquitto_destroy(FMosq);
        FMosq = nullptr;
    }
    FConnected = false;
    // A drain still posted finds the queue empty, or takes the next session's first messages.
    const std::lock_guard lock(FQueueMutex);
    // Messages not yet drained belong to the ended session; they are discarded without being
    // counted as received.
    FQueue.clear();
    FQueuedBytes = 0;
    FDropped = 0;
    FDrainPosted = false;
}

bool MqttClient::publish(const QString &topic, const QByteArray &payload, bool retain)
{
    if (!FMosq || !FConnected)
        return false;
    const QByteArray t = topic.toUtf8();
    // Success means the library accepted the message, not that the broker has it.
    const bool taken = mosquitto_publish(FMosq, nullptr, t.constData(), int(payload.size()), payload.constData(),
                                         retain ? 1 : 0, retain)
                       == MOSQ_ERR_SUCCESS;
    FPublished += taken ? 1 : 0;
    return taken;
}

void MqttClient::run()
{
    int delay = ReconnectFirstMs;
    int shortSessions = 0;
    while (!FStop) {
        FRefusal.clear();
        FEstablished = false;
        const int rc = session();
        // Saved before anything below can change errno.
        const int savedErrno = errno;
        FConnected = false;
        if (FStop)
            break;
        const bool was = FEstablished;
        if (was) {
            // Failed attempts in a row wait 500, 1000, 2000 ms and so on up to 16000, then 30000;
            // after an established session the wait is 500 again.
            delay = ReconnectFirstMs;
            const auto lasted = std::chrono::steady_clock::now() - FEstablishedAt;
            // Sessions of 2, 3 and 1 s count 1, 2, 3, and the third is reported as taken over; one
            // of 5 s or more resets the count. An attempt that established nothing leaves it as it
            // was.
            shortSessions = lasted < std::chrono::milliseconds(ShortSessionMs) ? shortSessions + 1 : 0;
        }
        const QString broker = brokerName(FOptions.host, FOptions.port);
        QString reason;
        if (was && shortSessions >= TakenOverSessions)
            reason = failureText(Failure::Lost, broker,
                                 tr("session taken over by another client with the id \"%1\" (the broker ended the "
                                    "last %2 sessions within %3 s of their start)")
                                     .arg(FOptions.clientId)
                                     .arg(shortSessions)
                                     .arg(ShortSessionMs / 1000));
        else if (!FRefusal.isEmpty())
            reason = failureText(Failure::Connect, broker, FRefusal);
        else if (rc == MOSQ_ERR_EAI)
            reason = failureText(Failure::Lookup, broker, {});
        else
            reason = failureText(was ? Failure::Lost : Failure::Connect, broker, errorText(rc, savedErrno));
        post([this, reason, delay] { Q_EMIT connectionFailed(reason, delay); });
        if (!waitBeforeRetry(delay))
            break;
        delay = std::min(delay * 2, ReconnectMaxMs);
    }
    finishSession();
}

int MqttClient::session()
{
    const QByteArray host = FOptions.host.toUtf8();
    errno = 0;
    int rc = mosquitto_connect_async(FMosq, host.constData(), FOptions.port, FOptions.keepAlive);
    // A keep-alive of 30 s gives 7500 ms; one of 0 falls back to LoopTimeoutMs.
    const int establishedTimeoutMs = std::max(LoopTimeoutMs, FOptions.keepAlive * 1000 / 4);
    while (rc == MOSQ_ERR_SUCCESS && !FStop)
        rc = mosquitto_loop(FMosq, FConnected ? establishedTimeoutMs : LoopTimeoutMs, 1);
    return rc;
}

bool MqttClient::waitBeforeRetry(int ms)
{
    std::unique_lock lock(FWaitMutex);
    // True when the full delay passed, false as soon as a stop is requested, even one made before
    // the wait began.
    return !FWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return FStop.load(); });
}

void MqttClient::finishSession()
{
    if (!FEstablished)
        return;
    bool queued = false;
    {
        const std::lock_guard lock(FWaitMutex);
        queued = FOfflineQueued;
    }
    if (!queued)
        publishOffline();
    // A broker discards the will on a regular disconnect, so the offline status has to be
    // published before this.
    mosquitto_disconnect(FMosq);
    // The passes wait 10 times 100 ms at most, which bounds how long stop() blocks here; an error
    // from the loop, as when the connection closes, ends them sooner.
    for (int i = 0; i < FlushPassesAtStop; ++i) {
        if (mosquitto_loop(FMosq, LoopTimeoutMs, 1) != MOSQ_ERR_SUCCESS)
            break;
    }
}

bool MqttClient::publishOffline()
{
    const QByteArray status = FOptions.statusTopic.toUtf8();
    return mosquitto_publish(FMosq, nullptr, status.constData(), int(FOptions.offlinePayload.size()),
                             FOptions.offlinePayload.constData(), 1, true)
           == MOSQ_ERR_SUCCESS;
}

void MqttClient::onConnect(mosquitto *m, void *self, int rc)
{
    auto *c = static_cast<MqttClient *>(self);
    // A refusal only leaves its sentence for run(), which reports it once session() returns.
    if (rc != 0) {
        c->FRefusal = reasonText(mosquitto_connack_string(rc));
        return;
    }
    c->FEstablished = true;
    c->FEstablishedAt = std::chrono::steady_clock::now();
    for (const QString &filter : c->FOptions.subscriptions) {
        const QByteArray f = filter.toUtf8();
        mosquitto_subscribe(m, nullptr, f.constData(), 1);
    }
    const QByteArray status = c->FOptions.statusTopic.toUtf8();
    mosquitto_publish(m, nullptr, status.constData(), int(c->FOptions.onlinePayload.size()),
                      c->FOptions.onlinePayload.constData(), 1, true);
    // Set last, so publish() accepts nothing before the subscriptions and the online status are
    // with the library.
    c->FConnected = true;
    c->post([c] { Q_EMIT c->connected(); });
}

void MqttClient::onMessage(mosquitto *, void *self, const mosquitto_message *message)
{
    auto *c = static_cast<MqttClient *>(self);
    bool request = false;
    {
        const std::lock_guard lock(c->FQueueMutex);
        const qint64 bytes = qint64(std::strlen(message->topic)) + message->payloadlen;
        // When full, the newest message is dropped and the older ones stay. A topic of 5 bytes
        // with a payload of 3 counts as 8.
        if (c->FQueue.size() >= MaxQueuedMessages || c->FQueuedBytes + bytes > MaxQueuedBytes) {
            ++c->FDropped;
        } else {
            // Deep copies, because the library frees the message after the callback.
            c->FQueue.append({QByteArray(message->topic),
                              QByteArray(static_cast<const char *>(message->payload), message->payloadlen),
                              message->retain});
            c->FQueuedBytes += bytes;
        }
        // Only the first message since the last drain posts a call. A dropped one sets the flag
        // too, so its count gets reported.
        request = !std::exchange(c->FDrainPosted, true);
    }
    // The next pass of the GUI thread's loop takes all that came by then: a value
    // is seen as soon as it can be, and a flood costs one call per pass.
    if (request)
        c->post([c] { c->drain(); });
}

void MqttClient::drain()
{
    QList<Message> batch;
    qint64 dropped = 0;
    {
        const std::lock_guard lock(FQueueMutex);
        // The swap keeps the lock short, so the network thread is not held up while receivers work
        // through the batch.
        batch.swap(FQueue);
        FQueuedBytes = 0;
        dropped = std::exchange(FDropped, 0);
        // Cleared under the lock that took the batch: a message arriving afterwards posts its own
        // drain and cannot be left behind.
        FDrainPosted = false;
    }
    if (dropped > 0)
        Q_EMIT messagesDropped(dropped);
    FReceived += quint64(batch.size());
    if (!batch.isEmpty())
        Q_EMIT messagesReceived(batch);
}

void MqttClient::post(std::function<void()> call)
{
    // With this as context, the call runs in the event loop of this object's thread, and Qt
    // discards it if the object is destroyed first.
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

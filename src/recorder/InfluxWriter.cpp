/*
 * Carries samples and events from a queue to an InfluxDB server over HTTP, on a thread of its own.
 * Each timer tick turns what waits in the queue into lines, stores them in the buffer file and
 * then sends; a sent batch is taken off the buffer when the server has accepted it or refused it
 * for good. One request runs at a time: such an answer starts the next, while a failure starts a
 * retry timer. The worker keeps its own status and copies it under a mutex for other threads to
 * read.
 */
#include "InfluxWriter.h"

#include "InfluxBuffer.h"
#include "InfluxLine.h"
#include "LineText.h"
#include "ReadNumber.h"
#include "RecordingFile.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <map>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("InfluxWriter", text);
}

// Status codes a batch will never get past: its lines, its size.
bool refusedForGood(int code)
{
    return code == 400 || code == 413 || code == 422;
}

} // namespace

// Lives on the writer's thread: the timer, the buffer and the requests.
class InfluxWriter::Worker : public QObject
{
public:
    Worker(InfluxWriter &owner, Log log)
        : FOwner(owner)
        , FLog(std::move(log))
    {
    }

    void start();
    void finish();

private:
    void tick();
    // Takes the queue into the buffer.
    void take();
    void send();
    void answered(QNetworkReply *reply, int chunks, qint64 points);
    void failed(const QString &why);
    void publish();
    void appendLines(std::vector<QByteArray> &lines);

    InfluxWriter &FOwner;
    // Called on the writer's thread; true marks a problem, false the news that the server takes
    // points again.
    Log FLog;
    InfluxBuffer FBuffer;
    bool FBufferOk = false;
    QNetworkAccessManager *FNetwork = nullptr;
    QTimer *FTimer = nullptr;
    QTimer *FRetry = nullptr;
    QNetworkReply *FReply = nullptr;
    int FRetryMs = 0;
    // The last time given to a line's sample, to an event kind's event.
    std::map<int, qint64> FLastSample;
    std::map<QString, qint64> FLastEvent;
    qint64 FQueueDropped = 0;
    qint64 FNoBufferDropped = 0;
    qint64 FBufferDroppedNoted = 0;
    Status FStatus;
};

// Runs on the writer's thread, where the network manager and timers have to live, hence not in the
// constructor. A buffer that cannot be opened does not stop the ticks: the queue is still emptied
// and its points are counted as dropped.
void InfluxWriter::Worker::start()
{
    FNetwork = new QNetworkAccessManager(this);
    FNetwork->setAutoDeleteReplies(false);
    FTimer = new QTimer(this);
    FTimer->setInterval(FOwner.FOptions.flushMs);
    connect(FTimer, &QTimer::timeout, this, &Worker::tick);
    FRetry = new QTimer(this);
    FRetry->setSingleShot(true);
    connect(FRetry, &QTimer::timeout, this, &Worker::send);
    const Options &o = FOwner.FOptions;
    const std::optional<QString> problem =
        FBuffer.open(o.bufferPath, o.bufferBytes > 0 ? o.bufferBytes : InfluxBuffer::DefaultMaxBytes);
    FBufferOk = !problem;
    if (problem) {
        FStatus.lastError = *problem;
        FLog(true, *problem);
    }
    publish();
    FTimer->start();
    send();
}

// Moves the last of the queue into the buffer and gives up a running request without pop, so its
// chunks stay in the file for the next run.
void InfluxWriter::Worker::finish()
{
    FTimer->stop();
    FRetry->stop();
    take();
    if (FReply) {
        QNetworkReply *reply = std::exchange(FReply, nullptr);
        // abort emits finished, which would otherwise call answered and start the retry timer.
        reply->disconnect(this);
        reply->abort();
        delete reply;
    }
    delete FNetwork;
    FNetwork = nullptr;
    publish();
}

void InfluxWriter::Worker::publish()
{
    FStatus.buffered = FBuffer.points();
    FStatus.dropped = FBuffer.dropped() + FQueueDropped + FNoBufferDropped;
    std::lock_guard lock(FOwner.FStatusMutex);
    FOwner.FStatus = FStatus;
}

void InfluxWriter::Worker::tick()
{
    take();
    send();
}

void InfluxWriter::Worker::appendLines(std::vector<QByteArray> &lines)
{
    // Chunks a request can take whole: at most maxPoints lines and MaxRequestBytes
    // (a single longer line makes a chunk of its own).
    const qint64 per = std::max(1, FOwner.FOptions.maxPoints);
    QByteArray chunk;
    qint64 count = 0;
    const auto flush = [&] {
        if (count == 0)
            return;
        if (!FBufferOk) {
            FNoBufferDropped += count;
        } else if (!FBuffer.append(chunk, count)) {
            FNoBufferDropped += count;
            if (FStatus.lastError != FBuffer.error()) {
                FStatus.lastError = FBuffer.error();
                FLog(true, FBuffer.error());
            }
        }
        chunk.clear();
        count = 0;
    };
    for (const QByteArray &line : lines) {
        // The 1 is the line end. With maxPoints 5000, 12000 short lines make chunks of 5000, 5000
        // and 2000.
        if (count == per || (count > 0 && chunk.size() + line.size() + 1 > MaxRequestBytes))
            flush();
        chunk += line;
        chunk += '\n';
        ++count;
    }
    flush();
    lines.clear();
}

void InfluxWriter::Worker::take()
{
    const SampleQueue::Batch batch = FOwner.FQueue.take();
    const QString &measurement = FOwner.FOptions.target.measurement;
    std::vector<QByteArray> lines;
    lines.reserve(batch.samples.size() + batch.events.size());
    // The server overwrites a point that has the same measurement, tags and time, so times have to
    // rise within a line or an event kind: 100, 100, 99 become 100, 101, 102.
    const auto unique = [](qint64 &last, qint64 time) {
        last = time > last ? time : last + 1;
        return last;
    };
    for (const RecordedSample &s : batch.samples) {
        const std::optional<double> number = ReadNumber(s.value);
        const qint64 time = unique(FLastSample[s.position], s.time);
        lines.push_back(InfluxLine::sample(measurement, s, LineText(s.format, s.value, number), number, time));
    }
    std::vector<RecordedEvent> events = batch.events;
    const qint64 now = RecordingFile::nowMicros();
    qint64 thinned = 0;
    for (const SampleQueue::Thinned &t : batch.thinned)
        thinned += t.count;
    FQueueDropped += thinned + batch.droppedEvents;
    // Only what was dropped since the last call: 800 now against 500 noted gives 300. Drops made
    // by appendLines below are reported by the next call.
    const qint64 bufferDropped = FBuffer.dropped() - std::exchange(FBufferDroppedNoted, FBuffer.dropped());
    if (thinned + bufferDropped > 0)
        events.push_back(
            {now, QStringLiteral("thinned"),
             ::tr("%1 points for the server dropped: the queue or the buffer was full").arg(thinned + bufferDropped)});
    for (const RecordedEvent &e : events)
        lines.push_back(InfluxLine::event(measurement, e, unique(FLastEvent[e.kind], e.time)));
    appendLines(lines);
    publish();
}

void InfluxWriter::Worker::send()
{
    // A second request would carry the same chunks, since front does not remove them; the check of
    // the retry timer keeps ticks from cutting the delay short.
    if (FReply || FRetry->isActive() || !FNetwork || FBuffer.points() == 0)
        return;
    const Options &o = FOwner.FOptions;
    InfluxBuffer::Front front = FBuffer.front(o.maxPoints, MaxRequestBytes);
    if (front.chunks == 0)
        return;
    QUrl url(o.target.url);
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + QStringLiteral("/write"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("db"), o.target.database);
    query.addQueryItem(QStringLiteral("precision"), QStringLiteral("u"));
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain; charset=utf-8"));
    // A stalled transfer ends as an error; otherwise FReply would stay set and block further
    // sends.
    request.setTransferTimeout(o.timeoutMs);
    if (!o.target.token.isEmpty())
        request.setRawHeader("Authorization", "Token " + o.target.token.toUtf8());
    else if (!o.target.user.isEmpty())
        request.setRawHeader("Authorization", "Basic " + (o.target.user + u':' + o.target.password).toUtf8().toBase64());
    FReply = FNetwork->post(request, front.lines);
    QNetworkReply *reply = FReply;
    // Ticks can append and drop chunks meanwhile, so the batch's own counts travel with the reply.
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, chunks = front.chunks, points = front.points] { answered(reply, chunks, points); });
}

// Success and a final refusal both pop the batch and send the next at once; other outcomes leave
// it in the buffer and go to failed. The code is 0 when no HTTP answer came, and the network error
// is then given as the reason.
void InfluxWriter::Worker::answered(QNetworkReply *reply, int chunks, qint64 points)
{
    // Cleared first, or the send calls below would return without sending.
    FReply = nullptr;
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll().left(300);
    const QString networkError = reply->error() == QNetworkReply::NoError ? QString() : reply->errorString();
    reply->deleteLater();
    const QString target = FOwner.FOptions.target.url;
    if (code >= 200 && code < 300) {
        if (!FBuffer.pop(chunks))
            FLog(true, FBuffer.error());
        FStatus.sent += points;
        FRetryMs = 0;
        if (FStatus.failing)
            FLog(false, ::tr("The InfluxDB server at %1 takes points again").arg(target));
        FStatus.failing = false;
        FStatus.lastError.clear();
        publish();
        send();
        return;
    }
    // If kept, this batch would come first in each request and hold up the points behind it.
    if (refusedForGood(code)) {
        if (!FBuffer.pop(chunks))
            FLog(true, FBuffer.error());
        FStatus.rejected += points;
        FStatus.lastError = ::tr("HTTP %1: %2").arg(code).arg(QString::fromUtf8(body).trimmed());
        FLog(true, ::tr("The InfluxDB server at %1 refused %2 points for good, which are dropped: %3")
                       .arg(target)
                       .arg(points)
                       .arg(FStatus.lastError));
        publish();
        send();
        return;
    }
    failed(code > 0 ? ::tr("HTTP %1: %2").arg(code).arg(QString::fromUtf8(body).trimmed()) : networkError);
}

void InfluxWriter::Worker::failed(const QString &why)
{
    // With firstRetryMs 1000 and maxRetryMs 60000, the delays run 1000, 2000, 4000 and so on up to
    // 32000, then stay at 60000 until a success resets them.
    FRetryMs = FRetryMs == 0 ? FOwner.FOptions.firstRetryMs : std::min(FRetryMs * 2, FOwner.FOptions.maxRetryMs);
    if (!FStatus.failing)
        FLog(true, ::tr("The InfluxDB server at %1 takes no points (%2); they wait in %3")
                       .arg(FOwner.FOptions.target.url, why, FBuffer.path()));
    FStatus.failing = true;
    FStatus.lastError = why;
    publish();
    FRetry->start(FRetryMs);
}

// The worker reads FOptions and FQueue from its own thread, so they are set up before it starts.
// The constructor does not wait for the buffer to open.
InfluxWriter::InfluxWriter(Options options, Log log)
    : FOptions(std::move(options))
    , FQueue(QueueBytes)
    , FThread(std::make_unique<QThread>())
{
    FThread->setObjectName(QStringLiteral("InfluxWriter"));
    FWorker = new Worker(*this, std::move(log));
    FWorker->moveToThread(FThread.get());
    QObject::connect(FThread.get(), &QThread::started, FWorker, [worker = FWorker] { worker->start(); });
    FThread->start();
}

// The blocking call returns once finish has run, so it must not come from the writer's own thread,
// where it would deadlock. The worker is deleted only after its thread has ended, when no event
// can reach it any more.
InfluxWriter::~InfluxWriter()
{
    QMetaObject::invokeMethod(
        FWorker, [worker = FWorker] { worker->finish(); }, Qt::BlockingQueuedConnection);
    FThread->quit();
    FThread->wait();
    delete FWorker;
}

InfluxWriter::Status InfluxWriter::status() const
{
    std::lock_guard lock(FStatusMutex);
    return FStatus;
}

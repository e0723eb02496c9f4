#pragma once
// The second writer of a recording: the same samples and events, sent to an
// InfluxDB 1.x server in its line protocol (POST <url>/write?db=<database>&precision=u).
// A thread of its own takes what waits in its queue at most FlushMs apart, appends
// it to the buffer file beside the recording (InfluxBuffer) and sends the buffer's
// oldest points, at most MaxPoints (and MaxRequestBytes) a request, one request at
// a time. A request that fails (no server, a timeout, a 5xx, a refusal the server
// may lift: 401, 403, 404, 429) is tried again after FirstRetryMs, twice as long
// each time up to MaxRetryMs; the buffer holds meanwhile. A batch the server
// will never take (400, 413, 422) is dropped and the reason logged. What the
// buffer holds when the writer ends is sent by the next one on the same file,
// after a restart of the panel too.
//
// A point the server already has (same series, same time) replaces it: a chunk
// sent twice, after a crash between the answer and the buffer's head being
// written, changes nothing. So that two values of a line never share a time, a
// value that comes in the same microsecond as the one before (or earlier, after
// a clock step) is given the next microsecond.

#include "SampleQueue.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class QThread;

struct InfluxTarget
{
    QString url; // http(s)://host:port[/path]
    QString database;
    QString user;
    QString password;
    // Sent as "Authorization: Token <token>" in place of the user and password.
    QString token;
    QString measurement;
    friend bool operator==(const InfluxTarget &, const InfluxTarget &) = default;
};

class InfluxWriter
{
public:
    static constexpr int FlushMs = 500;
    static constexpr int MaxPoints = 5000;
    static constexpr qint64 MaxRequestBytes = 1024 * 1024;
    static constexpr int FirstRetryMs = 500;
    static constexpr int MaxRetryMs = 30 * 1000;
    static constexpr int TimeoutMs = 10 * 1000;
    // What may wait in memory between two flushes; beyond it the queue thins.
    static constexpr qint64 QueueBytes = 16 * 1024 * 1024;

    struct Options
    {
        InfluxTarget target;
        QString bufferPath;
        qint64 bufferBytes = 0; // 0: InfluxBuffer::DefaultMaxBytes
        int flushMs = FlushMs;
        int maxPoints = MaxPoints;
        int firstRetryMs = FirstRetryMs;
        int maxRetryMs = MaxRetryMs;
        int timeoutMs = TimeoutMs;
    };

    struct Status
    {
        qint64 sent = 0;     // points the server took since the start
        qint64 buffered = 0; // points waiting in the buffer
        qint64 dropped = 0;  // points dropped: the buffer full, or the queue thinned
        qint64 rejected = 0; // points of batches the server refused for good
        QString lastError;   // empty once a request succeeds again
        bool failing = false;
    };

    // Called on the writer's thread: a failure (error), a recovery or a refused batch.
    using Log = std::function<void(bool error, const QString &text)>;

    // Starts the thread; it opens the buffer and sends what it holds.
    InfluxWriter(Options options, Log log);
    // Puts what waits into the buffer, then ends the thread (a request in
    // flight is abandoned; its points stay in the buffer).
    ~InfluxWriter();
    InfluxWriter(const InfluxWriter &) = delete;
    InfluxWriter &operator=(const InfluxWriter &) = delete;

    // Where the samples and events go; safe from any thread.
    SampleQueue &queue() { return FQueue; }
    Status status() const;
    const Options &options() const { return FOptions; }

private:
    class Worker;
    Options FOptions;
    SampleQueue FQueue;
    mutable std::mutex FStatusMutex;
    Status FStatus;
    std::unique_ptr<QThread> FThread;
    Worker *FWorker = nullptr;
};

#pragma once
// The thread that writes a recording: it takes what waits in the queue, at most
// FlushMs apart, and inserts it in one transaction per batch (the samples, the
// min/max summaries and the events), then applies the retention now and then.
// A write that fails (a full disk, say) ends the recording: the writer stops,
// tells why once through the failure callback, and takes nothing more.

#include "SampleQueue.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class RecordingWriter
{
public:
    static constexpr int FlushMs = 250;
    static constexpr int RetentionEveryMs = 60 * 1000;
    // What may wait in the queue: as much as the last batches show the writer
    // puts on disk in DrainMs, and never less than MinQueueBytes. With a batch in
    // flight and the flush interval, a value is on disk within a second of its
    // arrival even under a flood the disk cannot keep up with (that flood is
    // thinned instead).
    static constexpr int DrainMs = 200;
    static constexpr qint64 MinQueueBytes = 256 * 1024;

    struct Options
    {
        QString path;
        int retentionHours = 0;    // 0: for ever
        qint64 retentionBytes = 0; // 0: no limit
        // Tests: the most pages the file may have (SQLite then reports a full disk).
        qint64 maxPageCount = 0;
        // False: the queue keeps the bound it was made with (tests that queue a
        // known load at once and must see all of it).
        bool drainBound = true;
        int flushMs = FlushMs;
        int retentionEveryMs = RetentionEveryMs;
    };
    // Called on the writer thread: once when the file opened (problem empty) or
    // could not be (problem set), and once more when a later write failed.
    using Report = std::function<void(const QString &problem)>;

    // Starts the thread; it opens options.path and writes what queue holds.
    RecordingWriter(SampleQueue &queue, Options options, Report opened, Report failed);
    // Writes what is still queued, then ends the thread.
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter &) = delete;
    RecordingWriter &operator=(const RecordingWriter &) = delete;

    // Samples written since the start.
    qint64 written() const { return FWritten.load(); }
    bool failed() const { return FFailed.load(); }

private:
    void run();

    SampleQueue &FQueue;
    Options FOptions;
    Report FOpened;
    Report FFailedReport;
    std::atomic<qint64> FWritten{0};
    std::atomic<bool> FFailed{false};
    std::thread FThread;
};

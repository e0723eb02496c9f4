#pragma once
// The values on their way from the GUI thread to the writer thread. Bounded in
// bytes, and to what the writer puts on disk in a quarter of a second: a push
// never waits and never fails. When the queue is full, the line
// with the most samples waiting loses every second one of its oldest half (the
// newest values stay whole, the oldest get sparser), and the loss is counted per
// line for the writer to note in the recording. Events (start, stop, marks, a
// configuration load) are never thinned; past MaxEvents waiting the newest are
// dropped and counted. Every member is safe to call from any thread.

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <map>
#include <deque>
#include <mutex>
#include <vector>

struct RecordedSample
{
    qint64 time = 0;  // µs since the epoch, UTC
    int position = 0; // the line's index on the panel
    quint8 state = 0; // LimitState
    QString caption;
    QString unit;
    QString format; // the line's format string, applied by the writer
    QString value;  // as received

    // What the sample counts against the bound: itself and the characters of its
    // value (caption, unit and format are shared with the model's).
    qint64 bytes() const { return qint64(sizeof(RecordedSample)) + value.size() * qint64(sizeof(QChar)); }
};

struct RecordedEvent
{
    qint64 time = 0;
    QString kind; // "start", "stop", "mark", "configuration", "thinned", "error"
    QString text;
};

class SampleQueue
{
public:
    static constexpr qint64 DefaultMaxBytes = 32 * 1024 * 1024;
    static constexpr qsizetype MaxEvents = 10000;

    explicit SampleQueue(qint64 maxBytes = DefaultMaxBytes);

    void push(RecordedSample sample);
    void pushEvent(RecordedEvent event);

    struct Thinned
    {
        int position = 0;
        QString caption;
        qint64 count = 0;
    };
    struct Batch
    {
        std::vector<RecordedSample> samples;
        std::vector<RecordedEvent> events;
        std::vector<Thinned> thinned; // since the last take
        qint64 droppedEvents = 0;
        bool isEmpty() const { return samples.empty() && events.empty() && thinned.empty() && droppedEvents == 0; }
    };
    // Everything waiting, oldest first per line; the queue is empty after it.
    Batch take();
    // Waits until something waits, stop() was called or timeout passed.
    void wait(std::chrono::milliseconds timeout);
    // Wakes a wait for good: later waits return at once.
    void stop();
    bool stopped() const;

    qint64 bytes() const;
    // The bound now: the writer lowers it to what it writes in a short time
    // (setDrainBound), so that what waits is on disk within a second; never
    // above the bound the queue was made with.
    qint64 maxBytes() const;
    void setDrainBound(qint64 bytes);
    // Samples thinned since the queue was made.
    qint64 thinnedTotal() const;

private:
    void thinLocked();

    const qint64 FMaxBytes;
    qint64 FDrainBound;
    mutable std::mutex FMutex;
    std::condition_variable FReady;
    std::map<int, std::deque<RecordedSample>> FLines;
    std::map<int, Thinned> FThinned;
    std::vector<RecordedEvent> FEvents;
    qint64 FBytes = 0;
    qint64 FThinnedTotal = 0;
    qint64 FDroppedEvents = 0;
    bool FStopped = false;
};

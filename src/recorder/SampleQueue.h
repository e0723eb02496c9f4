#pragma once
// The values on their way from the GUI thread to the writer thread. Bounded in
// bytes, and to what the writer puts on disk in a quarter of a second: a push
// never waits and never fails. When the queue is full, the line
// with the most samples waiting loses every second one of its oldest half (the
// newest values stay whole, the oldest get sparser), and the loss is counted per
// line for the writer to note in the recording. Events (start, stop, marks, a
// configuration load) are never thinned; past MaxEvents waiting the newest are
// dropped and counted. Every member is safe to call from any thread.
//
// A push costs the pushing thread a small constant: each line keeps its samples
// in a vector of 32-byte cells that the writer hands back empty after a take; a
// value of up to 20 Latin-1 characters is copied into its cell (the caller's
// string is not kept, so its buffer can take the next value), a line's caption,
// unit and format are kept once per line while they stay the same strings, and
// thinning moves the kept samples of the oldest half within the line's vector.
// A producer gathers its values in a Bunch and pushes them under one lock. The
// samples are made whole (RecordedSample) by take(), on the taking thread.

#include <QString>
#include <QtGlobal>

#include <array>
#include <chrono>
#include <condition_variable>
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

    // What a sample of chars characters counts against the bound: the sample and
    // the characters of its value (caption, unit and format are shared with the
    // model's).
    static constexpr qint64 bytesOf(qsizetype chars)
    {
        return qint64(sizeof(RecordedSample)) + chars * qint64(sizeof(QChar));
    }
    qint64 bytes() const { return bytesOf(value.size()); }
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
    // Characters of a value kept in its cell when each is Latin-1; another value
    // keeps its string.
    static constexpr qsizetype InlineChars = 20;

    explicit SampleQueue(qint64 maxBytes = DefaultMaxBytes);

    void push(RecordedSample sample);
    // The same as push(RecordedSample) without building one: position is the
    // line's index (0 or more). caption, unit and format are compared with the
    // line's last ones by their data first, so passing the same strings each
    // time (as the recorder keeps them) costs no comparison of characters.
    void push(int position, qint64 time, quint8 state, const QString &value, const QString &caption,
              const QString &unit, const QString &format);
    void pushEvent(RecordedEvent event);

    // A line's caption, unit and format, as a producer keeps them.
    struct LineParts
    {
        QString caption;
        QString unit;
        QString format;
    };
    class Bunch;
    // The bunch's values, in their order, under one lock; the bunch stays as it
    // is (clear it to gather the next), so that it can go to a second queue.
    void push(const Bunch &bunch);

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
    // Everything waiting, oldest first per line, lines in their order; the queue
    // is empty after it. Holds the lock only to swap the lines' vectors.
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
    // The room the lines' cells take, waiting or kept for the next values: about
    // what the last two takes held, given back by a line that goes quiet.
    qint64 heldBytes() const;
    // Samples thinned since the queue was made.
    qint64 thinnedTotal() const;

private:
    using Parts = LineParts;
    // A sample as it waits, half a cache line: trivially copied, so thinning and
    // growing move bytes, and a flood touches little memory.
    struct Cell
    {
        qint64 time;
        quint16 parts; // index into the line's parts
        quint8 size;   // characters in text; Spilled: the value is in spilled[index]
        quint8 state;
        char text[InlineChars]; // Latin-1
    };
    static_assert(sizeof(Cell) == 32);
    static constexpr quint8 Spilled = 0xff;
    // Parts a line may change to between two takes; a value past that is thinned.
    static constexpr size_t MaxParts = 0xffff;
    struct Line
    {
        // Live samples are cells[head, cells.size()); the ones before were thinned.
        std::vector<Cell> cells;
        size_t head = 0;
        std::vector<Parts> parts; // the last is the line's current
        std::vector<QString> spilled;
        std::vector<Cell> spare; // an empty vector with room, handed back by take()
        qint64 thinned = 0;
        QString thinnedCaption;
        size_t size() const { return cells.size() - head; }
    };

    // Puts cell into line with its parts' index, and value when the cell could
    // not take it; the bytes it counts.
    qint64 addLocked(Line &line, const Cell &cell, int parts, const QString *value);
    Line &lineLocked(int position);
    // The parts' index in line; -1 when the line has MaxParts already.
    int partsLocked(Line &line, const QString &caption, const QString &unit, const QString &format);
    Cell &cellLocked(Line &line);
    void pushedLocked(qint64 bytes, bool wasEmpty);
    void thinLocked();
    qint64 cellBytes(const Line &line, const Cell &cell) const;

    const qint64 FMaxBytes;
    qint64 FDrainBound;
    mutable std::mutex FMutex;
    std::condition_variable FReady;
    std::vector<Line> FLines; // by position
    std::vector<RecordedEvent> FEvents;
    qint64 FBytes = 0;
    qint64 FThinnedTotal = 0;
    qint64 FDroppedEvents = 0;
    bool FStopped = false;
};

// Values one thread gathers to push together: a push under the queue's lock
// costs about as much as a few values' copies, once for up to Capacity values.
// The parts a value is added with must stay as they are until the bunch is
// cleared. Not itself safe to share between threads.
class SampleQueue::Bunch
{
public:
    static constexpr int Capacity = 256;

    // Adds a value; false when the bunch is full (push and clear it first).
    // position is the line's index (0 or more).
    bool add(int position, qint64 time, quint8 state, const QString &value, const LineParts &parts);
    bool isEmpty() const { return FCount == 0; }
    bool isFull() const { return FCount == Capacity; }
    int size() const { return FCount; }
    void clear();

private:
    friend class SampleQueue;
    struct Entry
    {
        const LineParts *parts;
        int position;
        Cell cell;
    };
    std::array<Entry, Capacity> FEntries;
    std::vector<QString> FSpilled;
    int FCount = 0;
};

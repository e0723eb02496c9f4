#include "SampleQueue.h"

#include <algorithm>
#include <cstring>

namespace {

// The same string: the same characters at the same place. The queue holds a
// reference to what it compares with, so that place cannot be reused for other
// characters meanwhile.
bool sameData(const QString &a, const QString &b)
{
    return a.constData() == b.constData() && a.size() == b.size();
}

// Room a line's vector starts with, so that a flood does not grow it a cell at a time.
constexpr size_t FirstCells = 256;
// How far ahead of a line's last cell a bunch's push asks for memory: two cache lines.
constexpr size_t PrefetchCells = 4;

} // namespace

SampleQueue::SampleQueue(qint64 maxBytes)
    : FMaxBytes(maxBytes)
    , FDrainBound(maxBytes)
{
}

qint64 SampleQueue::maxBytes() const
{
    std::lock_guard lock(FMutex);
    return FDrainBound;
}

void SampleQueue::setDrainBound(qint64 bytes)
{
    std::lock_guard lock(FMutex);
    FDrainBound = std::clamp<qint64>(bytes, 1, FMaxBytes);
}

void SampleQueue::push(RecordedSample sample)
{
    push(sample.position, sample.time, sample.state, sample.value, sample.caption, sample.unit, sample.format);
}

namespace {

// A cell for value: its characters when they fit and are Latin-1, otherwise
// size is spilled and the caller keeps the value.
template<typename Cell>
void fill(Cell &cell, qint64 time, quint8 state, const QString &value, quint8 spilled)
{
    cell.time = time;
    cell.parts = 0;
    cell.state = state;
    cell.size = spilled;
    const qsizetype chars = value.size();
    if (chars > SampleQueue::InlineChars)
        return;
    const char16_t *from = reinterpret_cast<const char16_t *>(value.constData());
    char16_t all = 0;
    for (qsizetype i = 0; i < chars; ++i) {
        all |= from[i];
        cell.text[i] = char(from[i]);
    }
    if (all < 0x100)
        cell.size = quint8(chars);
}

} // namespace

void SampleQueue::push(int position, qint64 time, quint8 state, const QString &value, const QString &caption,
                       const QString &unit, const QString &format)
{
    Q_ASSERT(position >= 0);
    if (position < 0)
        return;
    Cell cell;
    fill(cell, time, state, value, Spilled);
    bool wake = false;
    {
        std::lock_guard lock(FMutex);
        // A waiting writer waits for an empty queue to fill.
        wake = FBytes == 0;
        Line &line = lineLocked(position);
        FBytes += addLocked(line, cell, partsLocked(line, caption, unit, format), &value);
        if (FBytes > FDrainBound)
            thinLocked();
    }
    if (wake)
        FReady.notify_one();
}

void SampleQueue::push(const Bunch &bunch)
{
    if (bunch.isEmpty())
        return;
    bool wake = false;
    {
        std::lock_guard lock(FMutex);
        wake = FBytes == 0;
        for (int i = 0; i < bunch.FCount; ++i) {
            const Bunch::Entry &e = bunch.FEntries[size_t(i)];
            Line &line = lineLocked(e.position);
            const QString *value = nullptr;
            if (e.cell.size == Spilled) {
                quint32 at = 0;
                std::memcpy(&at, e.cell.text, sizeof at);
                value = &bunch.FSpilled[at];
            }
            FBytes += addLocked(line, e.cell, partsLocked(line, e.parts->caption, e.parts->unit, e.parts->format),
                                value);
            // The line's next cells are written when its next value comes, a
            // few dozen values on under a flood of many lines: too many streams
            // for the processor to foresee, so ask for them now.
#if defined(__GNUC__)
            if (const size_t ahead = line.cells.size() + PrefetchCells; ahead < line.cells.capacity())
                __builtin_prefetch(line.cells.data() + ahead, 1);
#endif
        }
        if (FBytes > FDrainBound)
            thinLocked();
    }
    if (wake)
        FReady.notify_one();
}

qint64 SampleQueue::addLocked(Line &line, const Cell &cell, int parts, const QString *value)
{
    if (parts < 0) {
        // Too many changes of the line's parts to tell apart: counted as thinned.
        line.thinnedCaption = line.parts.back().caption;
        ++line.thinned;
        ++FThinnedTotal;
        return 0;
    }
    Cell &to = cellLocked(line);
    to = cell;
    to.parts = quint16(parts);
    if (cell.size != Spilled)
        return RecordedSample::bytesOf(cell.size);
    const quint32 at = quint32(line.spilled.size());
    line.spilled.push_back(*value);
    std::memcpy(to.text, &at, sizeof at);
    return RecordedSample::bytesOf(value->size());
}

bool SampleQueue::Bunch::add(int position, qint64 time, quint8 state, const QString &value, const LineParts &parts)
{
    Q_ASSERT(position >= 0);
    if (FCount == Capacity)
        return false;
    if (position < 0)
        return true;
    Entry &e = FEntries[size_t(FCount++)];
    e.parts = &parts;
    e.position = position;
    fill(e.cell, time, state, value, Spilled);
    if (e.cell.size == Spilled) {
        const quint32 at = quint32(FSpilled.size());
        FSpilled.push_back(value);
        std::memcpy(e.cell.text, &at, sizeof at);
    }
    return true;
}

void SampleQueue::Bunch::clear()
{
    FCount = 0;
    FSpilled.clear();
}

SampleQueue::Line &SampleQueue::lineLocked(int position)
{
    if (size_t(position) >= FLines.size())
        FLines.resize(size_t(position) + 1);
    return FLines[size_t(position)];
}

int SampleQueue::partsLocked(Line &line, const QString &caption, const QString &unit, const QString &format)
{
    if (!line.parts.empty()) {
        Parts &last = line.parts.back();
        const int at = int(line.parts.size() - 1);
        if (sameData(last.caption, caption) && sameData(last.unit, unit) && sameData(last.format, format))
            return at;
        if (last.caption == caption && last.unit == unit && last.format == format) {
            // The same text in other strings: keep these, so the next compare is by data alone.
            last = Parts{caption, unit, format};
            return at;
        }
        if (line.parts.size() >= MaxParts)
            return -1;
    }
    line.parts.push_back(Parts{caption, unit, format});
    return int(line.parts.size() - 1);
}

SampleQueue::Cell &SampleQueue::cellLocked(Line &line)
{
    std::vector<Cell> &cells = line.cells;
    if (cells.size() == cells.capacity()) {
        if (line.head > 0 && line.head * 2 >= cells.size()) {
            // Thinning left at least half of the vector before its live samples: use that room.
            cells.erase(cells.begin(), cells.begin() + std::ptrdiff_t(line.head));
            line.head = 0;
        } else if (cells.capacity() < FirstCells) {
            cells.reserve(FirstCells);
        }
    }
    return cells.emplace_back();
}

qint64 SampleQueue::cellBytes(const Line &line, const Cell &cell) const
{
    if (cell.size != Spilled)
        return RecordedSample::bytesOf(cell.size);
    quint32 at = 0;
    std::memcpy(&at, cell.text, sizeof at);
    return RecordedSample::bytesOf(line.spilled[at].size());
}

void SampleQueue::pushEvent(RecordedEvent event)
{
    {
        std::lock_guard lock(FMutex);
        if (qsizetype(FEvents.size()) >= MaxEvents) {
            ++FDroppedEvents;
            return;
        }
        FEvents.push_back(std::move(event));
    }
    FReady.notify_one();
}

void SampleQueue::thinLocked()
{
    while (FBytes > FDrainBound) {
        Line *fullest = nullptr;
        for (Line &l : FLines) {
            if (l.size() > 0 && (!fullest || l.size() > fullest->size()))
                fullest = &l;
        }
        if (!fullest)
            return;
        Line &l = *fullest;
        Cell *const live = l.cells.data() + l.head;
        l.thinnedCaption = l.parts[live[0].parts].caption;
        const auto drop = [this, &l](const Cell &s) {
            FBytes -= cellBytes(l, s);
            if (s.size == Spilled) {
                quint32 at = 0;
                std::memcpy(&at, s.text, sizeof at);
                l.spilled[at] = QString();
            }
            ++l.thinned;
            ++FThinnedTotal;
        };
        // Every second sample of the oldest half; a line with one sample loses it.
        const size_t half = l.size() / 2;
        if (half == 0) {
            drop(live[0]);
            ++l.head;
            continue;
        }
        // The odd ones of [0, half) go; the even ones move up to end where the
        // oldest half ends, in their order, and the line begins after the gap.
        const size_t dropped = half / 2;
        const size_t kept = half - dropped;
        for (size_t i = 1; i < half; i += 2)
            drop(live[i]);
        for (size_t j = kept; j-- > 0;)
            live[dropped + j] = live[2 * j];
        l.head += dropped;
    }
}

SampleQueue::Batch SampleQueue::take()
{
    struct Taken
    {
        int position;
        size_t head;
        size_t used;
        std::vector<Cell> cells;
        std::vector<Parts> parts;
        std::vector<QString> spilled;
    };
    Batch batch;
    std::vector<Taken> taken;
    {
        std::lock_guard lock(FMutex);
        for (size_t p = 0; p < FLines.size(); ++p) {
            Line &l = FLines[p];
            if (l.thinned > 0) {
                batch.thinned.push_back({int(p), std::exchange(l.thinnedCaption, QString()), l.thinned});
                l.thinned = 0;
            }
            if (l.cells.empty()) {
                // A line that went quiet gives its room back.
                std::vector<Cell>().swap(l.cells);
                std::vector<Cell>().swap(l.spare);
                continue;
            }
            if (l.size() > 0) {
                Taken t{int(p), l.head, 0, {}, l.parts, {}};
                t.cells.swap(l.cells);
                t.spilled.swap(l.spilled);
                taken.push_back(std::move(t));
                // The pushing thread goes on in the vector handed back by the last take.
                l.cells.swap(l.spare);
            }
            l.cells.clear();
            l.spilled.clear();
            l.head = 0;
            // The current parts stay, for the next push to compare with.
            l.parts.erase(l.parts.begin(), l.parts.end() - 1);
        }
        batch.events.swap(FEvents);
        batch.droppedEvents = FDroppedEvents;
        FDroppedEvents = 0;
        FBytes = 0;
    }
    size_t count = 0;
    for (const Taken &t : taken)
        count += t.cells.size() - t.head;
    batch.samples.reserve(count);
    for (Taken &t : taken) {
        t.used = t.cells.size();
        for (size_t i = t.head; i < t.cells.size(); ++i) {
            const Cell &cell = t.cells[i];
            const Parts &parts = t.parts[cell.parts];
            RecordedSample &s = batch.samples.emplace_back();
            s.time = cell.time;
            s.position = t.position;
            s.state = cell.state;
            s.caption = parts.caption;
            s.unit = parts.unit;
            s.format = parts.format;
            if (cell.size == Spilled) {
                quint32 at = 0;
                std::memcpy(&at, cell.text, sizeof at);
                s.value = std::move(t.spilled[at]);
            } else {
                s.value = QString::fromLatin1(cell.text, cell.size);
            }
        }
        t.cells.clear();
    }
    if (!taken.empty()) {
        // The emptied vectors go back with their room, for the take after the
        // next; room far beyond what the line used goes (a flood that ended).
        std::lock_guard lock(FMutex);
        for (Taken &t : taken) {
            Line &l = FLines[size_t(t.position)];
            if (t.cells.capacity() > l.spare.capacity() && t.cells.capacity() <= 2 * t.used + FirstCells)
                l.spare.swap(t.cells);
        }
    }
    return batch;
}

void SampleQueue::wait(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(FMutex);
    FReady.wait_for(lock, timeout, [this] { return FStopped || FBytes > 0 || !FEvents.empty(); });
}

void SampleQueue::stop()
{
    {
        std::lock_guard lock(FMutex);
        FStopped = true;
    }
    FReady.notify_all();
}

bool SampleQueue::stopped() const
{
    std::lock_guard lock(FMutex);
    return FStopped;
}

qint64 SampleQueue::bytes() const
{
    std::lock_guard lock(FMutex);
    return FBytes;
}

qint64 SampleQueue::heldBytes() const
{
    std::lock_guard lock(FMutex);
    qint64 cells = 0;
    for (const Line &l : FLines)
        cells += qint64(l.cells.capacity() + l.spare.capacity());
    return cells * qint64(sizeof(Cell));
}

qint64 SampleQueue::thinnedTotal() const
{
    std::lock_guard lock(FMutex);
    return FThinnedTotal;
}

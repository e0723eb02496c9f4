#include "SampleQueue.h"

#include <algorithm>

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
    {
        std::lock_guard lock(FMutex);
        FBytes += sample.bytes();
        FLines[sample.position].push_back(std::move(sample));
        if (FBytes > FDrainBound)
            thinLocked();
    }
    FReady.notify_one();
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
        auto fullest = FLines.end();
        for (auto it = FLines.begin(); it != FLines.end(); ++it) {
            if (fullest == FLines.end() || it->second.size() > fullest->second.size())
                fullest = it;
        }
        if (fullest == FLines.end() || fullest->second.empty())
            return;
        std::deque<RecordedSample> &q = fullest->second;
        Thinned &t = FThinned[fullest->first];
        t.position = fullest->first;
        t.caption = q.front().caption;
        // Every second sample of the oldest half; a line with one sample loses it.
        const size_t half = q.size() / 2;
        if (half == 0) {
            FBytes -= q.front().bytes();
            q.pop_front();
            ++t.count;
            ++FThinnedTotal;
            continue;
        }
        std::deque<RecordedSample> kept;
        size_t i = 0;
        for (RecordedSample &s : q) {
            if (i < half && i % 2 == 1) {
                FBytes -= s.bytes();
                ++t.count;
                ++FThinnedTotal;
            } else {
                kept.push_back(std::move(s));
            }
            ++i;
        }
        q.swap(kept);
    }
}

SampleQueue::Batch SampleQueue::take()
{
    Batch batch;
    std::lock_guard lock(FMutex);
    size_t count = 0;
    for (const auto &[position, q] : FLines)
        count += q.size();
    batch.samples.reserve(count);
    for (auto &[position, q] : FLines) {
        for (RecordedSample &s : q)
            batch.samples.push_back(std::move(s));
    }
    FLines.clear();
    batch.events.swap(FEvents);
    for (auto &[position, t] : FThinned)
        batch.thinned.push_back(std::move(t));
    FThinned.clear();
    batch.droppedEvents = FDroppedEvents;
    FDroppedEvents = 0;
    FBytes = 0;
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

qint64 SampleQueue::thinnedTotal() const
{
    std::lock_guard lock(FMutex);
    return FThinnedTotal;
}

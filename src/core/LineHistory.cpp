/*
 * Keeps a line's recent samples in a ring of Capacity points, where FHead is the oldest and FSize
 * the number in use. Samples falling into one time slot overwrite each other, which lets the fixed
 * ring span the window. Age is checked when reading, in window() and stats(), not when adding.
 */
#include "LineHistory.h"

#include <algorithm>

void LineHistory::setWindowSeconds(int seconds)
{
    seconds = std::max(0, seconds);
    if (seconds == FWindowSeconds)
        return;
    FWindowSeconds = seconds;
    // Rounded up, since slots cut short would let Capacity of them cover less than the window.
    FSlotMs = std::max(FrameMs, (qint64(seconds) * 1000 + Capacity - 1) / Capacity);
    if (seconds == 0) {
        clear();
        FPoints.clear();
        FPoints.shrink_to_fit();
    }
}

void LineHistory::clear()
{
    FHead = 0;
    FSize = 0;
    FResetMs.reset();
}

bool LineHistory::add(qint64 ms, double value)
{
    if (FWindowSeconds == 0)
        return false;
    if (FPoints.empty())
        FPoints.resize(Capacity);
    if (FSize > 0) {
        HistoryPoint &newest = FPoints[(FHead + FSize - 1) % Capacity];
        // With 100 ms slots, 230 replaces 210, but 205 arriving after 210 becomes a point of its
        // own.
        if (ms / FSlotMs == newest.Ms / FSlotMs && ms >= newest.Ms) {
            newest = {ms, value};
            return false;
        }
    }
    if (FSize < Capacity) {
        FPoints[(FHead + FSize) % Capacity] = {ms, value};
        ++FSize;
    } else {
        // When full, the oldest point is overwritten and the next oldest becomes the head.
        FPoints[FHead] = {ms, value};
        FHead = (FHead + 1) % Capacity;
    }
    return true;
}

const HistoryPoint &LineHistory::at(int index) const
{
    return FPoints[(FHead + index) % Capacity];
}

std::vector<HistoryPoint> LineHistory::window(qint64 now) const
{
    std::vector<HistoryPoint> out;
    const qint64 from = now - qint64(FWindowSeconds) * 1000;
    out.reserve(FSize);
    for (int i = 0; i < FSize; ++i) {
        const HistoryPoint &p = at(i);
        if (p.Ms >= from)
            out.push_back(p);
    }
    return out;
}

HistoryStats LineHistory::stats(qint64 now) const
{
    HistoryStats s;
    const qint64 from = now - qint64(FWindowSeconds) * 1000;
    double sum = 0;
    for (int i = 0; i < FSize; ++i) {
        const HistoryPoint &p = at(i);
        // A sample exactly at the window's start counts; one exactly at the reset time does not.
        if (p.Ms < from || (FResetMs && p.Ms <= *FResetMs))
            continue;
        sum += p.Value;
        ++s.Count;
        s.Min = s.Min ? std::min(*s.Min, p.Value) : p.Value;
        s.Max = s.Max ? std::max(*s.Max, p.Value) : p.Value;
    }
    if (s.Count > 0)
        s.Mean = sum / s.Count;
    return s;
}

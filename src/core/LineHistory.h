#pragma once
// The recent numeric values of one line: a ring buffer of (time, value) points of
// fixed capacity, so its memory is bounded in bytes however fast values arrive.
//
// Points are collected in time slots: a value arriving in the same slot as the
// newest point replaces it, so the buffer holds at most one point per slot, the
// newest value of that slot. A slot is one frame (16 ms) or, for a long window,
// window / Capacity, so the whole window always fits the buffer.

#include <QtGlobal>

#include <optional>
#include <vector>

struct HistoryPoint
{
    qint64 Ms = 0; // the model clock's time
    double Value = 0;
};

struct HistoryStats
{
    // All over the points in the window since the last reset; none after a reset
    // until a new value.
    std::optional<double> Min;
    std::optional<double> Max;
    std::optional<double> Mean;
    int Count = 0;
};

class LineHistory
{
public:
    static constexpr int Capacity = 2048;
    static constexpr qint64 FrameMs = 16;
    // The most a history holds, in bytes (its points; the object itself aside).
    static constexpr qsizetype MaxBytes = Capacity * qsizetype(sizeof(HistoryPoint));

    // A window of 0 seconds keeps nothing and drops what is held.
    void setWindowSeconds(int seconds);
    int windowSeconds() const { return FWindowSeconds; }
    qint64 slotMs() const { return FSlotMs; }

    // True when the value started a new point, false when it replaced the newest
    // (or the window is 0).
    bool add(qint64 ms, double value);
    void clear();

    int size() const { return FSize; }
    qsizetype bytes() const { return qsizetype(FPoints.capacity() * sizeof(HistoryPoint)); }
    // Oldest first; index 0 .. size()-1.
    const HistoryPoint &at(int index) const;
    // The points no older than the window at now, oldest first.
    std::vector<HistoryPoint> window(qint64 now) const;

    // Minimum, maximum and mean of the points in the window since the last reset.
    HistoryStats stats(qint64 now) const;
    // The statistics start again from the next value; the points stay.
    void resetStats(qint64 now) { FResetMs = now; }

private:
    std::vector<HistoryPoint> FPoints;
    int FHead = 0; // index of the oldest point
    int FSize = 0;
    int FWindowSeconds = 0;
    qint64 FSlotMs = FrameMs;
    std::optional<qint64> FResetMs;
};

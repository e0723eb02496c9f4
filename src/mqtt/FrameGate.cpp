/*
 * Delays and merges requests through one single-shot timer, whose active state doubles as the mark
 * of a pending run.
 */
#include "FrameGate.h"

#include <algorithm>

FrameGate::FrameGate(std::function<void()> work, QObject *parent, int intervalMs)
    : QObject(parent)
    , FWork(std::move(work))
    , FIntervalMs(intervalMs)
{
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &FrameGate::run);
}

void FrameGate::request()
{
    if (FTimer.isActive())
        return;
    // With 16 ms and a run 5 ms ago, 11 remain; after 40 ms, -24 becomes 0.
    const qint64 since = FLastRun.isValid() ? FLastRun.elapsed() : FIntervalMs;
    FTimer.start(int(std::max<qint64>(0, FIntervalMs - since)));
}

void FrameGate::run()
{
    FLastRun.start();
    FWork();
}

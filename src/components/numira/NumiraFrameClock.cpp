#include "NumiraFrameClock.h"

#include "TNumira.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

namespace {
QPointer<NumiraFrameClock> &theClock()
{
    static QPointer<NumiraFrameClock> clock;
    return clock;
}
} // namespace

NumiraFrameClock *NumiraFrameClock::instance()
{
    QPointer<NumiraFrameClock> &clock = theClock();
    if (!clock)
        clock = new NumiraFrameClock(QCoreApplication::instance());
    return clock;
}

NumiraFrameClock *NumiraFrameClock::existing()
{
    return theClock();
}

NumiraFrameClock::NumiraFrameClock(QObject *parent)
    : QObject(parent)
{
    FTimer.setTimerType(Qt::PreciseTimer);
    FTimer.setInterval(FrameIntervalMs);
    connect(&FTimer, &QTimer::timeout, this, &NumiraFrameClock::tick);
    FPending.reserve(64);
    FFlushing.reserve(64);
}

void NumiraFrameClock::schedule(TNumira *line)
{
    if (line->FFramePending)
        return;
    if (!FTimer.isActive()) {
        // Idle: paint now; the running timer makes the next interval a cooldown.
        line->paintFrame();
        FTimer.start();
        return;
    }
    line->FFramePending = true;
    FPending.push_back(line);
}

void NumiraFrameClock::cancel(TNumira *line)
{
    if (!line->FFramePending)
        return;
    line->FFramePending = false;
    FPending.erase(std::remove(FPending.begin(), FPending.end(), line), FPending.end());
}

void NumiraFrameClock::tick()
{
    if (FPending.empty()) {
        FTimer.stop();
        return;
    }
    // update() only posts a request, so no line can come or go while flushing;
    // the swap keeps both vectors' capacity for the next frames.
    FFlushing.swap(FPending);
    // Every value first, so the shared columns have settled before any line
    // says which part of it to repaint; a line they move meanwhile is in this
    // frame already, or asks for the next.
    for (TNumira *line : FFlushing)
        line->value();
    // Top to bottom: the window's dirty region then grows by appending a band
    // per line, where lines in the order they changed cost a merge each.
    if (FFlushing.size() > 1) {
        FOrder.clear();
        for (TNumira *line : FFlushing)
            FOrder.push_back({line->mapTo(line->window(), QPoint()).y(), line});
        std::sort(FOrder.begin(), FOrder.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        for (size_t i = 0; i < FOrder.size(); ++i)
            FFlushing[i] = FOrder[i].second;
    }
    for (TNumira *line : FFlushing) {
        line->FFramePending = false;
        line->paintFrame();
    }
    FFlushing.clear();
}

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
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &NumiraFrameClock::tick);
    for (std::vector<TNumira *> &slice : FPending)
        slice.reserve(64);
    FFlushing.reserve(64);
    FClock.start();
}

qint64 NumiraFrameClock::turnOf(int slice, qint64 now) const
{
    const qint64 frame = now / FrameIntervalMs * FrameIntervalMs;
    qint64 at = frame + qint64(slice) * SliceMs;
    // One turn a frame: not again the turn it just had, however late that came.
    if (at < now || at <= FLastTurn[slice])
        at += FrameIntervalMs;
    return at;
}

void NumiraFrameClock::arm(qint64 now)
{
    FArmedSlice = -1;
    for (int s = 0; s < Slices; ++s) {
        if (FPending[s].empty())
            continue;
        const qint64 at = turnOf(s, now);
        if (FArmedSlice < 0 || at < FArmedAt) {
            FArmedSlice = s;
            FArmedAt = at;
        }
    }
    if (FArmedSlice < 0)
        FTimer.stop();
    else
        FTimer.start(int(std::max<qint64>(0, FArmedAt - now)));
}

void NumiraFrameClock::schedule(TNumira *line)
{
    if (line->FFramePending)
        return;
    // A slice is a band of the window, an eighth of its height: the lines of a
    // band paint together, so each paint's region lies in one band and the
    // window's earlier flushes are told apart from it by their bounds alone.
    const QWidget *window = line->window();
    const int band = std::max(1, window->height() / Slices);
    line->FFrameSlot = (line->mapTo(window, QPoint()).y() / band % Slices + Slices) % Slices;
    const qint64 now = FClock.elapsed();
    if (!FTimer.isActive() && now >= FCooldownUntil) {
        // Idle: paint now; changes within the next frame wait for their turn.
        FCooldownUntil = now + FrameIntervalMs;
        line->paintFrame();
        return;
    }
    line->FFramePending = true;
    FPending[line->FFrameSlot].push_back(line);
    if (!FTimer.isActive() || turnOf(line->FFrameSlot, now) < FArmedAt)
        arm(now);
}

void NumiraFrameClock::cancel(TNumira *line)
{
    if (!line->FFramePending)
        return;
    line->FFramePending = false;
    std::vector<TNumira *> &slice = FPending[line->FFrameSlot];
    slice.erase(std::remove(slice.begin(), slice.end(), line), slice.end());
}

void NumiraFrameClock::tick()
{
    if (FArmedSlice < 0)
        return;
    const qint64 now = FClock.elapsed();
    std::vector<TNumira *> &due = FPending[FArmedSlice];
    FLastTurn[FArmedSlice] = FArmedAt;
    FCooldownUntil = now + FrameIntervalMs;
    // update() only posts a request, so no line can come or go while flushing;
    // the swap keeps both vectors' capacity for the next frames.
    FFlushing.swap(due);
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
        std::sort(FOrder.begin(), FOrder.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (size_t i = 0; i < FOrder.size(); ++i)
            FFlushing[i] = FOrder[i].second;
    }
    for (TNumira *line : FFlushing) {
        line->FFramePending = false;
        line->paintFrame();
    }
    FFlushing.clear();
    arm(now);
}

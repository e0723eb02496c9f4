#include "BusyPollPolicy.h"

#include <bit>
#include <utility>

BusyPollPolicy::BusyPollPolicy(std::chrono::microseconds window)
    : FWindowNs(qMax<qint64>(0, std::chrono::nanoseconds(window).count()))
    , FTurnNs(FirstTurn.count())
{
}

qint64 BusyPollPolicy::paidWithinNs() const
{
    return qMin(2 * FTurnNs, FWindowNs);
}

bool BusyPollPolicy::read(Pace &pace, qint64 gapNs)
{
    const bool spun = std::exchange(pace.spun, false);
    // A spin another connection's read cut short counts neither way.
    if (std::exchange(FLastReader, &pace) != &pace || FWindowNs == 0)
        return false;
    if (spun)
        record(pace, gapNs);
    if (gapNs < 0 || gapNs > FWindowNs)
        return false;
    if (std::popcount(pace.paid) >= Majority) {
        pace.backoff = FirstBackoff;
        return pace.spun = true;
    }
    if (pace.sleepsLeft > 0) {
        --pace.sleepsLeft;
        return false;
    }
    return pace.spun = true; // a try
}

void BusyPollPolicy::record(Pace &pace, qint64 gapNs)
{
    const bool paid = gapNs >= 0 && gapNs <= paidWithinNs();
    pace.paid = quint8(pace.paid << 1 | (paid ? 1 : 0));
    if (paid) {
        learnTurn(gapNs);
        return;
    }
    if (std::popcount(pace.paid) >= Majority)
        return;
    pace.sleepsLeft = pace.backoff;
    pace.backoff = qMin(2 * qMax(pace.backoff, FirstBackoff), LastBackoff);
}

void BusyPollPolicy::learnTurn(qint64 gapNs)
{
    // Far quicker than a round trip: the rest of requests that came in pieces.
    if (gapNs < FTurnNs / 4)
        return;
    // Down readily, up slowly and only from gaps near it: a client polling a
    // little slower than the round trip must not teach it its own pace.
    if (gapNs < FTurnNs)
        FTurnNs -= (FTurnNs - gapNs) / 4;
    else if (gapNs <= FTurnNs + FTurnNs / 2)
        FTurnNs += (gapNs - FTurnNs) / 16;
    FTurnNs = qBound<qint64>(MinTurn.count(), FTurnNs, qMax<qint64>(MinTurn.count(), FWindowNs / 2));
}

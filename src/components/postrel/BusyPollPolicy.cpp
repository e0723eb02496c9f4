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

bool BusyPollPolicy::read(Pace &pace, qint64 waitNs)
{
    const bool spun = std::exchange(pace.spun, false);
    // A spin another connection's read cut short counts neither way.
    if (std::exchange(FLastReader, &pace) != &pace || FWindowNs == 0)
        return false;
    if (spun)
        record(pace, waitNs);
    if (waitNs < 0 || waitNs > FWindowNs)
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

void BusyPollPolicy::record(Pace &pace, qint64 waitNs)
{
    const bool paid = waitNs >= 0 && waitNs <= paidWithinNs();
    pace.paid = quint8(pace.paid << 1 | (paid ? 1 : 0));
    if (paid) {
        learnTurn(waitNs);
        return;
    }
    if (std::popcount(pace.paid) >= Majority)
        return;
    pace.sleepsLeft = pace.backoff;
    pace.backoff = qMin(2 * qMax(pace.backoff, FirstBackoff), LastBackoff);
}

void BusyPollPolicy::learnTurn(qint64 waitNs)
{
    // Far quicker than a round trip: the rest of requests that came in pieces.
    if (waitNs < FTurnNs / 4)
        return;
    // Toward the wait that a quarter of the paid spins stay within: down three
    // times as far as up. A single request's round trip is among the quickest
    // waits; pipelined requests wait up to twice as long, and a client polling
    // a little slower than the round trip waits longer still, and neither may
    // teach the loop a longer round trip, which would make slower pollers pay.
    if (waitNs > FTurnNs)
        FTurnNs += qMax<qint64>(1, FTurnNs / 48);
    else
        FTurnNs -= qMax<qint64>(1, FTurnNs / 16);
    FTurnNs = qBound<qint64>(MinTurn.count(), FTurnNs, qMax<qint64>(MinTurn.count(), FWindowNs / 2));
}

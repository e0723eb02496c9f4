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
    if (std::popcount(pace.paid) >= Majority)
        return pace.spun = true;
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
    if (paid)
        learnTurn(waitNs);
    // Only a client that stays quick earns the short pause back: one that is
    // quick only after the loop slept (it fell behind meanwhile, the loop's
    // wake-ups being slower than its pace) makes the tries pay, and is on time
    // and slow again after fewer spins than the requests it fell behind over.
    // A late wait now and then (a loaded machine) does not end the spell.
    if (++pace.spell >= qMax(SettledSpell, 2 * pace.lastPause))
        pace.backoff = FirstBackoff;
    if (paid || std::popcount(pace.paid) >= Majority)
        return;
    pace.spell = 0;
    pace.sleepsLeft = pace.lastPause = qMax(pace.backoff, FirstBackoff);
    pace.backoff = qMin(2 * pace.sleepsLeft, LastBackoff);
}

void BusyPollPolicy::learnTurn(qint64 waitNs)
{
    // Far quicker than a round trip: the rest of requests that came in pieces.
    if (waitNs < FTurnNs / 4)
        return;
    // Toward the middle of the paid waits, but never above the round trip
    // assumed at first: every wait a spin paid for is within twice the round
    // trip, so a client polling a little slower than it would teach the loop a
    // longer one, and the next a little slower still, until pollers that only
    // keep a core busy paid. A quicker machine is learnt; a slower one pays
    // for fewer pipelined spins.
    if (waitNs > FTurnNs)
        FTurnNs += qMax<qint64>(1, FTurnNs / 32);
    else
        FTurnNs -= qMax<qint64>(1, FTurnNs / 32);
    const qint64 longest = qMax<qint64>(MinTurn.count(), qMin(FirstTurn.count(), FWindowNs / 2));
    FTurnNs = qBound<qint64>(MinTurn.count(), FTurnNs, longest);
}

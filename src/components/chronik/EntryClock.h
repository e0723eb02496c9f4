#pragma once
// The wall clock in milliseconds, as QDateTime::currentMSecsSinceEpoch() tells
// it, for the event log's time stamps: two an answered packet. Asking the
// system clock costs about 20 ns a time on the machines the panel runs on, as
// much as a tenth of a packet's work under a flood. Within one millisecond the
// answer cannot change, so the clock is asked again only once the processor's
// time stamp counter says the millisecond may have passed: the count is read
// in half the time, and the millisecond's end is reckoned from the counter's
// rate with a margin, so that a value is never late.
//
// The counter is used only where the kernel keeps its own time by it (its
// clock source is "tsc"), and once its rate was measured against the clock
// over a fifth of a second; until then, and on any other machine, every call
// asks the system clock. One clock serves one thread.

#include <QtGlobal>

class EntryClock
{
public:
    // Milliseconds since 1970-01-01T00:00:00Z: the system clock's reading at
    // some moment within this call.
    qint64 msecsSinceEpoch();
    // True once the counter stands in for the system clock.
    bool usesCounter() const { return FTicksPerNs > 0; }
    // Whether it may on this machine: the kernel keeps time by the counter.
    static bool counterAvailable();

private:
    double FTicksPerNs = 0; // 0 until measured, and where the counter is not used
    quint64 FFirstTicks = 0;
    qint64 FFirstNs = 0;
    qint64 FMs = 0;     // the millisecond last read from the system clock
    quint64 FSince = 0; // the count read just before that reading
    quint64 FUntil = 0; // a count before which that millisecond surely lasts
};

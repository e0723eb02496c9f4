#include "EntryClock.h"

#include <QFile>

#include <ctime>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <x86intrin.h>
#define ORVANE_ENTRY_CLOCK_COUNTER 1
#endif

namespace {

constexpr qint64 NsPerMs = 1000000;

timespec realtime()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t;
}

// As QDateTime counts them: whole seconds, then the milliseconds begun in the last.
qint64 msecsOf(const timespec &t)
{
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / NsPerMs;
}

#ifdef ORVANE_ENTRY_CLOCK_COUNTER

// The counter's rate is measured over at least this long before it is used.
constexpr qint64 CalibrationNs = 200 * NsPerMs;
// The rate is taken this much lower than measured: the millisecond is then
// reckoned to end a little early, never late.
constexpr double RateMargin = 0.99;

#endif

} // namespace

bool EntryClock::counterAvailable()
{
#ifdef ORVANE_ENTRY_CLOCK_COUNTER
    static const bool byCounter = [] {
        QFile source(QStringLiteral("/sys/devices/system/clocksource/clocksource0/current_clocksource"));
        return source.open(QIODevice::ReadOnly) && source.readAll().trimmed() == "tsc";
    }();
    return byCounter;
#else
    return false;
#endif
}

qint64 EntryClock::msecsSinceEpoch()
{
#ifdef ORVANE_ENTRY_CLOCK_COUNTER
    if (!counterAvailable())
        return msecsOf(realtime());
    const quint64 ticks = __rdtsc();
    if (ticks >= FSince && ticks < FUntil)
        return FMs;
    const timespec now = realtime();
    if (FTicksPerNs == 0) {
        const qint64 ns = qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
        if (FFirstTicks == 0 || ticks < FFirstTicks || ns < FFirstNs) {
            FFirstTicks = ticks;
            FFirstNs = ns;
        } else if (ns - FFirstNs >= CalibrationNs) {
            FTicksPerNs = RateMargin * double(ticks - FFirstTicks) / double(ns - FFirstNs);
        }
    }
    FMs = msecsOf(now);
    FSince = ticks;
    FUntil = FTicksPerNs > 0 ? ticks + quint64(double(NsPerMs - now.tv_nsec % NsPerMs) * FTicksPerNs) : ticks;
    return FMs;
#else
    return msecsOf(realtime());
#endif
}

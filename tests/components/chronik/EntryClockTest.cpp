#include "EntryClock.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

// Each reading is the system clock's at some moment within the call: never
// before the reading just ahead of it, never after the one just behind it, over
// hundreds of millisecond boundaries, before and after the counter stands in.
TEST(EntryClockTest, EveryReadingIsTheSystemClocksAtSomeMomentWithinTheCall)
{
    EntryClock clock;
    QElapsedTimer elapsed;
    elapsed.start();
    long readings = 0;
    while (elapsed.elapsed() < 700 && readings < 50000000) {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const qint64 reading = clock.msecsSinceEpoch();
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        ASSERT_LE(before, reading) << "reading " << readings;
        ASSERT_LE(reading, after) << "reading " << readings;
        ++readings;
    }
    EXPECT_EQ(clock.usesCounter(), EntryClock::counterAvailable()); // and within the 700 ms
}

} // namespace

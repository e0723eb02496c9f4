// The queue of alarm packets waiting for the peer: order, both bounds, the count of dropped packets.
#include "AlarmPacketQueue.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

QString text(int i, int width = 1)
{
    return QString::number(i).rightJustified(width, QLatin1Char('0'));
}

TEST(AlarmPacketQueue, KeepsOrderAndDropsTheOldestWhenFull)
{
    struct Case
    {
        const char *name;
        qsizetype maxEntries;
        qsizetype maxChars;
        int pushed;
        int width; // characters per packet
        qsizetype kept;
    };
    const Case cases[] = {
        {"by count", 256, 1 << 20, 300, 3, 256},
        {"by characters", 1000, 100, 15, 10, 10},
        {"both within", 8, 100, 5, 10, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AlarmPacketQueue q(c.maxEntries, c.maxChars);
        for (int i = 0; i < c.pushed; ++i)
            q.push({text(i, c.width), i, 0});
        ASSERT_EQ(q.size(), c.kept);
        EXPECT_EQ(q.dropped(), c.pushed - c.kept);
        EXPECT_LE(q.chars(), c.maxChars);
        EXPECT_EQ(q.takeDroppedSinceReport(), c.pushed - c.kept);
        EXPECT_EQ(q.takeDroppedSinceReport(), 0);
        // The newest are kept, oldest first, with their own times.
        for (qsizetype i = 0; i < q.size(); ++i) {
            const int n = int(c.pushed - c.kept + i);
            EXPECT_EQ(q.at(i).Text, text(n, c.width));
            EXPECT_EQ(q.at(i).TimeMs, n);
        }
    }
}

TEST(AlarmPacketQueue, DeliveredPacketsLeaveThroughTheirNumber)
{
    AlarmPacketQueue q(10, 20);
    q.push({QString(21, QLatin1Char('x')), 0, 0}); // longer than the whole queue
    EXPECT_TRUE(q.isEmpty());
    EXPECT_EQ(q.dropped(), 1);
    for (int i = 0; i < 4; ++i)
        q.push({text(i), i, 0});
    const quint64 second = q.at(1).Seq;
    EXPECT_LT(q.at(0).Seq, second);
    q.erase(q.at(2).Seq);
    q.popThrough(second);
    ASSERT_EQ(q.size(), 1);
    EXPECT_EQ(q.front().Text, text(3));
    EXPECT_EQ(q.chars(), 1);
}

} // namespace

// The queue to the writer thread: bounded in bytes, thinning the fullest line.
#include "SampleQueue.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

RecordedSample sample(int position, qint64 time)
{
    RecordedSample s;
    s.position = position;
    s.time = time;
    s.caption = QStringLiteral("L%1").arg(position);
    s.value = QString::number(time);
    return s;
}

TEST(SampleQueueTest, AFullQueueThinsTheFullestLineOldestFirstAndCountsIt)
{
    const qint64 one = sample(0, 1000).bytes();
    SampleQueue queue(one * 100);
    // A flood on line 0, a trickle on line 1.
    for (qint64 t = 1000; t < 1000 + 1000; ++t) {
        queue.push(sample(0, t));
        if (t % 100 == 0)
            queue.push(sample(1, t));
        ASSERT_LE(queue.bytes(), queue.maxBytes());
    }
    const SampleQueue::Batch batch = queue.take();
    std::vector<qint64> flood, trickle;
    for (const RecordedSample &s : batch.samples)
        (s.position == 0 ? flood : trickle).push_back(s.time);
    // The trickle lost nothing; the flood kept its newest value and its order.
    EXPECT_EQ(trickle.size(), 10u);
    ASSERT_FALSE(flood.empty());
    EXPECT_EQ(flood.back(), 1999);
    EXPECT_TRUE(std::is_sorted(flood.begin(), flood.end()));
    // The newest samples are whole: thinning reached only the older half.
    EXPECT_EQ(flood[flood.size() - 2], 1998);
    ASSERT_EQ(batch.thinned.size(), 1u);
    EXPECT_EQ(batch.thinned[0].position, 0);
    EXPECT_EQ(batch.thinned[0].caption, QStringLiteral("L0"));
    EXPECT_EQ(qint64(flood.size()) + batch.thinned[0].count, 1000);
    EXPECT_EQ(queue.thinnedTotal(), batch.thinned[0].count);
    EXPECT_EQ(queue.bytes(), 0);
    EXPECT_TRUE(queue.take().isEmpty());
}

TEST(SampleQueueTest, EventsAreNeverThinnedButBoundedInCount)
{
    SampleQueue queue(1);
    for (qsizetype i = 0; i < SampleQueue::MaxEvents + 5; ++i)
        queue.pushEvent({i, QStringLiteral("mark"), QString()});
    queue.push(sample(0, 1));
    const SampleQueue::Batch batch = queue.take();
    EXPECT_EQ(qsizetype(batch.events.size()), SampleQueue::MaxEvents);
    EXPECT_EQ(batch.droppedEvents, 5);
    // A single sample over a tiny bound is itself dropped and counted.
    EXPECT_TRUE(batch.samples.empty());
    ASSERT_EQ(batch.thinned.size(), 1u);
    EXPECT_EQ(batch.thinned[0].count, 1);
}

TEST(SampleQueueTest, StopWakesAWaitAtOnce)
{
    SampleQueue queue;
    std::thread stopper([&queue] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        queue.stop();
    });
    const auto start = std::chrono::steady_clock::now();
    queue.wait(std::chrono::seconds(20));
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(queue.stopped());
}

} // namespace

// The queue to the writer thread: bounded in bytes, thinning the fullest line.
#include "SampleQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <thread>

namespace {

// The caption follows from the position, so each position is one line. The value is the time in
// digits, so a sample's content can be checked against its time, and samples whose times have
// equally many digits weigh the same.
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
    // All times in this test have four digits, so one sample's weight serves for each and the
    // bound is that of 100 samples.
    const qint64 one = sample(0, 1000).bytes();
    SampleQueue queue(one * 100);
    // A flood on line 0, a trickle on line 1.
    for (qint64 t = 1000; t < 1000 + 1000; ++t) {
        queue.push(sample(0, t));
        if (t % 100 == 0)
            queue.push(sample(1, t));
        // The bound must hold after every push and not just when the batch is taken.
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
    // What was kept and what was thinned add up to the 1000 pushed, so nothing is lost without
    // being counted.
    EXPECT_EQ(qint64(flood.size()) + batch.thinned[0].count, 1000);
    // The total is read after take(), which hands out the batch's own counts but does not reset
    // this one.
    EXPECT_EQ(queue.thinnedTotal(), batch.thinned[0].count);
    EXPECT_EQ(queue.bytes(), 0);
    EXPECT_TRUE(queue.take().isEmpty());
}

TEST(SampleQueueTest, EachSampleKeepsItsValueAndTheLinePartsAsPushed)
{
    // Values around the length kept in a cell, and parts that change between
    // samples of one line: each sample comes back as it went in.
    const QString inCell(SampleQueue::InlineChars, u'7');
    const QString pastCell = inCell + u'8';
    // The micro sign fits in Latin-1 and the euro sign does not, so storage with one byte per
    // character would keep the first and lose the second. The last value adds a character that
    // QString holds as a surrogate pair.
    const QString values[] = {QString(),
                              QStringLiteral("12.5"),
                              QStringLiteral("\u00b5s"),
                              QStringLiteral("\u20ac"),
                              inCell,
                              pastCell,
                              QString(300, u'x'),
                              QStringLiteral("\u00b5s \u20ac \U0001F600")};
    // All samples share position 3, so the third caption changes the parts of a line already in
    // use. The format alternates as well, from one sample to the next.
    const QString captions[] = {QStringLiteral("Speed"), QStringLiteral("Speed"), QStringLiteral("Load")};
    SampleQueue queue;
    std::vector<RecordedSample> pushed;
    // The three ways in, in turn; a bunch's parts stay until it is pushed.
    SampleQueue::Bunch bunch;
    // A deque leaves its elements in place when one is added at the end, so parts already handed
    // to the bunch stay valid. A vector could move them.
    std::deque<SampleQueue::LineParts> bunchParts;
    // The bunch is emptied before its parts, so that it never refers to parts that are gone.
    const auto pushBunch = [&] {
        queue.push(bunch);
        bunch.clear();
        bunchParts.clear();
    };
    qint64 t = 0;
    for (const QString &caption : captions) {
        for (const QString &value : values) {
            RecordedSample s = sample(3, ++t);
            s.caption = caption;
            s.unit = caption + QStringLiteral(" unit");
            s.format = t % 2 ? QStringLiteral("%.1f") : QString();
            s.value = value;
            s.state = quint8(t % 5);
            pushed.push_back(s);
            // Times 1 and 2 go into a bunch, 3 is pushed by its fields and 4 as a whole sample; 5
            // to 7 make the next bunch, then 8 goes in whole and 9 by its fields. A bunch thus
            // holds at most three samples.
            const int way = t % 5 < 3 ? 2 : int(t % 2);
            // A waiting bunch goes in before a single sample. Otherwise the later sample would
            // overtake it, and the comparison below goes by order.
            if (way != 2 && !bunch.isEmpty())
                pushBunch();
            if (way == 0) {
                queue.push(s);
            } else if (way == 1) {
                queue.push(s.position, s.time, s.state, s.value, s.caption, s.unit, s.format);
            } else {
                bunchParts.push_back({s.caption, s.unit, s.format});
                ASSERT_TRUE(bunch.add(s.position, s.time, s.state, s.value, bunchParts.back()));
            }
        }
    }
    // The 24th and last sample is pushed singly, so the bunch is already empty here, and pushing
    // it must add nothing.
    pushBunch();
    const SampleQueue::Batch batch = queue.take();
    ASSERT_EQ(batch.samples.size(), pushed.size());
    for (size_t i = 0; i < pushed.size(); ++i) {
        const RecordedSample &got = batch.samples[i], &want = pushed[i];
        EXPECT_EQ(got.time, want.time);
        EXPECT_EQ(got.position, want.position);
        EXPECT_EQ(got.state, want.state);
        EXPECT_EQ(got.caption, want.caption) << i;
        EXPECT_EQ(got.unit, want.unit) << i;
        EXPECT_EQ(got.format, want.format) << i;
        EXPECT_EQ(got.value, want.value) << i;
    }
    EXPECT_TRUE(batch.thinned.empty());
}

TEST(SampleQueueTest, ThinningOverManyTakesKeepsEveryLineInOrderAndCountsExactly)
{
    // A flood on two lines (one with values too long for a cell), a trickle on a
    // third, taken in rounds: the lines' storage is thinned in place and reused.
    const QString longTail(SampleQueue::InlineChars, u'0');
    const auto valueOf = [&](int position, qint64 time) {
        return position == 1 ? QString::number(time) + longTail : QString::number(time);
    };
    // Room for about 300 short samples, against 3000 to 5500 pushed in a round.
    SampleQueue queue(sample(0, 1000).bytes() * 300);
    qint64 t = 0;
    for (int round = 0; round < 6; ++round) {
        qint64 pushed[3] = {}, last[3] = {};
        for (int i = 0; i < 3000 + round * 500; ++i) {
            const int position = i % 200 == 0 ? 2 : i % 2;
            RecordedSample s = sample(position, ++t);
            s.value = valueOf(position, t);
            queue.push(s);
            ++pushed[position];
            last[position] = t;
            ASSERT_LE(queue.bytes(), queue.maxBytes());
        }
        const SampleQueue::Batch batch = queue.take();
        std::vector<qint64> times[3];
        for (const RecordedSample &s : batch.samples) {
            ASSERT_EQ(s.value, valueOf(s.position, s.time));
            times[s.position].push_back(s.time);
        }
        qint64 thinned[3] = {};
        // The counts are compared with this round's pushes alone, so each take must start them
        // again from zero.
        for (const SampleQueue::Thinned &th : batch.thinned)
            thinned[th.position] = th.count;
        for (int p = 0; p < 3; ++p) {
            EXPECT_TRUE(std::is_sorted(times[p].begin(), times[p].end())) << round << ' ' << p;
            EXPECT_EQ(qint64(times[p].size()) + thinned[p], pushed[p]) << round << ' ' << p;
            ASSERT_FALSE(times[p].empty());
            EXPECT_EQ(times[p].back(), last[p]) << round << ' ' << p;
        }
        EXPECT_EQ(thinned[2], 0) << round;
        EXPECT_GT(thinned[0], 0) << round;
        EXPECT_EQ(queue.bytes(), 0);
    }
}

TEST(SampleQueueTest, ALineThatGoesQuietGivesItsRoomBack)
{
    SampleQueue queue;
    for (qint64 t = 0; t < 100000; ++t)
        queue.push(sample(0, t));
    // Measured while the samples wait. The later comparison needs heldBytes(), since bytes() falls
    // to 0 with a take and says nothing of storage kept for reuse.
    const qint64 flooded = queue.heldBytes();
    EXPECT_GE(flooded, qint64(100000 * 16));
    EXPECT_EQ(queue.take().samples.size(), 100000u);
    // A trickle on another line, and the flooded one quiet for two takes.
    for (int round = 0; round < 2; ++round) {
        queue.push(sample(1, round));
        EXPECT_EQ(queue.take().samples.size(), 1u);
    }
    // At 16 bytes a sample the flood held at least 1.6 MB. If it held just that, less than 32000
    // bytes may remain now.
    EXPECT_LT(queue.heldBytes(), flooded / 50);
}

TEST(SampleQueueTest, EventsAreNeverThinnedButBoundedInCount)
{
    // The bound of one byte shows that events do not count against it: all up to MaxEvents are
    // kept, and only the five beyond are dropped.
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
    // The pause lets the wait below begin first. Should stop() come earlier all the same, wait()
    // must still return at once.
    std::thread stopper([&queue] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        queue.stop();
    });
    const auto start = std::chrono::steady_clock::now();
    queue.wait(std::chrono::seconds(20));
    stopper.join();
    // Ten seconds lies far above the 20 ms pause, even on a slow machine, and well below the 20
    // seconds that a missed wake would take.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(queue.stopped());
}

} // namespace

// The busy poll's decision alone: reads on a clock of the test's own, gaps in
// nanoseconds, no socket and no timer.
#include "BusyPollPolicy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>

using namespace std::chrono_literals;

namespace {

constexpr auto Window = 100us;

// One connection's reads on a clock that moves only when told.
class Client
{
public:
    explicit Client(BusyPollPolicy &policy)
        : FPolicy(policy)
    {
    }
    // A read afterNs after the one before; whether the loop spins after it.
    bool read(qint64 afterNs)
    {
        FNowNs += afterNs;
        const qint64 gap = FLastNs < 0 ? -1 : FNowNs - FLastNs;
        FLastNs = FNowNs;
        return FPolicy.read(FPace, gap);
    }
    // count reads about intervalNs apart (within a fifth either way, as a real
    // client's are); how many of them spun.
    int reads(int count, qint64 intervalNs)
    {
        int spun = 0;
        for (int i = 0; i < count; ++i)
            spun += read(intervalNs + std::uniform_int_distribution<qint64>(-intervalNs / 5, intervalNs / 5)(FRandom));
        return spun;
    }
    // count reads each between lowNs and highNs after the one before, evenly spread.
    int readsBetween(int count, qint64 lowNs, qint64 highNs)
    {
        int spun = 0;
        for (int i = 0; i < count; ++i)
            spun += read(std::uniform_int_distribution<qint64>(lowNs, highNs)(FRandom));
        return spun;
    }
    // Reads until one spins again, at most limit; how many it took (limit + 1: none).
    int readsUntilSpinning(int limit, qint64 intervalNs)
    {
        for (int i = 1; i <= limit; ++i) {
            if (reads(1, intervalNs) == 1)
                return i;
        }
        return limit + 1;
    }

private:
    BusyPollPolicy &FPolicy;
    BusyPollPolicy::Pace FPace;
    qint64 FNowNs = 0;
    qint64 FLastNs = -1;
    std::minstd_rand FRandom{42};
};

constexpr qint64 us(qint64 n)
{
    return n * 1000;
}

} // namespace

// A client that asks again as soon as it has its answer keeps the loop spinning
// on every read, whatever the machine's round trip within reason, and also when
// its requests come in pieces (a read a microsecond after the one before).
TEST(BusyPollPolicyTest, AClientAskingBackToBackKeepsSpinning)
{
    for (const qint64 turn : {us(8), us(18), us(30)}) {
        BusyPollPolicy policy(Window);
        Client client(policy);
        client.read(us(1000));
        EXPECT_EQ(client.reads(5000, turn), 5000) << turn;
        int spun = 0;
        for (int i = 0; i < 1000; ++i)
            spun += client.read(us(1)) + client.read(turn);
        EXPECT_EQ(spun, 2000) << turn;
        EXPECT_LE(policy.paidWithinNs(), 3 * turn) << turn;
    }
}

// Polled every 50 to 90 µs, a spin only keeps a core busy until the next
// request: the loop stops spinning within a few requests, and tries again now
// and then at a cost that shrinks as the tries keep failing. So also after
// pipelined requests, whose waits reach twice a single request's round trip
// and must not teach the loop that the round trip is long; nor after pollers
// that slowed step by step, each a little slower than the round trip learnt.
TEST(BusyPollPolicyTest, AClientPollingEveryFiftyToNinetyMicrosecondsStopsSpinningAndTriesAgainLater)
{
    enum class Before { Nothing, QuickRequests, Pipelined, SlowingDown };
    for (const qint64 interval : {us(50), us(70), us(90)}) {
        for (const Before before : {Before::Nothing, Before::QuickRequests, Before::Pipelined, Before::SlowingDown}) {
            const int turnBefore = int(before);
            BusyPollPolicy policy(Window);
            Client client(policy);
            client.read(us(1000));
            if (before == Before::QuickRequests)
                client.reads(1000, us(18));
            if (before == Before::Pipelined) {
                client.reads(1000, us(18));
                EXPECT_GE(client.readsBetween(5000, us(14), us(34)), 4900);
            }
            if (before == Before::SlowingDown) {
                for (const qint64 step : {us(18), us(22), us(26), us(30), us(34)})
                    client.readsBetween(3000, step - us(1), step + us(1));
            }
            EXPECT_LE(client.reads(8, interval), BusyPollPolicy::Majority) << interval << " " << turnBefore;
            EXPECT_EQ(client.reads(8, interval), 0) << interval << " " << turnBefore;
            const int early = client.reads(2000, interval);
            const int late = client.reads(8000, interval);
            EXPECT_GE(early, 1) << interval << " " << turnBefore;
            EXPECT_GE(late, 1) << interval << " " << turnBefore;  // it keeps trying
            EXPECT_LE(late, 16) << interval << " " << turnBefore; // rarely
        }
    }
}

// A client that polled slowly and now asks back to back is spun for again
// within the longest pause between two tries, and from then on at every read;
// one that slows down again stops again, but for its tries.
TEST(BusyPollPolicyTest, AClientTurningQuickIsSpunForAgain)
{
    BusyPollPolicy policy(Window);
    Client client(policy);
    client.read(us(1000));
    client.reads(20000, us(70));
    const int wait = client.readsUntilSpinning(2 * BusyPollPolicy::LastBackoff, us(18));
    EXPECT_LE(wait, BusyPollPolicy::LastBackoff + 1);
    EXPECT_GE(client.reads(BusyPollPolicy::Majority, us(18)), BusyPollPolicy::Majority - 1);
    EXPECT_EQ(client.reads(1000, us(18)), 1000);
    EXPECT_LE(client.reads(8, us(70)), BusyPollPolicy::Majority);
    EXPECT_LE(client.reads(100, us(70)), 3); // tries only
}

// A client polling every 50 µs of a loop that takes 40 µs to wake: while the
// loop sleeps, the client falls behind and asks back to back, so tries pay and
// the loop spins until the client is on time again, when the spins stop paying.
// Those spins are wasted, and must stay rare: at most one request in a hundred
// (each costs a core for the client's whole interval).
TEST(BusyPollPolicyTest, AClientThatOnlyFallsBehindWhileTheLoopSleepsStaysSleptFor)
{
    constexpr qint64 Interval = us(50);
    constexpr qint64 WakeUp = us(40);
    constexpr qint64 Handling = us(1);
    constexpr qint64 Back = us(18); // from the answer to the next request, when the client is late
    BusyPollPolicy policy(Window);
    BusyPollPolicy::Pace pace;
    qint64 handled = 0;
    bool spinning = policy.read(pace, -1);
    int wasted = 0;
    for (int i = 1; i <= 20000; ++i) {
        const qint64 sent = std::max(i * Interval, handled + Back);
        const qint64 read = sent + (spinning ? 0 : WakeUp);
        const qint64 wait = read - handled;
        if (spinning && wait > policy.paidWithinNs())
            ++wasted;
        spinning = policy.read(pace, wait);
        handled = read + Handling;
    }
    EXPECT_LE(wasted, 200);
}

// On a loaded machine one wait in twenty of a client asking back to back
// comes late (its thread was not on a core): the loop may sleep now and then,
// but spins for nearly every request.
TEST(BusyPollPolicyTest, AClientAskingBackToBackOnALoadedMachineKeepsSpinning)
{
    BusyPollPolicy policy(Window);
    BusyPollPolicy::Pace pace;
    std::minstd_rand random(7);
    bool spinning = policy.read(pace, -1);
    int slept = 0;
    for (int i = 0; i < 200000; ++i) {
        const bool late = std::uniform_int_distribution<int>(0, 19)(random) == 0;
        qint64 wait = late ? std::uniform_int_distribution<qint64>(us(40), us(80))(random)
                           : std::uniform_int_distribution<qint64>(us(14), us(22))(random);
        if (!spinning) {
            wait += us(30); // the loop's wake-up
            ++slept;
        }
        spinning = policy.read(pace, wait);
    }
    EXPECT_LE(slept, 200000 / 50);
}

// Reads further apart than the window never spin; a window of zero never spins.
TEST(BusyPollPolicyTest, ReadsFurtherApartThanTheWindowAndAWindowOfZeroNeverSpin)
{
    BusyPollPolicy policy(Window);
    Client slow(policy);
    EXPECT_EQ(slow.reads(100, us(250)), 0);
    BusyPollPolicy off(0us);
    Client quick(off);
    EXPECT_EQ(quick.reads(100, us(18)), 0);
}

// Two connections read in turn never spin, and a spin one of them interrupted
// counts neither way: the other keeps spinning when it is alone again.
TEST(BusyPollPolicyTest, ConnectionsReadInTurnDoNotSpin)
{
    BusyPollPolicy policy(Window);
    Client first(policy);
    Client second(policy);
    for (int i = 0; i < 100; ++i) {
        EXPECT_FALSE(first.read(us(18))) << i;
        EXPECT_FALSE(second.read(us(1))) << i;
    }
    first.read(us(18));
    EXPECT_EQ(first.reads(100, us(18)), 100);
}

#pragma once
// Whether waiting busily for a connection's next request pays, judged from how
// long each of its reads came after the one before was handled (no clock of its
// own, no socket), so that a client asking back to back is answered without a
// wake-up while one that asks every 50 or 90 µs, which a spin only keeps a core
// busy for, lets the loop sleep.
//
// A spin pays when the connection's next read comes within twice the quick
// round trip: how long a client that asks again at once takes to come back,
// learnt from the spins that paid (never longer than FirstTurn). A connection
// spins while most of its last eight spins paid; once they did not, it sleeps
// and tries one spin again after a number of reads that doubles each time,
// until the spinning lasted long enough without a stop. Consecutive tries that
// pay bring the spinning back.

#include <QtGlobal>

#include <chrono>

class BusyPollPolicy
{
public:
    // What the policy keeps of one connection; the connection owns it and hands
    // it to each of its reads. Its address tells the connections apart.
    struct Pace
    {
        quint8 paid = 0xff; // the last eight spins, the newest in bit 0: 1 when it paid
        bool spun = false;  // the read before started a spin
        int sleepsLeft = 0; // while spinning does not pay: quick reads until the next try
        int backoff = 0;    // the sleeps before the try after the next one fails
        int spell = 0;      // spins since the spinning last stopped
        int lastPause = 0;  // the sleeps of the pause before
    };

    // Spins of the last eight that must have paid to go on spinning.
    static constexpr int Majority = 5;
    // Quick reads slept through before the first try, and at most between two.
    static constexpr int FirstBackoff = 16;
    static constexpr int LastBackoff = 1024;
    // Spins without a stop before the pauses start again from the first (and at
    // least twice the pause before).
    static constexpr int SettledSpell = 64;
    // The quick round trip assumed until spins measured it, and the longest
    // learnt (that of the machines measured: 17 to 20 µs).
    static constexpr std::chrono::nanoseconds FirstTurn{20000};
    // The quickest round trip it learns.
    static constexpr std::chrono::nanoseconds MinTurn{5000};

    // A window of zero never spins.
    explicit BusyPollPolicy(std::chrono::microseconds window);

    // pace's connection was read, waitNs after its read before was handled
    // (negative when none). True: keep the loop spinning for a window from now;
    // false: let it sleep. A read of another connection than the read before
    // never spins: with several clients busy the loop's turns come back to back
    // anyway.
    bool read(Pace &pace, qint64 waitNs);

    qint64 windowNs() const { return FWindowNs; }
    // The quick round trip as learnt so far.
    qint64 turnNs() const { return FTurnNs; }
    // A spin whose next read comes later than this did not pay.
    qint64 paidWithinNs() const;

private:
    void record(Pace &pace, qint64 waitNs);
    void learnTurn(qint64 waitNs);

    qint64 FWindowNs;
    qint64 FTurnNs;
    const Pace *FLastReader = nullptr; // only compared, never followed
};

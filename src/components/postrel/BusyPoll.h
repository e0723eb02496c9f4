#pragma once
// Keeps the event loop of the transport's thread awake for a short window after
// a client that talks in quick turns was read, so that its next request is taken
// on the loop's next turn instead of after the process slept and was woken. On a
// virtual machine such a wake-up takes longer than the request itself.
//
// Only a client whose reads come less than a window apart makes the loop spin,
// and only while spinning for it pays (BusyPollPolicy): a panel polled now and
// then never spins, one polled every 50 µs soon sleeps between requests, and
// one asked back to back spins for at most the window after its last request.
// The loop still serves every timer, paint and connection while it spins; it
// only does not sleep. Nor does it spin while the reads alternate between
// clients: with several busy at once the loop's turns come back to back anyway,
// and a short sleep lets their requests gather into fewer turns.

#include "BusyPollPolicy.h"

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>

class BusyPoll : public QObject
{
    Q_OBJECT
public:
    // What the busy poll keeps of each connection, which owns it.
    using Pace = BusyPollPolicy::Pace;

    // The window when ORVANE_BUSY_POLL_US does not set one.
    static constexpr std::chrono::microseconds DefaultWindow{100};
    // The longest window that may be set: a spin longer than a frame would be a
    // busy loop, not a wait for a quick reply.
    static constexpr std::chrono::microseconds MaxWindow{10000};

    // A window of zero never spins.
    explicit BusyPoll(std::chrono::microseconds window, QObject *parent = nullptr);

    // The window a text of whole microseconds sets (0 switches spinning off);
    // nothing for any other text or one above MaxWindow.
    static std::optional<std::chrono::microseconds> parseWindow(QByteArrayView text);
    // The window ORVANE_BUSY_POLL_US sets; DefaultWindow when it is unset, or
    // with a warning when it holds no valid window.
    static std::chrono::microseconds windowFromEnvironment();

    // False when the window is zero: reads need not be reported.
    bool isOn() const { return FPolicy.windowNs() > 0; }
    // The connection of pace was read, waitNs after its read before was
    // handled: the loop spins for a window from now when the policy says so,
    // and stops otherwise.
    void read(Pace &pace, qint64 waitNs);
    bool isSpinning() const { return FTimer.isActive(); }

private:
    void tick();

    BusyPollPolicy FPolicy;
    QElapsedTimer FSinceRead;
    QTimer FTimer; // a zero timer: while it runs, the loop polls without waiting
};

/*
 * Keeps an event loop from sleeping by running a zero-interval timer after reads the policy
 * approves. read() starts or stops that timer and restamps FSinceRead; tick() stops it once the
 * window passes without another approved read. The constructor's window goes straight to the
 * policy, which both consult.
 */
#include "BusyPoll.h"

#include <QtGlobal>

#include <charconv>

BusyPoll::BusyPoll(std::chrono::microseconds window, QObject *parent)
    : QObject(parent)
    , FPolicy(window)
{
    FTimer.setInterval(0);
    connect(&FTimer, &QTimer::timeout, this, &BusyPoll::tick);
}

std::optional<std::chrono::microseconds> BusyPoll::parseWindow(QByteArrayView text)
{
    const QByteArrayView digits = text.trimmed();
    long long us = -1;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), us);
    // The end check refuses trailing text such as "50us", which from_chars alone would read as 50.
    if (digits.isEmpty() || error != std::errc() || end != digits.data() + digits.size() || us < 0
        || us > MaxWindow.count())
        return std::nullopt;
    return std::chrono::microseconds(us);
}

std::chrono::microseconds BusyPoll::windowFromEnvironment()
{
    if (!qEnvironmentVariableIsSet("ORVANE_BUSY_POLL_US"))
        return DefaultWindow;
    const QByteArray text = qgetenv("ORVANE_BUSY_POLL_US");
    if (const auto window = parseWindow(text))
        return *window;
    qWarning("ORVANE_BUSY_POLL_US=%s is not a number of microseconds from 0 to %lld; using %lld", text.constData(),
             static_cast<long long>(MaxWindow.count()), static_cast<long long>(DefaultWindow.count()));
    return DefaultWindow;
}

void BusyPoll::read(Pace &pace, qint64 waitNs)
{
    if (!FPolicy.read(pace, waitNs)) {
        FTimer.stop();
        return;
    }
    // Stamped before the timer starts, so tick() has a valid start time; each approved read
    // extends the spin.
    FSinceRead.start();
    if (!FTimer.isActive())
        FTimer.start();
}

void BusyPoll::tick()
{
    if (FSinceRead.nsecsElapsed() > FPolicy.windowNs())
        FTimer.stop();
}

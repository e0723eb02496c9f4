/*
 * Carries a signal's number to the event loop as one byte: the constructor opens the socket pair,
 * sets the write end and only then installs the handlers, and the destructor undoes this in
 * reverse.
 */
#include "SignalNotifier.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The write end of the pair the handler writes to; -1 while none is installed.
int signalWriteEnd = -1;

void onSignal(int sig)
{
    const char byte = char(sig);
    // Only async-signal-safe work here.
    if (signalWriteEnd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(signalWriteEnd, &byte, 1);
    }
}

} // namespace

SignalNotifier::SignalNotifier(QObject *parent)
    : QObject(parent)
{
    // On failure no handler is installed, so the signals keep the action they had.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, FPipe) != 0)
        return;
    signalWriteEnd = FPipe[1];
    FNotifier = new QSocketNotifier(FPipe[0], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        // One byte per activation: bytes still waiting keep the socket readable, so the notifier
        // fires again for them.
        if (::read(FPipe[0], &byte, 1) != 1)
            return;
        if (byte == SIGHUP)
            Q_EMIT reloadRequested();
        else
            Q_EMIT terminationRequested();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &action, nullptr);
}

SignalNotifier::~SignalNotifier()
{
    // The default actions come back before the descriptors close; otherwise a signal could write
    // to a closed one.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &action, nullptr);
    signalWriteEnd = -1;
    for (int fd : FPipe) {
        if (fd >= 0)
            ::close(fd);
    }
}

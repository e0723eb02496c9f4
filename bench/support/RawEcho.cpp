/*
 * Sets up the listening socket on the calling thread, then leaves one thread to accept a single
 * connection and echo it until a read ends or fails. The port is known before that thread starts,
 * so port() is valid once the constructor returns. The destructor joins the thread, so it blocks
 * until a client has connected and closed.
 */
#include "RawEcho.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void writeAll(int fd, const char *data, size_t n)
{
    // write() may take only part of the data, so the rest goes out in further rounds.
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w <= 0) {
            std::perror("write");
            std::exit(1);
        }
        data += w;
        n -= size_t(w);
    }
}

// How long Wait::Spin polls busily after an echo: the panel's default window.
constexpr std::chrono::microseconds SpinWindow{100};

} // namespace

RawEcho::RawEcho(Wait wait)
{
    FListen = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port stays 0, so the kernel picks a free one, which getsockname reads back below.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(FListen, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(FListen, 4);
    socklen_t len = sizeof a;
    ::getsockname(FListen, reinterpret_cast<sockaddr *>(&a), &len);
    FPort = ntohs(a.sin_port);
    FThread = std::thread([this, wait] {
        const int fd = ::accept(FListen, nullptr, nullptr);
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        char buffer[65536];
        for (;;) {
            if (wait != Wait::Read) {
                pollfd readable{fd, POLLIN, 0};
                const auto spinUntil = std::chrono::steady_clock::now() + SpinWindow;
                int ready = 0;
                // Only Spin loops here; Poll leaves ready at 0 and goes straight to the blocking
                // poll, as Spin does once its window is over.
                while (wait == Wait::Spin && (ready = ::poll(&readable, 1, 0)) == 0
                       && std::chrono::steady_clock::now() < spinUntil) {
                }
                if (ready == 0 && ::poll(&readable, 1, -1) < 0)
                    break;
            }
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            writeAll(fd, buffer, size_t(n));
        }
        ::close(fd);
    });
}

RawEcho::~RawEcho()
{
    FThread.join();
    ::close(FListen);
}

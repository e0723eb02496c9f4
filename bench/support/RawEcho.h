#pragma once
// The physical limit the benchmarks measure against: a TCP echo on loopback,
// one thread serving one connection, every byte sent straight back. It waits
// for bytes in a blocking read, or in poll() as a server with an event loop
// does, which costs a wake-up of its own, or busily for 100 µs after each echo
// before it polls, as the panel waits for a quick client: no wake-up at all.

#include <cstdint>
#include <thread>

class RawEcho
{
public:
    enum class Wait { Read, Poll, Spin };

    // Listens on 127.0.0.1 at a free port; the first connection is served.
    explicit RawEcho(Wait wait = Wait::Read);
    // Waits until the served connection has closed.
    ~RawEcho();
    RawEcho(const RawEcho &) = delete;
    RawEcho &operator=(const RawEcho &) = delete;

    std::uint16_t port() const { return FPort; }

private:
    int FListen = -1;
    std::uint16_t FPort = 0;
    std::thread FThread;
};

#pragma once
// The physical limit the benchmarks measure against: a blocking TCP echo on
// loopback, one thread serving one connection, every byte sent straight back.

#include <cstdint>
#include <thread>

class RawEcho
{
public:
    // Listens on 127.0.0.1 at a free port; the first connection is served.
    RawEcho();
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

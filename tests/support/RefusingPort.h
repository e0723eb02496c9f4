#pragma once
// A loopback port that refuses every connection for as long as this object
// lives: a socket is bound to it and never listens. A port merely closed again
// could meanwhile be taken by a test running beside this one, or be picked by
// the kernel as a connection's own port and so connect the connection to itself.

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class RefusingPort
{
public:
    RefusingPort()
    {
        FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (FFd >= 0 && ::bind(FFd, reinterpret_cast<sockaddr *>(&address), length) == 0
            && ::getsockname(FFd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            FPort = ntohs(address.sin_port);
    }
    ~RefusingPort()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    RefusingPort(const RefusingPort &) = delete;
    RefusingPort &operator=(const RefusingPort &) = delete;

    // 0 when no port could be bound.
    std::uint16_t port() const { return FPort; }

private:
    int FFd = -1;
    std::uint16_t FPort = 0;
};

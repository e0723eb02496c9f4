/*
 * Opens the watcher connections one by one in the constructor, then spreads the admitted ones over
 * a few threads, each with an epoll set of its own. Bytes go from a socket into its client's
 * buffer and are cut there into WebSocket frames or MQTT packets; a whole message may raise the
 * client's count and set arrival times of markers. A client belongs to one thread, so its fields
 * carry no lock; just the stop flag and the counting window are atomic. The results are therefore
 * read after stop(), which joins the threads.
 */
#include "StreamWatchers.h"

#include "PanelProcess.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string_view>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Arrival times are compared with sending times taken elsewhere in the process, so both have to
// come from this same steady clock.
std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// A socket to 127.0.0.1:port from the loopback address source (host order), or -1.
int connectFrom(std::uint32_t source, quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Binding before connecting fixes the source address; the port left at 0 lets the kernel
    // choose one.
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(source);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0
        || ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

bool sendAll(int fd, const std::string &data)
{
    size_t done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE that would end the process.
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// An MQTT string: two bytes of length, then the bytes.
std::string mqttString(std::string_view s)
{
    std::string out;
    // High byte first: "MQTT" becomes 00 04 and its four letters. Two bytes bound s to 65535
    // bytes.
    out += char(s.size() >> 8);
    out += char(s.size() & 0xff);
    out += s;
    return out;
}

std::string mqttPacket(unsigned char type, const std::string &body)
{
    std::string out(1, char(type));
    size_t n = body.size();
    // The length goes out in groups of seven bits, lowest first, with 0x80 set while more follow:
    // 321 is 65 + 2 * 128, so it becomes C1 02. The do loop gives an empty body its one zero byte.
    do {
        unsigned char b = n % 128;
        n /= 128;
        if (n > 0)
            b |= 0x80;
        out += char(b);
    } while (n > 0);
    return out + body;
}

// Parses the integer of s at i; -1 when there is none.
long numberAt(std::string_view s, size_t i)
{
    long v = 0;
    size_t j = i;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9')
        v = v * 10 + (s[j++] - '0');
    // Comparing positions rather than the value tells a real 0 from no digits at all.
    return j == i ? -1 : v;
}

} // namespace

struct StreamWatchers::Client
{
    int fd = -1;
    std::string in;
    // Offset in the buffer of the first byte not yet parsed; moving it spares an erase at the
    // front for every frame.
    size_t start = 0;
    std::string message; // a WebSocket message still in fragments
    long counted = 0;
    bool closed = false;
    // Slot i holds the first arrival of marker firstMarker + i, 0 while it has not been seen.
    std::vector<std::int64_t> arrivals;
};

StreamWatchers::StreamWatchers(const Setup &setup)
    : FSetup(setup)
{
    for (int i = 0; i < setup.count; ++i) {
        auto client = std::make_unique<Client>();
        std::string refusal;
        if (open(i, *client, refusal)) {
            client->arrivals.assign(size_t(setup.markers), 0);
            FClients.push_back(std::move(client));
        } else {
            // open() leaves its socket open when it is refused after connecting, so it is closed
            // here; fd is still -1 when no connection came about.
            if (client->fd >= 0)
                ::close(client->fd);
            ++FRefusals[refusal];
        }
    }
    // The count is also the stride by which serve() picks its clients, so it must be at least 1
    // and be set before the first thread starts. FClients is complete by now too, and the threads
    // read it without a lock.
    FThreadCount = std::max(1, std::min(setup.threads, int(FClients.size())));
    for (int t = 0; t < FThreadCount && !FClients.empty(); ++t)
        FThreads.emplace_back([this, t] { serve(t); });
}

StreamWatchers::~StreamWatchers()
{
    // The threads must be joined before the descriptors are closed, or they could still read from
    // one that is gone or reused.
    stop();
    for (const auto &c : FClients)
        ::close(c->fd);
}

void StreamWatchers::startCounting()
{
    FCountFrom = nowNs();
}

void StreamWatchers::stopCounting()
{
    FCountTo = nowNs();
}

void StreamWatchers::stop()
{
    FStop = true;
    for (std::thread &t : FThreads)
        t.join();
    // Emptying the list lets the destructor call stop() again without joining a thread twice.
    FThreads.clear();
}

std::vector<long> StreamWatchers::messagesCounted() const
{
    std::vector<long> out;
    for (const auto &c : FClients)
        out.push_back(c->counted);
    return out;
}

const std::vector<std::int64_t> &StreamWatchers::arrivals(int client) const
{
    // The index runs over the admitted clients only: if the very first one was refused, client 0
    // here is the one opened with index 1.
    return FClients[size_t(client)]->arrivals;
}

int StreamWatchers::closedWhileServed() const
{
    int n = 0;
    for (const auto &c : FClients)
        n += c->closed ? 1 : 0;
    return n;
}

bool StreamWatchers::open(int index, Client &c, std::string &refusal)
{
    constexpr int WaitMs = 3000;
    if (FSetup.kind == Kind::WebSocket) {
        const std::uint32_t source = (127u << 24) + 2u + std::uint32_t(index / std::max(1, FSetup.perAddress));
        c.fd = connectFrom(source, FSetup.port);
        if (c.fd < 0) {
            refusal = "no connection";
            return false;
        }
        const std::string handshake = "GET /api/v1/stream HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(FSetup.port)
                                      + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                                        "Authorization: Bearer "
                                      + FSetup.token.toStdString() + "\r\n\r\n";
        if (!sendAll(c.fd, handshake)) {
            refusal = "closed at once";
            return false;
        }
        size_t end;
        while ((end = c.in.find("\r\n\r\n")) == std::string::npos) {
            if (!readSome(c.fd, c.in, WaitMs)) {
                refusal = "closed unanswered";
                return false;
            }
        }
        if (c.in.compare(0, 12, "HTTP/1.1 101") != 0) {
            refusal = "HTTP " + c.in.substr(9, 3);
            return false;
        }
        // Only the response header goes; frames that came in the same read stay in the buffer for
        // serve() to parse.
        c.in.erase(0, end + 4);
        // The first frame tells: the snapshot, or a close with its code.
        while (c.in.size() < 4) {
            if (!readSome(c.fd, c.in, WaitMs)) {
                refusal = "closed after the handshake";
                return false;
            }
        }
        // Opcode 8 is a close. A server's frames carry no mask, so the code follows the two header
        // bytes, high byte first: 03 F0 is 1008.
        if ((c.in[0] & 0x0f) == 0x8) {
            const int code = (int((unsigned char)c.in[2]) << 8) | int((unsigned char)c.in[3]);
            refusal = "closed with " + std::to_string(code);
            return false;
        }
    } else {
        c.fd = connectFrom(INADDR_LOOPBACK, FSetup.port);
        if (c.fd < 0) {
            refusal = "no connection";
            return false;
        }
        const std::string id = "bench-watcher-" + std::to_string(index);
        // Protocol 3.1.1, a clean session, keep-alive 60 s.
        const std::string connect =
            mqttPacket(0x10, mqttString("MQTT") + "\x04\x02" + std::string("\x00\x3c", 2) + mqttString(id));
        std::string filters;
        for (const std::string &filter : FSetup.topicFilters)
            filters += mqttString(filter) + std::string(1, '\0'); // QoS 0
        // The packet identifier, 1, is built with an explicit length because its leading zero byte
        // would otherwise end the literal.
        const std::string subscribe = mqttPacket(0x82, std::string("\x00\x01", 2) + filters);
        if (!sendAll(c.fd, connect + subscribe)) {
            refusal = "closed at once";
            return false;
        }
        // CONNACK (4 bytes), then SUBACK (4 bytes and one a filter); retained values may follow.
        const size_t filterCount = FSetup.topicFilters.size();
        // Ten filters make 18 bytes. Both packets have a length field of one byte here, which is
        // what puts the SUBACK at offset 4 and its return codes at offset 8.
        const size_t answers = 8 + filterCount;
        while (c.in.size() < answers) {
            if (!readSome(c.fd, c.in, WaitMs)) {
                refusal = "no answer from the broker";
                return false;
            }
        }
        // Byte 3 is the CONNACK's return code, 0 for accepted, and 0x90 marks the SUBACK; a return
        // code of 0x80 means that its filter was refused.
        bool granted = c.in[0] == 0x20 && c.in[3] == 0 && (unsigned char)c.in[4] == 0x90;
        for (size_t i = 0; i < filterCount; ++i)
            granted = granted && (unsigned char)c.in[8 + i] != 0x80;
        if (!granted) {
            refusal = "refused by the broker";
            return false;
        }
        c.in.erase(0, answers);
    }
    ::fcntl(c.fd, F_SETFL, ::fcntl(c.fd, F_GETFL) | O_NONBLOCK);
    return true;
}

void StreamWatchers::serve(int thread)
{
    const int poller = ::epoll_create1(EPOLL_CLOEXEC);
    std::vector<Client *> mine;
    // Every thread steps by the thread count from its own number, so no client is shared: of four
    // threads, thread 1 takes clients 1, 5, 9 and so on.
    for (size_t i = size_t(thread); i < FClients.size(); i += size_t(FThreadCount))
        mine.push_back(FClients[i].get());
    for (Client *c : mine) {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.ptr = c;
        ::epoll_ctl(poller, EPOLL_CTL_ADD, c->fd, &e);
    }
    const std::int64_t lo = FSetup.firstMarker;
    const std::int64_t hi = FSetup.firstMarker + FSetup.markers;
    const auto note = [&](Client &c, long value, std::int64_t at) {
        const std::int64_t k = value - MarkerBase;
        // The range check drops markers of earlier phases and keeps the index inside arrivals; the
        // test for 0 keeps the first arrival. With firstMarker 5, the value 1000007 gives k = 7
        // and slot 2.
        if (k >= lo && k < hi && c.arrivals[size_t(k - lo)] == 0)
            c.arrivals[size_t(k - lo)] = at;
    };
    // The start is INT64_MAX until startCounting(), so nothing counts before it.
    const auto counts = [&](std::int64_t at) { return at >= FCountFrom.load() && at <= FCountTo.load(); };
    const auto isMarkerLine = [&](long n) {
        return n >= FSetup.firstMarkerLine && n < FSetup.firstMarkerLine + FSetup.markerLines;
    };
    // A stream message: every marker line's number in it.
    const auto streamMessage = [&](Client &c, std::string_view m, std::int64_t at) {
        // Only messages that begin with the lines key are counted, but markers are looked for in
        // every message, a snapshot included.
        if (m.substr(0, 9) == "{\"lines\":" && counts(at))
            ++c.counted;
        static constexpr std::string_view Caption = "\"caption\":\"Line";
        static constexpr std::string_view Number = "\"number\":";
        for (size_t p = m.find(Caption); p != std::string_view::npos; p = m.find(Caption, p + 1)) {
            if (!isMarkerLine(numberAt(m, p + Caption.size())))
                continue;
            const size_t close = m.find('}', p);
            const size_t n = m.find(Number, p);
            // The number must come before the next closing brace, or it would belong to another
            // line's object. The copy gives strtol the terminator that a view lacks.
            if (n != std::string_view::npos && n < close)
                note(c, std::strtol(std::string(m.substr(n + Number.size(), 24)).c_str(), nullptr, 10), at);
        }
    };
    // One MQTT packet of type and flags, its body.
    const auto mqttMessage = [&](Client &c, unsigned char head, std::string_view body, std::int64_t at) {
        // Type 3 is PUBLISH; other packets carry no value.
        if ((head & 0xf0) != 0x30 || body.size() < 2)
            return;
        const size_t topicSize = (size_t((unsigned char)body[0]) << 8) | (unsigned char)body[1];
        const std::string_view topic = body.substr(2, topicSize);
        // A packet identifier of two bytes follows the topic when the QoS bits are not 0: a topic
        // of 20 bytes puts the payload at 22 with QoS 0, at 24 with QoS 1.
        size_t payload = 2 + topicSize + (((head >> 1) & 3) ? 2 : 0);
        if (payload > body.size())
            return;
        // The lowest bit marks a retained value sent because of the subscription. It is left out
        // of the count but can still note a marker.
        if (!(head & 1) && counts(at))
            ++c.counted;
        const size_t line = topic.rfind("/Line");
        if (line != std::string_view::npos && isMarkerLine(numberAt(topic, line + 5)))
            note(c, std::strtol(std::string(body.substr(payload, 24)).c_str(), nullptr, 10), at);
    };
    // Takes every whole frame (packet) of c's buffer.
    const auto parse = [&](Client &c, std::int64_t at) {
        // An incomplete frame ends the loop with c.start unmoved, so it is parsed again once more
        // bytes have come.
        for (;;) {
            const std::string_view b = std::string_view(c.in).substr(c.start);
            if (FSetup.kind == Kind::WebSocket) {
                if (b.size() < 2)
                    break;
                const unsigned char b0 = b[0];
                std::uint64_t size = (unsigned char)b[1] & 0x7f;
                size_t header = 2;
                // 126 and 127 announce a longer length field, of two or eight bytes, high byte
                // first: 126, 01, 00 is a payload of 256 bytes behind a header of 4.
                if (size == 126) {
                    if (b.size() < 4)
                        break;
                    size = (std::uint64_t((unsigned char)b[2]) << 8) | (unsigned char)b[3];
                    header = 4;
                } else if (size == 127) {
                    if (b.size() < 10)
                        break;
                    size = 0;
                    for (int i = 2; i < 10; ++i)
                        size = (size << 8) | (unsigned char)b[size_t(i)];
                    header = 10;
                }
                if (b.size() < header + size)
                    break;
                const std::string_view payload = b.substr(header, size_t(size));
                c.start += header + size_t(size);
                const unsigned opcode = b0 & 0x0f;
                if (opcode == 0x8) {
                    c.closed = true;
                } else if (opcode == 0x9) {
                    // A pong, masked with a zero key, as a client must send it.
                    std::string pong = "\x8a";
                    // A control frame carries at most 125 bytes, so the length fits beside the
                    // mask bit 0x80 in one byte.
                    pong += char(0x80 | std::min<size_t>(payload.size(), 125));
                    pong += std::string(4, '\0');
                    pong += payload.substr(0, 125);
                    sendAll(c.fd, pong);
                } else if (opcode == 0x1 || opcode == 0x0) {
                    // A message in a single frame is read in place; fragments are gathered until
                    // the one with the final bit. A ping between fragments leaves the gathered
                    // part alone.
                    if ((b0 & 0x80) && c.message.empty()) {
                        streamMessage(c, payload, at);
                    } else {
                        c.message += payload;
                        if (b0 & 0x80) {
                            streamMessage(c, c.message, at);
                            c.message.clear();
                        }
                    }
                }
            } else {
                if (b.size() < 2)
                    break;
                std::uint64_t size = 0;
                size_t i = 1;
                int shift = 0;
                bool whole = false;
                // The length has one to four bytes, lowest seven bits first: C8 01 gives 72 + 128
                // = 200, and i ends at 3, where the body begins.
                while (i < b.size() && i < 5) {
                    size |= std::uint64_t((unsigned char)b[i] & 0x7f) << shift;
                    shift += 7;
                    if (!((unsigned char)b[i++] & 0x80)) {
                        whole = true;
                        break;
                    }
                }
                if (!whole || b.size() < i + size)
                    break;
                mqttMessage(c, (unsigned char)b[0], b.substr(i, size_t(size)), at);
                c.start += i + size_t(size);
            }
        }
        // The buffer is cut only here, after the loop, because the views used above point into it.
        // Waiting for 64 KiB, or for an empty rest, keeps the moving of bytes rare.
        if (c.start > 65536 || c.start == c.in.size()) {
            c.in.erase(0, c.start);
            c.start = 0;
        }
    };
    // What came with the handshake.
    for (Client *c : mine)
        parse(*c, nowNs());
    const auto until = Clock::now() + std::chrono::seconds(FSetup.maxSeconds);
    epoll_event events[64];
    while (!FStop && Clock::now() < until) {
        // The wait of at most 20 ms bounds how late a quiet thread notices FStop or its deadline.
        const int n = ::epoll_wait(poller, events, 64, 20);
        for (int e = 0; e < n; ++e) {
            Client &c = *static_cast<Client *>(events[e].data.ptr);
            char chunk[65536];
            for (;;) {
                const ssize_t r = ::read(c.fd, chunk, sizeof chunk);
                if (r > 0) {
                    c.in.append(chunk, size_t(r));
                    continue;
                }
                // The socket is non-blocking, so EAGAIN just means that it has been drained. An
                // end or a real error takes it out of the epoll set, which would otherwise report
                // it again at every wait; the descriptor itself stays open until the destructor.
                if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                    c.closed = true;
                    ::epoll_ctl(poller, EPOLL_CTL_DEL, c.fd, nullptr);
                }
                break;
            }
            // One time stands for everything just read, taken after the socket was drained and
            // before parsing, so parsing does not add to a message's arrival time.
            parse(c, nowNs());
        }
    }
    ::close(poller);
}

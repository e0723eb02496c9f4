/*
 * Drives many connections from one thread. Each connection first gets up to plan.inFlight
 * requests; then a poll() loop reads answers, counts the whole ones and sends as many new requests
 * as were answered, which keeps the number in flight steady. A client is finished when it has
 * stopped sending and its answers have caught up with its requests, and the loop ends when all
 * are. The sockets stay open and belong to the caller.
 */
#include "Flood.h"

#include "PanelProcess.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <unistd.h>

double flood(const char *name, const std::vector<int> &fds, const FloodPlan &plan, const FloodRequests &next)
{
    using Clock = std::chrono::steady_clock;
    struct Client
    {
        int fd;
        std::string in;
        long sent = 0;
        long answered = 0;
        bool sending = true;
    };
    std::vector<Client> clients;
    for (int fd : fds)
        clients.push_back({fd, {}, 0, 0, true});
    // A run is either counted or timed; plan.duration matters only in the timed one.
    const bool counted = plan.requestsPerConnection > 0;
    const auto t0 = Clock::now();
    const auto stopSending = t0 + plan.duration;
    std::string batch;
    const auto queue = [&](Client &c, long n) {
        batch.clear();
        // The index comes from the element's address, so c must be an element of clients itself,
        // not a copy.
        const size_t index = size_t(&c - clients.data());
        for (long i = 0; i < n; ++i)
            next(index, batch);
        writeAllOrFail(name, c.fd, batch.data(), batch.size());
        c.sent += n;
    };
    // How many more a client may send now.
    const auto allowance = [&](const Client &c, long n) {
        // Near the end of a counted run fewer go out than were answered: with 62 per connection
        // and 60 sent, 5 answers free only 2 more.
        return counted ? std::min(n, plan.requestsPerConnection - c.sent) : n;
    };
    for (Client &c : clients)
        queue(c, allowance(c, plan.inFlight));
    const auto finished = [&](const Client &c) { return !c.sending && c.answered >= c.sent; };
    std::vector<pollfd> polls(clients.size());
    size_t done = 0;
    while (done < clients.size()) {
        // A finished client asks for no POLLIN, so it is passed over below and cannot be added to
        // done twice.
        for (size_t i = 0; i < clients.size(); ++i)
            polls[i] = {clients[i].fd, short(finished(clients[i]) ? 0 : POLLIN), 0};
        // The 10 s restart with every round, so they bound a silence on all connections together,
        // not the whole run or one slow connection.
        if (::poll(polls.data(), polls.size(), 10000) <= 0)
            benchFailure(name, "the flood got no answers for 10 s");
        const bool late = !counted && Clock::now() >= stopSending;
        for (size_t i = 0; i < clients.size(); ++i) {
            if (!(polls[i].revents & POLLIN))
                continue;
            Client &c = clients[i];
            char chunk[65536];
            const ssize_t n = ::read(c.fd, chunk, sizeof chunk);
            if (n <= 0) {
                std::fprintf(stderr, "%s: flood connection %zu of %zu %s after %ld of %ld answers\n", name, i,
                             clients.size(), n == 0 ? "closed" : std::strerror(errno), c.answered, c.sent);
                benchFailure(name, "a flood connection closed");
            }
            c.in.append(chunk, size_t(n));
            long lines = 0;
            size_t start = 0;
            for (size_t lf; (lf = c.in.find('\n', start)) != std::string::npos; start = lf + 1)
                ++lines;
            // Whole answers only; a partial one stays for the next read.
            const long answers = lines / plan.answerLines;
            // Finds the end of the last whole answer. With answerLines 2 and five lines in the
            // buffer, answers is 2 and keep lands after the fourth LF; the fifth line stays.
            size_t keep = 0;
            for (long seen = 0; seen < answers * plan.answerLines; ++seen)
                keep = c.in.find('\n', keep) + 1;
            c.in.erase(0, keep);
            c.answered += answers;
            // Decided before refilling, so a late client sends nothing more. In a counted run the
            // flag drops on the first read after the last request went out.
            if (late || (counted && c.sent >= plan.requestsPerConnection))
                c.sending = false;
            if (c.sending && answers > 0)
                queue(c, allowance(c, answers));
            if (finished(c))
                ++done;
        }
    }
    long answered = 0;
    for (const Client &c : clients)
        answered += c.answered;
    // The clock is read after the last answer, so a timed run also counts the time spent draining
    // what was still in flight.
    return double(answered) / std::chrono::duration<double>(Clock::now() - t0).count();
}

std::vector<int> connectMany(const char *name, quint16 port, int count)
{
    std::vector<int> fds;
    for (int i = 0; i < count; ++i) {
        const int fd = connectLoopbackWithin(port, 5000);
        if (fd < 0)
            benchFailure(name, "cannot open the flood's connections");
        fds.push_back(fd);
    }
    return fds;
}

void closeAll(const std::vector<int> &fds)
{
    for (int fd : fds)
        ::close(fd);
}

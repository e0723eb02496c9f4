#pragma once
// The flood several benchmarks drive: SET-like requests over many loopback
// connections, each with at most a few unanswered, all from one thread as a
// load generator would; requests freed by answers that arrived together leave
// together.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <QtGlobal>

struct FloodPlan
{
    int inFlight = 16;
    int answerLines = 1; // the lines of one answer
    // Each connection sends this many when above 0; else each sends until
    // duration has passed and then waits for its answers.
    long requestsPerConnection = 0;
    std::chrono::milliseconds duration{0};
};

// Appends the next request of connection client (its index in fds) to batch,
// one request each call.
using FloodRequests = std::function<void(size_t client, std::string &batch)>;

// Floods fds as planned; the requests answered per second, from the first sent
// to the last answered. No answer for 10 s, or a connection that closes, ends
// the benchmark (name says which) through benchFailure.
double flood(const char *name, const std::vector<int> &fds, const FloodPlan &plan, const FloodRequests &next);

// count connections to 127.0.0.1:port, each tried for up to 5 s; one that
// cannot be opened ends the benchmark.
std::vector<int> connectMany(const char *name, quint16 port, int count);
void closeAll(const std::vector<int> &fds);

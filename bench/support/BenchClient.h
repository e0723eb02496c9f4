#pragma once
// The client side the benchmarks share: a blocking line reader over one socket,
// the requests a subject is asked, and the flood of SetValue over many
// connections driven by one thread as a load generator would (Flood.h).

#include "Flood.h"

#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// A blocking line reader over one socket; it closes the socket when it goes.
// A closed or failed socket ends the benchmark through benchFailure(name, ...).
class LineConnection
{
public:
    LineConnection(const char *name, int fd);
    ~LineConnection();
    LineConnection(const LineConnection &) = delete;
    LineConnection &operator=(const LineConnection &) = delete;

    void send(const std::string &s);
    // The next line without its LF (and CR); false at end of stream.
    bool readLine(std::string *line = nullptr);
    // Waits for at least one whole answer of linesPerAnswer lines, then takes every
    // whole answer already received; returns how many.
    int takeAnswers(int linesPerAnswer);
    // Reads one answer of the given number of lines; the first line when wanted.
    void answer(int lines, std::string *first = nullptr);

private:
    bool fill();

    const char *FName;
    int FFd;
    std::string FBuffer;
    size_t FStart = 0;
};

// What one side is asked and how it answers.
struct Protocol
{
    std::vector<std::string> sets; // requests of the pipelined run, used in turn
    std::vector<std::string> gets; // requests of the round trips, used in turn
    int setAnswerLines = 1;
    int getAnswerLines = 1;
};

// SetValue to the lines Line1..LineN of a bench panel, the value cycling through
// 100 numbers ("i.(i mod 10)") and the line through all of them; GetValue of each.
Protocol panelProtocol(int lines);

double median(std::vector<double> values);

// Lets a flood put a request of its own in place of the next one of its
// protocol on a client's connection: it appends one request (answered as a
// protocol's SET-like request is) to batch and returns true, or leaves batch
// as it is and returns false.
using FloodInsert = std::function<bool(size_t client, std::string &batch)>;

// count SET-like requests spread over the connections, each with at most
// inFlight unanswered; applied per second. A connection that closes, or 10 s
// without an answer, ends the benchmark through benchFailure(name, ...).
double flood(const char *name, const std::vector<int> &fds, const Protocol &protocol, long count, int inFlight,
             const FloodInsert &insert = {});

/*
 * Reads answers from one socket as lines, builds the panel requests and runs the shared flood with
 * them. The LineConnection readers share FBuffer and FStart: they consume by moving FStart
 * forward, and call fill() for another blocking read only when the buffered bytes do not suffice.
 * The flood() here turns a Protocol and a total count into the FloodPlan that the flood of Flood.h
 * takes.
 */
#include "BenchClient.h"

#include "PanelProcess.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <unistd.h>

LineConnection::LineConnection(const char *name, int fd)
    : FName(name)
    , FFd(fd)
{
}

LineConnection::~LineConnection()
{
    ::close(FFd);
}

void LineConnection::send(const std::string &s)
{
    writeAllOrFail(FName, FFd, s.data(), s.size());
}

bool LineConnection::readLine(std::string *line)
{
    for (;;) {
        const size_t lf = FBuffer.find('\n', FStart);
        if (lf != std::string::npos) {
            if (line) {
                size_t end = lf;
                // Comparing with FStart keeps an empty line from looking at a byte of the line
                // before it.
                if (end > FStart && FBuffer[end - 1] == '\r')
                    --end;
                line->assign(FBuffer, FStart, end - FStart);
            }
            FStart = lf + 1;
            return true;
        }
        if (!fill())
            return false;
    }
}

int LineConnection::takeAnswers(int linesPerAnswer)
{
    for (;;) {
        // Counted afresh after each fill(), which shifts the unread bytes to the front. With
        // linesPerAnswer 2 and five lines buffered it returns 2 and leaves the fifth line unread.
        // linesPerAnswer must be above 0.
        int lines = 0;
        size_t end = FStart;
        size_t lastAnswerEnd = FStart;
        for (size_t lf; (lf = FBuffer.find('\n', end)) != std::string::npos; end = lf + 1) {
            if (++lines % linesPerAnswer == 0)
                lastAnswerEnd = lf + 1;
        }
        if (lines >= linesPerAnswer) {
            FStart = lastAnswerEnd;
            return lines / linesPerAnswer;
        }
        if (!fill())
            benchFailure(FName, "connection closed while waiting for answers");
    }
}

void LineConnection::answer(int lines, std::string *first)
{
    for (int i = 0; i < lines; ++i) {
        if (!readLine(i == 0 ? first : nullptr))
            benchFailure(FName, "connection closed while waiting for an answer");
    }
}

bool LineConnection::fill()
{
    // Drops the consumed bytes, so positions in FBuffer found before this call no longer hold.
    FBuffer.erase(0, FStart);
    FStart = 0;
    char chunk[65536];
    const ssize_t n = ::read(FFd, chunk, sizeof chunk);
    if (n <= 0)
        return false;
    FBuffer.append(chunk, size_t(n));
    return true;
}

Protocol panelProtocol(int lines)
{
    const auto line = [lines](int i) { return QStringLiteral("Line%1").arg(i % lines + 1); };
    Protocol p;
    for (int i = 0; i < 100; ++i)
        p.sets.push_back(QStringLiteral("SetValue;%1=%2.%3\n").arg(line(i)).arg(i).arg(i % 10).toStdString());
    for (int i = 0; i < lines; ++i)
        p.gets.push_back(QStringLiteral("GetValue;Value=%1\n").arg(line(i)).toStdString());
    return p;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // values must not be empty. An even count takes the mean of the middle two: 1, 2, 3, 4 give
    // 2.5.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double flood(const char *name, const std::vector<int> &fds, const Protocol &protocol, long count, int inFlight,
             const FloodInsert &insert)
{
    FloodPlan plan;
    plan.inFlight = inFlight;
    plan.answerLines = protocol.setAnswerLines;
    // The division drops the remainder: 1000 requests over 16 connections make 62 each, 992 in
    // all. count must be at least the number of connections, since 0 here selects the plan's timed
    // mode.
    plan.requestsPerConnection = count / long(fds.size());
    size_t next = 0;
    // All connections draw from the one counter, and an inserted request does not advance it, so
    // no entry of sets is skipped.
    return ::flood(name, fds, plan, [&](size_t client, std::string &batch) {
        if (!insert || !insert(client, batch))
            batch += protocol.sets[next++ % protocol.sets.size()];
    });
}

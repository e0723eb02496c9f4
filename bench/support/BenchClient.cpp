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
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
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

double flood(const char *name, const std::vector<int> &fds, const Protocol &protocol, long count, int inFlight,
             const FloodInsert &insert)
{
    struct Client
    {
        int fd;
        std::string in;
        long sent = 0;
        long answered = 0;
    };
    std::vector<Client> clients;
    const long each = count / long(fds.size());
    for (int fd : fds)
        clients.push_back({fd, {}, 0, 0});
    size_t next = 0;
    std::string batch;
    const auto queue = [&](size_t index, long n) {
        Client &c = clients[index];
        batch.clear();
        for (long i = 0; i < n; ++i) {
            if (!insert || !insert(index, batch))
                batch += protocol.sets[next++ % protocol.sets.size()];
        }
        writeAllOrFail(name, c.fd, batch.data(), batch.size());
        c.sent += n;
    };
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    for (size_t i = 0; i < clients.size(); ++i)
        queue(i, std::min<long>(inFlight, each));
    std::vector<pollfd> polls(clients.size());
    long done = 0;
    while (done < long(clients.size())) {
        for (size_t i = 0; i < clients.size(); ++i)
            polls[i] = {clients[i].fd, short(clients[i].answered < each ? POLLIN : 0), 0};
        if (::poll(polls.data(), polls.size(), 10000) <= 0)
            benchFailure(name, "the flood got no answers for 10 s");
        for (size_t i = 0; i < clients.size(); ++i) {
            if (!(polls[i].revents & POLLIN))
                continue;
            Client &c = clients[i];
            char chunk[65536];
            const ssize_t n = ::read(c.fd, chunk, sizeof chunk);
            if (n <= 0) {
                std::fprintf(stderr, "%s: flood connection %zu of %zu %s after %ld of %ld answers\n", name, i,
                             clients.size(), n == 0 ? "closed" : std::strerror(errno), c.answered, each);
                benchFailure(name, "a flood connection closed");
            }
            c.in.append(chunk, size_t(n));
            long lines = 0;
            size_t start = 0;
            for (size_t lf; (lf = c.in.find('\n', start)) != std::string::npos; start = lf + 1)
                ++lines;
            // Whole answers only; a partial one stays for the next read.
            const long answers = lines / protocol.setAnswerLines;
            size_t keep = 0;
            for (long seen = 0; seen < answers * protocol.setAnswerLines; ++seen)
                keep = c.in.find('\n', keep) + 1;
            c.in.erase(0, keep);
            c.answered += answers;
            if (c.sent < each && answers > 0)
                queue(i, std::min(answers, each - c.sent));
            if (c.answered >= each)
                ++done;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return double(each * long(clients.size())) / seconds;
}

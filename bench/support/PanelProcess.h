#pragma once
// The real program as the benchmarks start it, and loopback connections to it.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <string>

// Prints "NAME: what" to standard error and ends the benchmark with status 1.
[[noreturn]] void benchFailure(const char *name, const char *what);
// Writes all n bytes to fd; a failed write ends the benchmark through benchFailure.
void writeAllOrFail(const char *name, int fd, const char *data, size_t n);
// Waits up to timeoutMs for data on fd and appends what is there to buffer;
// false on a time-out or a closed socket.
bool readSome(int fd, std::string &buffer, int timeoutMs);

// A loopback port nobody listens on right now.
quint16 freeLoopbackPort();
// A connected TCP socket to 127.0.0.1:port with Nagle off, or -1.
int connectLoopback(quint16 port);
// Retries connectLoopback every 20 ms until it succeeds or timeoutMs passed.
int connectLoopbackWithin(quint16 port, int timeoutMs);
// A panel of lines named Line1..LineN on listenPort, offscreen-friendly: no close
// question, the event log showing no packets, SetValue answered with "OK" entries
// when okAnswers; sections (whole <ARX> elements) are added at the end.
QByteArray benchPanelConfiguration(quint16 listenPort, int lines, bool okAnswers, const QByteArray &sections = {});
// The process the benchmark starts ends with the benchmark, however that ends
// (a failed check exits at once): the kernel kills it when its parent is gone.
// Call before QProcess::start.
void endsWithThisProcess(QProcess &process);
// The resident set of a process, in kB, or -1 when it cannot be read.
long residentKb(qint64 pid);
// Nanoseconds all threads of process pid have run on a core so far
// (/proc/PID/task/*/schedstat), or -1.
qint64 cpuNs(qint64 pid);
// Writes configuration to file and starts binary on it on the offscreen platform,
// its standard error passed on, with the NAME=value entries of environment
// added; false when it does not start.
bool startPanel(QProcess &process, const QString &binary, const QString &file, const QByteArray &configuration,
                const QStringList &environment = {});
// The same with arguments before the file (such as --headless).
bool startPanel(QProcess &process, const QString &binary, const QStringList &leadingArguments, const QString &file,
                const QByteArray &configuration, const QStringList &environment = {});

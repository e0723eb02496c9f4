#pragma once
// Reads the min/max envelope of a line from a recording on a thread of its own,
// so that a long span never stalls the panel: the recorder goes on writing the
// file meanwhile (its write-ahead log lets a reader in), and the reader opens it
// read-only. A request waiting replaces the one before it: only the newest is
// read. The result comes back as a signal on the loader's thread.

#include <QObject>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct EnvelopeRequest
{
    QString caption;
    qint64 from = 0; // µs since the epoch, UTC
    qint64 to = 0;   // not included
    int columns = 0;
    friend bool operator==(const EnvelopeRequest &, const EnvelopeRequest &) = default;
};

struct EnvelopeColumn
{
    double low = 0;
    double high = 0;
    qint64 count = 0; // 0: no number in the column
};

struct Envelope
{
    EnvelopeRequest request;
    std::vector<EnvelopeColumn> columns;
    // Why the recording could not be read; empty when it was.
    QString problem;
};

class EnvelopeLoader : public QObject
{
    Q_OBJECT
public:
    // Starts the thread, which opens path when the first request comes.
    explicit EnvelopeLoader(const QString &path, QObject *parent = nullptr);
    // Waits for a read in progress, then ends the thread; nothing more is signalled.
    ~EnvelopeLoader() override;
    EnvelopeLoader(const EnvelopeLoader &) = delete;
    EnvelopeLoader &operator=(const EnvelopeLoader &) = delete;

    QString path() const { return FPath; }
    void request(const EnvelopeRequest &request);

Q_SIGNALS:
    void loaded(const Envelope &envelope);

private:
    void run();

    const QString FPath;
    std::mutex FMutex;
    std::condition_variable FWake;
    std::optional<EnvelopeRequest> FPending;
    bool FStop = false;
    std::thread FThread;
};

#include "EnvelopeLoader.h"

#include "RecordingReader.h"

#include <QMetaObject>

namespace {

Envelope readWith(RecordingReader &reader, const EnvelopeRequest &request)
{
    Envelope e;
    e.request = request;
    const std::vector<RecordingReader::Column> columns = reader.minMax(request.caption, request.from, request.to,
                                                                       request.columns);
    e.columns.reserve(columns.size());
    for (const RecordingReader::Column &c : columns)
        e.columns.push_back({c.low, c.high, c.count});
    return e;
}

} // namespace

EnvelopeLoader::EnvelopeLoader(const QString &path, QObject *parent)
    : QObject(parent)
    , FPath(path)
{
    FThread = std::thread([this] { run(); });
}

EnvelopeLoader::~EnvelopeLoader()
{
    {
        std::lock_guard lock(FMutex);
        FStop = true;
    }
    FWake.notify_all();
    FThread.join();
}

void EnvelopeLoader::request(const EnvelopeRequest &request)
{
    {
        std::lock_guard lock(FMutex);
        FPending = request;
    }
    FWake.notify_all();
}

void EnvelopeLoader::run()
{
    // The reader's connection belongs to this thread: it is opened and closed here.
    RecordingReader reader;
    std::optional<QString> problem;
    bool opened = false;
    for (;;) {
        EnvelopeRequest request;
        {
            std::unique_lock lock(FMutex);
            FWake.wait(lock, [this] { return FStop || FPending; });
            if (FStop)
                return;
            request = *std::exchange(FPending, std::nullopt);
        }
        // Opened again after a failure: the recorder may have made the file since.
        if (!opened) {
            problem = reader.open(FPath);
            opened = !problem;
        }
        Envelope e;
        if (opened) {
            e = readWith(reader, request);
        } else {
            e.request = request;
            e.problem = *problem;
        }
        // Queued to this object: once it is deleted, nothing is delivered.
        QMetaObject::invokeMethod(
            this, [this, e = std::move(e)] { Q_EMIT loaded(e); }, Qt::QueuedConnection);
    }
}

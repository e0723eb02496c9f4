#pragma once
// An export of a recording to a file on a thread of its own, so that a long
// range never stalls the panel: the thread opens the recording read-only (the
// recorder may go on writing it) and writes through RecordingExport::toFile.
// finished comes on the job's thread once the file is written whole, or with
// the reason it was not. Deleting the job before then cancels the export and
// waits for its thread; the file is then left as it was.

#include "RecordingExport.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <thread>

class RecordingExportJob : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString recording;
        QString file;
        std::optional<qint64> from; // µs since the epoch, UTC
        std::optional<qint64> to;   // not included
        QStringList captions;       // empty: every line
        RecordingExport::Format format = RecordingExport::Format::Csv;
    };

    // Starts the export.
    explicit RecordingExportJob(Options options, QObject *parent = nullptr);
    ~RecordingExportJob() override;
    RecordingExportJob(const RecordingExportJob &) = delete;
    RecordingExportJob &operator=(const RecordingExportJob &) = delete;

    const Options &options() const { return FOptions; }

Q_SIGNALS:
    // problem is empty when the file was written whole.
    void finished(const QString &problem);

private:
    const Options FOptions;
    std::atomic<bool> FCancel{false};
    std::thread FThread;
};

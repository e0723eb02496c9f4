/*
 * Runs one export on its own thread, from opening the recording to posting the result, and shares
 * only FCancel with the owner while it runs.
 */
#include "RecordingExportJob.h"

#include "RecordingReader.h"

#include <QMetaObject>

RecordingExportJob::RecordingExportJob(Options options, QObject *parent)
    : QObject(parent)
    , FOptions(std::move(options))
{
    FThread = std::thread([this] {
        QString problem;
        {
            // The reader's connection is this thread's: opened and closed here.
            RecordingReader reader;
            // The reader's block ends before the result is posted, so the recording is closed by
            // the time finished is emitted.
            if (const std::optional<QString> refused = reader.open(FOptions.recording)) {
                problem = *refused;
            } else if (const std::optional<QString> failed =
                           RecordingExport::toFile(reader, FOptions.file, FOptions.from, FOptions.to, FOptions.captions,
                                                   FOptions.format, QTimeZone::systemTimeZone(),
                                                   [this] { return !FCancel.load(); })) {
                problem = *failed;
            }
        }
        // Queued to this object: once it is deleted, nothing is delivered.
        QMetaObject::invokeMethod(
            this, [this, problem] { Q_EMIT finished(problem); }, Qt::QueuedConnection);
    });
}

RecordingExportJob::~RecordingExportJob()
{
    // The flag is read before each piece, so the join may wait until the next one is due. It must
    // come before the members go, since the thread uses FOptions and FCancel.
    FCancel = true;
    FThread.join();
}

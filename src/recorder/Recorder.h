#pragma once
// The recorder: a view of the session that keeps every value its lines receive
// (SetValue, the bridge, the web: whatever reaches PanelModel::receiveValue) in
// a recording beside the configuration file, with the events that explain a run.
// Off by default. It registers the "Recorder" section (written only when read
// or in use) and starts once the file that turns it on is applied.
//
// The GUI thread only filters a value by its line's mode and queues it; a
// writer thread puts the queue into the file (RecordingWriter). A recording that
// cannot be opened, or a write that fails, stops the recorder with one message
// (the document's report and the event log); the panel goes on.

#include "RecorderSettings.h"
#include "SampleFilter.h"
#include "SampleQueue.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

class PanelSession;
class RecordingWriter;

class Recorder : public QObject
{
    Q_OBJECT
public:
    // The command that sets a mark, and its answer.
    static inline const QString MarkCommand = QStringLiteral("Mark");
    static inline const QString MarkResponse = QStringLiteral("MarkResponse");

    // session outlives the recorder (PanelSession::attach keeps it so).
    explicit Recorder(PanelSession &session, QObject *parent = nullptr);
    ~Recorder() override;
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;

    const RecorderSettings &settings() const { return FSettings; }
    // The settings, checked: why they cannot be used, or nothing once they are
    // (the recording then starts, moves or stops at once).
    std::optional<QString> setSettings(const RecorderSettings &settings);

    bool isRecording() const { return FWriter != nullptr; }
    // The file being recorded to; empty while not recording.
    QString path() const { return FPath; }
    // The recording to read back: the file being recorded to, or else the one
    // the settings name for this panel when it is on disk; empty when neither.
    QString recordingFile() const;
    // The recording's bytes on disk, its write-ahead log included.
    qint64 fileSize() const;
    // Samples written per second, over the last second.
    double samplesPerSecond() const { return FRate; }
    // Values thinned because the queue to the disk was full, since the start.
    qint64 thinned() const;
    // Sets a mark in the recording; false while not recording.
    bool mark(const QString &text);
    // How sending to the InfluxDB server goes; nothing while it does not run
    // (not recording, or turned off).
    std::optional<InfluxWriter::Status> influxStatus() const;
    // The buffer of points for the server: beside the recording.
    static QString influxBufferPath(const QString &recording);
    // The captions of the panel's lines, in their order (for a table of line modes).
    QStringList lineCaptions() const;

    // Tests: the most pages the file may take (a disk that fills); 0 for none.
    void setMaxPageCountForTest(qint64 pages) { FMaxPageCount = pages; }
    // Tests: the queue's bound in bytes, for the next start.
    void setQueueBytesForTest(qint64 bytes) { FQueueBytes = bytes; }

Q_SIGNALS:
    // Recording began or ended (for an indicator).
    void recordingChanged(bool recording);
    // The settings changed: through setSettings, or a configuration file read
    // (once it is applied), so that a page showing them follows.
    void settingsChanged();
    // The recording stopped on an error, or could not start; text says why.
    void failed(const QString &text);

private:
    void registerSection();
    // Starts, moves or stops the recording as the settings and the file say.
    void apply();
    void start(const QString &path);
    // Starts, restarts or stops the InfluxDB writer as the settings say.
    void applyInflux();
    void stop(const QString &why);
    void fail(const QString &text);
    // Lets the writers go (their threads joined) and forgets the file.
    void release();
    void event(const QString &kind, const QString &text);
    void take(int index, const QString &value);
    // Pushes the values gathered in FBunch to the queues.
    void flush();
    void updateRate();

    struct LineState
    {
        // The mode and filter are set for caption.
        bool known = false;
        // Caption, unit and format are the line's: read from the model once, and
        // again after it changed one of them (reading the line formats its text).
        bool partsRead = false;
        SampleQueue::LineParts parts;
        LineMode mode;
        SampleFilter filter;
    };

    PanelSession &FSession;
    RecorderSettings FSettings;
    std::vector<LineState> FLines;
    QString FPath;
    std::unique_ptr<SampleQueue> FQueue;
    // Values on their way to the queues: one lock for a bunch of them. Pushed
    // when full, before a line's parts change, at a stop, and FlushMs after the
    // first value of a bunch otherwise.
    static constexpr int FlushMs = 10;
    std::unique_ptr<SampleQueue::Bunch> FBunch;
    QTimer FFlushTimer;
    std::unique_ptr<RecordingWriter> FWriter;
    std::unique_ptr<InfluxWriter> FInflux;
    // Bumped at every start: a report from a writer that has gone is ignored.
    int FGeneration = 0;
    bool FApplyQueued = false;
    bool FLoadedWhileRecording = false;
    QTimer FRateTimer;
    qint64 FLastWritten = 0;
    qint64 FLastThinned = 0;
    double FRate = 0;
    qint64 FMaxPageCount = 0;
    qint64 FQueueBytes = 0;
};

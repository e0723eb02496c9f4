#include "Recorder.h"

#include "ConfigurationDocument.h"
#include "InfluxWriter.h"
#include "PanelModel.h"
#include "PanelSession.h"
#include "ProtocolWords.h"
#include "ReadNumber.h"
#include "RecordingFile.h"
#include "RecordingWriter.h"
#include "RemoteCommands.h"
#include "SampleQueue.h"

#include <QFileInfo>

#include <stdexcept>

Recorder::Recorder(PanelSession &session, QObject *parent)
    : QObject(parent)
    , FSession(session)
{
    registerSection();
    connect(&FSession.model(), &PanelModel::lineChanged, this, [this](int index, PanelModel::LinePart what) {
        using Part = PanelModel::LinePart;
        const bool part = what == Part::Caption || what == Part::Dimension || what == Part::Format
                          || what == Part::Exists;
        if (part && index >= 0 && size_t(index) < FLines.size())
            FLines[size_t(index)].partsRead = false;
    });
    connect(&FSession.model(), &PanelModel::lineCountChanged, this, [this] {
        for (LineState &l : FLines)
            l.partsRead = false;
    });
    FSession.commands().addCommand(MarkCommand, MarkResponse, [this](const QList<ValueRec> &values) {
        QString answer;
        const auto one = [&](const QString &name, const QString &text) {
            const bool ok = ProtocolWords::sameWord(name, u"Text") && mark(text);
            answer += name + u'=' + (ok ? QStringLiteral("OK") : QStringLiteral("Error")) + u';';
        };
        if (values.isEmpty())
            one(QStringLiteral("Text"), QString());
        for (const ValueRec &v : values)
            one(v.Name, v.Value);
        return answer;
    });
    FFlushTimer.setSingleShot(true);
    FFlushTimer.setInterval(FlushMs);
    connect(&FFlushTimer, &QTimer::timeout, this, &Recorder::flush);
    FRateTimer.setInterval(1000);
    connect(&FRateTimer, &QTimer::timeout, this, &Recorder::updateRate);
}

Recorder::~Recorder()
{
    FSession.commands().removeCommand(MarkCommand);
    FSession.document().removeSections(this);
    stop(tr("the panel ended"));
}

void Recorder::registerSection()
{
    using Section = ConfigurationDocument::Section;
    Section section;
    section.name = RecorderSettings::SectionName;
    section.written = Section::Written::WhenReadOrUsed;
    section.used = [this] { return FSettings != RecorderSettings{}; };
    section.reset = [this] {
        FLoadedWhileRecording = isRecording();
        FSettings = RecorderSettings{};
        FApplyQueued = true;
        // Once the whole file is applied (the lines built, the file named).
        QMetaObject::invokeMethod(
            this,
            [this] {
                apply();
                Q_EMIT settingsChanged();
            },
            Qt::QueuedConnection);
    };
    section.save = [this] { return recorderSettingsToBag(FSettings); };
    section.load = [this](const QString &text) {
        const RecorderSettings s = recorderSettingsFromBag(text);
        if (const std::optional<QString> problem = validateRecorderSettings(s))
            throw std::runtime_error(problem->toStdString());
        FSettings = s;
    };
    FSession.document().addSection(this, PanelSession::SectionOrder::Recorder, std::move(section));
}

std::optional<QString> Recorder::setSettings(const RecorderSettings &settings)
{
    if (std::optional<QString> problem = validateRecorderSettings(settings))
        return problem;
    FSettings = settings;
    apply();
    Q_EMIT settingsChanged();
    return std::nullopt;
}

void Recorder::apply()
{
    FApplyQueued = false;
    const bool loaded = FLoadedWhileRecording;
    FLoadedWhileRecording = false;
    // Modes follow the settings at the next value of each line.
    for (LineState &l : FLines)
        l.known = false;
    const QString path = FSettings.enabled ? FSettings.effectiveFile(FSession.document().fileName()) : QString();
    if (path.isEmpty()) {
        stop(tr("recording turned off"));
        return;
    }
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (isRecording() && absolute == FPath) {
        if (loaded)
            event(QStringLiteral("configuration"), FSession.document().fileName());
        applyInflux();
        return;
    }
    stop(tr("the recording moved to %1").arg(absolute));
    start(absolute);
}

void Recorder::start(const QString &path)
{
    FQueue = std::make_unique<SampleQueue>(FQueueBytes > 0 ? FQueueBytes : SampleQueue::DefaultMaxBytes);
    if (!FBunch)
        FBunch = std::make_unique<SampleQueue::Bunch>();
    RecordingWriter::Options options;
    options.path = path;
    options.retentionHours = FSettings.retentionHours;
    options.retentionBytes = FSettings.retentionMegabytes * 1024 * 1024;
    options.maxPageCount = FMaxPageCount;
    const int generation = ++FGeneration;
    // Reports come from the writer thread; they run here, on the recorder's.
    const auto report = [this, generation](const QString &problem) {
        if (problem.isEmpty())
            return;
        QMetaObject::invokeMethod(
            this,
            [this, generation, problem] {
                if (generation == FGeneration && isRecording())
                    fail(problem);
            },
            Qt::QueuedConnection);
    };
    FPath = path;
    event(QStringLiteral("start"), FSession.document().fileName());
    // Every change of an alarm as the session tells it; heard only while recording,
    // so the session does not put them into words for nobody.
    connect(&FSession, &PanelSession::recordingEvent, this, &Recorder::event, Qt::UniqueConnection);
    // The values too: a panel that does not record pays nothing for a value.
    connect(&FSession.model(), &PanelModel::valueArrived, this, &Recorder::take, Qt::UniqueConnection);
    FWriter = std::make_unique<RecordingWriter>(*FQueue, options, report, report);
    FLastWritten = 0;
    FLastThinned = 0;
    FRate = 0;
    FRateTimer.start();
    applyInflux();
    Q_EMIT recordingChanged(true);
}

QString Recorder::influxBufferPath(const QString &recording)
{
    return recording + QStringLiteral(".influx-buffer");
}

void Recorder::applyInflux()
{
    // The values gathered so far go to the writers they were taken for.
    flush();
    const InfluxSettings &influx = FSettings.influx;
    if (!isRecording() || !influx.enabled) {
        FInflux.reset();
        return;
    }
    InfluxWriter::Options options;
    options.target = influx.target;
    options.bufferPath = influxBufferPath(FPath);
    if (FInflux && FInflux->options().target == options.target && FInflux->options().bufferPath == options.bufferPath)
        return;
    FInflux.reset();
    // Reports come from the writer's thread (joined before the recorder goes);
    // the event log is this thread's.
    FInflux = std::make_unique<InfluxWriter>(options, [this](bool error, const QString &text) {
        QMetaObject::invokeMethod(
            this, [this, error, text] { FSession.logFileEvent(error, text); }, Qt::QueuedConnection);
    });
    FInflux->queue().pushEvent({RecordingFile::nowMicros(), QStringLiteral("start"), FSession.document().fileName()});
}

std::optional<InfluxWriter::Status> Recorder::influxStatus() const
{
    if (!FInflux)
        return std::nullopt;
    return FInflux->status();
}

QStringList Recorder::lineCaptions() const
{
    QStringList captions;
    const PanelModel &model = FSession.model();
    for (int i = 0; i < model.lineCount(); ++i)
        captions << model.line(i).Caption;
    return captions;
}

void Recorder::stop(const QString &why)
{
    if (!FWriter)
        return;
    flush();
    event(QStringLiteral("stop"), why);
    release();
    Q_EMIT recordingChanged(false);
}

void Recorder::release()
{
    disconnect(&FSession, &PanelSession::recordingEvent, this, &Recorder::event);
    disconnect(&FSession.model(), &PanelModel::valueArrived, this, &Recorder::take);
    // Joins the threads once they have written what waits.
    FInflux.reset();
    FWriter.reset();
    FQueue.reset();
    FPath.clear();
    FRateTimer.stop();
    FRate = 0;
}

void Recorder::fail(const QString &text)
{
    // The writer has gone: what was gathered goes with it.
    FFlushTimer.stop();
    if (FBunch)
        FBunch->clear();
    release();
    FSession.logFileEvent(true, text);
    FSession.document().report(text);
    Q_EMIT recordingChanged(false);
    Q_EMIT failed(text);
}

void Recorder::event(const QString &kind, const QString &text)
{
    const RecordedEvent e{RecordingFile::nowMicros(), kind, text};
    if (FInflux)
        FInflux->queue().pushEvent(e);
    if (FQueue)
        FQueue->pushEvent(e);
}

bool Recorder::mark(const QString &text)
{
    if (!isRecording())
        return false;
    event(QStringLiteral("mark"), text);
    return true;
}

QString Recorder::recordingFile() const
{
    if (!FPath.isEmpty())
        return FPath;
    const QString path = FSettings.effectiveFile(FSession.document().fileName());
    return !path.isEmpty() && QFileInfo::exists(path) ? QFileInfo(path).absoluteFilePath() : QString();
}

qint64 Recorder::fileSize() const
{
    if (FPath.isEmpty())
        return 0;
    return QFileInfo(FPath).size() + QFileInfo(FPath + QStringLiteral("-wal")).size();
}

qint64 Recorder::thinned() const
{
    return FQueue ? FQueue->thinnedTotal() : 0;
}

void Recorder::updateRate()
{
    if (!FWriter)
        return;
    const qint64 written = FWriter->written();
    FRate = double(written - FLastWritten);
    FLastWritten = written;
    // Thinning goes into the recording as it happens; the event log hears of it
    // at most once a second, with the count so far.
    if (const qint64 thinnedNow = thinned(); thinnedNow > FLastThinned) {
        FLastThinned = thinnedNow;
        FSession.logFileEvent(false, tr("Recording to %1: %2 values thinned so far, the disk could not keep up")
                                         .arg(FPath)
                                         .arg(thinnedNow));
    }
}

void Recorder::take(int index, const QString &value)
{
    if (!FQueue)
        return;
    const PanelModel &model = FSession.model();
    // The bunch points at the lines' parts: it goes before they move or change.
    if (size_t(index) >= FLines.size()) {
        flush();
        FLines.resize(size_t(index) + 1);
    }
    LineState &l = FLines[size_t(index)];
    // Not for every value: the model folds a flood into one text, formatted when
    // the line is read.
    if (!l.partsRead) {
        flush();
        const PanelLine &line = model.line(index);
        l.partsRead = true;
        l.parts.unit = line.Dimension;
        l.parts.format = line.Format;
        if (l.parts.caption != line.Caption) {
            // A new caption is a new line to its mode.
            l.known = false;
            l.parts.caption = line.Caption;
        }
    }
    if (!l.known) {
        l.known = true;
        l.mode = FSettings.modeOf(l.parts.caption);
        l.filter.reset();
    }
    const qint64 time = RecordingFile::nowMicros();
    if (l.mode.kind != LineMode::Kind::All) {
        const std::optional<double> number = l.mode.kind == LineMode::Kind::Deadband ? ReadNumber(value)
                                                                                     : std::optional<double>();
        if (!l.filter.keep(l.mode, time, number, value))
            return;
    }
    // The bunch copies the value's characters and keeps the line's parts by
    // reference: no string is built or shared per value, one lock per bunch.
    if (FBunch->isEmpty())
        FFlushTimer.start();
    FBunch->add(index, time, quint8(model.limitState(index)), value, l.parts);
    if (FBunch->isFull())
        flush();
}

void Recorder::flush()
{
    FFlushTimer.stop();
    if (!FBunch || FBunch->isEmpty())
        return;
    if (FInflux)
        FInflux->queue().push(*FBunch);
    if (FQueue)
        FQueue->push(*FBunch);
    FBunch->clear();
}

#pragma once
// A recording of known samples, written by the recording library's own writer
// thread (queue, batches, summaries) as a panel writes it. Header only: a test
// that includes it links orvane_recording.

#include "RecordingWriter.h"
#include "SampleQueue.h"

#include <QString>
#include <QStringList>

#include <mutex>
#include <vector>

// Writes samples (and events) to path and waits until they are on disk; the
// problems the writer reported, empty when there were none.
inline QStringList writeRecording(const QString &path, const std::vector<RecordedSample> &samples,
                                  const std::vector<RecordedEvent> &events = {})
{
    std::mutex mutex;
    QStringList problems;
    const auto note = [&](const QString &p) {
        std::lock_guard lock(mutex);
        if (!p.isEmpty())
            problems << p;
    };
    SampleQueue queue;
    RecordingWriter::Options options;
    options.path = path;
    // Every sample given is to be kept: none is thinned for a slow disk.
    options.drainBound = false;
    {
        RecordingWriter writer(queue, options, note, note);
        for (const RecordedSample &s : samples)
            queue.push(s);
        for (const RecordedEvent &e : events)
            queue.pushEvent(e);
    }
    return problems;
}

// A number sample of a line, as the panel hands it to the recorder.
inline RecordedSample recordedSample(int position, const QString &caption, const QString &unit, qint64 micros,
                                     const QString &value, quint8 state = 0)
{
    RecordedSample s;
    s.position = position;
    s.caption = caption;
    s.unit = unit;
    s.time = micros;
    s.value = value;
    s.state = state;
    return s;
}

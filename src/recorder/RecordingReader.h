#pragma once
// Reads a recording, while the panel writes it or after: what it holds, its
// samples in a span, the min/max envelope of a line per pixel column (for a
// trend over a long span), and a check of the file. Opens it read-only; a file
// that is not a recording, or of a newer schema, is refused.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class RecordingReader
{
public:
    RecordingReader() = default;
    ~RecordingReader();
    RecordingReader(const RecordingReader &) = delete;
    RecordingReader &operator=(const RecordingReader &) = delete;

    // Why path cannot be read, or nothing once it is open.
    std::optional<QString> open(const QString &path);

    struct Line
    {
        qint64 id = 0;
        int position = 0; // index on the panel
        QString caption;
        QString unit;
        qint64 samples = 0;
    };
    struct Info
    {
        int schemaVersion = 0;
        qint64 samples = 0;
        qint64 events = 0;
        std::optional<qint64> first; // µs, UTC
        std::optional<qint64> last;
        QList<Line> lines;
    };
    // Counts every sample: slow on a long recording at a high rate (see lines()).
    Info info();
    // The lines, without their sample counts (samples 0), in the order of their
    // ids: what a trend or an export needs to choose from, at once.
    QList<Line> lines();

    struct Sample
    {
        qint64 time = 0;
        QString caption;
        QString unit;
        std::optional<double> number;
        QString text;
        int state = 0; // LimitState
    };
    // The samples from from up to before to (µs; nothing: no bound), of the lines
    // with these captions (case ignored; empty: every line), oldest first, each
    // given to each until it returns false. The problem when the query failed.
    std::optional<QString> samples(std::optional<qint64> from, std::optional<qint64> to, const QStringList &captions,
                                   const std::function<bool(const Sample &)> &each);

    struct Event
    {
        qint64 time = 0;
        QString kind;
        QString text;
    };
    QList<Event> events(std::optional<qint64> from = {}, std::optional<qint64> to = {});

    // The envelope of the numbers of the lines captioned caption over [from, to)
    // in columns equal columns: per column its lowest and highest number and how
    // many there were (count 0: none). It reads the widest summary whose slots
    // fit in a column, the samples themselves for a narrow span, so a day at
    // 1 kHz costs as much as a day of seconds; a column's envelope may then take
    // in what lies up to one slot past its right edge.
    struct Column
    {
        double low = 0;
        double high = 0;
        qint64 count = 0;
    };
    std::vector<Column> minMax(const QString &caption, qint64 from, qint64 to, int columns);

    // What is wrong with the file: integrity, identity, version, samples of no
    // line, limit states out of range, summaries out of step; empty when nothing is.
    QStringList verify();

private:
    // The ids of the lines captioned as one of captions (case ignored), joined by commas.
    QString lineIds(const QStringList &captions);

    QSqlDatabase FDb;
};

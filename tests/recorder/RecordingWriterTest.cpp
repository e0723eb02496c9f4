// The writer thread and the reader over one recording.
#include "RecordingFile.h"
#include "RecordingReader.h"
#include "RecordingWriter.h"
#include "SampleQueue.h"

#include <QLocale>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// A number as the panel hands values on: in the locale's decimal separator.
QString localeNumber(double v)
{
    // 17 significant digits bring a double back exactly, so the tests can compare what was read
    // with what was pushed. Group separators are left out so that only the decimal separator
    // depends on the locale.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(v, 'g', 17);
}

RecordedSample sample(int position, qint64 time, const QString &value, const QString &caption = QStringLiteral("Speed"))
{
    RecordedSample s;
    s.position = position;
    s.time = time;
    s.caption = caption;
    s.unit = QStringLiteral("km/h");
    s.value = value;
    return s;
}

// A writer over a queue, and what it reported.
struct WriterRun
{
    explicit WriterRun(const QString &path, RecordingWriter::Options options = {})
    {
        options.path = path;
        // Every sample queued here is to be seen: none is thinned for a slow disk.
        options.drainBound = false;
        // Made in the body, when the queue, the mutex and the lists exist: the callbacks capture
        // this and fill the lists.
        writer = std::make_unique<RecordingWriter>(
            queue, options, [this](const QString &p) { note(opened, p); },
            [this](const QString &p) { note(failures, p); });
    }
    // The lock is for reports that come from the writer's thread. The tests read the lists without
    // it, but only after finish() has ended that thread.
    void note(QStringList &list, const QString &text)
    {
        std::lock_guard lock(mutex);
        list << text;
    }
    // Ends the thread, writing what waits.
    void finish() { writer.reset(); }

    SampleQueue queue;
    std::mutex mutex;
    QStringList opened, failures;
    // Declared last and so destroyed first: the writer uses the queue and its callbacks use the
    // mutex and the lists, which must outlive it even when a test returns early.
    std::unique_ptr<RecordingWriter> writer;
};

TEST(RecordingWriterTest, SamplesEventsAndLinesReadBackAsWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.sqlite"));
    const qint64 t0 = RecordingFile::nowMicros();
    {
        WriterRun run(path);
        RecordedSample formatted = sample(0, t0, localeNumber(12.345));
        formatted.format = QStringLiteral("%6.1f");
        formatted.state = 4;
        run.queue.push(formatted);
        run.queue.push(sample(1, t0 + 1, QStringLiteral("running"), QStringLiteral("Status")));
        run.queue.push(sample(0, t0 + 2, QString()));
        // The same caption under another unit is another line.
        RecordedSample other = sample(0, t0 + 3, QStringLiteral("7"));
        other.unit = QStringLiteral("mph");
        run.queue.push(other);
        run.queue.pushEvent({t0 + 4, QStringLiteral("mark"), QStringLiteral("valve open")});
        run.finish();
        // Exactly one report of the opening, with an empty text.
        EXPECT_EQ(run.opened, QStringList{QString()});
        EXPECT_TRUE(run.failures.isEmpty());
    }
    RecordingReader reader;
    // open() gives something only when there is a problem, so false means that the recording is
    // open.
    ASSERT_FALSE(reader.open(path));
    const RecordingReader::Info info = reader.info();
    EXPECT_EQ(info.samples, 4);
    EXPECT_EQ(info.events, 1);
    EXPECT_EQ(info.first, t0);
    // The event at t0 + 4 does not move the end: first and last are those of the samples.
    EXPECT_EQ(info.last, t0 + 3);
    // Speed in km/h, Status, and Speed in mph. The first and third samples differ in format but
    // share a line, so the format does not make a new one.
    ASSERT_EQ(info.lines.size(), 3);
    std::vector<RecordingReader::Sample> all;
    // Empty bounds and an empty caption list select everything, the sample with the empty value
    // included.
    EXPECT_FALSE(reader.samples({}, {}, {}, [&all](const RecordingReader::Sample &s) {
        all.push_back(s);
        return true;
    }));
    ASSERT_EQ(all.size(), 4u);
    // The text comes back formatted: "%6.1f" turns 12.345 into 12.3, padded with two spaces to six
    // characters. The number beside it keeps its full precision.
    EXPECT_EQ(all[0].text, QStringLiteral("  12") + QLocale().decimalPoint() + u'3');
    EXPECT_EQ(all[0].number, 12.345);
    EXPECT_EQ(all[0].state, 4);
    EXPECT_EQ(all[1].caption, QStringLiteral("Status"));
    EXPECT_FALSE(all[1].number);
    EXPECT_EQ(all[2].text, QString());
    EXPECT_EQ(all[3].unit, QStringLiteral("mph"));
    // By caption (case ignored) and by time, the end excluded.
    std::vector<qint64> times;
    // Of the four samples, t0 lies before the range, t0 + 1 is Status, and t0 + 3 is a Speed too,
    // in mph, so only the excluded end keeps it out. That leaves t0 + 2.
    reader.samples(t0 + 1, t0 + 3, {QStringLiteral("speed")}, [&times](const RecordingReader::Sample &s) {
        times.push_back(s.time);
        return true;
    });
    EXPECT_EQ(times, std::vector<qint64>{t0 + 2});
    const QList<RecordingReader::Event> events = reader.events();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].text, QStringLiteral("valve open"));
    EXPECT_EQ(reader.verify(), QStringList());
}

TEST(RecordingWriterTest, MinMaxPerColumnMatchesTheSamplesAtEveryWidth)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.sqlite"));
    // Ten minutes at 50 Hz of a wave with spikes, from the start of a minute.
    const qint64 start = (RecordingFile::nowMicros() / 60000000 - 20) * 60000000;
    // 20000 microseconds between samples is 50 Hz, so count comes to 30000 samples over 600
    // seconds.
    const qint64 step = 20000;
    const int count = 10 * 60 * 50;
    std::vector<std::pair<qint64, double>> values;
    {
        WriterRun run(path);
        for (int i = 0; i < count; ++i) {
            // Every 997th sample is raised by 500, to between 400 and 600, while the wave stays
            // within 100 of zero. A summary that missed a single spike would show a wrong high in
            // its column. The spikes come about every 19.9 seconds and so fall at shifting places
            // within the minutes.
            const double v = std::sin(i / 300.0) * 100 + (i % 997 == 0 ? 500 : 0);
            values.push_back({start + i * step, v});
            run.queue.push(sample(0, start + i * step, localeNumber(v)));
        }
        // A text inside the first second, pushed last though its time is early. It is left out of
        // values, so minMax must neither count it nor let it touch the envelope.
        run.queue.push(sample(0, start + 5, QStringLiteral("no number")));
        run.finish();
        ASSERT_TRUE(run.failures.isEmpty()) << run.failures.join(u'\n').toStdString();
    }
    RecordingReader reader;
    ASSERT_FALSE(reader.open(path));
    EXPECT_EQ(reader.verify(), QStringList());
    struct Span
    {
        qint64 from, to;
        int columns;
    };
    // Raw samples (a column under a second), per-second and per-minute summaries;
    // columns on slot edges, where a summary's envelope is exact.
    const Span spans[] = {{start + 1000000, start + 3000000, 40},
                          {start, start + 600 * qint64(1000000), 100},
                          {start, start + 600 * qint64(1000000), 10},
                          {start - 60000000, start + 780 * qint64(1000000), 7}};
    for (const Span &span : spans) {
        // The columns are 50 ms, 6 s, 60 s and 120 s wide. The last span starts a minute before
        // the data and ends three minutes after it, so its first and sixth columns are half filled
        // and its seventh is empty. The caption is in capitals because case must not matter.
        const std::vector<RecordingReader::Column> columns = reader.minMax(QStringLiteral("SPEED"), span.from, span.to,
                                                                           span.columns);
        ASSERT_EQ(int(columns.size()), span.columns);
        std::vector<RecordingReader::Column> expected(size_t(span.columns));
        for (const auto &[t, v] : values) {
            if (t < span.from || t >= span.to)
                continue;
            // Multiplying before dividing keeps the fraction: in the first span a sample 60000
            // microseconds in gives 60000 * 40 / 2000000 = 1. As t is below span.to, the index
            // stays below the number of columns.
            RecordingReader::Column &c = expected[size_t((t - span.from) * span.columns / (span.to - span.from))];
            // The first value sets both ends, since comparing it with the initial low and high
            // could bring in a bound that no sample had. The count must therefore grow last.
            c.low = c.count ? std::min(c.low, v) : v;
            c.high = c.count ? std::max(c.high, v) : v;
            ++c.count;
        }
        for (int i = 0; i < span.columns; ++i) {
            SCOPED_TRACE(testing::Message() << "span " << (span.to - span.from) << " column " << i);
            EXPECT_EQ(columns[size_t(i)].count, expected[size_t(i)].count);
            EXPECT_DOUBLE_EQ(columns[size_t(i)].low, expected[size_t(i)].low);
            EXPECT_DOUBLE_EQ(columns[size_t(i)].high, expected[size_t(i)].high);
        }
    }
    // A caption that was never recorded still gives its columns, each without samples, rather than
    // an empty vector.
    EXPECT_EQ(reader.minMax(QStringLiteral("nowhere"), start, start + 1000, 3)[0].count, 0);
}

// A trend over a long span must cost what its summaries cost, whatever the
// samples table holds (a day at 1 kHz is 86.4 million rows): with the samples
// unreadable, a span of minutes still reads its envelope from the summaries.
TEST(RecordingWriterTest, MinMaxOfAWideSpanReadsTheSummariesAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.sqlite"));
    const qint64 start = (RecordingFile::nowMicros() / 60000000 - 10) * 60000000;
    {
        WriterRun run(path);
        // 1800 samples, 100 ms apart, fill three minutes. The value restarts every 600 samples,
        // which is every minute, so each minute has 600 samples from 0 to 599.
        for (int i = 0; i < 3 * 60 * 10; ++i)
            run.queue.push(sample(0, start + i * qint64(100000), localeNumber(i % 600)));
        run.finish();
        ASSERT_TRUE(run.failures.isEmpty()) << run.failures.join(u'\n').toStdString();
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("hide-samples"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // Any read of the samples now fails ("integer overflow").
        ASSERT_TRUE(q.exec(QStringLiteral("ALTER TABLE samples RENAME TO samples_hidden")));
        // The view takes over the table's name, so statements on samples still find it and fail
        // only when they read rows. The smallest 64-bit integer has no positive counterpart, so
        // abs() raises an error instead of giving a result.
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE VIEW samples AS SELECT * FROM samples_hidden "
                                          "WHERE abs(-9223372036854775808) IS NOT NULL")));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("hide-samples"));
    RecordingReader reader;
    ASSERT_FALSE(reader.open(path));
    const std::vector<RecordingReader::Column> columns = reader.minMax(QStringLiteral("speed"), start,
                                                                       start + 3 * qint64(60000000), 3);
    ASSERT_EQ(columns.size(), 3u);
    for (const RecordingReader::Column &c : columns) {
        EXPECT_EQ(c.count, 600);
        EXPECT_EQ(c.low, 0);
        EXPECT_EQ(c.high, 599);
    }
}

TEST(RecordingWriterTest, RetentionDeletesTheOldestWholeHours)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.sqlite"));
    const qint64 hour = RecordingFile::HourMicros;
    const qint64 current = RecordingFile::hourStart(RecordingFile::nowMicros());
    // Five hours back to now, a sample every 30 s, values long enough to weigh.
    const QString pad = QString(2000, u'x');
    // 120 samples an hour, and two in the current one. Each lies one microsecond past its 30
    // second mark, so a whole hour's first sample is at the hour's start plus 1.
    const auto fill = [&](WriterRun &run) {
        for (qint64 t = current - 5 * hour; t < current + 60000000; t += 30000000)
            run.queue.push(sample(0, t + 1, QString::number(t) + pad));
    };
    // Opens a reader of its own for each call and checks the file's integrity on the way. A
    // recording left without samples gives 0, which fails the comparisons below.
    const auto oldest = [&path] {
        RecordingReader reader;
        EXPECT_FALSE(reader.open(path));
        EXPECT_EQ(reader.verify(), QStringList());
        return reader.info().first.value_or(0);
    };
    {
        RecordingWriter::Options options;
        options.retentionHours = 2;
        // The test waits for no interval: the old hours must be gone by the time finish() returns.
        options.retentionEveryMs = 0;
        WriterRun run(path, options);
        fill(run);
        run.finish();
    }
    // Kept: the current hour and the two before it, whole.
    EXPECT_EQ(oldest(), current - 2 * hour + 1);
    QFile::remove(path);
    {
        // About 0.25 MB an hour: 0.5 MB keeps the newest hour or two, never a part of one.
        RecordingWriter::Options options;
        options.retentionBytes = 512 * 1024;
        options.retentionEveryMs = 0;
        WriterRun run(path, options);
        fill(run);
        run.finish();
    }
    const qint64 first = oldest();
    // Only the first sample of an hour lies exactly one microsecond past it, so this shows that no
    // hour was cut. The two bounds after it allow for the rough size estimate, but the current
    // hour must stay.
    EXPECT_EQ((first - 1) % hour, 0);
    EXPECT_GE(first, current - 2 * hour + 1);
    EXPECT_LE(first, current + 1);
}

TEST(RecordingWriterTest, AFullDiskEndsTheRecordingOnceAndLeavesTheFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.sqlite"));
    const qint64 t0 = RecordingFile::nowMicros();
    {
        RecordingWriter::Options options;
        // Caps the database at 40 pages, to stand in for the full disk. The loop can push 10000
        // values of over 500 characters, about 5 MB, which is more than 40 pages hold even at
        // SQLite's largest page size of 65536 bytes.
        options.maxPageCount = 40;
        options.flushMs = 10;
        WriterRun run(path, options);
        const QString pad = QString(500, u'y');
        for (int round = 0; round < 200 && !run.writer->failed(); ++round) {
            for (int i = 0; i < 50; ++i)
                run.queue.push(sample(0, t0 + round * 100 + i, pad + QString::number(i)));
            // Longer than the flush interval of 10 ms, so that the writer can store some rounds
            // before the limit is met. The last check needs samples that were written before the
            // failure.
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        run.finish();
        // Samples pushed after the failure, and the ending of the thread, must not add a second
        // report.
        ASSERT_EQ(run.failures.size(), 1) << run.failures.join(u'\n').toStdString();
        EXPECT_TRUE(run.failures[0].contains(path)) << run.failures[0].toStdString();
    }
    RecordingReader reader;
    ASSERT_FALSE(reader.open(path));
    EXPECT_EQ(reader.verify(), QStringList());
    EXPECT_GT(reader.info().samples, 0);
}

} // namespace

/*
 * Moves queued samples into the SQLite recording on a thread of its own. The thread opens the
 * file, reports the outcome, then loops: wait for the queue, take a batch, write it in one
 * transaction, and trim old hours when that is due. A session owns the connection and a cache of
 * line ids. The time a larger batch takes sets how much the queue may hold, so a slow disk leads
 * to thinning in the queue rather than to a growing delay. The first failed write or trim ends the
 * loop for good.
 */
#include "RecordingWriter.h"

#include "LineLimits.h"
#include "LineText.h"
#include "ReadNumber.h"
#include "RecordingFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>
#include <map>
#include <tuple>
#include <utility>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("RecordingWriter", text);
}

// What makes a line the same line: a new caption or unit at the same position gets a row and an id
// of its own.
struct LineKey
{
    int position;
    QString caption;
    QString unit;
    friend bool operator==(const LineKey &, const LineKey &) = default;
};

// The columns are NOT NULL: an empty text may come as a null one.
QString notNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// Must cover the same fields as the comparison above, or equal keys could land in different
// buckets.
size_t qHash(const LineKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.position, k.caption, k.unit);
}

// One open recording on the writer thread.
class Session
{
public:
    explicit Session(QSqlDatabase db)
        : FDb(std::move(db))
    {
    }
    ~Session() { RecordingFile::close(FDb); }

    QSqlDatabase &db() { return FDb; }

    // Writes the batch in one transaction; the problem when it could not.
    std::optional<QString> write(const SampleQueue::Batch &batch);
    // Deletes the oldest whole hours beyond the age and the size.
    std::optional<QString> applyRetention(int hours, qint64 bytes);
    std::optional<QString> setMaxPageCount(qint64 pages)
    {
        QSqlQuery q(FDb);
        if (!q.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages)))
            return q.lastError().text();
        return std::nullopt;
    }

private:
    std::optional<qint64> lineId(const RecordedSample &s, QSqlQuery &insertLine, QSqlQuery &findLine);
    std::optional<QString> deleteBefore(qint64 time);
    qint64 usedBytes();

    QSqlDatabase FDb;
    // Saves a select per sample. Retention leaves the lines table alone, so these ids outlive it;
    // only a rollback makes them stale.
    QHash<LineKey, qint64> FLines;
};

// Looks in the cache, then in the table, which may hold the line already, and only then inserts
// it. Nothing is returned when either query failed; the caller then reads the error from the query
// itself.
std::optional<qint64> Session::lineId(const RecordedSample &s, QSqlQuery &insertLine, QSqlQuery &findLine)
{
    const LineKey key{s.position, s.caption, s.unit};
    if (auto it = FLines.constFind(key); it != FLines.cend())
        return *it;
    findLine.addBindValue(s.position);
    findLine.addBindValue(notNull(s.caption));
    findLine.addBindValue(notNull(s.unit));
    if (!findLine.exec())
        return std::nullopt;
    qint64 id = 0;
    if (findLine.next()) {
        id = findLine.value(0).toLongLong();
    } else {
        insertLine.addBindValue(s.position);
        insertLine.addBindValue(notNull(s.caption));
        insertLine.addBindValue(notNull(s.unit));
        if (!insertLine.exec())
            return std::nullopt;
        id = insertLine.lastInsertId().toLongLong();
    }
    // Closes the select, so that it is not still open when the transaction commits.
    findLine.finish();
    FLines.insert(key, id);
    return id;
}

std::optional<QString> Session::write(const SampleQueue::Batch &batch)
{
    if (batch.isEmpty())
        return std::nullopt;
    QSqlQuery q(FDb);
    // Takes the error text first and rolls back through a separate query, so the rollback cannot
    // overwrite the reason.
    const auto failed = [&](const QSqlQuery &failing) -> std::optional<QString> {
        const QString why = failing.lastError().text();
        QSqlQuery(FDb).exec(QStringLiteral("ROLLBACK"));
        // Line ids inserted in the rolled-back transaction are gone with it.
        FLines.clear();
        return why.isEmpty() ? tr("the database reported an error without a text") : why;
    };
    // Takes the write lock at once, so a locked database shows here, before any insert, when there
    // is nothing to roll back.
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return q.lastError().text();

    QSqlQuery findLine(FDb);
    findLine.prepare(QStringLiteral("SELECT id FROM lines WHERE position = ? AND caption = ? AND unit = ?"));
    QSqlQuery insertLine(FDb);
    insertLine.prepare(QStringLiteral("INSERT INTO lines(position, caption, unit) VALUES (?, ?, ?)"));

    // One list per column, and execBatch makes a row from each index: every sample must append to
    // all five, even when it has no number.
    QVariantList times, ids, numbers, texts, states;
    times.reserve(qsizetype(batch.samples.size()));
    ids.reserve(times.capacity());
    numbers.reserve(times.capacity());
    texts.reserve(times.capacity());
    states.reserve(times.capacity());
    // (line, width, slot) -> low, high, count of the batch, merged into the table below.
    struct Range
    {
        double low, high;
        qint64 count;
    };
    std::map<std::tuple<qint64, qint64, qint64>, Range> summary;
    for (const RecordedSample &s : batch.samples) {
        const std::optional<qint64> id = lineId(s, insertLine, findLine);
        if (!id)
            return failed(insertLine.lastError().isValid() ? insertLine : findLine);
        const std::optional<double> number = ReadNumber(s.value);
        times.append(s.time);
        ids.append(*id);
        // A value that is no finite number keeps its text and state but gets a null number, and it
        // stays out of the summaries.
        numbers.append(number && std::isfinite(*number) ? QVariant(*number) : QVariant(QMetaType(QMetaType::Double)));
        texts.append(notNull(LineText(s.format, s.value, number)));
        states.append(int(s.state));
        if (!number || !std::isfinite(*number))
            continue;
        for (const qint64 width : RecordingFile::SummaryWidths) {
            const qint64 micros = width * 1000 * 1000;
            // Division rounded down, also for times before 1970: with a width of 1, time -1 has
            // remainder 999999, which gives -1000000 / 1000000 = slot -1. Plain division would put
            // it in slot 0.
            const qint64 slot = (s.time - ((s.time % micros) + micros) % micros) / micros;
            // The first number of a slot is both its low and its high. Numbers 5, 2, 9 give 5..5
            // count 1, then 2..5 count 2, then 2..9 count 3.
            auto [it, fresh] = summary.try_emplace({*id, width, slot}, Range{*number, *number, 1});
            if (!fresh) {
                it->second.low = std::min(it->second.low, *number);
                it->second.high = std::max(it->second.high, *number);
                ++it->second.count;
            }
        }
    }
    if (!times.isEmpty()) {
        q.prepare(QStringLiteral("INSERT INTO samples(time, line, number, text, state) VALUES (?, ?, ?, ?, ?)"));
        q.addBindValue(times);
        q.addBindValue(ids);
        q.addBindValue(numbers);
        q.addBindValue(texts);
        q.addBindValue(states);
        if (!q.execBatch())
            return failed(q);
    }
    if (!summary.empty()) {
        // A slot can span several batches, so its row may exist already: a stored 2..9 count 3 and
        // a batch's 1..4 count 2 become 1..9 count 5.
        q.prepare(QStringLiteral("INSERT INTO summary(line, width, slot, low, high, count) VALUES (?, ?, ?, ?, ?, ?) "
                                 "ON CONFLICT(line, width, slot) DO UPDATE SET low = min(low, excluded.low), "
                                 "high = max(high, excluded.high), count = count + excluded.count"));
        for (const auto &[key, range] : summary) {
            q.addBindValue(std::get<0>(key));
            q.addBindValue(std::get<1>(key));
            q.addBindValue(std::get<2>(key));
            q.addBindValue(range.low);
            q.addBindValue(range.high);
            q.addBindValue(range.count);
            if (!q.exec())
                return failed(q);
        }
    }
    std::vector<RecordedEvent> events = batch.events;
    // The queue hands over only counts of what it lost, so these events carry the time of writing,
    // not that of the loss.
    const qint64 now = RecordingFile::nowMicros();
    for (const SampleQueue::Thinned &t : batch.thinned)
        events.push_back({now, QStringLiteral("thinned"),
                          tr("%1 values of line %2 (\"%3\") thinned: the queue to the disk was full")
                              .arg(t.count)
                              .arg(t.position + 1)
                              .arg(t.caption)});
    if (batch.droppedEvents > 0)
        events.push_back(
            {now, QStringLiteral("thinned"), tr("%1 events dropped: too many waiting").arg(batch.droppedEvents)});
    if (!events.empty()) {
        q.prepare(QStringLiteral("INSERT INTO events(time, kind, text) VALUES (?, ?, ?)"));
        for (const RecordedEvent &e : events) {
            q.addBindValue(e.time);
            q.addBindValue(notNull(e.kind));
            q.addBindValue(notNull(e.text));
            if (!q.exec())
                return failed(q);
        }
    }
    // A commit can fail too, on a full disk for instance, and then needs the same rollback as a
    // failed insert.
    if (!q.exec(QStringLiteral("COMMIT")))
        return failed(q);
    return std::nullopt;
}

// Deletes samples, events and summaries in one transaction, so the summaries stay in step with the
// samples. The cut should be the start of an hour; the commit is in the list so that its failure
// is rolled back as well.
std::optional<QString> Session::deleteBefore(qint64 time)
{
    QSqlQuery q(FDb);
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return q.lastError().text();
    const QString t = QString::number(time);
    const QString statements[] = {
        QStringLiteral("DELETE FROM samples WHERE time < ") + t,
        QStringLiteral("DELETE FROM events WHERE time < ") + t,
        // A slot goes once it ends before the cut; whole hours hold whole slots.
        QStringLiteral("DELETE FROM summary WHERE (slot + 1) * width * 1000000 <= ") + t,
        QStringLiteral("COMMIT"),
    };
    for (const QString &statement : statements) {
        if (!q.exec(statement)) {
            const QString why = q.lastError().text();
            QSqlQuery(FDb).exec(QStringLiteral("ROLLBACK"));
            return why;
        }
    }
    // Runs after the commit and frees pages as it is stepped, hence the empty loop. Its result is
    // not checked: pages left over count as free in usedBytes().
    q.exec(QStringLiteral("PRAGMA incremental_vacuum"));
    while (q.next()) {
    }
    return std::nullopt;
}

// Leaves out free pages, since deleted rows need not shrink the file at once and the size loop
// would otherwise go on deleting. 1000 pages with 300 free at 4096 bytes make 2867200 bytes.
qint64 Session::usedBytes()
{
    QSqlQuery q(FDb);
    const auto value = [&q](const QString &statement) {
        return q.exec(statement) && q.next() ? q.value(0).toLongLong() : 0;
    };
    const qint64 pages = value(QStringLiteral("PRAGMA page_count"));
    const qint64 free = value(QStringLiteral("PRAGMA freelist_count"));
    const qint64 size = value(QStringLiteral("PRAGMA page_size"));
    return (pages - free) * size;
}

// Age goes first, then size. Both cut at whole hours: at 14:25 with 2 hours to keep, the cut is
// 12:00, so up to an hour more than asked for stays.
std::optional<QString> Session::applyRetention(int hours, qint64 bytes)
{
    const qint64 now = RecordingFile::nowMicros();
    const qint64 currentHour = RecordingFile::hourStart(now);
    if (hours > 0) {
        if (std::optional<QString> problem = deleteBefore(currentHour - qint64(hours) * RecordingFile::HourMicros))
            return problem;
    }
    if (bytes <= 0)
        return std::nullopt;
    // An hour at a time, oldest first, never the current one; bounded by the hours there are.
    for (int round = 0; round < 24 * 366 * 10 && usedBytes() > bytes; ++round) {
        QSqlQuery q(FDb);
        if (!q.exec(QStringLiteral("SELECT min(time) FROM samples")) || !q.next() || q.value(0).isNull())
            break;
        // The end of the oldest sample's hour: an oldest sample at 13:10 gives 14:00. If that
        // sample lies in the current hour, the cut falls after currentHour and the loop ends, even
        // with the file still above its limit.
        const qint64 cut = RecordingFile::hourStart(q.value(0).toLongLong()) + RecordingFile::HourMicros;
        q.finish();
        if (cut > currentHour)
            break;
        if (std::optional<QString> problem = deleteBefore(cut))
            return problem;
    }
    return std::nullopt;
}

} // namespace

// The thread starts in the initializer list and uses the other members at once, so FThread has to
// stay the last one declared.
RecordingWriter::RecordingWriter(SampleQueue &queue, Options options, Report opened, Report failed)
    : FQueue(queue)
    , FOptions(std::move(options))
    , FOpened(std::move(opened))
    , FFailedReport(std::move(failed))
    , FThread([this] { run(); })
{
    // Until a batch shows how fast this disk is.
    if (FOptions.drainBound)
        FQueue.setDrainBound(MinQueueBytes * 4);
}

// The join keeps the members alive until run() has returned; the stop comes first, or the thread
// would never end.
RecordingWriter::~RecordingWriter()
{
    FQueue.stop();
    if (FThread.joinable())
        FThread.join();
}

void RecordingWriter::run()
{
    RecordingFile::Opened opened = RecordingFile::open(FOptions.path, RecordingFile::Access::Write);
    if (!opened.ok()) {
        // Set before the report, so that failed() is already true inside the callback.
        FFailed = true;
        FOpened(opened.problem);
        return;
    }
    // Leaves an empty handle in opened, so the session alone holds the connection when it closes
    // it.
    Session session(std::exchange(opened.db, QSqlDatabase()));
    const auto fail = [this](const QString &why) {
        FFailed = true;
        FFailedReport(tr("Recording to %1 stopped: %2").arg(FOptions.path, why));
    };
    if (FOptions.maxPageCount > 0) {
        if (std::optional<QString> problem = session.setMaxPageCount(FOptions.maxPageCount)) {
            FFailed = true;
            FOpened(problem.value());
            return;
        }
    }
    FOpened(QString());
    QElapsedTimer sinceRetention;
    sinceRetention.start();
    bool retentionDue = true;
    QElapsedTimer sinceFlush;
    sinceFlush.start();
    for (;;) {
        // Returns early when something arrives, and the sleep below fills up the interval: with
        // 250 ms, a value 100 ms after the last flush waits another 150 ms.
        FQueue.wait(std::chrono::milliseconds(FOptions.flushMs));
        // What arrives within a flush interval goes in one transaction: a flood
        // costs a commit per interval, a trickle waits no longer than one.
        if (const qint64 rest = FOptions.flushMs - sinceFlush.elapsed(); rest > 0 && !FQueue.stopped())
            std::this_thread::sleep_for(std::chrono::milliseconds(rest));
        sinceFlush.restart();
        // Read before take(): what was pushed before the stop is then in this batch. Read
        // afterwards, a value pushed between the two calls could be left behind.
        const bool last = FQueue.stopped();
        const SampleQueue::Batch batch = FQueue.take();
        QElapsedTimer writing;
        writing.start();
        if (std::optional<QString> problem = session.write(batch)) {
            fail(*problem);
            return;
        }
        qint64 bytes = 0;
        for (const RecordedSample &s : batch.samples)
            bytes += s.bytes();
        // A batch large enough to time: the queue holds what the next takes DrainMs.
        if (FOptions.drainBound && bytes >= MinQueueBytes / 4) {
            // At least 1, as it is divided by. A batch of 1000000 bytes written in 100000 µs gives
            // a bound of 1000000 * 200 * 1000 / 100000 = 2000000 bytes.
            const qint64 us = std::max<qint64>(writing.nsecsElapsed() / 1000, 1);
            FQueue.setDrainBound(std::max(MinQueueBytes, bytes * DrainMs * 1000 / us));
        }
        FWritten += qint64(batch.samples.size());
        // The first pass trims at once, so an old recording need not wait for the interval.
        if (retentionDue || sinceRetention.elapsed() >= FOptions.retentionEveryMs) {
            retentionDue = false;
            sinceRetention.restart();
            if (std::optional<QString> problem = session.applyRetention(FOptions.retentionHours,
                                                                        FOptions.retentionBytes)) {
                fail(*problem);
                return;
            }
        }
        if (last)
            return;
    }
}

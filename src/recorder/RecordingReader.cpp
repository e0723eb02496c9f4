/*
 * Reads a recording through one read-only connection, which open() must have set up before the
 * queries can return anything. Captions are turned into line ids first, and the statements then
 * filter by these numbers. samples() streams rows to a callback, minMax() condenses a span into
 * columns from either the samples or their summaries, and verify() compares the tables with each
 * other. info(), events() and minMax() report no errors: a failed query leaves its part of the
 * result empty.
 */
#include "RecordingReader.h"

#include "RecordingFile.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <utility>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("RecordingReader", text);
}

// otherwise stands for a failed statement, no row and NULL alike, so a returned 0 does not prove
// that a count was 0.
qint64 scalar(QSqlDatabase &db, const QString &statement, qint64 otherwise = 0)
{
    QSqlQuery q(db);
    return q.exec(statement) && q.next() && !q.value(0).isNull() ? q.value(0).toLongLong() : otherwise;
}

// The ids of the lines captioned as one of captions (case folded as the panel
// folds it), from the lines table alone: counting a line's samples would cost a
// pass over all of them.
QStringList lineIds(QSqlDatabase &db, const QStringList &captions)
{
    // One caption can give several ids, since a line is unique only by position, caption and unit
    // together. A failed query gives an empty list, like a caption nobody has.
    QStringList ids;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT id, caption FROM lines ORDER BY id")))
        return ids;
    while (q.next()) {
        const QString caption = q.value(1).toString();
        const bool wanted = std::any_of(captions.begin(), captions.end(), [&caption](const QString &c) {
            return c.compare(caption, Qt::CaseInsensitive) == 0;
        });
        if (wanted)
            ids.append(QString::number(q.value(0).toLongLong()));
    }
    return ids;
}

} // namespace

RecordingReader::~RecordingReader()
{
    if (FDb.isValid())
        RecordingFile::close(FDb);
}

std::optional<QString> RecordingReader::open(const QString &path)
{
    // The old connection goes first, so after a failed open() the reader has none, not the
    // previous recording.
    if (FDb.isValid())
        RecordingFile::close(FDb);
    RecordingFile::Opened o = RecordingFile::open(path, RecordingFile::Access::ReadOnly);
    if (!o.ok())
        return o.problem;
    // Empties o's handle, leaving FDb as the one that close() later has to reset.
    FDb = std::exchange(o.db, QSqlDatabase());
    return std::nullopt;
}

RecordingReader::Info RecordingReader::info()
{
    Info info;
    info.schemaVersion = int(scalar(FDb, QStringLiteral("PRAGMA user_version")));
    info.samples = scalar(FDb, QStringLiteral("SELECT count(*) FROM samples"));
    info.events = scalar(FDb, QStringLiteral("SELECT count(*) FROM events"));
    QSqlQuery q(FDb);
    // min() and max() over an empty table still give one row, holding NULL; first and last then
    // keep their initial values.
    if (q.exec(QStringLiteral("SELECT min(time), max(time) FROM samples")) && q.next() && !q.value(0).isNull()) {
        info.first = q.value(0).toLongLong();
        info.last = q.value(1).toLongLong();
    }
    // The count is a subquery and not a join, so a line without samples is listed too, with 0.
    if (q.exec(QStringLiteral("SELECT l.id, l.position, l.caption, l.unit, "
                              "(SELECT count(*) FROM samples s WHERE s.line = l.id) FROM lines l ORDER BY l.id"))) {
        while (q.next())
            info.lines.append({q.value(0).toLongLong(), q.value(1).toInt(), q.value(2).toString(),
                               q.value(3).toString(), q.value(4).toLongLong()});
    }
    return info;
}

std::optional<QString> RecordingReader::samples(std::optional<qint64> from, std::optional<qint64> to,
                                                const QStringList &captions,
                                                const std::function<bool(const Sample &)> &each)
{
    // Line ids of the captions, matched here so case is folded as the panel does.
    QStringList ids;
    if (!captions.isEmpty()) {
        ids = lineIds(FDb, captions);
        // Has to return here: further down, an empty ids means no filter, and the caller would get
        // every line instead of none.
        if (ids.isEmpty())
            return std::nullopt;
    }
    // The condition 1 is true for each row, so whichever conditions follow can all begin with AND.
    QString where = QStringLiteral(" WHERE 1");
    if (from)
        where += QStringLiteral(" AND s.time >= ") + QString::number(*from);
    if (to)
        where += QStringLiteral(" AND s.time < ") + QString::number(*to);
    // Only numbers made here go into the statement; the captions' text never does.
    if (!ids.isEmpty())
        where += QStringLiteral(" AND s.line IN (") + ids.join(u',') + u')';
    QSqlQuery q(FDb);
    // Without this Qt keeps the rows already read, and a long recording would pile up in memory.
    q.setForwardOnly(true);
    // rowid settles the order of samples with the same time, so repeated exports of unchanged data
    // agree.
    if (!q.exec(QStringLiteral("SELECT s.time, l.caption, l.unit, s.number, s.text, s.state FROM samples s "
                               "JOIN lines l ON l.id = s.line")
                + where + QStringLiteral(" ORDER BY s.time, s.rowid")))
        return q.lastError().text();
    while (q.next()) {
        Sample s;
        s.time = q.value(0).toLongLong();
        s.caption = q.value(1).toString();
        s.unit = q.value(2).toString();
        // A sample without a number keeps an empty optional, which the export tells apart from 0.
        if (!q.value(3).isNull())
            s.number = q.value(3).toDouble();
        s.text = q.value(4).toString();
        s.state = q.value(5).toInt();
        // Stopping at the callback's wish is not a problem and returns nothing; a caller that
        // needs to know remembers it itself, as RecordingExport::write does.
        if (!each(s))
            break;
    }
    return std::nullopt;
}

// from is included and to is not: for 1000 to 2000, an event at 1000 is listed and one at 2000 is
// left to the next range.
QList<RecordingReader::Event> RecordingReader::events(std::optional<qint64> from, std::optional<qint64> to)
{
    QList<Event> list;
    QString where = QStringLiteral(" WHERE 1");
    if (from)
        where += QStringLiteral(" AND time >= ") + QString::number(*from);
    if (to)
        where += QStringLiteral(" AND time < ") + QString::number(*to);
    QSqlQuery q(FDb);
    if (q.exec(QStringLiteral("SELECT time, kind, text FROM events") + where + QStringLiteral(" ORDER BY time, rowid"))) {
        while (q.next())
            list.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
    }
    return list;
}

// Splits the span from from up to before to into equal columns, each with the lowest and highest
// number and their count. A column without numbers keeps its default value, and so do all of them
// when the caption is unknown or the query fails.
std::vector<RecordingReader::Column> RecordingReader::minMax(const QString &caption, qint64 from, qint64 to, int columns)
{
    // A negative columns would turn into a huge size_t, hence the max.
    std::vector<Column> result(size_t(std::max(columns, 0)));
    if (columns <= 0 || to <= from)
        return result;
    const QStringList ids = lineIds(FDb, {caption});
    if (ids.isEmpty())
        return result;
    const qint64 span = to - from;
    // Used only to choose the source below. The statements work out the column from the whole
    // span, so rounding down here shifts nothing.
    const qint64 columnMicros = std::max<qint64>(span / columns, 1);
    qint64 width = 0;
    // SummaryWidths ascends, so the last width that fits is the widest one no wider than a column.
    // An hour in 600 columns has 6 s each and takes the 1 s summary; a day in 1000 columns has
    // 86.4 s and takes the 60 s one; ten minutes in 1200 columns has 0.5 s, and width stays 0 for
    // the samples themselves.
    for (const qint64 w : RecordingFile::SummaryWidths) {
        if (w * 1000 * 1000 <= columnMicros)
            width = w;
    }
    const QString f = QString::number(from), t = QString::number(to), n = QString::number(columns),
                  s = QString::number(span), in = ids.join(u',');
    QString statement;
    if (width == 0) {
        // Multiplying before dividing keeps the integer division exact: with a span of 1000 and 4
        // columns, offset 249 gives 996 / 1000 = 0, 250 gives 1 and 999 gives 3.
        statement = QStringLiteral("SELECT (time - %1) * %3 / %4 AS c, min(number), max(number), count(number) "
                                   "FROM samples WHERE line IN (%5) AND time >= %1 AND time < %2 "
                                   "AND number IS NOT NULL GROUP BY c")
                        .arg(f, t, n, s, in);
    } else {
        const QString micros = QString::number(width * 1000 * 1000);
        // The slots that start in the span; a slot belongs to the column it starts in.
        statement = QStringLiteral("SELECT (slot * %6 - %1) * %3 / %4 AS c, min(low), max(high), sum(count) "
                                   "FROM summary WHERE line IN (%5) AND width = %7 "
                                   "AND slot >= (%1 + %6 - 1) / %6 AND slot * %6 < %2 GROUP BY c")
                        .arg(f, t, n, s, in, micros, QString::number(width));
    }
    QSqlQuery q(FDb);
    q.setForwardOnly(true);
    if (!q.exec(statement))
        return result;
    while (q.next()) {
        const qint64 c = q.value(0).toLongLong();
        // c becomes an index, so a row outside the columns is dropped and not written past the
        // end.
        if (c < 0 || c >= columns)
            continue;
        result[size_t(c)] = {q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toLongLong()};
    }
    return result;
}

// One text per finding, none when all checks pass. Only a failing integrity check ends the run
// early; later checks that cannot run are reported and the next one follows.
QStringList RecordingReader::verify()
{
    QStringList problems;
    QSqlQuery q(FDb);
    if (!q.exec(QStringLiteral("PRAGMA integrity_check"))) {
        problems << tr("The integrity check could not run: %1").arg(q.lastError().text());
        return problems;
    }
    QStringList integrity;
    while (q.next())
        integrity << q.value(0).toString();
    // SQLite answers with the single row "ok", or with one row for each problem found.
    if (integrity != QStringList{QStringLiteral("ok")})
        problems << tr("Integrity: %1").arg(integrity.join(QStringLiteral("; ")));
    if (scalar(FDb, QStringLiteral("PRAGMA application_id")) != RecordingFile::ApplicationId)
        problems << tr("The file does not name itself a recording");
    const qint64 version = scalar(FDb, QStringLiteral("PRAGMA user_version"));
    if (version < 1 || version > RecordingFile::SchemaVersion)
        problems << tr("Schema version %1 is not one this version reads").arg(version);
    // Each statement counts offending rows, and the text's %1 takes that count. The last uses IS
    // NOT because a second without a summary slot has a NULL count: <> would yield NULL and miss
    // it, while IS NOT counts it.
    const std::pair<QString, QString> checks[] = {
        {QStringLiteral("SELECT count(*) FROM samples WHERE line NOT IN (SELECT id FROM lines)"),
         tr("%1 samples belong to no line")},
        {QStringLiteral("SELECT count(*) FROM samples WHERE state NOT BETWEEN 0 AND 4"),
         tr("%1 samples have a limit state out of range")},
        {QStringLiteral("SELECT count(*) FROM samples WHERE time <= 0"), tr("%1 samples have no time")},
        {QStringLiteral("SELECT count(*) FROM summary WHERE low > high OR count <= 0"),
         tr("%1 summary slots are inconsistent")},
        // Every number is in the finest summary: a slot counts what its samples hold.
        {QStringLiteral("SELECT count(*) FROM (SELECT line, time / 1000000 AS slot, count(*) AS n FROM samples "
                        "WHERE number IS NOT NULL AND time >= 0 GROUP BY line, slot) s LEFT JOIN summary m "
                        "ON m.line = s.line AND m.width = 1 AND m.slot = s.slot WHERE m.count IS NOT s.n"),
         tr("%1 seconds of samples are out of step with their summary")},
    };
    for (const auto &[statement, text] : checks) {
        if (!q.exec(statement) || !q.next()) {
            problems << tr("A check could not run: %1").arg(q.lastError().text());
            continue;
        }
        if (const qint64 n = q.value(0).toLongLong(); n != 0)
            problems << text.arg(n);
    }
    return problems;
}

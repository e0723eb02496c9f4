/*
 * Opens SQLite files as recordings, creating them when asked, and refuses anything else before
 * writing to it. open() first looks at the raw header bytes, then connects, creates the tables in
 * a new file, and asks the database for its application id and schema version. Only after these
 * checks is a connection for writing put in WAL mode. Each failure after connecting goes through
 * close(), so a refused file leaves no registered connection behind.
 */
#include "RecordingFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>
#include <chrono>

namespace RecordingFile {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("RecordingFile", text);
}

QString nextConnectionName()
{
    // Qt keeps connections in one list for the whole process, and adding a name twice replaces the
    // first connection. The counter is atomic because recordings are opened on several threads,
    // such as that of an export job.
    static std::atomic<int> counter{0};
    return QStringLiteral("orvane-recording-%1").arg(++counter);
}

std::optional<qint64> pragma(QSqlDatabase &db, const QString &name)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA ") + name) || !q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

// The statements that make an empty database a recording of SchemaVersion.
const char *const CreateStatements[] = {
    "PRAGMA auto_vacuum = INCREMENTAL",
    "PRAGMA journal_mode = WAL",
    "BEGIN",
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE lines(id INTEGER PRIMARY KEY, position INTEGER NOT NULL, caption TEXT NOT NULL, "
    "unit TEXT NOT NULL, UNIQUE(position, caption, unit))",
    "CREATE TABLE samples(time INTEGER NOT NULL, line INTEGER NOT NULL REFERENCES lines(id), number REAL, "
    "text TEXT NOT NULL, state INTEGER NOT NULL)",
    "CREATE INDEX samples_by_line ON samples(line, time)",
    "CREATE INDEX samples_by_time ON samples(time)",
    "CREATE TABLE summary(line INTEGER NOT NULL, width INTEGER NOT NULL, slot INTEGER NOT NULL, "
    "low REAL NOT NULL, high REAL NOT NULL, count INTEGER NOT NULL, PRIMARY KEY(line, width, slot)) WITHOUT ROWID",
    "CREATE TABLE events(time INTEGER NOT NULL, kind TEXT NOT NULL, text TEXT NOT NULL)",
    "CREATE INDEX events_by_time ON events(time)",
};

// Runs CreateStatements in order. auto_vacuum has to be set before the first table exists, and
// journal_mode cannot change to WAL inside a transaction, so both stand before BEGIN. On an error
// it returns with the transaction still open; the caller closes the connection, which rolls it
// back.
std::optional<QString> create(QSqlDatabase &db)
{
    QSqlQuery q(db);
    for (const char *statement : CreateStatements) {
        if (!q.exec(QString::fromLatin1(statement)))
            return q.lastError().text();
    }
    q.prepare(QStringLiteral("INSERT INTO meta(key, value) VALUES (?, ?)"));
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("format"), QStringLiteral("orvane-recording")},
        {QStringLiteral("created"), QString::number(nowMicros())},
    };
    for (const auto &[key, value] : rows) {
        // Bound values are filled in order, key then value, and the next round's pair replaces
        // them after exec().
        q.addBindValue(key);
        q.addBindValue(value);
        if (!q.exec())
            return q.lastError().text();
    }
    // The id and the version are set in the same transaction as the tables. If creation breaks off
    // before COMMIT, the file does not name itself a recording with half its tables.
    for (const QString &statement :
         {QStringLiteral("PRAGMA application_id = %1").arg(ApplicationId),
          QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion), QStringLiteral("COMMIT")}) {
        if (!q.exec(statement))
            return q.lastError().text();
    }
    return std::nullopt;
}

} // namespace

qint64 nowMicros()
{
    using namespace std::chrono;
    // The wall clock, not a steady one: when the system time is set back, later calls can return
    // smaller values.
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

std::optional<QString> headerProblem(const QString &path)
{
    // Plain file access, so a foreign file is turned away before SQLite opens it.
    QFile f(path);
    if (!f.exists() || f.size() == 0)
        return std::nullopt;
    if (!f.open(QIODevice::ReadOnly))
        return tr("%1 cannot be read: %2").arg(path, f.errorString());
    const QByteArray head = f.read(100);
    // An SQLite header is 100 bytes long. The literal's written \0 counts as part of it, so 16
    // bytes are compared.
    if (head.size() < 100 || !head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return tr("%1 is not a recording (no database); it is left as it is").arg(path);
    // Big-endian, as SQLite stores its header: 4F 52 56 52 gives 0x4F525652. The step through
    // quint8 stops a byte above 7F from being sign-extended and filling the higher bits.
    const auto be32 = [&head](int at) {
        return qint32(quint32(quint8(head[at])) << 24 | quint32(quint8(head[at + 1])) << 16
                      | quint32(quint8(head[at + 2])) << 8 | quint32(quint8(head[at + 3])));
    };
    // The header's user version (offset 60) and application id (offset 68). A
    // recording just made may hold both in its write-ahead log only, its header
    // still zero: open() asks the database again.
    if (be32(68) != 0 && be32(68) != ApplicationId)
        return tr("%1 is a database but not a recording; it is left as it is").arg(path);
    // Checked after the id, so that another program's user version is not reported as a newer
    // schema.
    if (be32(60) > SchemaVersion)
        return tr("%1 is a recording of schema %2, newer than this version reads (%3); it is left as it is")
            .arg(path)
            .arg(be32(60))
            .arg(SchemaVersion);
    return std::nullopt;
}

Opened open(const QString &path, Access access)
{
    Opened o;
    // headerProblem accepts a missing file, which suits Write only.
    if (access == Access::ReadOnly && !QFileInfo::exists(path)) {
        o.problem = tr("%1 does not exist").arg(path);
        return o;
    }
    if (std::optional<QString> problem = headerProblem(path)) {
        o.problem = *problem;
        return o;
    }
    // An empty file counts as new and is filled by Write. With ReadOnly nothing is created, and
    // the file is refused further down, as an empty database has the application id 0.
    const bool fresh = !QFileInfo::exists(path) || QFileInfo(path).size() == 0;
    o.db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nextConnectionName());
    o.db.setDatabaseName(path);
    // The timeout is in milliseconds: a statement that meets another connection's lock waits up to
    // 5 s before it fails.
    o.db.setConnectOptions(access == Access::ReadOnly
                               ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000")
                               : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!o.db.open()) {
        o.problem = tr("%1 cannot be opened: %2").arg(path, o.db.lastError().text());
        close(o.db);
        return o;
    }
    // Callers pass why already built, since close() empties o.db and its lastError() could not be
    // read afterwards.
    const auto fail = [&o, &path](const QString &why) {
        o.problem = tr("%1: %2").arg(path, why);
        close(o.db);
        return o;
    };
    if (access == Access::Write && fresh) {
        if (std::optional<QString> problem = create(o.db))
            return fail(tr("the recording cannot be created: %1").arg(*problem));
    }
    // Before anything is written to a file that was there: the database, its
    // write-ahead log included, says what it is.
    const std::optional<qint64> id = pragma(o.db, QStringLiteral("application_id"));
    const std::optional<qint64> version = pragma(o.db, QStringLiteral("user_version"));
    if (!id || !version)
        return fail(tr("not a recording (%1)").arg(o.db.lastError().text()));
    if (*id != ApplicationId)
        return fail(tr("a database but not a recording; it is left as it is"));
    if (*version > SchemaVersion)
        return fail(tr("a recording of schema %1, newer than this version reads (%2); it is left as it is")
                        .arg(*version)
                        .arg(SchemaVersion));
    // Version 0 is what SQLite reports when none was ever set.
    if (*version < 1)
        return fail(tr("a recording without a schema version"));
    if (access == Access::Write) {
        QSqlQuery q(o.db);
        // WAL with synchronous NORMAL: a killed process loses nothing committed, a
        // power loss at most the last transactions, and neither corrupts the file.
        if (!q.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !q.next()
            || q.value(0).toString().compare(QStringLiteral("wal"), Qt::CaseInsensitive) != 0)
            return fail(tr("the recording cannot be put in WAL mode"));
        // The file itself remembers WAL mode, but synchronous belongs to the connection, so it is
        // set at each opening.
        q.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    }
    return o;
}

void close(QSqlDatabase &db)
{
    // The name is read first because the handle loses it. The handle is emptied before
    // removeDatabase, which warns about a connection still in use when a handle to it remains.
    const QString name = db.connectionName();
    db.close();
    db = QSqlDatabase();
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
}

} // namespace RecordingFile

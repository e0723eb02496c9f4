// The recording's file: its schema, and the files it refuses and leaves alone.
#include "RecordingFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

// Reads the whole file and hashes it, so equal results mean equal content. A file that cannot be
// opened gives an empty array, while even an empty file has a hash of 32 bytes.
QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Gives the first column of the first row as an integer. A statement that fails or has no row
// gives -1, which none of the checks here expects.
qint64 value(QSqlDatabase &db, const QString &statement)
{
    QSqlQuery q(db);
    return q.exec(statement) && q.next() ? q.value(0).toLongLong() : -1;
}

// An SQLite file made by others, with the pragmas given.
void makeDatabase(const QString &path, qint64 applicationId, qint64 userVersion)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE t(x)")));
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA application_id = %1").arg(applicationId)));
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA user_version = %1").arg(userVersion)));
        db.close();
    }
    // The block above has ended, so db and q are gone: Qt wants no connection or query object left
    // when a connection is removed. The name is then free for the next case.
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
}

TEST(RecordingFileTest, ANewFileIsARecordingOfTheSchemaInWalMode)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.sqlite"));
    RecordingFile::Opened o = RecordingFile::open(path, RecordingFile::Access::Write);
    ASSERT_TRUE(o.ok()) << o.problem.toStdString();
    EXPECT_EQ(value(o.db, QStringLiteral("PRAGMA application_id")), RecordingFile::ApplicationId);
    EXPECT_EQ(value(o.db, QStringLiteral("PRAGMA user_version")), RecordingFile::SchemaVersion);
    EXPECT_EQ(value(o.db, QStringLiteral("PRAGMA auto_vacuum")), 2); // incremental
    QSqlQuery q(o.db);
    ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("wal"));
    for (const char *table : {"meta", "lines", "samples", "summary", "events"})
        EXPECT_EQ(value(o.db, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = '%1'")
                                  .arg(QLatin1StringView(table))),
                  1)
            << table;
    // q is still in scope when the connection is closed, so its statement is ended first.
    q.finish();
    RecordingFile::close(o.db);
    // Open again, for reading and for writing: the same recording.
    for (const auto access : {RecordingFile::Access::ReadOnly, RecordingFile::Access::Write}) {
        RecordingFile::Opened again = RecordingFile::open(path, access);
        EXPECT_TRUE(again.ok()) << again.problem.toStdString();
        RecordingFile::close(again.db);
    }
}

TEST(RecordingFileTest, AFileThatIsNoRecordingOfThisVersionIsRefusedAndLeftAsItIs)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *name;
        std::function<void(const QString &)> make;
        const char *says;
    };
    // The words tell the reasons for refusal apart. A foreign application id with user_version 1
    // must still say "not a recording"; only the right id with a version one too high may say
    // "newer".
    const Case cases[] = {
        {"text",
         [](const QString &p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // 15 bytes repeated 20 times make 300, more than SQLite's header of 100 bytes, so the
             // file is refused for its content and not for being too short.
             f.write(QByteArray("time,value\n1,2\n").repeated(20));
         },
         "not a recording"},
        {"other database", [](const QString &p) { makeDatabase(p, 0, 0); }, "not a recording"},
        {"another program's", [](const QString &p) { makeDatabase(p, 0x12345678, 1); }, "not a recording"},
        {"newer schema",
         [](const QString &p) { makeDatabase(p, RecordingFile::ApplicationId, RecordingFile::SchemaVersion + 1); },
         "newer"},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        c.make(path);
        const QByteArray before = digest(path);
        // Without this check a file that was never made would pass the comparison below, since two
        // empty digests are equal.
        ASSERT_FALSE(before.isEmpty()) << c.name;
        for (const auto access : {RecordingFile::Access::ReadOnly, RecordingFile::Access::Write}) {
            RecordingFile::Opened o = RecordingFile::open(path, access);
            EXPECT_FALSE(o.ok()) << c.name;
            EXPECT_TRUE(o.problem.contains(QLatin1StringView(c.says))) << c.name << ": " << o.problem.toStdString();
            EXPECT_TRUE(o.problem.contains(path)) << o.problem.toStdString();
        }
        EXPECT_EQ(digest(path), before) << c.name;
        // The digest covers the main file alone. A -wal file beside it would be a trace of the
        // refused open that the digest does not show.
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal"))) << c.name;
    }
}

TEST(RecordingFileTest, HoursStartOnTheHour)
{
    const qint64 h = RecordingFile::HourMicros;
    EXPECT_EQ(RecordingFile::hourStart(5 * h), 5 * h);
    EXPECT_EQ(RecordingFile::hourStart(5 * h + 1), 5 * h);
    EXPECT_EQ(RecordingFile::hourStart(6 * h - 1), 5 * h);
    // One microsecond before the epoch belongs to the hour that starts at -h. Plain integer
    // division rounds toward zero and would give 0, an hour that starts after the time asked for.
    EXPECT_EQ(RecordingFile::hourStart(-1), -h);
}

} // namespace

#pragma once
// The recording's file: an SQLite database in WAL mode that names itself a
// recording (PRAGMA application_id) of a schema version (PRAGMA user_version).
// docs/recorder.md describes the tables. A file that is not a recording, or of a
// newer schema, is refused and left as it is: nothing is written to it.
//
// A connection belongs to the thread that opened it; close it there too.

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace RecordingFile {

// "ORVR" as a big-endian number.
constexpr qint32 ApplicationId = 0x4F525652;
constexpr int SchemaVersion = 1;
// Widths, in seconds, of the min/max summaries kept beside the samples.
constexpr qint64 SummaryWidths[] = {1, 60};

enum class Access { ReadOnly, Write };

// A connection of its own, by a unique name, to path. Write creates a missing
// or empty file as a recording; ReadOnly opens an existing one only. problem
// says why the file cannot be used (the connection is closed then).
struct Opened
{
    QSqlDatabase db;
    QString problem;
    bool ok() const { return problem.isEmpty(); }
};
Opened open(const QString &path, Access access);
// Closes the connection and forgets its name.
void close(QSqlDatabase &db);

// Why path cannot be a recording of this version, looking at its bytes alone
// (no SQLite header, for one), or nothing; a missing or empty file is fine.
std::optional<QString> headerProblem(const QString &path);

// µs since the epoch, UTC, now.
qint64 nowMicros();
// The start of the hour time is in, in µs.
constexpr qint64 HourMicros = qint64(3600) * 1000 * 1000;
inline qint64 hourStart(qint64 time)
{
    return time - ((time % HourMicros) + HourMicros) % HourMicros;
}

} // namespace RecordingFile

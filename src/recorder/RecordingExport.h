#pragma once
// A recording's samples as text: CSV (time,caption,value,unit,state) or JSON
// lines, the time in ISO 8601 to the microsecond with its offset. orvane-record
// export and the desktop's export write the same bytes through it.

#include "RecordingReader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace RecordingExport {

enum class Format { Csv, Jsonl };

// µs since the epoch as ISO 8601 in zone with its offset, to the µs
// ("2027-01-03T21:44:10.123456+01:00").
QString isoTime(qint64 micros, const QTimeZone &zone = QTimeZone::systemTimeZone());
// µs since the epoch of an ISO 8601 time (local time without an offset); nothing
// when text is none.
std::optional<qint64> parseTime(const QString &text);

// The first line of a CSV export, its line end included; empty for JSON lines.
QByteArray header(Format format);
// One sample as one line of the format, its line end included.
QByteArray row(const RecordingReader::Sample &sample, Format format,
               const QTimeZone &zone = QTimeZone::systemTimeZone());

// The header and the samples of reader from from up to before to, of the lines
// captioned captions (empty: every line), oldest first, handed to write in
// pieces. write returns false when it could not take a piece: the export stops
// there. The problem when the query failed or a write did; nothing when all of
// it was written.
std::optional<QString> write(RecordingReader &reader, std::optional<qint64> from, std::optional<qint64> to,
                             const QStringList &captions, Format format,
                             const std::function<bool(const QByteArray &)> &write,
                             const QTimeZone &zone = QTimeZone::systemTimeZone());

// write into the file path through QSaveFile, so an export that fails leaves
// what was there before whole. proceed, when given, is asked before each piece:
// false cancels the export (the file stays as it was). The reason when it
// failed or was cancelled.
std::optional<QString> toFile(RecordingReader &reader, const QString &path, std::optional<qint64> from,
                              std::optional<qint64> to, const QStringList &captions, Format format = Format::Csv,
                              const QTimeZone &zone = QTimeZone::systemTimeZone(),
                              const std::function<bool()> &proceed = {});

} // namespace RecordingExport

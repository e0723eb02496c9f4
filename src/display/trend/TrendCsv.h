#pragma once
// The CSV export of a line's history: its file name, its fields and its text.
//
// The text is UTF-8 with CRLF line ends (RFC 4180) and the header
// time,caption,value,unit,state. The time is ISO 8601 with milliseconds and the
// offset from UTC ("Z" for UTC itself), the value has "." as decimal separator
// and as many digits as it takes to read back the same number, and the state is
// LimitStateWord of the value under the line's limits, judged point by point
// with the deadband as the panel judges values as they arrive.

#include "LineLimits.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTimeZone>

#include <vector>

struct CsvPoint
{
    qint64 WallMs = 0; // since the epoch
    double Value = 0;
};

// "normal", "warning" or "alarm".
QString LimitStateWord(LimitState state);

// The field as RFC 4180 writes it: quoted, with quotes doubled, when it holds a
// comma, a quote or a line break; as it is otherwise.
QString CsvField(const QString &text);

// "<caption>-<yyyy-MM-dd>.csv", the caption with what no file name may hold
// (path separators, the characters Windows refuses, control characters)
// replaced by "_" and the spaces and dots at its ends dropped; "trend" for a
// caption with nothing left.
QString CsvFileName(const QString &caption, QDate date);

// The time at wallMs in zone, e.g. 2027-01-03T18:20:01.123+01:00, or with "Z"
// where the zone is at UTC.
QString CsvTime(qint64 wallMs, const QTimeZone &zone);

QByteArray TrendCsvText(const QString &caption, const QString &unit, const LineLimits &limits,
                        const std::vector<CsvPoint> &points, const QTimeZone &zone);

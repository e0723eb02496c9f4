/*
 * Turns the samples a RecordingReader hands out into CSV or JSON lines and passes them on in
 * pieces. Rows are joined while the query runs, so memory holds about one piece and not the whole
 * range. toFile supplies a callback that fills a QSaveFile, and path gets the new content only
 * with the commit at the end. A failed query, a refused piece and a cancel all come back as a
 * returned text.
 */
#include "RecordingExport.h"

#include "LineLimits.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSaveFile>

namespace RecordingExport {

namespace {

// Quotes only a text that needs it. Inner quotes are doubled before the outer ones go on: a"b
// becomes "a""b", while a b stays as it is.
QString csvField(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString numberText(double n)
{
    // The shortest digits that read back as the same double: 0.1 gives 0.1, not
    // 0.10000000000000001.
    return QString::number(n, 'g', QLocale::FloatingPointShortest);
}

QString stateName(int state)
{
    // The range is tested before the cast to LimitState; a number outside it, say 7, is written as
    // the digit itself.
    return state >= 0 && state <= 4 ? LimitStateName(LimitState(state)) : QString::number(state);
}

// Rows are handed on in pieces of about this size: few calls, little memory.
constexpr qsizetype PieceBytes = 64 * 1024;

} // namespace

QString isoTime(qint64 micros, const QTimeZone &zone)
{
    qint64 ms = micros / 1000;
    qint64 rest = micros % 1000;
    // Division rounds towards zero, so a time before 1970 leaves a negative rest. For -1500 µs, ms
    // is -1 and rest -500; they become -2 and 500, which is the same instant with a rest that fits
    // three digits.
    if (rest < 0) {
        rest += 1000;
        --ms;
    }
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, zone);
    const int offset = t.offsetFromUtc();
    // The sign is written on its own, so the hours and minutes are taken from the absolute offset:
    // -12600 s is 210 minutes, written -03:30.
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("%1").arg(rest, 3, 10, QChar(u'0'))
           + (offset < 0 ? u'-' : u'+')
           + QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0'));
}

std::optional<qint64> parseTime(const QString &text)
{
    const QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        return std::nullopt;
    // Milliseconds are the finest step here, so the result is a multiple of 1000 µs even when text
    // has more digits.
    return t.toMSecsSinceEpoch() * 1000;
}

QByteArray header(Format format)
{
    return format == Format::Csv ? QByteArrayLiteral("time,caption,value,unit,state\n") : QByteArray();
}

QByteArray row(const RecordingReader::Sample &s, Format format, const QTimeZone &zone)
{
    if (format == Format::Csv) {
        return (isoTime(s.time, zone) + u',' + csvField(s.caption) + u','
                + csvField(s.number ? numberText(*s.number) : s.text) + u',' + csvField(s.unit) + u','
                + stateName(s.state) + u'\n')
            .toUtf8();
    }
    // value is null for a sample without a number, so a reader can tell it from 0; text is written
    // in both cases.
    const QJsonObject o{{QStringLiteral("time"), isoTime(s.time, zone)},
                        {QStringLiteral("caption"), s.caption},
                        {QStringLiteral("value"), s.number ? QJsonValue(*s.number) : QJsonValue()},
                        {QStringLiteral("text"), s.text},
                        {QStringLiteral("unit"), s.unit},
                        {QStringLiteral("state"), stateName(s.state)}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<QString> write(RecordingReader &reader, std::optional<qint64> from, std::optional<qint64> to,
                             const QStringList &captions, Format format,
                             const std::function<bool(const QByteArray &)> &write, const QTimeZone &zone)
{
    const QString failedWrite = QCoreApplication::translate("RecordingExport", "the text could not be written");
    QByteArray piece = header(format);
    bool written = true;
    // Within this function write is the callback parameter, not the function itself. A refused
    // piece makes the lambda return false, which ends the query without a problem, so written has
    // to carry the failure out.
    const std::optional<QString> problem = reader.samples(from, to, captions, [&](const RecordingReader::Sample &s) {
        piece += row(s, format, zone);
        if (piece.size() < PieceBytes)
            return true;
        written = write(piece);
        piece.clear();
        return written;
    });
    if (problem)
        return problem;
    // The rest below PieceBytes. A CSV export without samples still hands on its header here; for
    // JSON lines the callback is then not called at all.
    if (written && !piece.isEmpty())
        written = write(piece);
    if (!written)
        return failedWrite;
    return std::nullopt;
}

std::optional<QString> toFile(RecordingReader &reader, const QString &path, std::optional<qint64> from,
                              std::optional<qint64> to, const QStringList &captions, Format format,
                              const QTimeZone &zone, const std::function<bool()> &proceed)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    QString writeProblem;
    const std::optional<QString> problem = write(
        reader, from, to, captions, format,
        [&](const QByteArray &bytes) {
            if (proceed && !proceed()) {
                writeProblem = QCoreApplication::translate("RecordingExport", "the export was cancelled");
                return false;
            }
            if (file.write(bytes) == bytes.size())
                return true;
            writeProblem = file.errorString();
            return false;
        },
        zone);
    // The callback's own reason, a cancel or a file error, goes before the general text that write
    // returns.
    if (problem) {
        file.cancelWriting();
        return writeProblem.isEmpty() ? *problem : writeProblem;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace RecordingExport

// orvane-record: reads a panel's recording, while the panel writes it or after.
//   orvane-record info FILE
//   orvane-record export FILE [--from TIME] [--to TIME] [--lines A,B] [--format csv|jsonl]
//   orvane-record verify FILE
// TIME is ISO 8601 ("2027-01-03T20:00:00+01:00"; without an offset, local time).
#include "LineLimits.h"
#include "RecordingReader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QStringList>
#include <QTimeZone>

#include <cstdio>
#include <optional>

namespace {

void out(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

void err(const QString &text)
{
    const QByteArray bytes = (text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

int usage()
{
    err(QStringLiteral("usage: orvane-record info FILE\n"
                       "       orvane-record export FILE [--from TIME] [--to TIME] [--lines A,B] [--format csv|jsonl]\n"
                       "       orvane-record verify FILE\n"
                       "TIME is ISO 8601, as 2027-01-03T20:00:00+01:00 (local time without an offset)."));
    return 2;
}

// µs since the epoch as ISO 8601 in local time with its offset, to the µs.
QString isoTime(qint64 micros)
{
    qint64 ms = micros / 1000;
    qint64 rest = micros % 1000;
    if (rest < 0) {
        rest += 1000;
        --ms;
    }
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms);
    const int offset = t.offsetFromUtc();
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
    return t.toMSecsSinceEpoch() * 1000;
}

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
    return QString::number(n, 'g', QLocale::FloatingPointShortest);
}

QString stateName(int state)
{
    return state >= 0 && state <= 4 ? LimitStateName(LimitState(state)) : QString::number(state);
}

int info(RecordingReader &reader, const QString &file)
{
    const RecordingReader::Info i = reader.info();
    out(QStringLiteral("file: %1\nschema: %2\nsamples: %3\nevents: %4\n")
            .arg(file)
            .arg(i.schemaVersion)
            .arg(i.samples)
            .arg(i.events));
    if (i.first)
        out(QStringLiteral("from: %1\nto: %2\n").arg(isoTime(*i.first), isoTime(*i.last)));
    out(QStringLiteral("lines: %1\n").arg(i.lines.size()));
    for (const RecordingReader::Line &l : i.lines)
        out(QStringLiteral("  %1 %2 [%3]: %4 samples\n").arg(l.position + 1).arg(l.caption, l.unit).arg(l.samples));
    return 0;
}

int exportSamples(RecordingReader &reader, const QStringList &args)
{
    std::optional<qint64> from, to;
    QStringList lines;
    QString format = QStringLiteral("csv");
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (i + 1 >= args.size())
            return usage();
        const QString &v = args[++i];
        if (a == QStringLiteral("--from") || a == QStringLiteral("--to")) {
            const std::optional<qint64> t = parseTime(v);
            if (!t) {
                err(QStringLiteral("orvane-record: \"%1\" is no ISO 8601 time").arg(v));
                return 2;
            }
            (a == QStringLiteral("--from") ? from : to) = t;
        } else if (a == QStringLiteral("--lines")) {
            lines = v.split(u',', Qt::SkipEmptyParts);
        } else if (a == QStringLiteral("--format") && (v == QStringLiteral("csv") || v == QStringLiteral("jsonl"))) {
            format = v;
        } else {
            return usage();
        }
    }
    const bool csv = format == QStringLiteral("csv");
    if (csv)
        out(QStringLiteral("time,caption,value,unit,state\n"));
    const std::optional<QString> problem = reader.samples(from, to, lines, [csv](const RecordingReader::Sample &s) {
        if (csv) {
            out(isoTime(s.time) + u',' + csvField(s.caption) + u',' + csvField(s.number ? numberText(*s.number) : s.text)
                + u',' + csvField(s.unit) + u',' + stateName(s.state) + u'\n');
        } else {
            QJsonObject o{{QStringLiteral("time"), isoTime(s.time)},
                          {QStringLiteral("caption"), s.caption},
                          {QStringLiteral("value"), s.number ? QJsonValue(*s.number) : QJsonValue()},
                          {QStringLiteral("text"), s.text},
                          {QStringLiteral("unit"), s.unit},
                          {QStringLiteral("state"), stateName(s.state)}};
            out(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) + u'\n');
        }
        return true;
    });
    if (problem) {
        err(QStringLiteral("orvane-record: %1").arg(*problem));
        return 1;
    }
    return 0;
}

int verify(RecordingReader &reader, const QString &file)
{
    const QStringList problems = reader.verify();
    for (const QString &p : problems)
        err(QStringLiteral("%1: %2").arg(file, p));
    if (!problems.isEmpty())
        return 1;
    out(QStringLiteral("%1: ok\n").arg(file));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return usage();
    const QString &command = args[0];
    const QString &file = args[1];
    if (command != QStringLiteral("info") && command != QStringLiteral("export") && command != QStringLiteral("verify"))
        return usage();
    if ((command == QStringLiteral("info") || command == QStringLiteral("verify")) && args.size() != 2)
        return usage();
    RecordingReader reader;
    if (const std::optional<QString> problem = reader.open(file)) {
        err(QStringLiteral("orvane-record: %1").arg(*problem));
        return 1;
    }
    if (command == QStringLiteral("info"))
        return info(reader, file);
    if (command == QStringLiteral("verify"))
        return verify(reader, file);
    return exportSamples(reader, args.mid(2));
}

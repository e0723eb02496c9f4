// orvane-record: reads a panel's recording, while the panel writes it or after.
//   orvane-record info FILE
//   orvane-record export FILE [--from TIME] [--to TIME] [--lines A,B] [--format csv|jsonl]
//   orvane-record verify FILE
// TIME is ISO 8601 ("2027-01-03T20:00:00+01:00"; without an offset, local time).
#include "RecordingExport.h"
#include "RecordingReader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace {

// Writes the bytes by their count and adds no newline, so the text brings its own; err() ends each
// message itself.
void out(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// Messages go to stderr, so samples exported to a redirected stdout stay free of them.
void err(const QString &text)
{
    const QByteArray bytes = (text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

// Hands back the exit status, so a caller can end with it: 2 stands for a command line that cannot
// be used, 1 for a recording that could not be opened, exported or verified.
int usage()
{
    err(QStringLiteral("usage: orvane-record info FILE\n"
                       "       orvane-record export FILE [--from TIME] [--to TIME] [--lines A,B] [--format csv|jsonl]\n"
                       "       orvane-record verify FILE\n"
                       "TIME is ISO 8601, as 2027-01-03T20:00:00+01:00 (local time without an offset)."));
    return 2;
}

int info(RecordingReader &reader, const QString &file)
{
    const RecordingReader::Info i = reader.info();
    out(QStringLiteral("file: %1\nschema: %2\nsamples: %3\nevents: %4\n")
            .arg(file)
            .arg(i.schemaVersion)
            .arg(i.samples)
            .arg(i.events));
    // first and last are optional and only first is tested, so last must be set whenever first is.
    if (i.first)
        out(QStringLiteral("from: %1\nto: %2\n")
                .arg(RecordingExport::isoTime(*i.first), RecordingExport::isoTime(*i.last)));
    out(QStringLiteral("lines: %1\n").arg(i.lines.size()));
    for (const RecordingReader::Line &l : i.lines)
        out(QStringLiteral("  %1 %2 [%3]: %4 samples\n").arg(l.position + 1).arg(l.caption, l.unit).arg(l.samples));
    return 0;
}

// args is what follows the file name, read as pairs of option and value. An option given twice
// keeps its last value. write() is reached only after all pairs were accepted, so a bad command
// line puts no samples on stdout.
int exportSamples(RecordingReader &reader, const QStringList &args)
{
    std::optional<qint64> from, to;
    QStringList lines;
    QString format = QStringLiteral("csv");
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // The last argument has no value after it: for "--from" alone, i + 1 and the size are both
        // 1. The check keeps args[++i] in range.
        if (i + 1 >= args.size())
            return usage();
        const QString &v = args[++i];
        if (a == QStringLiteral("--from") || a == QStringLiteral("--to")) {
            const std::optional<qint64> t = RecordingExport::parseTime(v);
            if (!t) {
                err(QStringLiteral("orvane-record: \"%1\" is no ISO 8601 time").arg(v));
                return 2;
            }
            (a == QStringLiteral("--from") ? from : to) = t;
        } else if (a == QStringLiteral("--lines")) {
            // "A,,B" gives A and B; "," leaves the list empty, the same as without --lines.
            lines = v.split(u',', Qt::SkipEmptyParts);
        } else if (a == QStringLiteral("--format") && (v == QStringLiteral("csv") || v == QStringLiteral("jsonl"))) {
            format = v;
        } else {
            // A --format value other than csv or jsonl ends here too, since the condition above
            // tests the value along with the name.
            return usage();
        }
    }
    const std::optional<QString> problem =
        RecordingExport::write(reader, from, to, lines,
                               format == QStringLiteral("csv") ? RecordingExport::Format::Csv
                                                               : RecordingExport::Format::Jsonl,
                               [](const QByteArray &bytes) {
                                   // A short write, as on a full disk, makes the result false,
                                   // which is how write() learns that a block did not go out
                                   // whole.
                                   return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout)
                                          == size_t(bytes.size());
                               });
    if (problem) {
        err(QStringLiteral("orvane-record: %1").arg(*problem));
        return 1;
    }
    return 0;
}

// Each problem goes to stderr on a line of its own with the file's name; "ok" appears on stdout
// only when there was none.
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
    // Only export takes more than the file. Its options are read after the recording was opened,
    // so a file that cannot be opened is reported before a wrong option.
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

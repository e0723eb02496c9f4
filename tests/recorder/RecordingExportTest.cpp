// The export of a recording as the desktop and orvane-record write it: which
// samples a range and a choice of lines take, the rows' text, and a file that
// is written whole or not at all.
#include "RecordingExport.h"
#include "RecordingExportJob.h"
#include "RecordingReader.h"
#include "WriteRecording.h"

#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// 2027-01-03T20:00:00Z
constexpr qint64 T0 = qint64(1'799'006'400) * 1000 * 1000;
// In microseconds, like T0, so the two can be added directly.
constexpr qint64 Second = 1000 * 1000;

// Each test gets its own temporary folder with a freshly written recording of eight samples on
// three lines, already opened in reader. exported() runs an export into memory and returns its
// bytes for comparison.
class RecordingExportTest : public ::testing::Test
{
protected:
    // A failed ASSERT here keeps the test body from running, so tests may take the recording as
    // readable.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("r.sqlite"));
        QLocale locale;
        // Speed at 0, 10, 20, 30 s; Load at 5, 15, 25 s.
        std::vector<RecordedSample> samples;
        // Values 10.5 to 13.5 as text in the locale, the way a panel shows them; the export has to
        // turn them back into numbers.
        for (int i = 0; i < 4; ++i)
            samples.push_back(recordedSample(0, QStringLiteral("Speed"), QStringLiteral("km/h"), T0 + i * 10 * Second,
                                             locale.toString(10 + i + 0.5)));
        // Values 50, 51 and 52. The last one carries state 4, which the export writes as
        // HighAlarm.
        for (int i = 0; i < 3; ++i)
            samples.push_back(recordedSample(1, QStringLiteral("Load"), QStringLiteral("%"), T0 + (5 + i * 10) * Second,
                                             QString::number(50 + i), i == 2 ? 4 : 0));
        // A comma and quotes in the value make the CSV writer quote the field and double the
        // quotes inside; the missing unit becomes an empty field.
        samples.push_back(
            recordedSample(2, QStringLiteral("Status"), QString(), T0 + 12 * Second, QStringLiteral("open, \"left\"")));
        ASSERT_EQ(writeRecording(path, samples), QStringList());
        ASSERT_FALSE(reader.open(path));
    }

    // The fixed zone one hour ahead of UTC makes the expected times independent of the machine:
    // T0, 20:00 UTC, is written as 21:00 with +01:00. The problem is dereferenced only when the
    // expectation fails, which is when there is one.
    QByteArray exported(std::optional<qint64> from, std::optional<qint64> to, const QStringList &lines,
                        RecordingExport::Format format = RecordingExport::Format::Csv)
    {
        QByteArray text;
        const std::optional<QString> problem = RecordingExport::write(
            reader, from, to, lines, format,
            [&text](const QByteArray &piece) {
                text += piece;
                // True asks for the next piece; false would end the export with a problem.
                return true;
            },
            QTimeZone(3600));
        EXPECT_FALSE(problem) << problem->toStdString();
        return text;
    }

    // Declared before reader and so destroyed after it: the database is closed before its folder
    // is removed.
    QTemporaryDir dir;
    QString path;
    RecordingReader reader;
};

TEST_F(RecordingExportTest, ARangeAndAChoiceOfLinesTakeTheirSamplesOnly)
{
    // A range includes its start and excludes its end. From 10 to 25 s takes Speed at 10 but not
    // Load at 25, and a range that ends at T0 misses the sample at T0.
    const struct
    {
        const char *name;
        std::optional<qint64> from, to;
        QStringList lines;
        QList<QByteArray> rows; // after the header
    } cases[] = {
        {"inside, from included, to not",
         T0 + 10 * Second,
         T0 + 25 * Second,
         {},
         {"2027-01-03T21:00:10.000000+01:00,Speed,11.5,km/h,Normal",
          "2027-01-03T21:00:12.000000+01:00,Status,\"open, \"\"left\"\"\",,Normal",
          "2027-01-03T21:00:15.000000+01:00,Load,51,%,Normal",
          "2027-01-03T21:00:20.000000+01:00,Speed,12.5,km/h,Normal"}},
        {"before the recording", T0 - 100 * Second, T0, {}, {}},
        {"after the recording", T0 + 31 * Second, T0 + 100 * Second, {}, {}},
        {"one line, its caption in another case",
         std::nullopt,
         std::nullopt,
         {QStringLiteral("LOAD")},
         {"2027-01-03T21:00:05.000000+01:00,Load,50,%,Normal", "2027-01-03T21:00:15.000000+01:00,Load,51,%,Normal",
          "2027-01-03T21:00:25.000000+01:00,Load,52,%,HighAlarm"}},
        {"two lines in a range",
         T0 + 20 * Second,
         std::nullopt,
         {QStringLiteral("Speed"), QStringLiteral("Load")},
         {"2027-01-03T21:00:20.000000+01:00,Speed,12.5,km/h,Normal",
          "2027-01-03T21:00:25.000000+01:00,Load,52,%,HighAlarm",
          "2027-01-03T21:00:30.000000+01:00,Speed,13.5,km/h,Normal"}},
        {"a line the recording has not", std::nullopt, std::nullopt, {QStringLiteral("Flow")}, {}},
    };
    for (const auto &c : cases) {
        // The header is expected even when no sample matches.
        QByteArray expected = "time,caption,value,unit,state\n";
        for (const QByteArray &r : c.rows)
            expected += r + '\n';
        EXPECT_EQ(exported(c.from, c.to, c.lines).toStdString(), expected.toStdString()) << c.name;
    }
    // The text as the line showed it, in the panel's locale; the value a number.
    EXPECT_EQ(exported(T0, T0 + Second, {}, RecordingExport::Format::Jsonl).toStdString(),
              "{\"caption\":\"Speed\",\"state\":\"Normal\",\"text\":\"" + QLocale().toString(10.5).toStdString()
                  + "\",\"time\":\"2027-01-03T21:00:00.000000+01:00\",\"unit\":\"km/h\",\"value\":10.5}\n");
}

TEST_F(RecordingExportTest, AFileIsWrittenWholeOrLeftAsItWas)
{
    const QString out = dir.filePath(QStringLiteral("out.csv"));
    // Six seconds take the samples at 0 and 5 s. No problem returned means the file is written.
    ASSERT_FALSE(
        RecordingExport::toFile(reader, out, T0, T0 + 6 * Second, {}, RecordingExport::Format::Csv, QTimeZone(3600)));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "time,caption,value,unit,state\n"
                           "2027-01-03T21:00:00.000000+01:00,Speed,10.5,km/h,Normal\n"
                           "2027-01-03T21:00:05.000000+01:00,Load,50,%,Normal\n");
    f.close();

    // Cancelled before its first piece: the reason, and the file as it was.
    const QByteArray before = [&f] {
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        return bytes;
    }();
    // The last argument is asked whether to go on, and its false cancels the export. The range is
    // wider than before, so a file written in spite of that would differ from the bytes saved
    // above.
    EXPECT_TRUE(RecordingExport::toFile(reader, out, {}, {}, {}, RecordingExport::Format::Csv,
                                        QTimeZone::systemTimeZone(), [] { return false; }));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    f.close();

    // A folder that is not there: the reason, and no file.
    const QString nowhere = dir.filePath(QStringLiteral("missing/out.csv"));
    EXPECT_TRUE(RecordingExport::toFile(reader, nowhere, {}, {}, {}));
    EXPECT_FALSE(QFile::exists(nowhere));

    // A write refused halfway stops the export and says so.
    int pieces = 0;
    const std::optional<QString> problem = RecordingExport::write(reader, {}, {}, {}, RecordingExport::Format::Csv,
                                                                  [&pieces](const QByteArray &) {
                                                                      ++pieces;
                                                                      return false;
                                                                  });
    EXPECT_TRUE(problem);
    // After the first refusal the callback must not be called again.
    EXPECT_EQ(pieces, 1);
}

TEST_F(RecordingExportTest, AJobWritesOnAThreadOfItsOwnAndCancelledLeavesTheFileAsItWas)
{
    const QString out = dir.filePath(QStringLiteral("job.csv"));
    // Opens the file anew on each call, since an export may have replaced it; one that cannot be
    // opened reads as empty.
    const auto content = [&out] {
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QByteArray whole;
    // The reference for the job: the same export written directly, with the default time zone as
    // in the job.
    ASSERT_FALSE(RecordingExport::write(reader, {}, {}, {}, RecordingExport::Format::Csv, [&whole](const QByteArray &p) {
        whole += p;
        return true;
    }));
    {
        // Constructing the job is enough to start it. It is given the recording's path and not the
        // reader, so that its thread opens the recording itself.
        RecordingExportJob job({path, out, {}, {}, {}});
        QSignalSpy done(&job, &RecordingExportJob::finished);
        ASSERT_TRUE(done.wait(10000));
        // finished() carries the problem as text, and an empty text means success.
        EXPECT_EQ(done.at(0).at(0).toString(), QString());
    }
    EXPECT_EQ(content(), whole);

    // A recording that is not there: the reason, and no file.
    {
        RecordingExportJob job(
            {dir.filePath(QStringLiteral("none.sqlite")), dir.filePath(QStringLiteral("no.csv")), {}, {}, {}});
        QSignalSpy done(&job, &RecordingExportJob::finished);
        ASSERT_TRUE(done.wait(10000));
        EXPECT_NE(done.at(0).at(0).toString(), QString());
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("no.csv"))));

    // Deleted at once: the old file, or the whole export, never half of it.
    {
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    for (int round = 0; round < 20; ++round) {
        {
            // Goes out of scope right after it was started, and the file is read only after the
            // destructor has returned. A thread still writing by then could show up as a partial
            // file.
            RecordingExportJob job({path, out, {}, {}, {}});
        }
        const QByteArray now = content();
        // "old" is written once, before the loop. Should one round complete its export, later
        // rounds start from the whole file, so both contents are right in any round. Twenty rounds
        // give the cancellation a chance to land at different moments.
        EXPECT_TRUE(now == "old" || now == whole) << round;
    }
}

} // namespace

// The recorder in the real headless panel: values and marks on disk while it
// runs, read back by orvane-record; a recording that survives SIGKILL under a
// flood; a file that is no recording left alone while the panel goes on.
#include "OrvaneProcess.h"
#include "PanelConfig.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <chrono>

namespace {

// There is no File entry here, so the tests look for the recording at the panel file's path with
// ".rec.sqlite" added.
const QByteArray RecorderOn = "  <ARX name=\"Recorder\">\r\n"
                              "    <NTP_BOOL name=\"Enabled\" value=\"true\"/>\r\n"
                              "  </ARX>\r\n";

// Speed (%6.1f, with a high alarm at 90), Load and Step, listening on port.
bool writePanel(const QString &file, quint16 port, const QByteArray &recorder = RecorderOn)
{
    // With OK answers off, a SetValue sends nothing back, so the next line a client reads belongs
    // to the command after it. Answers to unknown commands are on because one test uses such an
    // answer to mark the end of a silent command.
    const QByteArray text = PanelConfig()
                                .lines(3)
                                .confirmClose(false)
                                .autoSave(false)
                                .okResponses(false)
                                .unknownResponses(true)
                                .listenPort(port)
                                .caption(QStringLiteral("Speed"), QStringLiteral("km/h"))
                                .caption(QStringLiteral("Load"), QStringLiteral("%"))
                                .caption(QStringLiteral("Step"), QString())
                                .format(QStringLiteral("Speed"), QStringLiteral("%6.1f"))
                                .section("  <ARX name=\"LineLimits\">\r\n"
                                         "    <ARX name=\"Line1\">\r\n"
                                         "      <NTP_TXT name=\"HighAlarm\" value=\"90\"/>\r\n"
                                         "    </ARX>\r\n"
                                         "  </ARX>\r\n")
                                .section(recorder)
                                .toArx();
    // Opening with WriteOnly empties an existing file, so the kill test can write the same path
    // again with a new port. A failed write gives -1 and a short one fewer bytes, and both make
    // this false.
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// What one run of orvane-record left behind. An exit code of -1 means that it did not start, ran
// out of time or crashed, so it cannot pass for a code of the tool itself.
struct Tool
{
    int exitCode = -1;
    QString out;
    QString err;
};

Tool record(const QStringList &arguments)
{
    // Blocks until the tool has ended. QProcess buffers both output channels meanwhile, so they
    // can be read in full afterwards.
    QProcess p;
    p.start(QStringLiteral(ORVANE_RECORD_BINARY), arguments);
    Tool t;
    // Also false when the binary could not be started. The caller then gets the untouched Tool,
    // with -1 and empty texts, and its own expectations fail.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        return t;
    }
    // QProcess gives a meaningful exit code after a normal exit only, so a crash is turned into
    // -1.
    t.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    t.out = QString::fromUtf8(p.readAllStandardOutput());
    t.err = QString::fromUtf8(p.readAllStandardError());
    return t;
}

// PRAGMA integrity_check through a connection of the test's own.
QString integrity(const QString &path)
{
    // Declared outside the inner block because the database handle and the query have to be
    // destroyed before removeDatabase. Qt warns about a connection still in use otherwise, and the
    // next call adds the same name "check" again.
    QString result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(path);
        // Read-only, so a missing recording is not created by the check. The open fails instead
        // and the empty result differs from the "ok" the caller expects.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            // SQLite answers with the single row "ok" or with rows that describe problems. Joining
            // them puts the whole report into the failure message.
            QStringList rows;
            if (q.exec(QStringLiteral("PRAGMA integrity_check"))) {
                while (q.next())
                    rows << q.value(0).toString();
            }
            result = rows.join(u'\n');
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return result;
}

// Waits until what export prints holds text; the last output.
QString waitForExport(const QStringList &arguments, const QString &text, int timeoutMs = 20000)
{
    // The tool runs at least once, and the time is looked at between runs, so one slow run may go
    // past timeoutMs. When the text never appears, the last output is returned all the same and
    // the caller has to check it.
    QElapsedTimer t;
    t.start();
    Tool tool;
    do {
        tool = record(arguments);
        if (tool.out.contains(text))
            break;
        QThread::msleep(100);
    } while (t.elapsed() < timeoutMs);
    return tool.out;
}

TEST(RecorderE2E, ValuesAndMarksAreOnDiskWhileThePanelRunsAndReadBack)
{
    QTemporaryDir dir;
    const quint16 port = freeLoopbackPort();
    const QString file = dir.filePath(QStringLiteral("stand.arx"));
    const QString recording = file + QStringLiteral(".rec.sqlite");
    ASSERT_TRUE(writePanel(file, port));
    OrvaneProcess orvane;
    orvane.start({QStringLiteral("--headless"), file});
    LineClient client;
    ASSERT_TRUE(client.connectTo(port));
    // One command with two values makes two samples. The next one takes Speed to 95, above its
    // alarm at 90, which gives the third sample and an alarm event.
    client.send(QStringLiteral("SetValue;Speed=12.345;Load=idle"));
    client.send(QStringLiteral("SetValue;Speed=95"));
    client.send(QStringLiteral("Mark;Text=valve open"));
    EXPECT_EQ(client.readLine(), QStringLiteral("MarkResponse;Text=OK;"));
    client.send(QStringLiteral("Mark;Label=x"));
    EXPECT_EQ(client.readLine(), QStringLiteral("MarkResponse;Label=Error;"));
    // Every other name is answered as before, an answer's name by nothing.
    client.send(QStringLiteral("MarkResponse;Text=OK"));
    // If the MarkResponse before it had been answered, that answer would be read here in place of
    // this one.
    client.send(QStringLiteral("NoSuchCommand;A=1"));
    EXPECT_EQ(client.readLine(), QStringLiteral("Unknown command"));

    // Read while the panel writes.
    const QString csv = waitForExport({QStringLiteral("export"), recording}, QStringLiteral("Speed,95"));
    // Skipping empty parts drops the piece after the final line break. Four rows are the header
    // and three samples; the mark is an event and does not appear in this export.
    const QStringList rows = csv.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 4) << csv.toStdString();
    EXPECT_EQ(rows[0], QStringLiteral("time,caption,value,unit,state"));
    // ISO 8601 to the µs with the offset, then the value, unit and limit state.
    const QRegularExpression row(QStringLiteral(
        R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}[+-]\d\d:\d\d,(Speed,12.345,km/h,Normal|Load,idle,%,Normal|Speed,95,km/h,HighAlarm)$)"));
    // Starts at 1 because row 0 is the header checked above.
    for (int i = 1; i < rows.size(); ++i)
        EXPECT_TRUE(row.match(rows[i]).hasMatch()) << rows[i].toStdString();
    // The first CSV field is the time with its offset, so the comparison holds in whatever time
    // zone the test runs. Two minutes either way leave room for a slow machine.
    const QDateTime first = QDateTime::fromString(rows[1].section(u',', 0, 0), Qt::ISODateWithMs);
    EXPECT_LT(std::abs(first.secsTo(QDateTime::currentDateTime())), 120);

    // The caption is given as "load" and still selects Load. JSONL puts one object on a line, so a
    // single line break means a single sample, and "idle" is no number, so its value is null.
    const Tool jsonl = record({QStringLiteral("export"), recording, QStringLiteral("--lines"), QStringLiteral("load"),
                               QStringLiteral("--format"), QStringLiteral("jsonl")});
    EXPECT_EQ(jsonl.exitCode, 0);
    EXPECT_EQ(jsonl.out.count(u'\n'), 1) << jsonl.out.toStdString();
    EXPECT_TRUE(jsonl.out.contains(QStringLiteral("\"caption\":\"Load\""))) << jsonl.out.toStdString();
    EXPECT_TRUE(jsonl.out.contains(QStringLiteral("\"value\":null"))) << jsonl.out.toStdString();
    // A window that ends long before the samples gives the header alone. The two bounds also try
    // both spellings of UTC, "+00:00" and "Z".
    const Tool window = record({QStringLiteral("export"), recording, QStringLiteral("--from"),
                                QStringLiteral("2000-01-01T00:00:00+00:00"), QStringLiteral("--to"),
                                QStringLiteral("2000-01-02T00:00:00Z")});
    EXPECT_EQ(window.out, QStringLiteral("time,caption,value,unit,state\n"));

    // The panel has to end before info is read, because the stop is one of the four events counted
    // below.
    EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
    const Tool info = record({QStringLiteral("info"), recording});
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_TRUE(info.out.contains(QStringLiteral("samples: 3\n"))) << info.out.toStdString();
    // Start, Speed's alarm at 95, the mark, stop.
    EXPECT_TRUE(info.out.contains(QStringLiteral("events: 4\n"))) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains(QStringLiteral("1 Speed [km/h]: 2 samples"))) << info.out.toStdString();
    const Tool verify = record({QStringLiteral("verify"), recording});
    EXPECT_EQ(verify.exitCode, 0) << verify.err.toStdString();
    EXPECT_EQ(verify.out, recording + QStringLiteral(": ok\n"));
    // An unknown format gives 2, while a file that is no recording gives 1, as the last test of
    // this file shows.
    EXPECT_EQ(record({QStringLiteral("export"), recording, QStringLiteral("--format"), QStringLiteral("xml")}).exitCode,
              2);
}

// A hundred kills in five runs of twenty, which CTest runs side by side; each run
// keeps one recording across its kills.
class RecorderKills : public ::testing::TestWithParam<int>
{
};

TEST_P(RecorderKills, SigkillUnderAFloodLosesAtMostTheLastSecondAndNeverCorrupts)
{
    // Each round: a flood, a value the panel is known to have taken (its GetValue
    // answered), more than a second more of flood, then SIGKILL in the middle of it.
    // The value goes to a line of its own: a full queue thins the flooded lines,
    // by design, never a quiet one. The runs kill at different moments of the flood.
    constexpr int Rounds = 20;
    // The five parameters 0 to 4 give shifts of 0, 7, 14, 21 and 28 ms.
    const int shift = GetParam() * 7;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("flood.arx"));
    const QString recording = file + QStringLiteral(".rec.sqlite");
    // Lives outside the loop, as do the directory and the recording's path: the rounds build on
    // one recording, and its count has to grow from each to the next.
    qint64 samplesBefore = 0;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        // A fresh port for each round, written into the same panel file, so that a new panel does
        // not depend on the port of the one just killed.
        const quint16 port = freeLoopbackPort();
        ASSERT_TRUE(writePanel(file, port));
        OrvaneProcess orvane;
        orvane.start({QStringLiteral("--headless"), file});
        LineClient client;
        ASSERT_TRUE(client.connectTo(port));
        // Sends blocks of 50 commands until the time is up. Numbers go up from the given start, so
        // that successive Speed values differ and do not repeat within a flood.
        const auto flood = [&client](int from, std::chrono::milliseconds length) {
            QElapsedTimer t;
            t.start();
            QByteArray chunk;
            for (int i = from; t.elapsed() < length.count(); i += 50) {
                chunk.clear();
                for (int k = 0; k < 50; ++k)
                    chunk += "SetValue;Speed=" + QByteArray::number(i + k) + ";Load=" + QByteArray::number(k) + "\n";
                client.sendRaw(chunk);
                // About 25 000 commands a second: a flood, and bounded work for the checks.
                QThread::msleep(2);
            }
        };
        // Round 0 of the first run floods for 100 ms, round 19 of the last for 100 + 380 + 28 =
        // 508 ms.
        flood(0, std::chrono::milliseconds(100 + 20 * round + shift));
        // Runs from -1.5 to -20.5, a different value each round, because the export also holds the
        // markers of earlier rounds.
        const QString marker = QStringLiteral("-%1.5").arg(round + 1);
        client.send(QStringLiteral("SetValue;Step=") + marker);
        client.send(QStringLiteral("GetValue;Value=Step"));
        // The answer comes once the panel took everything sent before it.
        std::optional<QString> answer;
        // Reads up to five lines, so that another line arriving before the awaited answer does not
        // fail the round.
        for (int i = 0; i < 5 && !(answer && answer->startsWith(QStringLiteral("GetValueResponse;Step="))); ++i)
            answer = client.readLine(20000);
        ASSERT_TRUE(answer && answer->startsWith(QStringLiteral("GetValueResponse;Step=")))
            << answer.value_or(QString()).toStdString();
        // At least 1200 ms pass between the marker's answer and the kill, more than the last
        // second that may be lost. Starting at 1000000 keeps these values apart from those of the
        // first flood.
        flood(1000000, std::chrono::milliseconds(1200 + 10 * round + shift));
        // A panel that had already ended would make the kill prove nothing.
        ASSERT_TRUE(orvane.running());
        ::kill(pid_t(orvane.pid()), SIGKILL);
        // Waits for the process to be gone, so that nothing holds the recording open while it is
        // checked.
        ASSERT_TRUE(orvane.process().waitForFinished(20000));

        EXPECT_EQ(integrity(recording), QStringLiteral("ok"));
        const Tool verify = record({QStringLiteral("verify"), recording});
        EXPECT_EQ(verify.exitCode, 0) << verify.err.toStdString();
        const Tool steps =
            record({QStringLiteral("export"), recording, QStringLiteral("--lines"), QStringLiteral("Step")});
        // Step has neither unit nor limits set, hence the two empty fields at the end. The commas
        // around the marker keep -1.5 from matching -11.5.
        EXPECT_TRUE(steps.out.contains(QStringLiteral(",Step,") + marker + QStringLiteral(",,")))
            << "the value taken more than a second before the kill is missing";
        const Tool info = record({QStringLiteral("info"), recording});
        const QRegularExpression count(QStringLiteral("samples: (\\d+)"));
        // Without a match the captured text is empty and converts to 0, which fails the comparison
        // below.
        const qint64 samples = count.match(info.out).captured(1).toLongLong();
        // Growth shows that the panel went on with the recording its killed predecessor left,
        // rather than beginning a new one.
        EXPECT_GT(samples, samplesBefore) << info.out.toStdString();
        samplesBefore = samples;
    }
}

// Range leaves out its end, so the parameters are 0 to 4: five runs of twenty rounds.
INSTANTIATE_TEST_SUITE_P(HundredKills, RecorderKills, ::testing::Range(0, 5));

TEST(RecorderE2E, AFileThatIsNoRecordingIsLeftAloneAndThePanelGoesOn)
{
    QTemporaryDir dir;
    const quint16 port = freeLoopbackPort();
    const QString file = dir.filePath(QStringLiteral("stand.arx"));
    const QString notes = dir.filePath(QStringLiteral("notes.csv"));
    // Fifty times 15 bytes of plain CSV, 750 bytes, compared byte for byte at the end.
    const QByteArray content = QByteArray("time,value\n1,2\n").repeated(50);
    {
        // The block closes the file, so its content is on disk before the panel starts.
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    ASSERT_TRUE(writePanel(file, port,
                           "  <ARX name=\"Recorder\">\r\n"
                           "    <NTP_BOOL name=\"Enabled\" value=\"true\"/>\r\n"
                           "    <NTP_TXT name=\"File\" value=\"notes.csv\"/>\r\n"
                           "  </ARX>\r\n"));
    OrvaneProcess orvane;
    OrvaneProcess::Launch launch;
    // Needed for waitForErrors and errors, which read the panel's standard error.
    launch.captureErrors = true;
    orvane.start({QStringLiteral("--headless"), file}, launch);
    EXPECT_TRUE(orvane.waitForErrors(QStringLiteral("not a recording")));
    LineClient client;
    ASSERT_TRUE(client.connectTo(port));
    client.send(QStringLiteral("SetValue;Speed=3"));
    client.send(QStringLiteral("GetValue;Value=Speed"));
    // The "%6.1f" format pads 3.0 to six characters, hence the three spaces. The answer shows that
    // the panel works on without a recorder.
    EXPECT_EQ(client.readLine(), QStringLiteral("GetValueResponse;Speed=   3.0;"));
    client.send(QStringLiteral("Mark;Text=none"));
    // The same form of command is answered OK in the first test; here no recording is open to take
    // the mark.
    EXPECT_EQ(client.readLine(), QStringLiteral("MarkResponse;Text=Error;"));
    EXPECT_EQ(orvane.stopWith(SIGTERM), std::optional<int>(0));
    // Looked at after the panel has ended, so the text is complete. Neither the value nor the mark
    // may have repeated the message.
    EXPECT_EQ(orvane.errors().count(QStringLiteral("not a recording")), 1) << orvane.errors().toStdString();
    QFile f(notes);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), content);
    // SQLite puts a "-wal" file beside a database it writes in WAL mode, so one here would mean
    // that the notes had been treated as a database.
    EXPECT_FALSE(QFile::exists(notes + QStringLiteral("-wal")));
    const Tool refused = record({QStringLiteral("info"), notes});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("not a recording"))) << refused.err.toStdString();
}

} // namespace

/*
 * Checks an event log that keeps its newest entries within a count and a byte cap, and the file,
 * table model and view fed from it. An appended entry is in memory at once, while its line may
 * reach the file later: from the event loop, on flush(), or when file logging is turned off. So
 * the tests do one of these before they read the file. The model takes in new entries only on
 * refresh(), which the view brings about by itself as events are processed. File trouble arrives
 * through fileError and does not stop entries from being kept in memory.
 */
#include "EventLog.h"
#include "EventLogModel.h"
#include "EventLogView.h"

#include "QtPrinters.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <deque>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

using Dir = EventLogEntry::Direction;

// A file that cannot be opened reads as empty, which lets a test poll for contents without
// treating a missing file as a special case.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// While it lives, no file of this process grows past limit bytes: a write that
// would is cut at the limit and the next one fails, as on a full disk.
class FileSizeLimit
{
public:
    // The signal is ignored before the limit is lowered, because SIGXFSZ by default ends the
    // process; ignored, it leaves the write to fail with an error. Only the soft limit is cut. The
    // hard one stays as it was, since a process without privileges could not raise it again
    // afterwards.
    explicit FileSizeLimit(qint64 limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &FOld);
        FOldSignal = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit cut{rlim_t(limit), FOld.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &cut);
    }
    // Undone in reverse order, so the signal is not active again while the low limit still holds.
    // Both settings belong to the whole process, so nested objects must end in reverse order too.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldSignal);
    }

private:
    rlimit FOld{};
    void (*FOldSignal)(int) = nullptr;
};

// The texts from oldest to newest, index 0 being the oldest entry kept.
QStringList texts(const EventLog &log)
{
    QStringList out;
    for (int i = 0; i < log.count(); ++i)
        out.append(log.at(i).text);
    return out;
}

TEST(EventLogTest, KeepsTheNewestEntriesWithinTheBound)
{
    EventLog log;
    log.setMaxEntries(3);
    for (int i = 1; i <= 5; ++i)
        log.append(Dir::In, QStringLiteral("s"), QString::number(i));
    EXPECT_EQ(texts(log), QStringList({u"3"_s, u"4"_s, u"5"_s}));
    // A lower bound drops the oldest entries at once, without waiting for the next append. Raising
    // it afterwards brings nothing back, so 4 is still the oldest when 6 arrives.
    log.setMaxEntries(2);
    EXPECT_EQ(texts(log), QStringList({u"4"_s, u"5"_s}));
    log.setMaxEntries(10);
    log.append(Dir::Out, QStringLiteral("s"), QStringLiteral("6"));
    EXPECT_EQ(texts(log), QStringList({u"4"_s, u"5"_s, u"6"_s}));
    const auto revision = log.revision();
    log.clear();
    EXPECT_EQ(log.count(), 0);
    // Clearing moves the revision on as well, so whoever compares revisions notices it although no
    // entry was added.
    EXPECT_NE(log.revision(), revision);
    log.append(Dir::In, QStringLiteral("s"), QStringLiteral("7"));
    EXPECT_EQ(texts(log), QStringList({u"7"_s}));
}

TEST(EventLogTest, WritesTimeStampedLinesToTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("events.log"));
    EventLog log;
    ASSERT_TRUE(log.setLogFile(true, path));
    log.setLogRawData(true);
    log.append(Dir::In, QStringLiteral("127.0.0.1:5000"), QString::fromUtf8("Set;T\xC3\xA9mp=1"), "AB");
    log.append(Dir::Error, QString(), QStringLiteral("bad"));
    // Turning file logging off leaves the lines gathered so far in the file, so no flush is needed
    // before reading it. The entry after this goes to memory only.
    log.setLogFile(false, path);
    log.append(Dir::In, QStringLiteral("x"), QStringLiteral("not written"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // The direction is padded to five characters, so IN is followed by four blanks and ERROR by
    // one, and the stations line up. The raw bytes AB follow the text as hex in brackets because
    // raw logging is on.
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} IN    127\.0\.0\.1:5000 Set;Témp=1 \[41 42\]$)"))
            .match(lines[0])
            .hasMatch())
        << lines[0].toStdString();
    // An entry without a station shows a dash in its place, so the number of columns stays the
    // same.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("ERROR - bad"))) << lines[1].toStdString();
}

// A packet of ASCII only is kept once, its bytes being its characters: it shows,
// shortened or not, as the same packet given with its bytes.
TEST(EventLogTest, AnAsciiPacketShowsItsBytesAsIfTheyWereKept)
{
    QTemporaryDir dir;
    for (const QString &text : {u"SetValue;Speed=1.5"_s, QString(EventLog::MaxEntryRawBytes + 10, u'x')}) {
        EventLog log;
        const QString path = dir.filePath(QStringLiteral("packets.log"));
        // Both rounds use the same file name; removing it makes the first two lines certain to be
        // this round's.
        QFile::remove(path);
        ASSERT_TRUE(log.setLogFile(true, path));
        log.setLogRawData(true);
        // The same packet twice, once without bytes and once with them given. The second text is
        // ten characters over MaxEntryRawBytes, so the comparison also covers raw data that has to
        // be shortened.
        log.appendPacket(Dir::In, QStringLiteral("s"), text, {});
        log.appendPacket(Dir::In, QStringLiteral("s"), text, text.toLatin1());
        log.setLogFile(false, path);
        const EventLogEntry &once = log.at(0);
        const EventLogEntry &twice = log.at(1);
        EXPECT_EQ(once.shownRaw(), twice.shownRaw());
        EXPECT_EQ(once.rawLength, twice.rawLength);
        EXPECT_EQ(once.shownText(), twice.shownText());
        EXPECT_EQ(once.rawBytes(), twice.rawBytes());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        // A stamp such as 2026-01-01 00:00:00.000 is 23 characters long. It is cut off because the
        // two entries may fall into different milliseconds.
        ASSERT_GE(lines.size(), 2);
        // The same line after the time stamp.
        EXPECT_EQ(lines[0].sliced(23), lines[1].sliced(23));
        // Guards against both lines agreeing merely because neither has any bytes. Eight
        // characters are enough, and they are there in the shortened packet too.
        EXPECT_TRUE(lines[0].contains(" [" + EventLogEntry::hex(text.left(8).toLatin1()).toLatin1()))
            << lines[0].left(120).toStdString();
    }
}

TEST(EventLogTest, UnwritableFileIsReportedAndLoggingStaysOff)
{
    QTemporaryDir dir;
    EventLog log;
    QStringList errors;
    QObject::connect(&log, &EventLog::fileError, &log, [&](const QString &m) { errors.append(m); });
    // A directory that does not exist and an empty path each fail and each report one error, hence
    // two in all.
    EXPECT_FALSE(log.setLogFile(true, dir.filePath(QStringLiteral("missing/dir/x.log"))));
    EXPECT_FALSE(log.setLogFile(true, QString()));
    EXPECT_FALSE(log.isLoggingToFile());
    EXPECT_EQ(errors.size(), 2);
    log.append(Dir::In, QStringLiteral("s"), QStringLiteral("still logged"));
    EXPECT_EQ(log.count(), 1);
}

// A write that fails once logging has begun (a full disk) is reported through
// fileError, and logging to the file is off until a write works again. The
// protocol control logs that report into the same log from its handler: the
// report comes before the entry whose write failed, and that entry is kept whole.
TEST(EventLogTest, AWriteThatFailsIsReportedBeforeItsEntryByAHandlerThatLogsIt)
{
    // On Linux this device can be opened, but every write to it fails as if the disk were full,
    // which gives a failure after logging has begun.
    if (!QFileInfo(QStringLiteral("/dev/full")).isWritable())
        GTEST_SKIP() << "no /dev/full";
    EventLog log;
    // Sender and handler are in one thread, so the handler runs directly inside the append() that
    // met the failure and calls append() again before the outer call has returned. The log must
    // therefore be in a consistent state whenever it emits fileError.
    QObject::connect(&log, &EventLog::fileError, &log,
                     [&log](const QString &message) { log.append(Dir::Error, QString(), message); });
    ASSERT_TRUE(log.setLogFile(true, QStringLiteral("/dev/full")));
    const QString text(1000, u'x');
    QStringList expected;
    // No events are processed in this loop, so the failing write must come from within an append.
    // The long texts make sure that enough gathers for that, and 200 only stops the loop should it
    // never happen.
    for (int i = 0; i < 200 && log.isLoggingToFile(); ++i) {
        log.append(Dir::In, QStringLiteral("s"), QString::number(i) + text);
        expected.append(QString::number(i) + text);
    }
    ASSERT_FALSE(log.isLoggingToFile());
    // The index at which the failed entry would have stood. If the append of text 5 fails, six
    // texts were expected and failed is 5; the log then holds seven entries, with the report at 5
    // and the packet at 6.
    const int failed = int(expected.size()) - 1;
    ASSERT_EQ(log.count(), failed + 2);
    EXPECT_EQ(log.at(failed).direction, Dir::Error);
    EXPECT_TRUE(log.at(failed).text.contains(QStringLiteral("/dev/full"))) << log.at(failed).text.toStdString();
    expected.insert(failed, log.at(failed).text);
    EXPECT_EQ(texts(log), expected);
}

// The file follows the log without a flush from outside, burst after burst,
// and one changed() answers each notifyNextChange().
TEST(EventLogTest, LinesReachTheFileOnTheirOwnAndAChangeIsSignalledOnceWhenAskedFor)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("events.log"));
    EventLog log;
    int changes = 0;
    QObject::connect(&log, &EventLog::changed, &log, [&] { ++changes; });
    ASSERT_TRUE(log.setLogFile(true, path));
    // The second burst shows that writing is set going again after the first has been dealt with,
    // and is not a thing that happens once.
    for (const QString &text : {QStringLiteral("first"), QStringLiteral("second")}) {
        log.append(Dir::In, QStringLiteral("s"), text);
        log.append(Dir::In, QStringLiteral("s"), text + u'2');
        EXPECT_TRUE(QTest::qWaitFor([&] { return readBytes(path).endsWith(" s " + text.toUtf8() + "2\n"); }, 10000))
            << readBytes(path).toStdString();
    }
    // Four entries were added, but changed() was not asked for, so none was signalled.
    EXPECT_EQ(changes, 0);
    log.notifyNextChange();
    log.append(Dir::In, QStringLiteral("s"), QStringLiteral("a"));
    log.append(Dir::In, QStringLiteral("s"), QStringLiteral("b"));
    // The first append uses up the request and the second is silent. A clear counts as a change
    // just as an append does, as the next request shows.
    EXPECT_EQ(changes, 1);
    log.notifyNextChange();
    log.clear();
    EXPECT_EQ(changes, 2);
}

// A disk that fills while the panel runs: the line it tore is taken off again,
// the failure is told once, and the next entry after the disk has room again is
// written, after a line that tells how many entries the file misses.
TEST(EventLogTest, AFullDiskIsToldOnceAndTheFileGoesOnWholeOnceItHasRoom)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("events.log"));
    EventLog log;
    QStringList errors;
    QObject::connect(&log, &EventLog::fileError, &log, [&](const QString &m) { errors.append(m); });
    ASSERT_TRUE(log.setLogFile(true, path));
    log.append(Dir::In, QStringLiteral("s"), QStringLiteral("before"));
    log.flush();
    const QByteArray before = readBytes(path);
    ASSERT_TRUE(before.endsWith(" s before\n")) << before.toStdString();
    {
        // Twenty bytes of room are fewer than the 23 of a time stamp, so the first line is bound
        // to be torn in the middle.
        const FileSizeLimit full(before.size() + 20);
        for (int i = 0; i < 3; ++i) {
            log.append(Dir::In, QStringLiteral("s"), QStringLiteral("lost %1 ").arg(i) + QString(100, u'x'));
            log.flush();
        }
        EXPECT_FALSE(log.isLoggingToFile());
        // Holds after three failed flushes, so what was torn was removed and the later attempts
        // left nothing behind either.
        EXPECT_EQ(readBytes(path), before);
    }
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(path)) << errors[0].toStdString();
    // The message must carry the system's reason for the failure, not the text Qt uses when no
    // reason was recorded.
    EXPECT_FALSE(errors[0].contains(QStringLiteral("Unknown error"))) << errors[0].toStdString();
    EXPECT_EQ(log.count(), 4); // the log itself lost nothing

    log.append(Dir::In, QStringLiteral("s"), QStringLiteral("after"));
    log.flush();
    // No one turned logging on again: the first write that succeeds, now that the limit is lifted,
    // does it. Recovery is silent, so the error count stays at one.
    EXPECT_TRUE(log.isLoggingToFile());
    EXPECT_EQ(errors.size(), 1);
    const QByteArray bytes = readBytes(path);
    ASSERT_TRUE(bytes.startsWith(before));
    const QList<QByteArray> lines = bytes.sliced(before.size()).split('\n');
    ASSERT_EQ(lines.size(), 3) << bytes.toStdString(); // the note, the entry, the empty end
    EXPECT_TRUE(lines[0].contains(" INFO ") && lines[0].contains("3 entries")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" s after")) << lines[1].toStdString();
}

// A log file deleted while the panel runs is begun anew at the next write,
// with the entries that had not reached the old one.
TEST(EventLogTest, ADeletedFileIsBegunAnew)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("events.log"));
    EventLog log;
    QStringList errors;
    QObject::connect(&log, &EventLog::fileError, &log, [&](const QString &m) { errors.append(m); });
    ASSERT_TRUE(log.setLogFile(true, path));
    log.append(Dir::In, QStringLiteral("s"), QStringLiteral("first"));
    log.flush();
    // An open file can be removed on a POSIX system, and writes to it still succeed without being
    // visible under any name. The log therefore cannot rely on a write error to notice the loss.
    ASSERT_TRUE(QFile::remove(path));
    log.append(Dir::In, QStringLiteral("s"), QStringLiteral("second"));
    log.append(Dir::In, QStringLiteral("s"), QStringLiteral("third"));
    log.flush();
    const QList<QByteArray> lines = readBytes(path).split('\n');
    // Two entries and the empty piece after the last line end. The line written before the removal
    // is gone, and no error was reported for it.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(" s second")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" s third")) << lines[1].toStdString();
    EXPECT_TRUE(log.isLoggingToFile());
    EXPECT_EQ(errors, QStringList());
}

TEST(EventLogTest, MemoryIsBoundedByBytesNotOnlyByCount)
{
    EventLog log;
    const QString big(190 * 1000, u'x');
    const QByteArray bigRaw(190 * 1000, 'x');
    for (int i = 0; i < 200; ++i)
        log.append(Dir::In, QStringLiteral("s"), big, bigRaw);
    ASSERT_EQ(log.count(), 200);
    const EventLogEntry &e = log.at(0);
    // Text and raw bytes are each cut to their own limit, while textLength keeps the original
    // length so that the shown text can state it.
    EXPECT_EQ(e.text.size(), EventLog::MaxEntryTextChars);
    EXPECT_EQ(e.textLength, big.size());
    EXPECT_EQ(e.raw.size(), EventLog::MaxEntryRawBytes);
    EXPECT_TRUE(e.shownText().endsWith(QStringLiteral("\u2026 (190000 characters)")))
        << e.shownText().right(40).toStdString();
    // A kept character takes two bytes and a raw byte one, so a factor of three on both leaves
    // room for what else is counted per entry.
    EXPECT_LT(log.bytes(), 200 * 3 * (EventLog::MaxEntryTextChars + EventLog::MaxEntryRawBytes));

    // Many entries at the largest count: the byte cap drops the oldest.
    log.setMaxEntries(EventLog::MaxMaxEntries);
    const QString text(EventLog::MaxEntryTextChars, u'y');
    // At two bytes per character, this many entries hold twice MaxTotalBytes in their texts alone,
    // so about half of them must go. The checks below allow for overhead, but fail if far more
    // than needed is dropped.
    const int appended = int(2 * EventLog::MaxTotalBytes / (2 * EventLog::MaxEntryTextChars));
    for (int i = 0; i < appended; ++i)
        log.append(Dir::In, QStringLiteral("s"), text);
    EXPECT_LE(log.bytes(), EventLog::MaxTotalBytes);
    EXPECT_LT(log.count(), appended);
    EXPECT_GT(log.count(), appended / 4);
    EXPECT_EQ(log.at(log.count() - 1).text, text);
}

// The entries are kept in a ring written over in place, short ones in the slot's
// own characters. Against a plain list of what should be kept, a long run of
// appends (small ones and ones large enough to reach the byte cap, with and
// without a station), changed bounds and clears leaves the same entries in the
// same order, whichever slot the oldest has wandered to and whatever it held.
TEST(EventLogTest, KeepsWhatAPlainListWouldThroughWrapsCapsAndNewBounds)
{
    EventLog log;
    std::deque<EventLogEntry> expected;
    // Kept in step with every addition and removal, so that log.bytes() can be checked against a
    // sum made apart from it.
    qint64 expectedBytes = 0;
    int max = EventLog::DefaultMaxEntries;
    int cappedByBytes = 0;
    const auto dropOldest = [&] {
        expectedBytes -= EventLog::bytesOf(expected.front());
        expected.pop_front();
    };
    // Leaves eight characters free for the step number, which has at most five digits, so the
    // large texts stay just below the limit and are not shortened.
    const QString pad(EventLog::MaxEntryTextChars - 8, u'.');
    // A fixed seed makes each run take the same steps, so the step number in a failure message can
    // be reached again.
    quint32 seed = 12345;
    const auto next = [&seed](quint32 below) {
        // Unsigned arithmetic wraps at 32 bits by definition. The lowest eight bits are dropped
        // because in a generator of this kind they repeat after very few steps.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    // A failed ASSERT in here leaves only this lambda, not the test, so the steps after it still
    // run.
    const auto same = [&](int step) {
        ASSERT_EQ(log.count(), int(expected.size())) << "step " << step;
        ASSERT_EQ(log.bytes(), expectedBytes) << "step " << step;
        for (int i = 0; i < log.count(); ++i) {
            const EventLogEntry entry = log.at(i);
            const EventLogEntry &want = expected[size_t(i)];
            ASSERT_EQ(entry.text, want.text) << "step " << step << ", entry " << i;
            ASSERT_EQ(entry.station, want.station) << "step " << step << ", entry " << i;
            // A null and an empty QString compare equal, so whether the station is missing has to
            // be checked separately.
            ASSERT_EQ(entry.station.isNull(), want.station.isNull()) << "step " << step << ", entry " << i;
            ASSERT_EQ(entry.textLength, want.textLength) << "step " << step << ", entry " << i;
        }
    };
    for (int step = 0; step < 40000; ++step) {
        // From step 12,000 large entries come, at the largest bound for a while: the bytes reach the cap.
        const bool largeRun = step >= 12000 && step < 24000;
        // Ends 2000 steps before the large run does: first the log can fill up undisturbed, then
        // large entries meet clears and changed bounds as well.
        const bool boundHeld = step >= 12000 && step < 22000;
        // Out of 1000 values, 0 clears, 1 and 2 set a new bound, and the rest append. While the
        // bound is held, the first three are turned into an append; step 12000 itself is forced to
        // set the bound to 20000.
        quint32 what = next(1000);
        if (step == 12000)
            what = 1;
        else if (boundHeld && what < 3)
            what = 3;
        if (what == 0) {
            log.clear();
            expected.clear();
            expectedBytes = 0;
        } else if (what < 3) {
            max = step == 12000 ? 20000 : std::array{1, 7, 500, 1000, 20000}[next(5)];
            log.setMaxEntries(max);
            while (expected.size() > size_t(max))
                dropOldest();
        } else {
            // Seven in eight are large during that run; the short ones between them make slots
            // change between the two kinds.
            const bool large = largeRun && next(8) != 0;
            const QString text = QString::number(step) + (large ? pad : QString());
            // No station, a short one and one that leaves no room beside a short text.
            const QString station = std::array{QString(), u"s"_s, QString(70, u'h')}[next(3)];
            log.append(Dir::In, station, text);
            // The time is left at 0, as it is not among the fields compared. The entry is
            // shortened by the same limits before its bytes are counted, since the log counts what
            // it keeps.
            EventLogEntry entry{0, Dir::In, station, text, {}};
            entry.shorten(EventLog::MaxEntryTextChars, EventLog::MaxEntryRawBytes);
            expectedBytes += EventLog::bytesOf(entry);
            expected.push_back(entry);
            while (expected.size() > size_t(max))
                dropOldest();
            // The count bound comes first, then the byte cap. The last entry stays even if it
            // alone were above the cap.
            for (; expectedBytes > EventLog::MaxTotalBytes && expected.size() > 1; ++cappedByBytes)
                dropOldest();
        }
        // Comparing every entry at each step would take far too long, so the full check follows
        // each clear or new bound and otherwise every 997th step. In between, only the newest
        // entry is looked at.
        if (what < 3 || step % 997 == 0)
            same(step);
        else
            ASSERT_EQ(log.at(log.count() - 1).text, expected.back().text) << "step " << step;
    }
    same(-1);
    EXPECT_GT(cappedByBytes, 0) << "the run never reached the byte cap";
}

TEST(EventLogTest, ControlCharactersAreEscapedInTheFileAndTheView)
{
    struct Case
    {
        const char16_t *text;
        const char16_t *shown;
    };
    // Line ends and tabs get their short escapes, other control characters two hex digits, and the
    // line separator and the direction override four. Letters beyond ASCII stay as they are, and
    // so does a backslash, which means that the shown form cannot be turned back without doubt.
    const Case cases[] = {
        {u"GetValue;Value=A\rB", u"GetValue;Value=A\\rB"},
        {u"x\n2026-01-01 00:00:00.000 ERROR forged", u"x\\n2026-01-01 00:00:00.000 ERROR forged"},
        {u"\x1B[31mred\x1B[0m", u"\\x1B[31mred\\x1B[0m"},
        {u"a\tb\x7F\x85", u"a\\tb\\x7F\\x85"},
        {u"line\u2028sep \u202Eevil", u"line\\u2028sep \\u202Eevil"},
        {u"Gr\u00FC\u00DFe \u20AC \\ ok", u"Gr\u00FC\u00DFe \u20AC \\ ok"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("events.log"));
    EventLog log;
    ASSERT_TRUE(log.setLogFile(true, path));
    EventLogModel model(&log);
    for (const Case &c : cases)
        log.append(Dir::In, QStringLiteral("s\r"), QString::fromUtf16(c.text));
    log.flush();
    model.refresh();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // An unescaped LF in a text would split its entry, so the count already catches a forged
    // second line.
    ASSERT_EQ(lines.size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QString shown = QString::fromUtf16(cases[i].shown);
        EXPECT_TRUE(lines[qsizetype(i)].endsWith(QStringLiteral(" s\\r ") + shown)) << lines[qsizetype(i)].toStdString();
        EXPECT_EQ(model.index(int(i), EventLogModel::TextColumn).data().toString(), shown);
        EXPECT_EQ(model.index(int(i), EventLogModel::StationColumn).data().toString(), QStringLiteral("s\\r"));
    }
}

TEST(EventLogTest, TheFileIsRotatedAtItsLimitKeepingSoManyOldOnes)
{
    struct Case
    {
        int keep;
        QStringList files;
    };
    const Case cases[] = {
        {2, {u"events.log"_s, u"events.log.1"_s, u"events.log.2"_s}},
        {0, {u"events.log"_s}},
    };
    // Each line takes 84 bytes: 23 for the stamp, 1 blank, 6 for the padded direction, 2 for the
    // station, 11 + 40 for the text and the line end. Eleven of them fit into 1000 bytes, so 100
    // entries need at least ten files and the oldest fall away in both cases.
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("events.log"));
        {
            QFile stale(path + QStringLiteral(".5")); // left by a larger count before: goes too
            ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        }
        EventLog log;
        log.setFileRotation(1000, c.keep);
        ASSERT_TRUE(log.setLogFile(true, path));
        for (int i = 0; i < 100; ++i)
            log.append(Dir::In, QStringLiteral("s"),
                       QStringLiteral("packet %1 ").arg(i, 3, 10, QLatin1Char('0')) + QString(40, u'p'));
        log.flush();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), c.files) << c.keep;
        for (const QString &name : c.files)
            EXPECT_LE(QFileInfo(dir.filePath(name)).size(), 1000) << name.toStdString();
        QFile current(path);
        ASSERT_TRUE(current.open(QIODevice::ReadOnly));
        // The newest entry is always to be found in the file without a number; the numbered ones
        // are older.
        EXPECT_TRUE(current.readAll().trimmed().endsWith("packet 099 " + QByteArray(40, 'p')));
    }
}

TEST(EventLogModelTest, FiltersDirectionsAndFollowsOnlyOnRefresh)
{
    EventLog log;
    EventLogModel model(&log);
    log.append(Dir::In, QStringLiteral("a"), QStringLiteral("in"));
    log.append(Dir::Out, QStringLiteral("a"), QStringLiteral("out"), "x");
    log.append(Dir::Error, QStringLiteral("a"), QStringLiteral("err"));
    // The model was there before the entries and still has no rows: appending does not reach it
    // until refresh(), which returns whether anything had changed.
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.refresh());
    EXPECT_FALSE(model.refresh());
    EXPECT_EQ(model.rowCount(), 3);
    // Filters act at once, with no refresh() in between.
    model.setShowIn(false);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, EventLogModel::TextColumn).data().toString(), QStringLiteral("out"));
    model.setShowOut(false);
    EXPECT_EQ(model.rowCount(), 1); // errors always show
    // The raw column is hidden until asked for, hence one column fewer. Once it is shown, the byte
    // of x appears as 78.
    EXPECT_EQ(model.columnCount(), EventLogModel::ColumnCount - 1);
    model.setShowRaw(true);
    model.setShowOut(true);
    EXPECT_EQ(model.columnCount(), int(EventLogModel::ColumnCount));
    EXPECT_EQ(model.index(0, EventLogModel::RawColumn).data().toString(), QStringLiteral("78"));
}

TEST(EventLogModelTest, TheTextColumnShowsTheWholeTextInItsToolTip)
{
    EventLog log;
    EventLogModel model(&log);
    const QString message = QStringLiteral("Cannot deliver to localhost:8700: Connection refused");
    log.append(Dir::Error, QString(), message);
    model.refresh();
    EXPECT_EQ(model.index(0, EventLogModel::TextColumn).data(Qt::ToolTipRole).toString(), message);
    EXPECT_FALSE(model.index(0, EventLogModel::TimeColumn).data(Qt::ToolTipRole).isValid());
}

TEST(EventLogViewTest, FloodCostsOnlyTheAppendAndClearEmptiesTheTable)
{
    EventLog log;
    EventLogView view(&log);
    view.resize(600, 300);
    view.show();
    auto *table = view.findChild<QTableView *>(QStringLiteral("EventLogTable"));
    ASSERT_NE(table, nullptr);
    for (int i = 0; i < 50000; ++i)
        log.append(Dir::In, QStringLiteral("127.0.0.1:5000"), QStringLiteral("SetValue;Speed=1"));
    // No events have been processed since the appends, so the table has had no chance to follow.
    // It catches up in the wait below, and then holds only the entries still kept.
    EXPECT_EQ(table->model()->rowCount(), 0); // nothing redrawn per entry
    (void)QTest::qWaitFor([&] { return table->model()->rowCount() == log.maxEntries(); }, 10000);
    EXPECT_EQ(table->model()->rowCount(), log.maxEntries());
    QTest::mouseClick(view.findChild<QPushButton *>(QStringLiteral("EventLogClearButton")), Qt::LeftButton);
    EXPECT_EQ(log.count(), 0);
    // Checked without waiting: the button empties the table together with the log, not at some
    // later update.
    EXPECT_EQ(table->model()->rowCount(), 0);
}

TEST(EventLogViewTest, SettingsRoundTrip)
{
    EventLog log;
    EventLogView view(&log);
    EventLogView::Settings s;
    s.maxEntries = 77;
    s.autoScroll = false;
    s.timeColumnWidth = 123;
    s.stationColumnWidth = 210;
    // The view passes the bound on to its log and keeps the rest. It is never shown here, so the
    // column widths must come back even though the table was not laid out on screen.
    view.setSettings(s);
    EXPECT_EQ(view.settings(), s);
    EXPECT_EQ(log.maxEntries(), 77);
}

} // namespace

// The alarm history: its two bounds, its filter and its CSV text and file.
#include "AlarmHistory.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// Exercises the history as a bounded list, a filtered view and a CSV source, without an alarm
// model behind it. The helper builds a record with a fixed state, the value 95 and no operator, so
// each case sets just the fields it is about. Records go in through add(), come back by index or
// through rows(), and the CSV case passes its record straight to the static export functions.
AlarmRecord rec(qint64 t, const QString &caption, AlarmEvent event, AlarmPriority priority = AlarmPriority::High)
{
    return {t, 0, caption, event, AlarmState::ActiveUnacknowledged, priority, u"95"_s, QString()};
}

TEST(AlarmHistory, KeepsTheNewestWithinItsCountAndBytes)
{
    AlarmHistory h(3);
    // Times 0 to 9 go into three places, which leaves 7, 8 and 9. Index 0 is the oldest record
    // kept.
    for (int i = 0; i < 10; ++i)
        h.add(rec(i, u"Speed"_s, AlarmEvent::Activated));
    ASSERT_EQ(h.size(), 3);
    EXPECT_EQ(h.at(0).TimeMs, 7);
    EXPECT_EQ(h.at(2).TimeMs, 9);
    // Lowering the bound drops the oldest records at once, without waiting for the next add.
    h.setMaxEntries(1);
    EXPECT_EQ(h.size(), 1);
    EXPECT_EQ(h.at(0).TimeMs, 9);

    // Long texts are cut, and the bytes hold the count down as well.
    AlarmHistory big(AlarmHistory::MaxEntries);
    AlarmRecord r = rec(0, QString(10000, u'c'), AlarmEvent::Activated);
    r.Value = QString(10000, u'v');
    r.By = QString(10000, u'b');
    // As many records are added as the count allows, so a size below MaxEntries at the end can
    // only come from the byte bound.
    for (int i = 0; i < AlarmHistory::MaxEntries; ++i)
        big.add(r);
    EXPECT_EQ(big.at(0).Caption.size(), AlarmHistory::MaxFieldChars);
    EXPECT_LE(big.bytes(), AlarmHistory::MaxBytes);
    EXPECT_LT(big.size(), AlarmHistory::MaxEntries);
}

TEST(AlarmHistory, FiltersByCaptionTimeEventAndPriority)
{
    AlarmHistory h;
    h.add(rec(10, u"Speed"_s, AlarmEvent::Activated));
    h.add(rec(20, u"Load"_s, AlarmEvent::Activated, AlarmPriority::Low));
    h.add(rec(30, u"speed"_s, AlarmEvent::Acknowledged));
    h.add(rec(40, u"Speed"_s, AlarmEvent::Returned));
    // Each record has a time of its own, so the list of times tells exactly which records passed
    // and in what order.
    const auto times = [&](const AlarmFilter &f) {
        QList<qint64> out;
        for (const AlarmRecord &r : h.rows(f))
            out.append(r.TimeMs);
        return out;
    };
    // Starts from a default filter and changes one thing, so each expectation tests one condition
    // alone.
    const auto with = [](auto set) {
        AlarmFilter f;
        set(f);
        return f;
    };
    EXPECT_EQ(times({}), (QList<qint64>{10, 20, 30, 40}));
    EXPECT_EQ(times(with([](AlarmFilter &f) { f.Caption = u"SPEED"_s; })), (QList<qint64>{10, 30, 40}));
    // Both ends belong to the range: the records at exactly 20 and 30 are kept.
    EXPECT_EQ(times(with([](AlarmFilter &f) {
                  f.FromMs = 20;
                  f.ToMs = 30;
              })),
              (QList<qint64>{20, 30}));
    EXPECT_EQ(times(with([](AlarmFilter &f) {
                  f.Events = {AlarmEvent::Activated, AlarmEvent::Returned};
              })),
              (QList<qint64>{10, 20, 40}));
    EXPECT_EQ(times(with([](AlarmFilter &f) { f.MinPriority = AlarmPriority::High; })), (QList<qint64>{10, 30, 40}));
}

TEST(AlarmHistory, ExportsCsvQuotedAndSafeForSpreadsheets)
{
    AlarmRecord r = rec(1'800'000'000'123, u"Flow, \"main\""_s, AlarmEvent::Acknowledged);
    // Lines count from 0 in the record and from 1 in the file, so 2 is written as 3.
    r.Line = 2;
    // A spreadsheet would take a leading equals sign for a formula. The export puts an apostrophe
    // in front, giving '=1+2.
    r.Value = u"=1+2"_s;
    r.By = u"127.0.0.1:5000"_s;
    EXPECT_EQ(AlarmHistory::toCsv({r}),
              u"Time,Line,Caption,Event,State,Priority,Value,By\r\n"
              "2027-01-15T08:00:00.123Z,3,\"Flow, \"\"main\"\"\",Acknowledged,ActiveUnacknowledged,High,'=1+2,"
              "127.0.0.1:5000\r\n"_s);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"history.csv"_s);
    EXPECT_EQ(AlarmHistory::writeCsv(path, {r}), std::nullopt);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is opened without text mode, so the CRLF line ends are compared as written.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), AlarmHistory::toCsv({r}));
    // The folders do not exist, so the write must fail, and the error text must name the path.
    const std::optional<QString> failure = AlarmHistory::writeCsv(dir.filePath(u"no/such/folder/h.csv"_s), {r});
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->contains(u"no/such/folder"_s)) << failure->toStdString();
}

} // namespace

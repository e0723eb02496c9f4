// The recorder under load, in one run:
//   - the real `orvane --headless` with 50 lines flooded with SetValue by 64
//     clients, 16 in flight each, once recording off and once recording every
//     value (mode all), in rounds taken in turn: the rates and their ratio, the
//     samples the file holds per second, its bytes per sample, the writer's lag
//     (a marker value every millisecond on a line of its own, polled in the file
//     by a reader: its time stamp against the moment the reader first sees it)
//     and the values thinned;
//   - the recording panel's resident set over 10 million values more;
//   - the writer alone (this process, the recording library) beside a plain
//     bulk insert of the same rows by Qt SQL into the same schema (a prepared
//     statement, one transaction per batch): the practical limit here;
//   - a day of a 1 kHz line as the trend window opens it: the reader's min/max
//     for 1,000 columns. The last part of the day is written by the writer, the
//     summaries of the rest as the writer fills them (a day's samples would take
//     too long to write in a run).
// Prints each part as it comes and one table with the figures and verdicts.
#include "BenchClient.h"
#include "PanelProcess.h"
#include "RecordingFile.h"
#include "RecordingReader.h"
#include "RecordingWriter.h"
#include "SampleQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char *Name = "bench_recorder";
constexpr int FloodedLines = 50;
// The marker's line, after the flooded ones.
constexpr int MarkerLine = FloodedLines + 1;
constexpr int Clients = 64;
constexpr int InFlight = 16;

[[noreturn]] void fail(const char *what)
{
    benchFailure(Name, what);
}

// The run's sizes: the defaults take under a minute on the 15-core machine;
// --quick or the ORVANE_BENCH_RECORDER_* variables shorten them.
struct Sizes
{
    int rounds = 5;               // ROUNDS: flood rounds of each panel
    long roundValues = 400000;    // ROUND_VALUES: SetValue a round
    long memoryValues = 10000000; // MEMORY_VALUES: the resident set's run
    long bulkRows = 1000000;      // BULK_ROWS: the writer and the plain insert
    int batchRows = 50000;        // BATCH_ROWS: rows a transaction in both
    int spanMinutes = 60;         // SPAN_MINUTES: the 1 kHz line written sample by sample
};

Sizes sizes(bool quick)
{
    Sizes s;
    if (quick) {
        s.rounds = 3;
        s.roundValues = 200000;
        s.memoryValues = 2000000;
        s.bulkRows = 200000;
        s.spanMinutes = 10;
    }
    const auto take = [](const char *name, auto &value) {
        const qint64 n = qEnvironmentVariableIntValue(name);
        if (n > 0)
            value = decltype(value + 0)(n);
    };
    take("ORVANE_BENCH_RECORDER_ROUNDS", s.rounds);
    take("ORVANE_BENCH_RECORDER_ROUND_VALUES", s.roundValues);
    take("ORVANE_BENCH_RECORDER_MEMORY_VALUES", s.memoryValues);
    take("ORVANE_BENCH_RECORDER_BULK_ROWS", s.bulkRows);
    take("ORVANE_BENCH_RECORDER_BATCH_ROWS", s.batchRows);
    take("ORVANE_BENCH_RECORDER_SPAN_MINUTES", s.spanMinutes);
    s.spanMinutes = std::min(s.spanMinutes, 24 * 60);
    return s;
}

QByteArray recorderSection(bool enabled, const QString &file)
{
    return "  <ARX name=\"Recorder\">\r\n    <NTP_BOOL name=\"Enabled\" value=\""
           + QByteArray(enabled ? "true" : "false") + "\"/>\r\n    <NTP_TXT name=\"File\" value=\"" + file.toUtf8()
           + "\"/>\r\n    <NTP_TXT name=\"Mode\" value=\"all\"/>\r\n  </ARX>\r\n";
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return std::nan("");
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(double(v.size()) * p / 100))];
}

std::pair<double, double> range(const std::vector<double> &v)
{
    const auto [low, high] = std::minmax_element(v.begin(), v.end());
    return {*low, *high};
}

double secondsSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// One statement's single number on db, or otherwise.
qint64 scalar(QSqlDatabase &db, const QString &statement, qint64 otherwise = -1)
{
    QSqlQuery q(db);
    return q.exec(statement) && q.next() && !q.value(0).isNull() ? q.value(0).toLongLong() : otherwise;
}

// A reader of the recording on a thread of its own, as a second program reads it
// while the panel writes: every millisecond it asks for the marker values it has
// not seen and notes how long ago each was stamped.
class LagReader
{
public:
    explicit LagReader(QString path)
        : FPath(std::move(path))
        , FThread([this] { run(); })
    {
    }
    ~LagReader()
    {
        FStop = true;
        FThread.join();
    }
    LagReader(const LagReader &) = delete;
    LagReader &operator=(const LagReader &) = delete;

    // The lags seen so far, in ms.
    std::vector<double> lagsMs() const
    {
        std::lock_guard lock(FMutex);
        return FLags;
    }
    qint64 polls() const { return FPolls.load(); }

private:
    void run()
    {
        RecordingFile::Opened opened;
        while (!FStop) {
            opened = RecordingFile::open(FPath, RecordingFile::Access::ReadOnly);
            if (opened.ok())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (FStop)
            return;
        QSqlDatabase db = opened.db;
        opened.db = QSqlDatabase();
        qint64 line = -1;
        qint64 last = 0;
        {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            while (!FStop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (line < 0) {
                    line = scalar(db, QStringLiteral("SELECT id FROM lines WHERE caption = 'Line%1'").arg(MarkerLine));
                    continue;
                }
                // The moment the read begins: what it finds was committed before.
                const qint64 now = RecordingFile::nowMicros();
                if (!q.exec(QStringLiteral("SELECT time FROM samples WHERE line = %1 AND time > %2 ORDER BY time")
                                .arg(line)
                                .arg(last)))
                    continue;
                ++FPolls;
                std::vector<double> seen;
                while (q.next()) {
                    const qint64 time = q.value(0).toLongLong();
                    seen.push_back(double(now - time) / 1000);
                    last = std::max(last, time);
                }
                q.finish();
                if (!seen.empty()) {
                    std::lock_guard lock(FMutex);
                    FLags.insert(FLags.end(), seen.begin(), seen.end());
                }
            }
        }
        RecordingFile::close(db);
    }

    QString FPath;
    std::atomic<bool> FStop{false};
    std::atomic<qint64> FPolls{0};
    mutable std::mutex FMutex;
    std::vector<double> FLags;
    std::thread FThread;
};

// The flooded panel: the program, its 64 connections, what it was sent.
struct Panel
{
    explicit Panel(const char *name)
        : label(name)
        , port(freeLoopbackPort())
    {
    }
    const char *label;
    QProcess process;
    quint16 port;
    std::vector<int> fds;
    long sent = 0;
    std::vector<double> rates;
};

// Puts a marker value on the marker's line in place of client 0's next request
// once a millisecond has passed since the last.
class Markers
{
public:
    bool insert(size_t client, std::string &batch)
    {
        if (client != 0)
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now < FNext)
            return false;
        FNext = now + std::chrono::milliseconds(1);
        batch += "SetValue;Line" + std::to_string(MarkerLine) + '=' + std::to_string(++FCount) + '\n';
        return true;
    }

private:
    std::chrono::steady_clock::time_point FNext{};
    long FCount = 0;
};

// Floods panel with count values (rounded down to a multiple of the clients).
double floodPanel(Panel &panel, const Protocol &protocol, Markers &markers, long count)
{
    const long each = count / Clients;
    const double rate = flood(Name, panel.fds, protocol, each * Clients, InFlight,
                              [&markers](size_t client, std::string &batch) { return markers.insert(client, batch); });
    panel.sent += each * Clients;
    return rate;
}

// The samples the file holds (no retention deletes: the last rowid counts them).
qint64 rowsOf(QSqlDatabase &db)
{
    return scalar(db, QStringLiteral("SELECT max(rowid) FROM samples"), 0);
}

// Waits until the file's rows stay the same for a second (the writer flushes
// every 250 ms), at most 30 s.
qint64 settledRows(QSqlDatabase &db)
{
    qint64 rows = rowsOf(db);
    QElapsedTimer total;
    total.start();
    QElapsedTimer still;
    still.start();
    while (still.elapsed() < 1000 && total.elapsed() < 30000) {
        QThread::msleep(100);
        const qint64 now = rowsOf(db);
        if (now != rows) {
            rows = now;
            still.restart();
        }
    }
    return rows;
}

// Values the file's thinned events count.
qint64 thinnedOf(QSqlDatabase &db)
{
    QSqlQuery q(db);
    qint64 total = 0;
    if (q.exec(QStringLiteral("SELECT text FROM events WHERE kind = 'thinned'"))) {
        while (q.next())
            total += q.value(0).toString().section(u' ', 0, 0).toLongLong();
    }
    return total;
}

// The figures of the table at the end.
struct Row
{
    QString measure;
    QString value;
    QString target;
    QString verdict;
};
std::vector<Row> table;

void add(const QString &measure, const QString &value, const QString &target = {}, std::optional<bool> met = {})
{
    table.push_back(
        {measure, value, target, met ? (*met ? QStringLiteral("met") : QStringLiteral("NOT met")) : QString()});
}

QString number(double v, int decimals = 0)
{
    return QLocale::c().toString(v, 'f', decimals);
}

void printTable()
{
    size_t widths[3] = {7, 5, 6};
    for (const Row &r : table) {
        widths[0] = std::max(widths[0], size_t(r.measure.size()));
        widths[1] = std::max(widths[1], size_t(r.value.size()));
        widths[2] = std::max(widths[2], size_t(r.target.size()));
    }
    const auto line = [&](const QString &a, const QString &b, const QString &c, const QString &d) {
        std::printf("  %-*s  %*s  %-*s  %s\n", int(widths[0]), a.toUtf8().constData(), int(widths[1]),
                    b.toUtf8().constData(), int(widths[2]), c.toUtf8().constData(), d.toUtf8().constData());
    };
    std::printf("\nbench_recorder: figures\n");
    line(QStringLiteral("measure"), QStringLiteral("value"), QStringLiteral("target"), QStringLiteral("verdict"));
    for (const Row &r : table)
        line(r.measure, r.value, r.target, r.verdict);
}

void stopPanel(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

// Parts 1 and 2: the panels flooded, recording off and on, then the recording
// panel's memory. Returns the samples the file took per second under the flood.
double floods(const Sizes &sizes, const QTemporaryDir &dir)
{
    Panel off("recording off");
    Panel on("recording on");
    const QString onFile = dir.filePath(QStringLiteral("on.arx"));
    const QString recording = onFile + QStringLiteral(".rec.sqlite");
    for (Panel *p : {&off, &on}) {
        const bool recording = p == &on;
        const QString file = recording ? onFile : dir.filePath(QStringLiteral("off.arx"));
        if (!startPanel(p->process, QStringLiteral(ORVANE_BINARY), {QStringLiteral("--headless")}, file,
                        benchPanelConfiguration(p->port, MarkerLine, true, recorderSection(recording, QString()))))
            fail("the program does not start");
        {
            // The port opens with the configuration, and the lines come with it.
            LineConnection probe(Name, connectLoopbackWithin(p->port, 20000));
            std::string answer;
            probe.send("GetValue;Value=Line" + std::to_string(MarkerLine) + '\n');
            probe.answer(1, &answer);
            if (answer != "GetValueResponse;Line" + std::to_string(MarkerLine) + "=-;")
                fail("the marker's line does not answer");
        }
    }
    // The panel serves 64 connections at most: the probes must be gone first.
    QThread::msleep(500);
    for (Panel *p : {&off, &on})
        p->fds = connectMany(Name, p->port, Clients);

    RecordingFile::Opened opened;
    for (int i = 0; i < 500 && !(opened = RecordingFile::open(recording, RecordingFile::Access::ReadOnly)).ok(); ++i)
        QThread::msleep(20);
    if (!opened.ok())
        fail("the recording panel does not record");
    QSqlDatabase db = opened.db;
    opened.db = QSqlDatabase();

    const Protocol protocol = panelProtocol(FloodedLines);
    Markers markers;
    std::printf("flood: %d lines, %d clients, %d in flight each; %d rounds of %ld SetValue a panel, in turn; a "
                "marker value every ms on Line%d\n",
                FloodedLines, Clients, InFlight, sizes.rounds, sizes.roundValues, MarkerLine);
    LagReader lag(recording);
    for (Panel *p : {&off, &on})
        floodPanel(*p, protocol, markers, Clients * 2000); // warm-up
    const qint64 rowsBefore = settledRows(db);
    const qint64 thinnedBefore = thinnedOf(db);
    const size_t lagsBefore = lag.lagsMs().size();
    double onSeconds = 0;
    for (int round = 0; round < sizes.rounds; ++round) {
        // Each round begins with the other panel.
        Panel *const order[] = {round % 2 ? &on : &off, round % 2 ? &off : &on};
        for (Panel *p : order) {
            const double rate = floodPanel(*p, protocol, markers, sizes.roundValues);
            p->rates.push_back(rate);
            if (p == &on)
                onSeconds += double(sizes.roundValues / Clients * Clients) / rate;
        }
    }
    const qint64 rowsRounds = settledRows(db) - rowsBefore;
    const qint64 thinnedRounds = thinnedOf(db) - thinnedBefore;
    std::vector<double> lags = lag.lagsMs();
    lags.erase(lags.begin(), lags.begin() + qsizetype(lagsBefore));
    std::vector<double> ratios;
    for (size_t i = 0; i < off.rates.size(); ++i)
        ratios.push_back(on.rates[i] / off.rates[i]);
    const double offRate = median(off.rates), onRate = median(on.rates);
    const double written = double(rowsRounds) / onSeconds;
    for (const Panel *p : {&off, &on}) {
        const auto [low, high] = range(p->rates);
        std::printf("  %-13s %9.0f SetValue/s (rounds %.0f to %.0f)\n", p->label, median(p->rates), low, high);
    }
    const auto [ratioLow, ratioHigh] = range(ratios);
    std::printf("  on/off %.3f (rounds %.3f to %.3f); the file took %.0f samples/s, %lld thinned; writer lag p50 %.1f "
                "ms, p99 %.1f ms, max %.1f ms (%zu markers, %lld polls)\n",
                onRate / offRate, ratioLow, ratioHigh, written, qlonglong(thinnedRounds), percentile(lags, 50),
                percentile(lags, 99), percentile(lags, 100), lags.size(), qlonglong(lag.polls()));
    add(QStringLiteral("SetValue/s, recording off (median of rounds)"), number(offRate));
    add(QStringLiteral("SetValue/s, recording on, mode all"), number(onRate));
    add(QStringLiteral("on / off (rounds %1 to %2)").arg(number(ratioLow, 2), number(ratioHigh, 2)),
        number(onRate / offRate, 3), QStringLiteral(">= 0.9"), onRate / offRate >= 0.9);
    add(QStringLiteral("samples written/s under the flood (rows / time)"), number(written));
    add(QStringLiteral("values thinned in the rounds"),
        QStringLiteral("%1 (%2 %)")
            .arg(thinnedRounds)
            .arg(number(100.0 * double(thinnedRounds) / double(rowsRounds + thinnedRounds), 2)));
    add(QStringLiteral("writer lag p50 / p99 / max, ms"),
        QStringLiteral("%1 / %2 / %3")
            .arg(number(percentile(lags, 50), 1), number(percentile(lags, 99), 1), number(percentile(lags, 100), 1)),
        QStringLiteral("p99 <= 1000"), percentile(lags, 99) <= 1000);

    // The recording panel's resident set over memoryValues more.
    stopPanel(off.process);
    closeAll(off.fds);
    const long points[] = {std::max(1L, sizes.memoryValues / 10), std::max(1L, sizes.memoryValues / 2),
                           sizes.memoryValues};
    std::printf("memory: %ld SetValue more to the recording panel\n", sizes.memoryValues);
    const qint64 pid = on.process.processId();
    const long startKb = residentKb(pid);
    long done = 0;
    std::vector<long> kb;
    QElapsedTimer memoryTime;
    memoryTime.start();
    const size_t lagsBeforeMemory = lag.lagsMs().size();
    const qint64 rowsBeforeMemory = rowsOf(db);
    for (const long point : points) {
        floodPanel(on, protocol, markers, point - done);
        done = point;
        kb.push_back(residentKb(pid));
        std::printf("  after %ld: VmRSS %ld kB, %lld samples in the file\n", point, kb.back(), qlonglong(rowsOf(db)));
    }
    const double memorySeconds = secondsSince(memoryTime);
    const qint64 rowsAll = settledRows(db);
    std::vector<double> memoryLags = lag.lagsMs();
    memoryLags.erase(memoryLags.begin(), memoryLags.begin() + qsizetype(lagsBeforeMemory));
    const qint64 thinnedAll = thinnedOf(db);
    std::printf("  before: %ld kB; %.0f samples/s written; writer lag p99 %.1f ms; %lld thinned in all\n", startKb,
                double(rowsAll - rowsBeforeMemory) / memorySeconds, percentile(memoryLags, 99), qlonglong(thinnedAll));
    add(QStringLiteral("VmRSS at %1 / %2 / %3 values, kB").arg(points[0]).arg(points[1]).arg(points[2]),
        QStringLiteral("%1 / %2 / %3").arg(kb[0]).arg(kb[1]).arg(kb[2]), QStringLiteral("growth <= 5 MB"),
        kb[2] - kb[0] <= 5 * 1024);
    add(QStringLiteral("writer lag p99 over the memory run, ms"), number(percentile(memoryLags, 99), 1),
        QStringLiteral("<= 1000"), percentile(memoryLags, 99) <= 1000);

    closeAll(on.fds);
    stopPanel(on.process);
    const qint64 rows = rowsOf(db);
    const qint64 thinned = thinnedOf(db);
    RecordingFile::close(db);
    // Closed: the write-ahead log is in the file.
    const qint64 bytes = QFileInfo(recording).size() + QFileInfo(recording + QStringLiteral("-wal")).size();
    {
        // What counting every sample costs (orvane-record info does): a pass over them all.
        RecordingReader reader;
        QElapsedTimer t;
        t.start();
        if (reader.open(recording))
            fail("the recording cannot be read");
        const qint64 counted = reader.info().samples;
        std::printf("info: open and count of %lld samples: %.0f ms\n", qlonglong(counted),
                    double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("file: %lld samples, %lld bytes, %.1f bytes a sample; sent %ld values, %lld in the file or "
                "thinned\n",
                qlonglong(rows), qlonglong(bytes), double(bytes) / double(rows), on.sent, qlonglong(rows + thinned));
    add(QStringLiteral("bytes per sample (file / rows, indexes and summaries in)"),
        number(double(bytes) / double(rows), 1));
    add(QStringLiteral("values thinned in all / sent"), QStringLiteral("%1 / %2").arg(thinned).arg(on.sent));
    add(QStringLiteral("every value in the file or counted thinned"),
        QStringLiteral("%1 of %2").arg(rows + thinned).arg(on.sent), QStringLiteral("all"), rows + thinned == on.sent);
    return written;
}

// The rows of the bulk comparison: the flood's values over its 50 lines.
std::vector<RecordedSample> bulkSamples(long count)
{
    std::vector<RecordedSample> samples;
    samples.reserve(size_t(count));
    std::vector<QString> captions;
    for (int i = 0; i < FloodedLines; ++i)
        captions.push_back(QStringLiteral("Line%1").arg(i + 1));
    const QString unit = QStringLiteral("bar");
    const qint64 t0 = RecordingFile::nowMicros();
    for (long i = 0; i < count; ++i) {
        RecordedSample s;
        s.time = t0 + i * 2; // 500,000 a second
        s.position = int(i % FloodedLines);
        s.caption = captions[size_t(s.position)];
        s.unit = unit;
        s.value = QStringLiteral("%1.%2").arg(i % 100).arg(i % 10);
        samples.push_back(std::move(s));
    }
    return samples;
}

// Runs a writer over samples pushed batchRows at a time, each after the last is
// written; rows per second.
double writerRate(const QString &path, const std::vector<RecordedSample> &samples, int batchRows)
{
    SampleQueue queue(std::numeric_limits<qint64>::max() / 4);
    RecordingWriter::Options options;
    options.path = path;
    options.drainBound = false;
    options.flushMs = 1;
    std::atomic<bool> broken{false};
    const auto report = [&broken](const QString &problem) {
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", Name, problem.toUtf8().constData());
            broken = true;
        }
    };
    RecordingWriter writer(queue, options, report, report);
    QElapsedTimer t;
    t.start();
    size_t pushed = 0;
    while (pushed < samples.size() && !broken) {
        const size_t end = std::min(samples.size(), pushed + size_t(batchRows));
        for (; pushed < end; ++pushed)
            queue.push(samples[pushed]);
        while (writer.written() < qint64(pushed) && !broken)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    if (broken)
        fail("the writer failed");
    return double(samples.size()) / secondsSince(t);
}

// The same rows inserted plainly into a file of the same schema: a prepared
// statement bound row by row, one transaction per batchRows; rows per second.
double plainRate(const QString &path, const std::vector<RecordedSample> &samples, int batchRows)
{
    RecordingFile::Opened opened = RecordingFile::open(path, RecordingFile::Access::Write);
    if (!opened.ok())
        fail("the plain insert's file cannot be made");
    QSqlDatabase db = opened.db;
    opened.db = QSqlDatabase();
    double rate = 0;
    {
        QSqlQuery q(db);
        q.exec(QStringLiteral("BEGIN"));
        for (int i = 0; i < FloodedLines; ++i)
            q.exec(QStringLiteral("INSERT INTO lines(id, position, caption, unit) VALUES (%1, %2, 'Line%1', 'bar')")
                       .arg(i + 1)
                       .arg(i));
        q.exec(QStringLiteral("COMMIT"));
        QElapsedTimer t;
        t.start();
        q.prepare(QStringLiteral("INSERT INTO samples(time, line, number, text, state) VALUES (?, ?, ?, ?, ?)"));
        for (size_t at = 0; at < samples.size();) {
            if (!db.transaction())
                fail("the plain insert cannot begin");
            for (const size_t end = std::min(samples.size(), at + size_t(batchRows)); at < end; ++at) {
                const RecordedSample &s = samples[at];
                q.bindValue(0, s.time);
                q.bindValue(1, s.position + 1);
                q.bindValue(2, s.value.toDouble());
                q.bindValue(3, s.value);
                q.bindValue(4, int(s.state));
                if (!q.exec())
                    fail("the plain insert failed");
            }
            if (!db.commit())
                fail("the plain insert cannot commit");
        }
        rate = double(samples.size()) / secondsSince(t);
    }
    RecordingFile::close(db);
    return rate;
}

// Part 3: the writer beside the plain insert, in turn, three times each.
void bulk(const Sizes &sizes, const QTemporaryDir &dir, double floodWritten)
{
    std::printf("bulk: %ld rows of %d lines, %d a transaction: the writer beside a plain insert, three times in "
                "turn\n",
                sizes.bulkRows, FloodedLines, sizes.batchRows);
    const std::vector<RecordedSample> samples = bulkSamples(sizes.bulkRows);
    std::vector<double> writer, plain;
    for (int i = 0; i < 3; ++i) {
        writer.push_back(writerRate(dir.filePath(QStringLiteral("writer%1.sqlite").arg(i)), samples, sizes.batchRows));
        plain.push_back(plainRate(dir.filePath(QStringLiteral("plain%1.sqlite").arg(i)), samples, sizes.batchRows));
        QFile::remove(dir.filePath(QStringLiteral("writer%1.sqlite").arg(i)));
        QFile::remove(dir.filePath(QStringLiteral("plain%1.sqlite").arg(i)));
    }
    const double w = median(writer), p = median(plain);
    std::printf("  writer %.0f rows/s (%.0f to %.0f), plain insert %.0f rows/s (%.0f to %.0f): %.2f\n", w,
                range(writer).first, range(writer).second, p, range(plain).first, range(plain).second, w / p);
    add(QStringLiteral("plain insert by Qt SQL, same schema, rows/s"), number(p));
    add(QStringLiteral("the writer alone, same rows, rows/s"), number(w));
    add(QStringLiteral("writer alone / plain insert"), number(w / p, 2));
    add(QStringLiteral("written under the flood / plain insert"), number(floodWritten / p, 2));
}

// The 1 kHz line's value at sample i: a slow wave and a little jitter.
double wave(qint64 i)
{
    return 50 + 40 * std::sin(double(i) * 2 * M_PI / 600000) + double((i * 7919) % 1000) / 1000;
}

// Part 4: a day of a 1 kHz line, opened as the trend window opens it.
void daySpan(const Sizes &sizes, const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("day.rec.sqlite"));
    constexpr qint64 Day = qint64(24) * 3600 * 1000000;
    const qint64 end = RecordingFile::hourStart(RecordingFile::nowMicros());
    const qint64 from = end - Day;
    const qint64 sampled = qint64(sizes.spanMinutes) * 60 * 1000; // samples at 1 kHz
    const qint64 sampledFrom = end - sampled * 1000;
    std::printf("day: a 1 kHz line; its last %d minutes (%lld samples) by the writer, the summaries of the rest "
                "as the writer fills them\n",
                sizes.spanMinutes, qlonglong(sampled));
    QElapsedTimer writing;
    writing.start();
    {
        SampleQueue queue(std::numeric_limits<qint64>::max() / 4);
        RecordingWriter::Options options;
        options.path = path;
        options.drainBound = false;
        options.flushMs = 1;
        const auto quiet = [](const QString &) {}; // a failure shows in failed()
        RecordingWriter writer(queue, options, quiet, quiet);
        const QString caption = QStringLiteral("Speed"), unit = QStringLiteral("km/h");
        for (qint64 at = 0; at < sampled;) {
            for (const qint64 stop = std::min(sampled, at + 100000); at < stop; ++at) {
                const qint64 i = (sampledFrom - from) / 1000 + at;
                RecordedSample s;
                s.time = sampledFrom + at * 1000;
                s.caption = caption;
                s.unit = unit;
                s.value = QString::number(wave(i), 'f', 3);
                queue.push(std::move(s));
            }
            while (writer.written() < at && !writer.failed())
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            if (writer.failed())
                fail("the day's writer failed");
        }
    }
    const double writerSeconds = secondsSince(writing);
    {
        RecordingFile::Opened opened = RecordingFile::open(path, RecordingFile::Access::Write);
        if (!opened.ok())
            fail("the day's file does not open");
        QSqlDatabase db = opened.db;
        opened.db = QSqlDatabase();
        {
            const qint64 line = scalar(db, QStringLiteral("SELECT id FROM lines WHERE caption = 'Speed'"));
            QSqlQuery q(db);
            db.transaction();
            q.prepare(
                QStringLiteral("INSERT INTO summary(line, width, slot, low, high, count) VALUES (?, ?, ?, ?, ?, ?)"));
            const auto put = [&](qint64 width, qint64 slot, double low, double high, qint64 count) {
                q.bindValue(0, line);
                q.bindValue(1, width);
                q.bindValue(2, slot);
                q.bindValue(3, low);
                q.bindValue(4, high);
                q.bindValue(5, count);
                if (!q.exec())
                    fail("a summary row cannot be written");
            };
            // Per second the 1,000 samples' envelope; per minute the seconds'.
            for (qint64 minute = from / 60000000; minute < sampledFrom / 60000000; ++minute) {
                double mlow = 1e300, mhigh = -1e300;
                for (qint64 second = minute * 60; second < minute * 60 + 60; ++second) {
                    double low = 1e300, high = -1e300;
                    for (qint64 i = (second * 1000000 - from) / 1000, n = i + 1000; i < n; ++i) {
                        // The number the sample's text (three decimals) reads as.
                        const double v = std::round(wave(i) * 1000) / 1000;
                        low = std::min(low, v);
                        high = std::max(high, v);
                    }
                    put(1, second, low, high, 1000);
                    mlow = std::min(mlow, low);
                    mhigh = std::max(mhigh, high);
                }
                put(60, minute, mlow, mhigh, 60000);
            }
            db.commit();
        }
        RecordingFile::close(db);
    }
    const qint64 fileBytes = QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size();
    std::printf("  written in %.1f s (the writer %.0f samples/s); file %lld bytes\n", secondsSince(writing),
                double(sampled) / writerSeconds, qlonglong(fileBytes));

    // As the trend window opens a span: a reader opened, then the envelope of 1,000
    // columns; five times, the median.
    struct Span
    {
        const char *label;
        qint64 from;
        qint64 to;
    };
    // A day and an hour read the minutes' and the seconds' summaries; ten minutes
    // (when written sample by sample) and ten seconds read the samples.
    std::vector<Span> spans = {{"24 h", from, end}, {"1 h", end - qint64(3600) * 1000000, end}};
    if (sizes.spanMinutes >= 10)
        spans.push_back({"10 min", end - qint64(600) * 1000000, end});
    spans.push_back({"10 s", end - 10 * 1000000, end});
    for (const Span &span : spans) {
        std::vector<double> ms;
        qint64 counted = 0;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            RecordingReader reader;
            if (reader.open(path))
                fail("the day's file cannot be read");
            const std::vector<RecordingReader::Column> columns = reader.minMax(QStringLiteral("Speed"), span.from,
                                                                               span.to, 1000);
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            counted = 0;
            for (const RecordingReader::Column &c : columns)
                counted += c.count;
        }
        const auto [low, high] = range(ms);
        std::printf("  %-6s open and min/max of 1,000 columns: %.1f ms (%.1f to %.1f), %lld samples in the columns\n",
                    span.label, median(ms), low, high, qlonglong(counted));
        if (span.from == from)
            add(QStringLiteral("a day of 1 kHz: open and min/max of 1,000 columns, ms"), number(median(ms), 1),
                QStringLiteral("< 200"), median(ms) < 200);
        else
            add(QStringLiteral("%1 of it: open and min/max of 1,000 columns, ms").arg(QString::fromLatin1(span.label)),
                number(median(ms), 1));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    const Sizes s = sizes(quick);
    QTemporaryDir dir;
    if (const QString at = qEnvironmentVariable("ORVANE_BENCH_RECORDER_DIR"); !at.isEmpty())
        dir = QTemporaryDir(at + QStringLiteral("/bench_recorder-XXXXXX"));
    if (!dir.isValid())
        fail("no temporary folder");
    // ORVANE_BENCH_RECORDER_KEEP=1 keeps the files, to look at them afterwards.
    if (qEnvironmentVariableIntValue("ORVANE_BENCH_RECORDER_KEEP") != 0) {
        dir.setAutoRemove(false);
        std::printf("files in %s\n", dir.path().toUtf8().constData());
    }
    QElapsedTimer total;
    total.start();
    const double written = floods(s, dir);
    bulk(s, dir, written);
    daySpan(s, dir);
    printTable();
    std::printf("  (run: %.0f s)\n", secondsSince(total));
    return 0;
}

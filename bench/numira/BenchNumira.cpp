// Floods 50 value lines with new values while the event loop runs and prints
// how many changes the lines took and how often each one painted.
//
// Usage: bench_numira [seconds-of-flood]   (default 2)

#include "TNumira.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int LineCount = 50;

// Counts each line's paints and remembers the value the last one showed.
class PaintCounter : public QObject
{
public:
    // A line's position in the list becomes its index for paints() and shown(), so callers must
    // keep using the list in the same order.
    explicit PaintCounter(const QList<TNumira *> &lines)
        : FPaints(lines.size(), 0)
        , FShown(lines.size())
    {
        for (int i = 0; i < lines.size(); ++i) {
            FIndex.insert(lines.at(i), i);
            lines.at(i)->installEventFilter(this);
        }
    }
    // Clears only the counts; the values last shown stay.
    void reset() { std::fill(FPaints.begin(), FPaints.end(), 0); }
    int paints(int line) const { return FPaints.at(line); }
    const QString &shown(int line) const { return FShown.at(line); }

protected:
    // A filter sees the paint event before the widget does, so the value noted here is the one the
    // line holds as it goes to paint.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            const int i = FIndex.value(watched, -1);
            if (i >= 0) {
                ++FPaints[i];
                // Only the lines registered in the constructor have an index, so the cast to
                // TNumira holds.
                FShown[i] = static_cast<TNumira *>(watched)->strValue();
            }
        }
        // Returning true would swallow the event and the line would not paint.
        return false;
    }

private:
    QHash<QObject *, int> FIndex;
    std::vector<int> FPaints;
    std::vector<QString> FShown;
};

struct Result
{
    qint64 changes = 0;
    double seconds = 0;
    double setterNs = 0;
    // Paint figures are counts over the whole flood; print() divides them by the seconds.
    int minPaints = 0;
    int maxPaints = 0;
    double meanPaints = 0;
    bool newestShown = false;
};

// Runs the event loop for seconds; every intervalMs each line gets perTick new values.
Result flood(QList<TNumira *> &lines, PaintCounter &counter, const QStringList &values, double seconds, int intervalMs,
             int perTick)
{
    // Lets paints left from showing the window or from the previous flood finish before the counts
    // are cleared.
    QTest::qWait(100);
    counter.reset();
    Result r;
    qint64 setterTime = 0;
    int next = 0;
    QTimer driver;
    driver.setTimerType(Qt::PreciseTimer);
    // An interval of 0 fires on every pass of the event loop.
    driver.setInterval(intervalMs);
    QObject::connect(&driver, &QTimer::timeout, &driver, [&] {
        QElapsedTimer t;
        t.start();
        for (int k = 0; k < perTick; ++k) {
            for (TNumira *line : lines) {
                line->setStrValue(values.at(next));
                // The index runs on across lines and ticks, so neighbouring lines get neighbouring
                // values, and it wraps at the end of the list.
                next = next + 1 == values.size() ? 0 : next + 1;
            }
        }
        setterTime += t.nsecsElapsed();
        // With 50 lines and 20 values per tick, one tick adds 1,000 changes.
        r.changes += qint64(perTick) * lines.size();
    });
    QElapsedTimer wall;
    wall.start();
    driver.start();
    // The 50 ms limit brings control back to the clock even when a 0 ms timer keeps producing
    // events.
    while (wall.elapsed() < qint64(seconds * 1000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Stopped before the final wait, so the values stand still and the last paint can match them.
    driver.stop();
    r.seconds = double(wall.nsecsElapsed()) / 1e9;
    r.setterNs = r.changes ? double(setterTime) / double(r.changes) : 0;

    // Paints counted during the flood only; then one more frame must show the newest values.
    std::vector<int> during(lines.size());
    for (int i = 0; i < lines.size(); ++i)
        during[i] = counter.paints(i);
    // 60 ms is more than three of the 16 ms frame intervals that main prints.
    QTest::qWait(60);
    r.newestShown = true;
    for (int i = 0; i < lines.size(); ++i)
        r.newestShown = r.newestShown && counter.shown(i) == lines.at(i)->strValue();
    // The list of lines must not be empty, or there is no element to read here.
    r.minPaints = *std::min_element(during.begin(), during.end());
    r.maxPaints = *std::max_element(during.begin(), during.end());
    qint64 sum = 0;
    for (int p : during)
        sum += p;
    r.meanPaints = double(sum) / double(during.size());
    return r;
}

void print(const char *name, const Result &r)
{
    std::printf("%-34s %10.0f changes/s (%8.0f per line)  %6.1f ns/change  paints/s per line: "
                "min %5.1f  mean %5.1f  max %5.1f  newest shown: %s\n",
                name, double(r.changes) / r.seconds, double(r.changes) / r.seconds / LineCount, r.setterNs,
                r.minPaints / r.seconds, r.meanPaints / r.seconds, r.maxPaints / r.seconds,
                r.newestShown ? "yes" : "NO");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to the minimum of 0.2 s.
    const double seconds = argc > 1 ? std::max(0.2, QString::fromLocal8Bit(argv[1]).toDouble()) : 2.0;

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setSpacing(2);
    QList<TNumira *> lines;
    for (int i = 0; i < LineCount; ++i) {
        auto *line = new TNumira(&window);
        line->setFontSize(10);
        line->setCaptionString(QStringLiteral("Line %1").arg(i + 1));
        line->setDimension(QStringLiteral("bar"));
        line->setTagColor(0x0000C000);
        line->setFixedHeight(22);
        layout->addWidget(line);
        lines.append(line);
    }
    // Each line takes 22 for its height and 2 for the spacing, so 50 lines need 1,200, with 20 to
    // spare.
    window.resize(480, LineCount * 24 + 20);
    window.show();
    // An unexposed window gets no paint events, so the counts would mean nothing.
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the window was never exposed\n");
        return 1;
    }
    PaintCounter counter(lines);

    // Preformatted so the figures measure the control, not number formatting.
    QStringList values;
    // 4099 is no multiple of 50, so a line does not cycle through the same few values. In the
    // first flood the first line gets indexes 0, 50 and so on to 4050, then 1. Each new value
    // differs from the line's last one.
    for (int i = 0; i < 4099; ++i)
        values.append(QString::asprintf("%8.3f", i * 0.731 - 1000.0));

    // The 16 ms is written here by hand, not read from the control. It gives the printed cap of
    // 62.5 paints per second.
    std::printf("%d lines, frame interval %d ms (cap %.1f paints/s per line)\n", LineCount, 16, 1000.0 / 16);
    print("flood (every loop pass, 20/line)", flood(lines, counter, values, seconds, 0, 20));
    // The two lighter loads run for half the time each, so the default run floods for 2 + 1 + 1
    // seconds.
    print("steady (every 5 ms, 1/line)", flood(lines, counter, values, seconds / 2, 5, 1));
    print("trickle (every 100 ms, 1/line)", flood(lines, counter, values, seconds / 2, 100, 1));
    return 0;
}

#pragma once
// Probes the benchmarks that flood a panel's window share: how late its GUI
// thread gets to a timer, and how often each value line paints.

#include <QElapsedTimer>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <vector>

// A single-shot timer started again at every timeout; each timeout records how
// long after its due time the GUI thread got to it.
class LatenessProbe : public QObject
{
public:
    static constexpr int IntervalMs = 5;
    static constexpr size_t MaxSamples = 200000; // bounded

    LatenessProbe()
    {
        FTimer.setSingleShot(true);
        FTimer.setTimerType(Qt::PreciseTimer);
        connect(&FTimer, &QTimer::timeout, this, &LatenessProbe::fired);
        FClock.start();
    }

    void start()
    {
        FSamples.clear();
        schedule();
    }
    void stop() { FTimer.stop(); }
    // Nanoseconds late, one a timeout since start().
    const std::vector<qint64> &samples() const { return FSamples; }

    // Milliseconds: the median, the 99th percentile and the largest lateness.
    struct Figures
    {
        double p50 = 0, p99 = 0, max = 0;
        size_t samples = 0;
    };
    Figures figures() const
    {
        std::vector<qint64> s = FSamples;
        if (s.empty())
            return {};
        std::sort(s.begin(), s.end());
        const auto at = [&s](double q) { return double(s[std::min(s.size() - 1, size_t(q * double(s.size())))]) / 1e6; };
        return {at(0.50), at(0.99), double(s.back()) / 1e6, s.size()};
    }

private:
    void schedule()
    {
        FDue = FClock.nsecsElapsed() + qint64(IntervalMs) * 1000000;
        FTimer.start(IntervalMs);
    }
    void fired()
    {
        if (FSamples.size() < MaxSamples)
            FSamples.push_back(std::max<qint64>(0, FClock.nsecsElapsed() - FDue));
        schedule();
    }

    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FDue = 0;
    std::vector<qint64> FSamples;
};

class PaintCounter : public QObject
{
public:
    template<class Line>
    explicit PaintCounter(const QList<Line *> &lines)
        : FPaints(size_t(lines.size()), 0)
    {
        for (int i = 0; i < lines.size(); ++i) {
            lines[i]->setProperty("benchLine", i);
            lines[i]->installEventFilter(this);
        }
    }
    void reset() { std::fill(FPaints.begin(), FPaints.end(), 0); }
    qint64 fewest() const { return *std::min_element(FPaints.begin(), FPaints.end()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++FPaints[size_t(watched->property("benchLine").toInt())];
        return false;
    }

private:
    std::vector<qint64> FPaints;
};

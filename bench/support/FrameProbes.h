#pragma once
// Probes the benchmarks that flood a panel's window share: how late its GUI
// thread gets to a timer, and how often each value line paints.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <numeric>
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

// How often each value line is painted, whichever widget paints it (a line
// paints itself, or the lines' canvas paints it in one paint event with others):
// a line counts once a sync of the window's backing store when a paint event's
// region reaches it. watch() counts through an event filter on the application;
// a QApplication of the benchmark's own may call sync() and painted() instead.
class LinePaints : public QObject
{
public:
    template<class Line>
    LinePaints(QWidget *window, const QList<Line *> &lines)
        : FWindow(window)
        , FLines(lines.begin(), lines.end())
        , FPaints(size_t(lines.size()), 0)
        , FSeen(size_t(lines.size()), 0)
    {
        place();
    }
    void watch() { qApp->installEventFilter(this); }
    void reset() { std::fill(FPaints.begin(), FPaints.end(), 0); }
    qint64 fewest() const { return *std::min_element(FPaints.begin(), FPaints.end()); }
    qint64 total() const { return std::accumulate(FPaints.begin(), FPaints.end(), qint64(0)); }
    // A new sync of the window's backing store begins.
    void sync() { ++FSync; }
    void painted(QObject *receiver, const QRegion &region)
    {
        auto *widget = qobject_cast<QWidget *>(receiver);
        if (!widget || widget->window() != FWindow)
            return;
        // The lines move together (a banner shown above them, a scroll): placed anew.
        if (!FLines.isEmpty()
            && (FLines.front()->mapTo(FWindow, QPoint()) != FFirstAt
                || FLines.back()->mapTo(FWindow, QPoint()) != FLastAt))
            place();
        const QPoint offset = widget->mapTo(FWindow, QPoint());
        for (QRect r : region) {
            r.translate(offset);
            const auto topAtLeast = [this](int y) {
                return std::lower_bound(FPlaces.begin(), FPlaces.end(), y,
                                        [](const Place &p, int v) { return p.rect.top() < v; });
            };
            const auto last = topAtLeast(r.bottom() + 1);
            for (auto it = topAtLeast(r.top() - FTallest + 1); it != last; ++it) {
                if (it->rect.intersects(r) && FSeen[it->index] != FSync) {
                    FSeen[it->index] = FSync;
                    ++FPaints[it->index];
                }
            }
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window's update request is its backing store's sync; its paints follow within it.
        if (event->type() == QEvent::UpdateRequest && watched == FWindow)
            sync();
        else if (event->type() == QEvent::Paint)
            painted(watched, static_cast<QPaintEvent *>(event)->region());
        return false;
    }

private:
    void place()
    {
        FPlaces.clear();
        FTallest = 0;
        for (int i = 0; i < FLines.size(); ++i) {
            const QRect r(FLines[i]->mapTo(FWindow, QPoint()), FLines[i]->size());
            FPlaces.push_back({r, size_t(i)});
            FTallest = std::max(FTallest, r.height());
        }
        std::sort(FPlaces.begin(), FPlaces.end(),
                  [](const Place &a, const Place &b) { return a.rect.top() < b.rect.top(); });
        if (!FLines.isEmpty()) {
            FFirstAt = FLines.front()->mapTo(FWindow, QPoint());
            FLastAt = FLines.back()->mapTo(FWindow, QPoint());
        }
    }

    struct Place
    {
        QRect rect;
        size_t index;
    };
    QWidget *FWindow;
    QList<QWidget *> FLines;
    QPoint FFirstAt, FLastAt;
    std::vector<Place> FPlaces;
    int FTallest = 0;
    std::vector<qint64> FPaints;
    std::vector<quint64> FSeen;
    quint64 FSync = 1;
};

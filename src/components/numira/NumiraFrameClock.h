#pragma once
// One frame clock for every value line: changes that arrive faster than the
// frame rate are collected and flushed together at the next tick, so a flood
// of values costs at most one paint per line and frame.

#include <QObject>
#include <QTimer>

#include <utility>
#include <vector>

class TNumira;

class NumiraFrameClock : public QObject
{
    Q_OBJECT
public:
    static constexpr int FrameIntervalMs = 16;

    // The clock of this application; made on first use and owned by the application.
    static NumiraFrameClock *instance();
    // The clock when one exists, else null; never makes one.
    static NumiraFrameClock *existing();

    // Asks for a repaint of line: at once when no frame ran within the last
    // interval, otherwise at the next tick. A line already waiting costs nothing.
    void schedule(TNumira *line);
    // Forgets line (it is being destroyed).
    void cancel(TNumira *line);

private:
    explicit NumiraFrameClock(QObject *parent);
    void tick();

    QTimer FTimer;
    std::vector<TNumira *> FPending;
    std::vector<TNumira *> FFlushing;
    std::vector<std::pair<int, TNumira *>> FOrder;
};

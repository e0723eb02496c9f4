#pragma once
// One frame clock for every value line: changes that arrive faster than the
// frame rate are collected and flushed together at the line's next tick, so a
// flood of values costs at most one paint per line and frame. The lines take
// turns in slices of the frame, each a tick of its own, so the event loop
// never waits for every line's paint at once; a slice holds the lines of one
// band of the window.

#include <QElapsedTimer>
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
    static constexpr int Slices = 8;
    static constexpr int SliceMs = FrameIntervalMs / Slices;

    // The clock of this application; made on first use and owned by the application.
    static NumiraFrameClock *instance();
    // The clock when one exists, else null; never makes one.
    static NumiraFrameClock *existing();

    // Asks for a repaint of line: at once when no frame ran within the last
    // interval, otherwise at its slice's next tick. A line already waiting
    // costs nothing.
    void schedule(TNumira *line);
    // Forgets line (it is being destroyed).
    void cancel(TNumira *line);

private:
    explicit NumiraFrameClock(QObject *parent);
    void tick();

    QTimer FTimer;
    // Starts the timer for the next slice after now that has lines waiting,
    // or stops it when none has.
    void arm(qint64 now);
    // When slice's next turn comes, at or after now, in the clock's milliseconds.
    qint64 turnOf(int slice, qint64 now) const;

    // Slice s has its turn every frame, at the milliseconds t with
    // (t / SliceMs) % Slices == s.
    QElapsedTimer FClock;
    std::vector<TNumira *> FPending[Slices];
    qint64 FLastTurn[Slices] = {}; // the turn each slice had last
    int FArmedSlice = -1;
    qint64 FArmedAt = 0;
    // A change before this paints in its slice's turn, one after it at once.
    qint64 FCooldownUntil = 0;
    std::vector<TNumira *> FFlushing;
    std::vector<std::pair<int, TNumira *>> FOrder;
};

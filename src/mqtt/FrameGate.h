#pragma once
// Runs a piece of work on the GUI thread at most once per frame tick: at the
// next pass of the event loop when none ran in the last interval, else when the
// interval since the last run is over. Requests in between are folded into that run.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class FrameGate : public QObject
{
    Q_OBJECT
public:
    static constexpr int FrameMs = 16;

    explicit FrameGate(std::function<void()> work, QObject *parent = nullptr, int intervalMs = FrameMs);

    // GUI thread only.
    void request();
    void cancel() { FTimer.stop(); }

private:
    void run();

    std::function<void()> FWork;
    QTimer FTimer;
    QElapsedTimer FLastRun;
    int FIntervalMs;
};

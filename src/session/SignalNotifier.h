#pragma once
// The termination signals as Qt signals: SIGTERM and SIGINT end the run, SIGHUP
// asks for the configuration file to be read again. The handler itself only
// writes a byte into a socket pair; the event loop does the rest.

#include <QObject>

class QSocketNotifier;

class SignalNotifier : public QObject
{
    Q_OBJECT
public:
    // One per process: a second one takes the signals over.
    explicit SignalNotifier(QObject *parent = nullptr);
    ~SignalNotifier() override;

Q_SIGNALS:
    void terminationRequested();
    void reloadRequested();

private:
    int FPipe[2] = {-1, -1};
    QSocketNotifier *FNotifier = nullptr;
};

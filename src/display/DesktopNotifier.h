#pragma once
// Desktop notifications of alarms that enter while the main window is hidden or
// minimised and the panel's notify option is on (AlarmNoticeFor decides), sent to
// the freedesktop notification service over the session bus. Under the offscreen
// platform (the tests) nothing is sent unless a test sets a sender.

#include "AlarmNotice.h"

#include <QObject>

#include <functional>

class AlarmModel;
class PanelModel;
class QDBusConnection;
class QWidget;

class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    using Sender = std::function<void(const AlarmNotice &)>;

    // window: the main window, whose state decides; it owns the notifier.
    DesktopNotifier(AlarmModel &alarms, PanelModel &model, QWidget *window);

    // Replaces where notices go (a test's list); an empty one restores the bus.
    void setSender(Sender sender);

    // Calls org.freedesktop.Notifications.Notify on bus without waiting for the answer.
    // False when the message could not be queued (no bus).
    static bool send(const QDBusConnection &bus, const AlarmNotice &notice);

private:
    void onRecord(const AlarmRecord &record);

    AlarmModel &FAlarms;
    PanelModel &FModel;
    QWidget *FWindow;
    Sender FSender;
};

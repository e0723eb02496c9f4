/*
 * Turns each record the alarm model adds into at most one notice, which goes to the sender if one
 * is set and otherwise to the session bus.
 */
#include "DesktopNotifier.h"

#include "AlarmModel.h"
#include "PanelModel.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QVariantMap>
#include <QWidget>

DesktopNotifier::DesktopNotifier(AlarmModel &alarms, PanelModel &model, QWidget *window)
    : QObject(window)
    , FAlarms(alarms)
    , FModel(model)
    , FWindow(window)
{
    connect(&FAlarms, &AlarmModel::recordAdded, this, &DesktopNotifier::onRecord);
}

void DesktopNotifier::setSender(Sender sender)
{
    FSender = std::move(sender);
}

bool DesktopNotifier::send(const QDBusConnection &bus, const AlarmNotice &notice)
{
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                       QStringLiteral("/org/freedesktop/Notifications"),
                                                       QStringLiteral("org.freedesktop.Notifications"),
                                                       QStringLiteral("Notify"));
    // urgency: 1 normal, 2 critical.
    const QVariantMap hints{{QStringLiteral("urgency"), QVariant::fromValue(uchar(notice.Critical ? 2 : 1))}};
    // The casts give the D-Bus types Notify expects. Id 0 replaces no earlier notification, the
    // empty list offers no actions, and -1 leaves the expiry time to the notification server.
    call << QCoreApplication::applicationName() << uint(0) << QStringLiteral("orvane") << notice.Summary << notice.Body
         << QStringList() << hints << int(-1);
    return bus.send(call);
}

void DesktopNotifier::onRecord(const AlarmRecord &record)
{
    // Qt still reports a minimised window as visible, so both states are tested.
    const bool shown = FWindow->isVisible() && !FWindow->isMinimized();
    const std::optional<AlarmNotice> notice = AlarmNoticeFor(record, FAlarms.notify(), shown, FModel.windowTitle());
    if (!notice)
        return;
    // Tested before the platform, so a set sender receives notices under offscreen too.
    if (FSender) {
        FSender(*notice);
        return;
    }
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    // The result is dropped: without a bus the notice is not retried.
    send(QDBusConnection::sessionBus(), *notice);
}

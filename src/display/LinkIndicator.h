#pragma once
// A small mark in the main window's top right corner while a link that is on is
// down: the MQTT bridge (switched on, its connection failed) or the protocol
// control's connection to its peer (kept and not reachable, or not reached on
// demand). Its tool tip gives each link's reason, one a line. It shows nothing
// while every link that is on is up, for a bridge that is off, or for a peer
// reached only on demand that has not failed.
//
// It follows the bridge and the control through their status signals, and its
// window's size by itself; either may be null, or be deleted before it.

#include <QLabel>
#include <QPointer>

class MqttBridge;
class QTimer;
class TNexoCmdProtocol5X;

class LinkIndicator : public QLabel
{
    Q_OBJECT
public:
    // window's indicator, made on the first call with something to follow; it
    // follows bridge and control from now on, in place of what it followed before.
    static LinkIndicator *attach(QWidget *window, MqttBridge *bridge, TNexoCmdProtocol5X *control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit LinkIndicator(QWidget *window);
    void follow(MqttBridge *bridge, TNexoCmdProtocol5X *control);
    void refresh();
    // Why each link is down; empty while it is up, off or not followed. The
    // peer's also notes whether it is down, which the next call goes on from.
    QString bridgeReason() const;
    QString peerReason();
    void place();

    QPointer<MqttBridge> FBridge;
    QPointer<TNexoCmdProtocol5X> FControl;
    QList<QMetaObject::Connection> FConnections;
    // Down stays down while a new attempt is under way, so a retry does not blink.
    bool FPeerDown = false;
    // The peer's retry countdown in the tool tip, while it counts.
    QTimer *FCountdown;
};

/*
 * Judges from the bridge's state and the peer transport's state whether either link counts as
 * down, and shows one red label naming those that do. attach finds or makes the window's label and
 * passes both sources to follow, which rewires their signals and ends in refresh. refresh collects
 * the texts of bridgeReason and peerReason, then either hides the label or fills, sizes and places
 * it. FPeerDown carries the verdict on the peer from one refresh to the next.
 */
#include "LinkIndicator.h"

#include "MqttBridge.h"
#include "TNexoCmdProtocol5X.h"

#include <QEvent>
#include <QTimer>

namespace {

// Apart from the window's edges.
constexpr int Margin = 2;

} // namespace

LinkIndicator *LinkIndicator::attach(QWidget *window, MqttBridge *bridge, TNexoCmdProtocol5X *control)
{
    // Searching the direct children by type keeps a second call from stacking another label on the
    // window. An existing label is passed on even when both sources are null, so it drops what it
    // followed.
    auto *indicator = window->findChild<LinkIndicator *>(QString(), Qt::FindDirectChildrenOnly);
    if (!indicator && !bridge && !control)
        return nullptr;
    if (!indicator)
        indicator = new LinkIndicator(window);
    indicator->follow(bridge, control);
    return indicator;
}

LinkIndicator::LinkIndicator(QWidget *window)
    : QLabel(window)
    , FCountdown(new QTimer(this))
{
    setObjectName(QStringLiteral("LinkIndicator"));
    setStyleSheet(QStringLiteral("QLabel { background: #b00020; color: white; padding: 1px 4px; }"));
    QFont f = font();
    f.setBold(true);
    setFont(f);
    hide();
    FCountdown->setInterval(1000);
    connect(FCountdown, &QTimer::timeout, this, &LinkIndicator::refresh);
    // A child gets no event when its parent is resized, so the label watches the window's events
    // to stay in its corner.
    window->installEventFilter(this);
}

void LinkIndicator::follow(MqttBridge *bridge, TNexoCmdProtocol5X *control)
{
    for (const QMetaObject::Connection &c : std::as_const(FConnections))
        disconnect(c);
    FConnections.clear();
    FBridge = bridge;
    FControl = control;
    FPeerDown = false;
    if (bridge) {
        FConnections.append(connect(bridge, &MqttBridge::statusChanged, this, &LinkIndicator::refresh));
        // Queued, so refresh runs from the event loop once the destructor is through, when FBridge
        // already reads null.
        FConnections.append(connect(bridge, &QObject::destroyed, this, &LinkIndicator::refresh, Qt::QueuedConnection));
    }
    if (control) {
        FConnections.append(connect(control, &TNexoCmdProtocol5X::statusChanged, this, &LinkIndicator::refresh));
        FConnections.append(connect(control, &QObject::destroyed, this, &LinkIndicator::refresh, Qt::QueuedConnection));
    }
    refresh();
}

QString LinkIndicator::bridgeReason() const
{
    if (!FBridge)
        return {};
    const MqttBridge::State state = FBridge->state();
    if (state != MqttBridge::State::Retrying && state != MqttBridge::State::Failed)
        return {};
    return tr("MQTT: %1").arg(FBridge->statusText());
}

QString LinkIndicator::peerReason()
{
    if (!FControl) {
        FPeerDown = false;
        return {};
    }
    const PacketTransport *transport = FControl->transport();
    switch (transport->peerState()) {
    case PacketTransport::PeerState::Waiting:
        FPeerDown = true;
        break;
    // A new attempt keeps the earlier verdict: Waiting sets it, Connecting leaves it set, and
    // Connected clears it.
    case PacketTransport::PeerState::Connecting:
        FPeerDown = FPeerDown || transport->peerUnreachable();
        break;
    case PacketTransport::PeerState::Idle:
        FPeerDown = transport->peerUnreachable();
        break;
    case PacketTransport::PeerState::Off:
    case PacketTransport::PeerState::Connected:
        FPeerDown = false;
        break;
    }
    return FPeerDown ? tr("Peer %1").arg(transport->peerStatus()) : QString();
}

void LinkIndicator::refresh()
{
    const QString bridge = bridgeReason();
    const QString peer = peerReason();
    const bool counting = FControl && FControl->transport()->peerState() == PacketTransport::PeerState::Waiting;
    // An active timer is left alone, since starting it again on each status signal would push its
    // next tick back.
    if (!counting)
        FCountdown->stop();
    else if (!FCountdown->isActive())
        FCountdown->start();
    if (bridge.isEmpty() && peer.isEmpty()) {
        hide();
        setToolTip(QString());
        return;
    }
    setText(peer.isEmpty() ? tr("MQTT down") : bridge.isEmpty() ? tr("Peer down") : tr("MQTT and peer down"));
    QStringList reasons{bridge, peer};
    reasons.removeAll(QString());
    setToolTip(reasons.join(u'\n'));
    // Sized before it is placed, because place works from the label's width.
    adjustSize();
    place();
    raise();
    show();
}

void LinkIndicator::place()
{
    if (const QWidget *window = parentWidget())
        move(window->width() - width() - Margin, Margin);
}

bool LinkIndicator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QLabel::eventFilter(watched, event);
}

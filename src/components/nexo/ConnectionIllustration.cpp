/*
 * Paints one snapshot of the connections. setState stores the snapshot and asks for a repaint;
 * paintEvent later works from the stored fields alone and derives positions from the widget's
 * current size.
 */
#include "ConnectionIllustration.h"

#include <QPainter>

namespace {
constexpr int MaxClientsDrawn = 6;
}

ConnectionIllustration::ConnectionIllustration(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ConnectionIllustration"));
}

void ConnectionIllustration::setState(const QString &listen, bool listening, const QStringList &clients,
                                      const QString &peer, bool peerConnected)
{
    // An unchanged state costs no repaint, so callers may repeat setState freely.
    if (FListen == listen && FListening == listening && FClients == clients && FPeer == peer
        && FPeerConnected == peerConnected)
        return;
    FListen = listen;
    FListening = listening;
    FClients = clients;
    FPeer = peer;
    FPeerConnected = peerConnected;
    update();
}

QSize ConnectionIllustration::sizeHint() const
{
    return {420, 140};
}

void ConnectionIllustration::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // At the hinted 420 by 140 the area is 412 by 132, giving boxes 103 wide and 40 high; once the
    // area is lower than 120, the box height falls to a third of it.
    const QRectF area = rect().adjusted(4, 4, -4, -4);
    const qreal boxW = area.width() / 4;
    const qreal boxH = qMin<qreal>(40, area.height() / 3);
    const QRectF panel(area.center().x() - boxW / 2, area.center().y() - boxH / 2, boxW, boxH);
    const QColor on = palette().color(QPalette::Highlight);
    const QColor off = palette().color(QPalette::Mid);

    p.setPen(QPen(FListening ? on : off, 2));
    p.drawRoundedRect(panel, 6, 6);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(panel, Qt::AlignCenter, tr("Panel"));
    p.drawText(QRectF(panel.left() - boxW / 2, panel.bottom() + 2, boxW * 2, 20), Qt::AlignHCenter | Qt::AlignTop,
               FListen);

    // Clients on the left.
    const int shown = qMin(int(FClients.size()), MaxClientsDrawn);
    for (int i = 0; i < shown; ++i) {
        // Each row is centred in an equal band: two clients sit at 1/4 and 3/4 of the height.
        // Without clients the loop does not run, so there is no division by zero.
        const qreal y = area.top() + area.height() * (i + 0.5) / shown;
        const QRectF label(area.left(), y - 9, boxW * 1.2, 18);
        p.setPen(QPen(on, 1.5));
        p.drawLine(QPointF(label.right(), y), QPointF(panel.left(), panel.center().y()));
        p.setPen(palette().color(QPalette::WindowText));
        // When clients overflow, the last row becomes a count: with 8, five are named and the
        // sixth row reads "+3 more", since 8 - 6 + 1 includes the client it displaces.
        const QString text = i == MaxClientsDrawn - 1 && FClients.size() > MaxClientsDrawn
                                 ? tr("+%1 more").arg(FClients.size() - MaxClientsDrawn + 1)
                                 : FClients.at(i);
        p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, text);
    }

    // The peer on the right.
    if (!FPeer.isEmpty()) {
        const QRectF peer(area.right() - boxW * 1.2, panel.top(), boxW * 1.2, boxH);
        QPen pen(FPeerConnected ? on : off, 1.5);
        if (!FPeerConnected)
            pen.setStyle(Qt::DashLine);
        p.setPen(pen);
        p.drawLine(QPointF(panel.right(), panel.center().y()), QPointF(peer.left(), peer.center().y()));
        p.drawRoundedRect(peer, 6, 6);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(peer, Qt::AlignCenter, FPeer);
    }
}

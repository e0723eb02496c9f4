#pragma once
// A small picture of the control's connections: the panel in the middle, the
// clients connected to its listener on the left, the peer on the right.

#include <QStringList>
#include <QWidget>

class ConnectionIllustration : public QWidget
{
    Q_OBJECT
public:
    explicit ConnectionIllustration(QWidget *parent = nullptr);

    void setState(const QString &listen, bool listening, const QStringList &clients, const QString &peer,
                  bool peerConnected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString FListen;
    bool FListening = false;
    QStringList FClients;
    QString FPeer;
    bool FPeerConnected = false;
};

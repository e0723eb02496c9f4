#pragma once
// One TCP connection carrying packets: an accepted client or an outgoing
// connection to a station. Owns its socket, frames what arrives and writes lines
// straight to the socket buffer.

#include "PacketFramer.h"
#include "StationAddress.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

class PacketConnection : public QObject
{
    Q_OBJECT
public:
    enum class State { Connecting, Open, Closed };

    // Adopts an accepted socket.
    PacketConnection(QTcpSocket *socket, const QString &station, int timeoutSeconds, QObject *parent);
    // Connects to address; lines sent meanwhile wait until the connection opens.
    PacketConnection(const QString &station, const StationAddress &address, int timeoutSeconds, QObject *parent);
    ~PacketConnection() override;

    QString station() const { return FStation; }
    State state() const { return FState; }
    bool isOutgoing() const { return FOutgoing; }
    // Seconds an incomplete packet may be held, and an outgoing connection may take to open.
    void setTimeoutSeconds(int seconds);

    // Sends one line (LF included). While connecting it waits. Returns false when
    // the connection is closed or was just dropped because its queue passed the cap.
    bool sendLine(const QByteArray &line);
    // Lines that waited for a connection that never opened.
    QList<QByteArray> takePending();
    // Aborts the connection; closed() follows at once (unless already closed).
    void close(const QString &reason);

Q_SIGNALS:
    void frameReceived(PacketConnection *connection, const PacketFrame &frame);
    void opened(PacketConnection *connection);
    // wasOpen is false for an outgoing connection that never opened.
    void closed(PacketConnection *connection, const QString &reason, bool wasOpen);
    void problem(PacketConnection *connection, int id, const QString &message);

private:
    void setUp();
    void onConnected();
    void onReadyRead();
    void onSocketError();
    void onTimer();
    void flushNow();

    QTcpSocket *FSocket;
    QString FStation;
    State FState;
    bool FOutgoing;
    int FTimeoutMs;
    PacketFramer FFramer;
    QTimer FTimer; // connect timeout while connecting, partial packet timeout once open
    QList<QByteArray> FPending;
    qint64 FPendingBytes = 0;
    bool FDirty = false;
    QByteArray FReadBuffer;

    friend class ReadPass;
};

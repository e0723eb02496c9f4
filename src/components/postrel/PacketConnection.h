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
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

class PacketConnection : public QObject
{
    Q_OBJECT
public:
    enum class State { Connecting, Open, Closed };

    // Adopts an accepted socket's descriptor (closed with the connection).
    PacketConnection(qintptr descriptor, const QString &station, int timeoutSeconds, QObject *parent);
    // The station name of a descriptor's remote end.
    static QString stationOf(qintptr descriptor);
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
    bool consume(const char *data, qint64 size);
    void readDescriptor();
    void onWritable();
    void closeDescriptor();
    qint64 queuedBytes() const;

    // Outgoing connections use a socket object; accepted ones the bare descriptor.
    QTcpSocket *FSocket = nullptr;
    int FDescriptor = -1;
    QSocketNotifier *FReadNotifier = nullptr;
    QSocketNotifier *FWriteNotifier = nullptr;
    QByteArray FOut; // unsent bytes of a descriptor connection, from FOutPos
    qsizetype FOutPos = 0;
    bool FDraining = false; // the remote end stopped sending; close once FOut is out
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

#pragma once
// One TCP connection carrying packets: an accepted client or an outgoing
// connection to a station. Owns its socket, frames what arrives and writes lines
// straight to the socket buffer.

#include "BusyPollPolicy.h"
#include "PacketFramer.h"
#include "StationAddress.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

class BusyPoll;

class PacketConnection : public QObject
{
    Q_OBJECT
public:
    enum class State { Connecting, Open, Closed };

    // Adopts an accepted socket's descriptor (closed with the connection).
    PacketConnection(qintptr descriptor, const QString &station, int timeoutSeconds, QObject *parent);
    // The station name of a descriptor's remote end.
    static QString stationOf(qintptr descriptor);
    // The address of a descriptor's remote end, an IPv4-mapped IPv6 address as
    // the IPv4 address; null when it cannot be told.
    static QHostAddress addressOf(qintptr descriptor);
    // Connects to address; lines sent meanwhile wait until the connection opens.
    PacketConnection(const QString &station, const StationAddress &address, int timeoutSeconds, QObject *parent);
    ~PacketConnection() override;

    // Fixed for the connection's life. A connection is deleted later, never
    // within its own handlers, so the string may be passed on by reference.
    const QString &station() const { return FStation; }
    State state() const { return FState; }
    bool isOutgoing() const { return FOutgoing; }
    // The remote end's address (as addressOf) for an accepted connection; null for an outgoing one.
    const QHostAddress &address() const { return FAddress; }
    // True while part of a packet is held (the sender is mid-packet, not idle).
    bool holdsPartial() const { return FFramer.hasPartial(); }
    // True while complete packets wait for the next turn of the event loop, this
    // turn's share being handed over.
    bool hasBacklog() const { return FBacklog; }
    // Seconds an incomplete packet may be held, and an outgoing connection may take to open.
    void setTimeoutSeconds(int seconds);
    // Told of every read that brought bytes (none by default); it must outlive
    // the connection or be unset first.
    void setBusyPoll(BusyPoll *busyPoll) { FBusyPoll = busyPoll; }

    // Sends one packet as a line (the LF is added). While connecting it waits.
    // Returns false when the connection is closed or was just dropped because its
    // queue passed the cap.
    bool sendPacket(const QByteArray &packet);
    // The same for a text of ASCII only, whose bytes are its characters: written
    // into the send buffer without bytes of its own first.
    bool sendAscii(QStringView text);
    // The bytes of text in the encoding this station speaks: Windows-1252 once it
    // sent a packet that was not UTF-8, until it sends non-ASCII UTF-8 again.
    QByteArray encode(const QString &text) const;
    bool speaksCp1252() const { return FCp1252; }
    // Milliseconds since the remote end last sent a packet (or since it
    // connected). Empty lines are no packets: a client that sends nothing else
    // is as idle as one that sends nothing.
    qint64 idleMs() const { return FSinceRequest.elapsed(); }
    // Lines that waited for a connection that never opened.
    QList<QByteArray> takePending();
    // Aborts the connection; closed() follows at once (unless already closed).
    void close(const QString &reason);

    // Takes every frame as it is cut from the stream, called directly (a frame
    // comes per packet, so it is no signal); it may close or destroy the connection.
    using FrameHandler = std::function<void(PacketConnection *connection, const PacketFrame &frame)>;
    void setFrameHandler(FrameHandler handler) { FFrameHandler = std::move(handler); }

Q_SIGNALS:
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
    bool consume(QByteArrayView bytes);
    bool handleFrames();
    void resume();
    void endOfInput();
    void readDescriptor();
    void readSocket();
    void onWritable();
    void closeDescriptor();
    qint64 queuedBytes() const;

    // Outgoing connections use a socket object; accepted ones the bare descriptor.
    QTcpSocket *FSocket = nullptr;
    int FDescriptor = -1;
    QHostAddress FAddress;
    QSocketNotifier *FReadNotifier = nullptr;
    QSocketNotifier *FWriteNotifier = nullptr;
    QByteArray FOut; // unsent bytes of a descriptor connection, from FOutPos
    qsizetype FOutPos = 0;
    bool FDraining = false; // the remote end stopped sending; close once FOut is out
    FrameHandler FFrameHandler;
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
    QTimer FResumeTimer;        // handles the rest of a read after other work had its turn
    quint64 FTimerLineEnds = 0; // the framer's line count when the partial timeout started
    bool FBacklog = false;      // complete packets wait in the framer for the next turn
    bool FCp1252 = false;
    QElapsedTimer FSinceRead;    // since the last read that brought bytes
    QElapsedTimer FSinceRequest; // since the read that brought the last packet
    QElapsedTimer FSinceHandled; // since the last read was handled, for the busy poll
    BusyPoll *FBusyPoll = nullptr;
    BusyPollPolicy::Pace FBusyPace; // this connection's pace, kept for the busy poll

    // Room for bytes at the end of the send buffer (accepted sockets).
    char *outRoom(qsizetype bytes);
    // After a line went into the send buffer: flushes or schedules it, and drops
    // the connection when its queue passed the cap. False when it is no longer open.
    bool queued();

    friend class ReadPass;
};

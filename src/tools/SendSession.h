#pragma once
// One run of orvane-send: connect, send the packets (from the command line or
// standard input), print every packet received until none came for the timeout.

#include "PacketFramer.h"

#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>

class SendSession : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString host = QStringLiteral("127.0.0.1");
        quint16 port = 8701;
        int timeoutMs = 1000;
        bool checksum = false;
        QStringList packets; // empty: read standard input
    };

    SendSession(const Options &options, FILE *out, FILE *err, QObject *parent = nullptr);
    void start();

Q_SIGNALS:
    void finished(int exitCode);

private:
    void onConnected();
    void onReadyRead();
    void onSocketError();
    void onStdin();
    void sendPacket(const QString &packet);
    void inputDone();
    void finish(int code);

    Options FOptions;
    FILE *FOut;
    FILE *FErr;
    QTcpSocket FSocket;
    PacketFramer FFramer;
    QTimer FIdleTimer;
    QTimer FConnectTimer;
    QSocketNotifier *FStdin = nullptr;
    QByteArray FStdinBuffer;
    bool FInputDone = false;
    bool FFinished = false;
};

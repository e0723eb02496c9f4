#pragma once
// One run of orvane-send: connect, send the packets (from the command line or
// standard input) and print every packet received. The run ends once every
// answer the panel always gives (one per GetValue, GetTagColor and GetVersion
// command) has come and nothing was sent or received for the quiet time; an
// answer still due is waited for until nothing came for the timeout.

#include "CommandTable.h"
#include "PacketFramer.h"

#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

#include <array>
#include <cstdio>

class SendSession : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString host = QStringLiteral("127.0.0.1");
        quint16 port = 8701;
        int timeoutMs = 1000; // the most it waits for an answer still due
        int quietMs = 150;    // how long nothing must come before a run with no answer due ends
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
    void countCommands(const QString &packet);
    void countAnswer(const QString &packet);
    void endIfAnswered();
    void finish(int code);

    Options FOptions;
    FILE *FOut;
    FILE *FErr;
    QTcpSocket FSocket;
    PacketFramer FFramer;
    QTimer FIdleTimer;
    QTimer FConnectTimer;
    QTimer FQuietTimer;
    // Answers due, by command index, and whether a command was sent that the
    // panel may or may not answer (then only the quiet time ends the run).
    std::array<int, std::tuple_size_v<std::decay_t<decltype(CommandTable())>>> FDue{};
    int FDueTotal = 0;
    bool FMayAnswer = false;
    QSocketNotifier *FStdin = nullptr;
    QByteArray FStdinBuffer;
    bool FInputDone = false;
    bool FFinished = false;
};

#pragma once
// The remote commands of a panel: the protocol control's packets become commands
// that run on the panel model, and their answers go back through the control;
// the model's alarm packets go out through it too, through a bounded queue that
// keeps them, in order, while the peer cannot be reached. Needs no widget: a panel
// without a screen serves the protocol with this object alone.
//
// It takes the control's packets whole where it can (the packet handler, read
// in place) and its four events otherwise, both through one command collector,
// so a command sees the same name, parameters and source either way. Nothing
// it runs throws past it: an exception a command raises goes to the error
// handler (setErrorHandler), and the packet still counts as taken.

#include "AlarmPacketQueue.h"
#include "TCommandCollector.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <exception>
#include <functional>

class AlarmModel;
class PanelModel;
class TNexoCmdProtocol5X;

class RemoteCommands : public QObject
{
    Q_OBJECT
public:
    // Installs itself as the control's packet handler and listens to its events
    // and the model's alarm packets. Both outlive it.
    RemoteCommands(PanelModel &model, TNexoCmdProtocol5X &protocol, QObject *parent = nullptr);
    // Removes the packet handler: nothing the control receives reaches it now.
    ~RemoteCommands() override;
    RemoteCommands(const RemoteCommands &) = delete;
    RemoteCommands &operator=(const RemoteCommands &) = delete;

    // The control's four events, into the collector.
    void packetStart(const QString &source);
    void command(const QString &name);
    void value(const QString &name, const QString &value);
    void packetEnd(const QString &source);
    // A packet of one command and its values, run at once instead of through the
    // control's four events; false when it must take the events' way (several
    // commands, parameters before the command, a routing prefix, or events still
    // waiting: see TCommandCollector::Packet).
    bool packet(const QString &source, const QString &packet, QChar separator);
    // Packets the control offered since the start, whichever way they then ran.
    quint64 packetsReceived() const { return FPacketsReceived; }
    // Drops the parameters received so far; a pending command stays pending.
    void clearValues();

    // Runs the collector's current command on the model and answers source.
    void execute(const QString &source);
    void sendResponse(const QString &destination, const QString &responseName, const QString &parameters);
    // Sends an answer's body to the station that asked; one that cannot be sent
    // is logged by the control and dropped.
    void sendAnswer(const QString &destination, const QString &body);
    // Answers the control took for their stations since the start (dropped ones not).
    quint64 answersSent() const { return FAnswersSent; }
    // Queues a line's alarm packet for the default destination and hands it to
    // the control at once, behind those before it. A packet stays queued until it
    // is delivered; when one is not, the oldest is tried again (after 1 s, then up
    // to every 5 s, and at once when the peer connects) and, once delivered, the
    // rest follow in order. A full queue drops its oldest packets; the event
    // log counts them. A text the control refuses outright (too long) is dropped
    // with its log entry.
    void sendAlarmPacket(int index, const QString &text);
    const AlarmPacketQueue &alarmQueue() const { return FAlarmQueue; }

    // The alarm model that the alarm commands (AckAlarm, ShelveAlarm, UnshelveAlarm)
    // run on; without one they are answered as unknown commands. It outlives this object.
    void setAlarms(AlarmModel *alarms);

    // The command being received: ValueList, CommandPending, CurrentCommand, PacketSource.
    const TCommandCollector &collector() const { return FCollector; }

    // Commands beyond the six of the command table, added by the parts that run
    // them (the recorder's mark, for one). Adding a name the table knows does
    // nothing; a name matches as the table's do (ASCII case ignored, whole). run
    // gets the parameters and returns the answer's parameters ("Name=Result;"
    // each), sent under responseName. A packet named responseName is an answer
    // and gets none. Every other name is answered as before.
    using CommandRun = std::function<QString(const QList<ValueRec> &values)>;
    void addCommand(const QString &name, const QString &responseName, CommandRun run);
    void removeCommand(const QString &name);

    // Receives what a command threw; without one it is a warning on the log.
    using ErrorHandler = std::function<void(std::exception_ptr)>;
    void setErrorHandler(ErrorHandler handler);

private:
    template<class F>
    void guarded(F &&work);
    quint64 FPacketsReceived = 0;
    quint64 FAnswersSent = 0;
    void pumpAlarms();
    void alarmFate(quint64 seq, quint64 round, bool delivered);

    struct AddedCommand
    {
        QString name;
        QString responseName;
        CommandRun run;
    };
    // The added command named name, or null; true in isAnswer for its response name.
    const AddedCommand *addedCommand(const QString &name, bool &isAnswer) const;

    QList<AddedCommand> FAdded;
    PanelModel &FModel;
    TNexoCmdProtocol5X &FProtocol;
    TCommandCollector FCollector;
    ErrorHandler FErrorHandler;
    AlarmModel *FAlarms = nullptr;
    AlarmPacketQueue FAlarmQueue;
    // Every queued packet up to this one was handed to the control in this round;
    // a failure starts the next round, in which they are handed over again.
    quint64 FAlarmHandedThrough = 0;
    quint64 FAlarmRound = 1;
    // Since a failure, only the oldest packet is handed over until it is delivered.
    bool FAlarmProbing = false;
    bool FPumping = false;
    QTimer FAlarmRetry;
    int FAlarmRetryMs = 0;
};

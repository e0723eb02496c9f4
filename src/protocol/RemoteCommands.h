#pragma once
// The remote commands of a panel: the protocol control's packets become commands
// that run on the panel model, and their answers go back through the control;
// the model's alarm packets go out through it too. Needs no widget: a panel
// without a screen serves the protocol with this object alone.
//
// It takes the control's packets whole where it can (the packet handler, read
// in place) and its four events otherwise, both through one command collector,
// so a command sees the same name, parameters and source either way. Nothing
// it runs throws past it: an exception a command raises goes to the error
// handler (setErrorHandler), and the packet still counts as taken.

#include "TCommandCollector.h"

#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>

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
    // Drops the parameters received so far; a pending command stays pending.
    void clearValues();

    // Runs the collector's current command on the model and answers source.
    void execute(const QString &source);
    void sendResponse(const QString &destination, const QString &responseName, const QString &parameters);
    // Sends an answer's body to the station that asked; one that cannot be sent
    // is logged by the control and dropped.
    void sendAnswer(const QString &destination, const QString &body);
    // Sends a line's alarm packet to the default destination; one that cannot be
    // sent is in the control's event log and is otherwise dropped.
    void sendAlarmPacket(int index, const QString &text);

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
};

#pragma once
// Turns the protocol control's packet events into complete commands.
//
// A packet is announced as: packet start (source), command (name), values
// (name, value)..., packet end (source); one packet may carry several commands.
// A command runs, through the execute callback, when the next command arrives
// (with the packet start's source) or at packet end (with the packet end's
// source). While it runs, CurrentCommand() and ValueList() describe it.
//
// Beyond the plain event rules:
// - a packet end with no command pending runs nothing, so a stray packet end
//   never repeats an earlier command;
// - a packet start empties the parameter list, so values of a command whose
//   packet never ended never become parameters of the next one;
// - events raised while the callback runs (it may send packets, which can
//   deliver packets synchronously) are queued and handled after it returns, in
//   order, so the command being run always sees its own name and values;
// - if the callback throws, the command still counts as done (values cleared,
//   nothing pending) and the exception passes to the caller; queued events stay
//   queued and are handled with the next event.

#include "ValueRec.h"

#include <QList>
#include <QString>

#include <deque>
#include <functional>

class TCommandCollector
{
public:
    using ExecuteFunc = std::function<void(const QString &source)>;

    explicit TCommandCollector(ExecuteFunc execute = {});

    void setExecute(ExecuteFunc execute);

    void PacketStart(const QString &source);
    void Command(const QString &name);
    void Value(const QString &name, const QString &value);
    void PacketEnd(const QString &source);
    // Drops the parameters received so far; a pending command stays pending.
    void ClearValues();
    // A whole packet of one command and its values, handled exactly as its events
    // (packet start, command, values, packet end) would be, without raising them
    // one by one. Returns false and does nothing while events are queued or one is
    // being handled: the caller then raises the events, which queue behind those.
    bool Packet(const QString &source, const QString &command, QList<ValueRec> values);
    // As Packet(), for a command the caller runs itself: run takes the place of
    // the execute callback and reads the parameters itself (ValueList() stays empty).
    bool Run(const QString &source, const QString &command, const std::function<void()> &run);

    const QList<ValueRec> &ValueList() const { return FValueList; }
    bool CommandPending() const { return FCommandPending; }
    // The last command received; kept after it ran, replaced by the next one.
    const QString &CurrentCommand() const { return FCurrentCommand; }
    const QString &PacketSource() const { return FPacketSource; }

private:
    enum class EventKind { PacketStart, Command, Value, PacketEnd, ClearValues };
    struct Event
    {
        EventKind Kind;
        QString First;
        QString Second;
    };

    void post(Event event);
    // Handles what first does, then every event queued meanwhile, in order.
    template<class First>
    void dispatch(First &&first);
    void handle(const Event &event);
    void executePending(const QString &source);
    // Runs the pending command by run; done even when run throws.
    template<class F>
    void finishPending(F &&run);

    ExecuteFunc FExecute;
    QList<ValueRec> FValueList;
    bool FCommandPending = false;
    QString FCurrentCommand;
    QString FPacketSource;
    std::deque<Event> FQueue;
    bool FDispatching = false;
};

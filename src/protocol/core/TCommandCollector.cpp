#include "TCommandCollector.h"

#include <utility>

namespace {

// Assigns from unless to already holds the very same characters: an assignment
// costs two atomic reference counts even then.
void keep(QString &to, const QString &from)
{
    if (to.constData() != from.constData() || to.size() != from.size() || to.isNull() != from.isNull())
        to = from;
}

} // namespace

TCommandCollector::TCommandCollector(ExecuteFunc execute)
    : FExecute(std::move(execute))
{
}

void TCommandCollector::setExecute(ExecuteFunc execute)
{
    FExecute = std::move(execute);
}

void TCommandCollector::PacketStart(const QString &source)
{
    post({EventKind::PacketStart, source, {}});
}

void TCommandCollector::Command(const QString &name)
{
    post({EventKind::Command, name, {}});
}

void TCommandCollector::Value(const QString &name, const QString &value)
{
    post({EventKind::Value, name, value});
}

void TCommandCollector::PacketEnd(const QString &source)
{
    post({EventKind::PacketEnd, source, {}});
}

void TCommandCollector::ClearValues()
{
    post({EventKind::ClearValues, {}, {}});
}

template<class First>
void TCommandCollector::dispatch(First &&first)
{
    FDispatching = true;
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{FDispatching};
    first();
    while (!FQueue.empty()) {
        const Event next = std::move(FQueue.front());
        FQueue.pop_front();
        handle(next);
    }
}

template<class F>
void TCommandCollector::finishPending(F &&run)
{
    // Done even when the command throws: it must not run twice.
    struct Finish
    {
        TCommandCollector &c;
        ~Finish()
        {
            c.FValueList.clear();
            c.FCommandPending = false;
        }
    } finish{*this};
    run();
}

void TCommandCollector::post(Event event)
{
    if (FDispatching) {
        FQueue.push_back(std::move(event));
        return;
    }
    // With nothing waiting the event is handled at once; events left queued by a
    // callback that threw come before it. What the handling raises follows in order.
    dispatch([&] {
        if (FQueue.empty())
            handle(event);
        else
            FQueue.push_back(std::move(event));
    });
}

bool TCommandCollector::Run(const QString &source, const QString &command, const std::function<void()> &run)
{
    if (FDispatching || !FQueue.empty())
        return false;
    dispatch([&] {
        // Packet start and the command; its packet end runs it. A flood repeats
        // both: strings already held are kept rather than assigned again.
        keep(FPacketSource, source);
        keep(FCurrentCommand, command);
        FValueList.clear();
        FCommandPending = true;
        finishPending(run);
    });
    return true;
}

bool TCommandCollector::Packet(const QString &source, const QString &command, QList<ValueRec> values)
{
    return Run(source, command, [&] {
        // The list holds only this packet's values.
        FValueList = std::move(values);
        if (FExecute)
            FExecute(source);
    });
}

void TCommandCollector::handle(const Event &event)
{
    switch (event.Kind) {
    case EventKind::PacketStart:
        FPacketSource = event.First;
        FCommandPending = false;
        FValueList.clear();
        break;
    case EventKind::Command: {
        // The new command is recorded even when running the previous one throws.
        struct Record
        {
            TCommandCollector &c;
            const QString &name;
            ~Record()
            {
                c.FCurrentCommand = name;
                c.FCommandPending = true;
            }
        } record{*this, event.First};
        if (FCommandPending)
            executePending(FPacketSource);
        break;
    }
    case EventKind::Value:
        if (FCommandPending)
            FValueList.append({event.First, event.Second});
        break;
    case EventKind::PacketEnd:
        if (FCommandPending)
            executePending(event.First);
        break;
    case EventKind::ClearValues:
        FValueList.clear();
        break;
    }
}

void TCommandCollector::executePending(const QString &source)
{
    finishPending([&] {
        if (FExecute)
            FExecute(source);
    });
}

// Assembling the protocol control's events into commands, and answering them.
#include "CommandExecutor.h"
#include "CommandTable.h"
#include "ErrorGuard.h"
#include "PacketSplitter.h"
#include "Postrel.h"
#include "ResponsePacket.h"
#include "TNexoCmdProtocol5X.h"
#include "TfrmConfiguration.h"

#include <QVarLengthArray>

void TfrmConfiguration::NexoCmdProtocol2XPacketStart(const QString &Source)
{
    guarded(this, [&] { FCollector.PacketStart(Source); });
}

void TfrmConfiguration::NexoCmdProtocol2XCommand(const QString &Command)
{
    guarded(this, [&] { FCollector.Command(Command); });
}

void TfrmConfiguration::NexoCmdProtocol2XValue(const QString &Name, const QString &Value)
{
    guarded(this, [&] { FCollector.Value(Name, Value); });
}

void TfrmConfiguration::NexoCmdProtocol2XPacketEnd(const QString &Source)
{
    guarded(this, [&] { FCollector.PacketEnd(Source); });
}

bool TfrmConfiguration::NexoCmdProtocol2XPacket(const QString &Source, const QString &Packet, QChar Separator)
{
    if (PacketSplitter::startsWithDestination(Packet))
        return false; // a routing prefix: the splitter's rules, by the events
    // The packet read in place: one command first, then only its parameters.
    QStringView command;
    QVarLengthArray<ValueView, 8> values;
    const bool oneCommand =
        PacketSplitter::forEachPart(Packet, Separator, [&](bool isCommand, QStringView name, QStringView value) {
            if (isCommand != command.isNull())
                return false; // a second command, or a parameter before the first
            if (isCommand)
                command = name;
            else
                values.append({name, value});
            return true;
        });
    if (!oneCommand || command.isNull())
        return false;
    // A command that throws was taken all the same: it must not run again by the events.
    bool taken = true;
    guarded(this, [&] {
        // A flood repeats one command: its name as received is kept, not copied again.
        const QString &last = FCollector.CurrentCommand();
        const bool repeated = command == last;
        const QString fresh = repeated ? QString() : command.toString();
        const QString &name = repeated ? last : fresh;
        const CommandIndex index = LookupCommand(command);
        if (index == CommandIndex::SetValue || index == CommandIndex::GetValue) {
            // The two commands of a flood: run on the views, no string per part.
            const auto run = [&] {
                CommandExecutor executor(*FPanel, postrel::MaxSendQueueBytes);
                const std::optional<QString> body =
                    executor.runInPlace(index, std::span<const ValueView>(values.data(), size_t(values.size())));
                if (body && !body->isEmpty())
                    SendAnswer(Source, *body);
            };
            // By reference: the callback then needs no memory of its own.
            taken = FCollector.Run(Source, name, std::cref(run));
            return;
        }
        QList<ValueRec> list;
        list.reserve(values.size());
        for (const ValueView &v : values)
            list.append({v.Name.toString(), v.Value.toString()});
        taken = FCollector.Packet(Source, name, std::move(list));
    });
    return taken;
}

void TfrmConfiguration::ClearValues()
{
    FCollector.ClearValues();
}

void TfrmConfiguration::SendResponse(const QString &Destination, const QString &ResponseName, const QString &Parameters)
{
    SendAnswer(Destination, ResponseBody(ResponseName, Parameters));
}

void TfrmConfiguration::SendAnswer(const QString &Destination, const QString &Body)
{
    // The asking station is known: the answer goes straight to it, as
    // ResponsePacket's addressed text would, without being parsed again.
    try {
        NexoCmdProtocol5X->SendPacketTo(Destination, Body);
    } catch (const NexoError &) {
        // An answer that cannot be sent is logged by the control; the sender just gets none.
    }
}

void TfrmConfiguration::connectProtocolHandlers()
{
    FCollector.setExecute([this](const QString &source) { ExecuteCommand(source); });
    NexoCmdProtocol5X->setPacketHandler([this](const QString &source, const QString &packet, QChar separator) {
        return NexoCmdProtocol2XPacket(source, packet, separator);
    });
    connect(NexoCmdProtocol5X, &TNexoCmdProtocol5X::OnPacketStart, this,
            &TfrmConfiguration::NexoCmdProtocol2XPacketStart);
    connect(NexoCmdProtocol5X, &TNexoCmdProtocol5X::OnCommand, this, &TfrmConfiguration::NexoCmdProtocol2XCommand);
    connect(NexoCmdProtocol5X, &TNexoCmdProtocol5X::OnValue, this, &TfrmConfiguration::NexoCmdProtocol2XValue);
    connect(NexoCmdProtocol5X, &TNexoCmdProtocol5X::OnPacketEnd, this, &TfrmConfiguration::NexoCmdProtocol2XPacketEnd);
}

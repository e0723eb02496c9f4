// Assembling the protocol control's events into commands, and answering them.
#include "ErrorGuard.h"
#include "PacketSplitter.h"
#include "ResponsePacket.h"
#include "TNexoCmdProtocol5X.h"
#include "TfrmConfiguration.h"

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

bool TfrmConfiguration::NexoCmdProtocol2XPacket(const QString &Source, const SplitPacket &Packet)
{
    const std::vector<PacketPart> &parts = Packet.parts;
    if (parts.empty() || !parts.front().isCommand)
        return false;
    QList<ValueRec> values;
    values.reserve(qsizetype(parts.size()) - 1);
    for (auto part = parts.begin() + 1; part != parts.end(); ++part) {
        if (part->isCommand)
            return false; // several commands: each runs when the next arrives, as the events say
        values.append({part->name, part->value});
    }
    // A command that throws was taken all the same: it must not run again by the events.
    bool taken = true;
    guarded(this, [&] { taken = FCollector.Packet(Source, parts.front().name, std::move(values)); });
    return taken;
}

void TfrmConfiguration::ClearValues()
{
    FCollector.ClearValues();
}

void TfrmConfiguration::SendResponse(const QString &Destination, const QString &ResponseName,
                                     const QString &Parameters)
{
    // The asking station is known: the answer goes straight to it, as
    // ResponsePacket's addressed text would, without being parsed again.
    NexoCmdProtocol5X->SendPacketTo(Destination, ResponseBody(ResponseName, Parameters));
}

void TfrmConfiguration::connectProtocolHandlers()
{
    connectPanelModel();
    FCollector.setExecute([this](const QString &source) {
        try {
            ExecuteCommand(source);
        } catch (const NexoError &) {
            // An answer that cannot be sent is logged by the control; the sender just gets none.
        }
    });
    NexoCmdProtocol5X->setPacketHandler(
        [this](const QString &source, const SplitPacket &packet) { return NexoCmdProtocol2XPacket(source, packet); });
    connect(NexoCmdProtocol5X, &TNexoCmdProtocol5X::OnPacketStart, this,
            &TfrmConfiguration::NexoCmdProtocol2XPacketStart);
    connect(NexoCmdProtocol5X, &TNexoCmdProtocol5X::OnCommand, this, &TfrmConfiguration::NexoCmdProtocol2XCommand);
    connect(NexoCmdProtocol5X, &TNexoCmdProtocol5X::OnValue, this, &TfrmConfiguration::NexoCmdProtocol2XValue);
    connect(NexoCmdProtocol5X, &TNexoCmdProtocol5X::OnPacketEnd, this,
            &TfrmConfiguration::NexoCmdProtocol2XPacketEnd);
}

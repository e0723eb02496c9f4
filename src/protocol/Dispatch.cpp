// Assembling the protocol control's events into commands, and answering them.
#include "ErrorGuard.h"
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
    connect(NexoCmdProtocol5X, &TNexoCmdProtocol5X::OnPacketStart, this,
            &TfrmConfiguration::NexoCmdProtocol2XPacketStart);
    connect(NexoCmdProtocol5X, &TNexoCmdProtocol5X::OnCommand, this, &TfrmConfiguration::NexoCmdProtocol2XCommand);
    connect(NexoCmdProtocol5X, &TNexoCmdProtocol5X::OnValue, this, &TfrmConfiguration::NexoCmdProtocol2XValue);
    connect(NexoCmdProtocol5X, &TNexoCmdProtocol5X::OnPacketEnd, this,
            &TfrmConfiguration::NexoCmdProtocol2XPacketEnd);
}

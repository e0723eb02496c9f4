// The dialog's remote command members: the session's RemoteCommands does the work.
#include "ErrorGuard.h"
#include "PanelSession.h"
#include "RemoteCommands.h"
#include "TfrmConfiguration.h"

// An exception in this step, or in the command, value and end steps below, goes to the session's
// error handler and does not reach the caller.
void TfrmConfiguration::NexoCmdProtocol2XPacketStart(const QString &Source)
{
    FSession.commands().packetStart(Source);
}

void TfrmConfiguration::NexoCmdProtocol2XCommand(const QString &Command)
{
    FSession.commands().command(Command);
}

void TfrmConfiguration::NexoCmdProtocol2XValue(const QString &Name, const QString &Value)
{
    FSession.commands().value(Name, Value);
}

void TfrmConfiguration::NexoCmdProtocol2XPacketEnd(const QString &Source)
{
    FSession.commands().packetEnd(Source);
}

// False means the packet was not taken whole, for example because it starts with a routing prefix
// or holds two commands.
bool TfrmConfiguration::NexoCmdProtocol2XPacket(const QString &Source, const QString &Packet, QChar Separator)
{
    return FSession.commands().packet(Source, Packet, Separator);
}

void TfrmConfiguration::ClearValues()
{
    FSession.commands().clearValues();
}

// Works on the command and values collected so far, so those must have been delivered first.
void TfrmConfiguration::ExecuteCommand(const QString &Source)
{
    FSession.commands().execute(Source);
}

void TfrmConfiguration::SendResponse(const QString &Destination, const QString &ResponseName, const QString &Parameters)
{
    FSession.commands().sendResponse(Destination, ResponseName, Parameters);
}

// Body goes out as given. A NexoError while sending is swallowed, so the caller is not told.
void TfrmConfiguration::SendAnswer(const QString &Destination, const QString &Body)
{
    FSession.commands().sendAnswer(Destination, Body);
}

// Until this has run, a failing command is only logged as a warning.
void TfrmConfiguration::connectProtocolHandlers()
{
    // A command that fails while the dialog exists shows the standard error box over it.
    FSession.commands().setErrorHandler(
        [this](std::exception_ptr error) { guarded(this, [&] { std::rethrow_exception(error); }); });
}

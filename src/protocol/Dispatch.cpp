// Assembling the protocol control's events into commands, and answering them.
#include "TfrmConfiguration.h"

void TfrmConfiguration::NexoCmdProtocol2XPacketStart(const QString &) {}
void TfrmConfiguration::NexoCmdProtocol2XCommand(const QString &) {}
void TfrmConfiguration::NexoCmdProtocol2XValue(const QString &, const QString &) {}
void TfrmConfiguration::NexoCmdProtocol2XPacketEnd(const QString &) {}
void TfrmConfiguration::ClearValues() { FCollector.ClearValues(); }
void TfrmConfiguration::SendResponse(const QString &, const QString &, const QString &) {}
void TfrmConfiguration::connectProtocolHandlers() {}

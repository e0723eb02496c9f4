// The six remote commands.
#include "TfrmConfiguration.h"

void TfrmConfiguration::ExecuteCommand(const QString &) {}

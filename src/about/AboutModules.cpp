// The Configuration dialog's list of component modules.
#include "TfrmConfiguration.h"

void TfrmConfiguration::fillModuleList() {}

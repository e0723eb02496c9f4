// The Configuration dialog's list of component modules.
#include "OrvaneComponents.h"
#include "TVersionInfoView.h"
#include "TfrmConfiguration.h"

void TfrmConfiguration::fillModuleList()
{
    for (const OrvaneComponent &component : OrvaneComponents)
        VersionInfoView->AddModule(component.classId, component.name.toString());
}

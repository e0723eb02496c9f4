// The six remote commands: run by the executor on the panel model, answered here.
#include "CommandExecutor.h"
#include "PanelModel.h"
#include "Postrel.h"
#include "TFrameAbout.h"
#include "TfrmConfiguration.h"

#include <QLabel>

void TfrmConfiguration::ExecuteCommand(const QString &Source)
{
    // A copy: the list must stay as it is while the command runs, whatever it sends.
    const QList<ValueRec> values = FCollector.ValueList();
    CommandExecutor executor(*FPanel, postrel::MaxSendQueueBytes);
    if (const std::optional<CommandAnswer> answer = executor.run(FCollector.CurrentCommand(), values))
        SendResponse(Source, answer->ResponseName, answer->Parameters);
}

void TfrmConfiguration::connectPanelModel()
{
    // The answer options are settings, which their check boxes follow (connectSettingControls).
    FPanel->setVersionLine(FrameAbout->LabelVersion->text());
}

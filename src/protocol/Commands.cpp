// The six remote commands: run by the executor on the panel model, answered here.
#include "CommandExecutor.h"
#include "PanelModel.h"
#include "Postrel.h"
#include "TfrmConfiguration.h"

void TfrmConfiguration::ExecuteCommand(const QString &Source)
{
    // A copy: the list must stay as it is while the command runs, whatever it sends.
    const QList<ValueRec> values = FCollector.ValueList();
    CommandExecutor executor(*FPanel, postrel::MaxSendQueueBytes);
    if (const std::optional<CommandAnswer> answer = executor.run(FCollector.CurrentCommand(), values))
        SendResponse(Source, answer->ResponseName, answer->Parameters);
}

// Limits, stale values and trends on the value lines: the model's limit states,
// stale marks and histories onto the lines, the alarm packets out through the
// session's remote commands, and the trend windows.
#include "PanelModel.h"
#include "PanelSession.h"
#include "RemoteCommands.h"
#include "TfrmConfiguration.h"
#include "TfrmTrend.h"

#include <QPointer>

void TfrmConfiguration::ShowLimitColors()
{
    // The main window's lines follow the model's limit colours by themselves.
}

void TfrmConfiguration::CheckStaleLines()
{
    FSession.checkStaleLines();
}

void TfrmConfiguration::SendAlarmPacket(int Index, const QString &Text)
{
    FSession.commands().sendAlarmPacket(Index, Text);
}

TfrmTrend *TfrmConfiguration::OpenTrendWindow(int Index)
{
    if (Index < 0 || Index >= FPanel->lineCount())
        return nullptr;
    for (TfrmTrend *open : findChildren<TfrmTrend *>()) {
        if (open->line() == Index) {
            open->raise();
            open->activateWindow();
            return open;
        }
    }
    // A window of the dialog; the model it reads is the session's, which outlives it.
    auto *window = new TfrmTrend(FPanel, Index, this);
    window->show();
    return window;
}

void TfrmConfiguration::connectLimitHandlers()
{
    // The session runs the stale timer and sends the alarm packets.
    StaleTimer = FSession.staleTimer();
}

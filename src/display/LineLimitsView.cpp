// Limits, stale values and trends on the value lines: the model's limit states,
// stale marks and histories onto the lines, the alarm packets out through the
// protocol control, and the trend windows.
#include "PanelModel.h"
#include "PanelSession.h"
#include "TNexoCmdProtocol5X.h"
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

void TfrmConfiguration::SendAlarmPacket(int, const QString &Text)
{
    // A packet that cannot be sent is in the protocol control's event log; an
    // alarm must not stop the value that raised it with a message box.
    try {
        NexoCmdProtocol5X->SendPacket(Text);
    } catch (const std::exception &) {
    }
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
    // A window of the dialog, which owns the model it reads.
    auto *window = new TfrmTrend(FPanel, Index, this);
    window->show();
    return window;
}

void TfrmConfiguration::connectLimitHandlers()
{
    StaleTimer = FSession.staleTimer();
    connect(FPanel, &PanelModel::alarmPacket, this, &TfrmConfiguration::SendAlarmPacket);
}

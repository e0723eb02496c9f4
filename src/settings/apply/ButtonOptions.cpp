// The command buttons' own options: which buttons ask before they send, kept in
// a configuration section of their own.
#include "ButtonOptionsSection.h"
#include "ConfigurationDocument.h"
#include "PanelModel.h"
#include "PanelSession.h"
#include "TfrmConfiguration.h"
#include "TfrmMain.h"

#include <QListWidget>
#include <QSignalBlocker>

// Trims or extends the list at its end and then rewrites every row, instead of clearing it, so
// rows that remain keep their selection. Row i stands for button i throughout.
void TfrmConfiguration::ShowButtonOptions()
{
    // Setting a text or check state emits itemChanged. Unblocked, a new caption would send the
    // row's old check state to the panel before the new one is shown.
    const QSignalBlocker quiet(AskBeforeSendingList);
    const int count = FPanel->buttonCount();
    // takeItem hands ownership to the caller, hence the delete.
    while (AskBeforeSendingList->count() > count)
        delete AskBeforeSendingList->takeItem(AskBeforeSendingList->count() - 1);
    while (AskBeforeSendingList->count() < count) {
        auto *item = new QListWidgetItem(AskBeforeSendingList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    }
    for (int i = 0; i < count; ++i) {
        QListWidgetItem *item = AskBeforeSendingList->item(i);
        const QString caption = FPanel->button(i).Caption;
        // Numbers shown count from 1: button 0 captioned "Start" reads "1: Start", and without a
        // caption "Button 1".
        item->setText(caption.isEmpty() ? tr("Button %1").arg(i + 1) : tr("%1: %2").arg(i + 1).arg(caption));
        item->setCheckState(FPanel->buttonAsks(i) ? Qt::Checked : Qt::Unchecked);
    }
}

void TfrmConfiguration::connectButtonOptionHandlers()
{
    connect(AskBeforeSendingList, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        FPanel->setButtonAsks(AskBeforeSendingList->row(item), item->checkState() == Qt::Checked);
    });
    connect(FPanel, &PanelModel::buttonCountChanged, this, &TfrmConfiguration::ShowButtonOptions);
    connect(FPanel, &PanelModel::buttonChanged, this, &TfrmConfiguration::ShowButtonOptions);
    connect(FPanel, &PanelModel::buttonAsksChanged, this, &TfrmConfiguration::ShowButtonOptions);
    // The signals report later changes only, so the first filling is done here.
    ShowButtonOptions();
}

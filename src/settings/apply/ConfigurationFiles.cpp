// The forms' side of the configuration file: the sections of the lines and the
// grid editors, the questions before a file is replaced or overwritten, the
// message boxes for what the session's ConfigurationDocument reports, and the
// dialog's Load, Save and Revert.
#include "ConfigurationDocument.h"
#include "ErrorGuard.h"
#include "EventLog.h"
#include "LineLimitsSection.h"
#include "MessageBoxes.h"
#include "ModalRunner.h"
#include "MqttBridge.h"
#include "PanelModel.h"
#include "PanelSession.h"
#include "TNexoCmdProtocol5X.h"
#include "TNumira.h"
#include "TNumiraPanel.h"
#include "TTabulon2.h"
#include "TFileDialog.h"
#include "TfrmConfiguration.h"
#include "TfrmMain.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <utility>

bool TfrmMain::ApplyComponentConfigurations()
{
    document().applySections();
    return true;
}

bool TfrmMain::LoadConfigurationFile()
{
    return document().load();
}

void TfrmMain::reloadConfigurationFile()
{
    // Before the start-up sequence there is nothing to reload: it reads the file itself.
    if (!FStartedUp || FClosed || !FConfiguration)
        return;
    const ConfigurationDocument::Reload reload = document().reload([this] { BuildConfiguration(); },
                                                                   [this] { ApplyConfiguration(); });
    logFileEvent(!reload.reloaded, reload.text);
    if (!reload.reloaded)
        qWarning("%s", qUtf8Printable(reload.text));
}

bool TfrmMain::WriteConfigurationFile()
{
    return document().write();
}

bool TfrmMain::saveAtClose()
{
    return FSession.saveAtClose(collectSettings());
}

bool TfrmMain::saveBeforeLoad(const QString &next)
{
    const ConfigurationDocument &file = document();
    if (!FStartedUp || file.fileName().isEmpty())
        return true;
    BuildConfiguration();
    if (file.fileHoldsStore())
        return true;
    // Closing leaves a file it could not read in full alone; here the user decides.
    if (!FConfiguration->FPanel->settings().AutoSave || file.rejected()) {
        const MessageBoxes::Answer answer =
            MessageBoxes::show({MessageBoxes::Kind::Confirmation,
                                tr("The panel has changes that are not saved to %1. Save them before %2 is loaded?")
                                    .arg(file.fileName(), next),
                                {MessageBoxes::Answer::Yes, MessageBoxes::Answer::No, MessageBoxes::Answer::Cancel},
                                std::nullopt,
                                FConfiguration});
        if (answer != MessageBoxes::Answer::Yes)
            return answer == MessageBoxes::Answer::No;
    }
    return saveAtClose();
}

void TfrmMain::logFileEvent(bool error, const QString &text)
{
    FSession.logFileEvent(error, text);
}

void TfrmMain::reportFileError(const QString &text)
{
    document().report(text);
}

void TfrmMain::showFileError(const QString &text)
{
    // Nobody is there to answer a box when a session or service manager ends the run.
    if (FSessionEnding) {
        qWarning("%s", qUtf8Printable(text));
        return;
    }
    MessageBoxes::showError(this, text);
}

void TfrmMain::LoadAndApplyConfigurationFile()
{
    document().store().Clear();
    LoadConfigurationFile();
    ApplyComponentConfigurations();
    ApplyConfiguration();
}

namespace {

// Both file dialogs open where the panel's file is, with its name filled in.
void startAt(QFileDialog *dialog, const QString &file)
{
    if (file.isEmpty()) {
        dialog->setDirectory(QDir::currentPath());
        return;
    }
    const QFileInfo info(file);
    dialog->setDirectory(info.absolutePath());
    dialog->selectFile(info.fileName());
}

} // namespace

void TfrmConfiguration::btnLoadARXClick()
{
    guarded(this, [this] {
        ConfigurationDocument &file = FSession.document();
        QFileDialog *open = OpenDialog->dialog();
        startAt(open, file.fileName());
        if (!ModalRunner::run(open) || open->selectedFiles().isEmpty())
            return;
        const QString chosen = open->selectedFiles().first();
        bool fromDefaults = true;
        if (!QFileInfo::exists(chosen)) {
            const MessageBoxes::Answer answer = MessageBoxes::show(
                {MessageBoxes::Kind::Confirmation,
                 tr("The file %1 does not exist; the panel's next save creates it. Create it from the current "
                    "panel (Yes) or from the defaults (No)?")
                     .arg(chosen),
                 {MessageBoxes::Answer::Yes, MessageBoxes::Answer::No, MessageBoxes::Answer::Cancel},
                 std::nullopt,
                 this});
            if (answer == MessageBoxes::Answer::Cancel)
                return;
            fromDefaults = answer == MessageBoxes::Answer::No;
        }
        if (!FMain->saveBeforeLoad(chosen))
            return;
        if (!fromDefaults) {
            // The panel stays as it is and becomes that file's, which is not there yet.
            file.adoptNewFile(chosen);
            return;
        }
        file.setFileName(chosen);
        FMain->LoadAndApplyConfigurationFile();
    });
    ShowFileState();
}

void TfrmConfiguration::btnSaveARXClick()
{
    guarded(this, [this] {
        ConfigurationDocument &file = FSession.document();
        QFileDialog *save = SaveDialog->dialog();
        startAt(save, file.fileName());
        if (!ModalRunner::run(save) || save->selectedFiles().isEmpty())
            return;
        file.setFileName(save->selectedFiles().first());
        FMain->BuildConfiguration();
        if (FMain->WriteConfigurationFile()) {
            // The user chose to write this file: it is theirs to overwrite from now on.
            file.setRejected(false);
        } else {
            FMain->reportFileError(file.saveFailedText(file.lastWriteError()));
        }
    });
    ShowFileState();
}

void TfrmConfiguration::btnRevertARXClick()
{
    guarded(this, [this] {
        const QString file = FSession.document().fileName();
        if (file.isEmpty() || !QFileInfo::exists(file))
            return;
        const MessageBoxes::Answer answer =
            MessageBoxes::show({MessageBoxes::Kind::Confirmation,
                                tr("Drop the changes not saved to %1 and load that file again?").arg(file),
                                {MessageBoxes::Answer::Yes, MessageBoxes::Answer::No},
                                std::nullopt,
                                this});
        if (answer != MessageBoxes::Answer::Yes)
            return;
        FMain->LoadAndApplyConfigurationFile();
    });
    ShowFileState();
}

void TfrmConfiguration::showFileName()
{
    const QString &name = FSession.document().fileName();
    const QString file = name.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath());
    ConfigFileEdit->setText(file.isEmpty() ? tr("(none: the panel was started without one)") : file);
    ConfigFileEdit->setCursorPosition(0);
    AboutFileLabel->setText(file.isEmpty() ? tr("No configuration file") : tr("Configuration file: %1").arg(file));
}

void TfrmConfiguration::ShowFileState()
{
    FileStateTimer->stop();
    showFileName();
    const QString file = FSession.document().fileName();
    // Before the start-up sequence the store holds no more than the defaults.
    bool modified = false;
    QString state;
    if (file.isEmpty() || !FMain->FStartedUp) {
        // Nothing to compare with.
    } else if (!QFileInfo::exists(file)) {
        modified = true;
        state = tr("Not saved yet: the file does not exist.");
    } else {
        try {
            FMain->BuildConfiguration();
            modified = !FSession.document().fileHoldsStore();
        } catch (const std::exception &) {
            modified = true; // what cannot be built cannot be in the file
        }
        state = modified ? tr("Modified: the panel differs from the file.") : tr("The panel is as the file holds it.");
    }
    ModifiedLabel->setText(state);
    btnRevertARX->setEnabled(modified && QFileInfo::exists(file));
    setWindowTitle(modified ? tr("Configuration *") : tr("Configuration"));
}

void TfrmConfiguration::ScheduleFileStateCheck()
{
    if (isVisible())
        FileStateTimer->start();
}

void TfrmConfiguration::connectFileHandlers()
{
    connect(btnLoadARX, &QPushButton::clicked, this, &TfrmConfiguration::btnLoadARXClick);
    connect(btnSaveARX, &QPushButton::clicked, this, &TfrmConfiguration::btnSaveARXClick);
    connect(btnRevertARX, &QPushButton::clicked, this, &TfrmConfiguration::btnRevertARXClick);

    // Building the configuration costs a pass over every line: once edits pause,
    // not once per keystroke, and never for a value received.
    FileStateTimer = new QTimer(this);
    FileStateTimer->setSingleShot(true);
    FileStateTimer->setInterval(300);
    connect(FileStateTimer, &QTimer::timeout, this, &TfrmConfiguration::ShowFileState);
    const auto schedule = [this] { ScheduleFileStateCheck(); };
    connect(FPanel, &PanelModel::titleChanged, this, schedule);
    connect(FPanel, &PanelModel::titleShownChanged, this, schedule);
    connect(FPanel, &PanelModel::windowTitleChanged, this, schedule);
    connect(FPanel, &PanelModel::titleFontChanged, this, schedule);
    connect(FPanel, &PanelModel::linesFontChanged, this, schedule);
    connect(FPanel, &PanelModel::buttonFontChanged, this, schedule);
    connect(FPanel, &PanelModel::backgroundColorChanged, this, schedule);
    connect(FPanel, &PanelModel::buttonChanged, this, schedule);
    connect(FPanel, &PanelModel::buttonCountChanged, this, schedule);
    connect(FPanel, &PanelModel::lineCountChanged, this, schedule);
    connect(FPanel, &PanelModel::optionsChanged, this, schedule);
    connect(FPanel, &PanelModel::settingChanged, this, schedule);
    connect(FPanel, &PanelModel::limitColorsChanged, this, schedule);
    connect(FPanel, &PanelModel::lineChanged, this, [this](int, PanelModel::LinePart what) {
        using Part = PanelModel::LinePart;
        if (what == Part::Caption || what == Part::Dimension || what == Part::Format || what == Part::Limits)
            ScheduleFileStateCheck();
    });
    connect(NexoCmdProtocol5X, &TNexoCmdProtocol5X::settingsChanged, this, schedule);
    connect(FMqtt, &MqttBridge::settingsChanged, this, schedule);
}

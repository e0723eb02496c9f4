// Loading and saving configuration files, and the hosted controls' own
// configurations inside the store.
#include "ArxXInifile.h"
#include "ConfigurationText.h"
#include "ErrorGuard.h"
#include "MessageBoxes.h"
#include "ModalRunner.h"
#include "TNexoCmdProtocol5X.h"
#include "TNumira.h"
#include "TNumiraPanel.h"
#include "TTabulon2.h"
#include "TfrmConfiguration.h"
#include "TfrmMain.h"

#include <QDir>
#include <QFileDialog>
#include <QPushButton>

#include <array>
#include <utility>

namespace {

const QString RootName = QStringLiteral("Orvane");
// Saving names the protocol control's section after its own bag; older files carry
// the section under the previous name, which loading still accepts.
const QString ProtocolSection = QStringLiteral("NexoCmdProtocol5");
const QString OlderProtocolSection = QStringLiteral("NexoCmdProtocol4");
const QString GridBag = QStringLiteral("Tabulon2X");
const QString LineBag = QStringLiteral("Numira");

// The three grid editors in the order they are loaded and saved, with their sections.
std::array<std::pair<QString, TTabulon2 *>, 3> grids()
{
    return {{{QStringLiteral("CaptionsTabulon"), frmConfiguration->CaptionsTabulon},
             {QStringLiteral("ButtonsTabulon"), frmConfiguration->ButtonsTabulon},
             {QStringLiteral("FormatStringsTabulon"), frmConfiguration->FormatStringsTabulon}}};
}

} // namespace

bool TfrmMain::ApplyComponentConfigurations()
{
    if (!Store->SectionNames(QString()))
        return true;
    for (const QString &section : {ProtocolSection, OlderProtocolSection}) {
        if (Store->SectionExists(section)) {
            frmConfiguration->NexoCmdProtocol5X->setConfigXML(Store->GetSectionXml(QString(), section));
            break;
        }
    }
    for (const auto &[section, grid] : grids()) {
        if (!Store->SectionExists(section))
            Store->AddSection(QString(), section);
        grid->setConfigXML(Store->GetSectionXml(section, GridBag));
    }
    return true;
}

bool TfrmMain::LoadConfigurationFile()
{
    const ConfigurationRead read = ReadConfigurationText(ConfigFile);
    FConfigFileRejected = false;
    switch (read.status) {
    case ConfigurationRead::Status::Missing:
        return true;
    case ConfigurationRead::Status::Unreadable:
        FConfigFileRejected = true;
        reportFileError(tr("The configuration file %1 cannot be read: %2. The panel runs with the defaults and "
                           "will not overwrite that file when it closes.")
                            .arg(ConfigFile, read.error));
        return false;
    case ConfigurationRead::Status::Ok:
        break;
    }
    if (read.text.isEmpty())
        return true;
    try {
        Store->SetArxXml(read.text);
    } catch (const ArxError &e) {
        FConfigFileRejected = true;
        reportFileError(tr("The configuration file %1 is not a valid configuration (line %2, column %3): %4. "
                           "The panel runs with the defaults and will not overwrite that file when it closes.")
                            .arg(ConfigFile)
                            .arg(e.line())
                            .arg(e.column())
                            .arg(e.message()));
        return false;
    }
    return true;
}

void TfrmMain::BuildConfiguration()
{
    Store->Clear();
    Store->SetName(RootName);
    CollectConfiguration();
    Store->PutSectionXml(QString(), frmConfiguration->NexoCmdProtocol5X->ConfigXML());
    for (const auto &[section, grid] : grids()) {
        const QString text = grid->ConfigXML();
        if (!Store->SectionExists(section))
            Store->AddSection(QString(), section);
        Store->PutSectionXml(section, text);
    }
    for (int n = 1; n <= LineCount; ++n) {
        const QString text = LinePanels[n - 1]->NX->ConfigXML();
        const QString section = LineBag + QString::number(n);
        if (!Store->SectionExists(section))
            Store->AddSection(QString(), section);
        Store->PutSectionXml(section, text);
    }
}

bool TfrmMain::WriteConfigurationFile()
{
    const std::optional<QString> failure = WriteConfigurationText(ConfigFile, Store->GetXml());
    FLastFileError = failure.value_or(QString());
    return !failure;
}

void TfrmMain::saveAtClose()
{
    QString failure;
    try {
        BuildConfiguration();
        if (!WriteConfigurationFile())
            failure = FLastFileError;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty())
        reportFileError(tr("The configuration could not be saved to %1: %2").arg(ConfigFile, failure));
}

void TfrmMain::reportFileError(const QString &text)
{
    // Nobody is there to answer a box when a session or service manager ends the run.
    if (FSessionEnding) {
        qWarning("%s", qUtf8Printable(text));
        return;
    }
    MessageBoxes::showError(this, text);
}

void TfrmConfiguration::btnLoadARXClick()
{
    guarded(this, [this] {
        OpenDialog->setDirectory(QDir::currentPath());
        if (!ModalRunner::run(OpenDialog) || OpenDialog->selectedFiles().isEmpty())
            return;
        frmMain->ConfigFile = OpenDialog->selectedFiles().first();
        frmMain->Store->Clear();
        frmMain->LoadConfigurationFile();
        frmMain->ApplyComponentConfigurations();
        frmMain->ApplyConfiguration();
    });
}

void TfrmConfiguration::btnSaveARXClick()
{
    guarded(this, [this] {
        SaveDialog->setDirectory(QDir::currentPath());
        SaveDialog->selectFile(frmMain->ConfigFile);
        if (!ModalRunner::run(SaveDialog) || SaveDialog->selectedFiles().isEmpty())
            return;
        frmMain->ConfigFile = SaveDialog->selectedFiles().first();
        frmMain->BuildConfiguration();
        if (frmMain->WriteConfigurationFile()) {
            // The user chose to write this file: it is theirs to overwrite from now on.
            frmMain->FConfigFileRejected = false;
        } else {
            frmMain->reportFileError(
                tr("The configuration could not be saved to %1: %2").arg(frmMain->ConfigFile, frmMain->FLastFileError));
        }
    });
}

void TfrmConfiguration::connectFileHandlers()
{
    connect(btnLoadARX, &QPushButton::clicked, this, &TfrmConfiguration::btnLoadARXClick);
    connect(btnSaveARX, &QPushButton::clicked, this, &TfrmConfiguration::btnSaveARXClick);
}

// Loading and saving configuration files, and the hosted controls' own
// configurations inside the store.
#include "ARXAccess.h"
#include "ArxXInifile.h"
#include "ButtonOptionsSection.h"
#include "ConfigurationText.h"
#include "ErrorGuard.h"
#include "EventLog.h"
#include "LineLimitsSection.h"
#include "MessageBoxes.h"
#include "ModalRunner.h"
#include "MqttBridge.h"
#include "MqttSettings.h"
#include "PanelModel.h"
#include "PanelSession.h"
#include "PanelSettings.h"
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
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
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
std::array<std::pair<QString, TTabulon2 *>, 3> grids(const TfrmConfiguration *d)
{
    return {{{QStringLiteral("CaptionsTabulon"), d->CaptionsTabulon},
             {QStringLiteral("ButtonsTabulon"), d->ButtonsTabulon},
             {QStringLiteral("FormatStringsTabulon"), d->FormatStringsTabulon}}};
}

} // namespace

bool TfrmMain::ApplyComponentConfigurations()
{
    // A section a control refuses leaves that control as it was; the others still
    // load, and the file, not fully used, is kept from the close-time save.
    QStringList refused;
    const auto apply = [&refused](const QString &section, const auto &set) {
        try {
            set();
        } catch (const std::exception &e) {
            refused.append(tr("section %1: %2").arg(section, QString::fromUtf8(e.what())));
        }
    };
    // The bridge starts off; a file without its section, or with one refused, leaves it off.
    TfrmConfiguration *d = FConfiguration;
    d->FMqtt->setSettings(MqttSettings{});
    d->FMqttSectionRead = Store->SectionExists(QString(), MqttSettings::SectionName) != 0;
    if (d->FMqttSectionRead) {
        apply(MqttSettings::SectionName, [&] {
            const MqttSettings s = mqttSettingsFromBag(Store->GetSectionXml(QString(), MqttSettings::SectionName));
            if (const std::optional<QString> problem = d->FMqtt->setSettings(s))
                throw std::runtime_error(problem->toStdString());
        });
    }
    if (!Store->SectionNames(QString())) {
        reportRefused(refused);
        return true;
    }
    for (const QString &section : {ProtocolSection, OlderProtocolSection}) {
        if (Store->SectionExists(section)) {
            apply(section, [&] { d->NexoCmdProtocol5X->setConfigXML(Store->GetSectionXml(QString(), section)); });
            break;
        }
    }
    for (const auto &[section, grid] : grids(d)) {
        if (!Store->SectionExists(section))
            Store->AddSection(QString(), section);
        apply(section,
              [&, &section = section, grid = grid] { grid->setConfigXML(Store->GetSectionXml(section, GridBag)); });
    }
    reportRefused(refused);
    return true;
}

void TfrmMain::reportRefused(const QStringList &refused)
{
    if (refused.isEmpty())
        return;
    FConfigFileRejected = true;
    if (FReloadProblems) {
        FReloadProblems->append(refused);
        return;
    }
    reportFileError(tr("Parts of the configuration file %1 could not be used and keep their defaults; the panel "
                       "will not overwrite that file when it closes. %2.")
                        .arg(ConfigFile, refused.join(QStringLiteral("; "))));
}

bool TfrmMain::LoadConfigurationFile()
{
    return loadConfigurationRead(ReadConfigurationText(ConfigFile));
}

bool TfrmMain::loadConfigurationRead(const ConfigurationRead &read)
{
    FConfigFileRejected = false;
    FConfigFileStamp = read.stamp;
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
    // The run holds a value outside its range to the nearest bound; saving that
    // at close would rewrite the user's number, and with a line count, drop lines.
    const QStringList unreadable = UnreadableSettings(*Store);
    const QStringList outOfRange = OutOfRangeSettings(*Store);
    if (unreadable.isEmpty() && outOfRange.isEmpty())
        return true;
    FConfigFileRejected = true;
    QString what;
    if (outOfRange.isEmpty()) {
        what = tr("holds values that cannot be read; the panel uses their defaults");
    } else if (unreadable.isEmpty()) {
        what = tr("holds values outside their ranges; the panel uses the nearest valid values");
    } else {
        what = tr("holds values that cannot be read and values outside their ranges; the panel uses the defaults "
                  "of the first and the nearest valid values of the others,");
    }
    reportFileError(tr("The configuration file %1 %2 and will not overwrite that file when it closes. %3.")
                        .arg(ConfigFile, what, (unreadable + outOfRange).join(QStringLiteral("; "))));
    return true;
}

std::optional<QString> TfrmMain::reloadRefusal(const ConfigurationRead &read) const
{
    switch (read.status) {
    case ConfigurationRead::Status::Missing:
        return tr("the file does not exist");
    case ConfigurationRead::Status::Unreadable:
        return read.error;
    case ConfigurationRead::Status::Ok:
        break;
    }
    // Most often a tool that has not finished writing it.
    if (read.text.isEmpty())
        return tr("the file is empty");
    TArxXInifile probe(RootName);
    try {
        probe.SetArxXml(read.text);
    } catch (const ArxError &e) {
        // The bag's own messages start with the place they name.
        if (e.line() == 0 || e.message().startsWith(QStringLiteral("Line %1,").arg(e.line())))
            return e.message();
        return tr("line %1, column %2: %3").arg(e.line()).arg(e.column()).arg(e.message());
    }
    const QStringList unreadable = UnreadableSettings(probe);
    if (!unreadable.isEmpty())
        return unreadable.join(QStringLiteral("; "));
    return std::nullopt;
}

void TfrmMain::reloadConfigurationFile()
{
    // Before the start-up sequence there is nothing to reload: it reads the file itself.
    if (!FStartedUp || FClosed || !FConfiguration)
        return;
    const auto refuse = [this](const QString &why) {
        const QString text =
            tr("The configuration file %1 was not reloaded: %2. The panel runs on as it was.").arg(ConfigFile, why);
        logFileEvent(true, text);
        qWarning("%s", qUtf8Printable(text));
    };
    if (ConfigFile.isEmpty()) {
        refuse(tr("the panel was started without one"));
        return;
    }
    try {
        const ConfigurationRead read = ReadConfigurationText(ConfigFile);
        if (const std::optional<QString> why = reloadRefusal(read)) {
            refuse(*why);
            return;
        }
        // What runs now, to go back to when a control or a limit refuses its part.
        BuildConfiguration();
        const QString running = Store->GetXml();
        const bool wasRejected = FConfigFileRejected;
        const FileStamp wasStamp = FConfigFileStamp;
        const auto apply = [this](const auto &load) {
            FReloadProblems.emplace();
            Store->Clear();
            load();
            ApplyComponentConfigurations();
            ApplyConfiguration();
            return *std::exchange(FReloadProblems, std::nullopt);
        };
        const QStringList problems = apply([&] { loadConfigurationRead(read); });
        if (!FConfigFileRejected) {
            logFileEvent(false, tr("The configuration file %1 was reloaded.").arg(ConfigFile));
            return;
        }
        apply([&] { Store->SetArxXml(running); });
        FConfigFileRejected = wasRejected;
        FConfigFileStamp = wasStamp;
        refuse(problems.isEmpty() ? tr("parts of it could not be used") : problems.join(QStringLiteral("; ")));
    } catch (const std::exception &e) {
        FReloadProblems.reset();
        refuse(QString::fromUtf8(e.what()));
    }
}

void TfrmMain::BuildConfiguration()
{
    // Built beside the current store, which stays whole when anything fails.
    std::unique_ptr<TArxXInifile> previous = std::move(Store);
    Store = std::make_unique<TArxXInifile>(RootName);
    try {
        CollectConfiguration();
        const auto put = [this](const QString &path, const QString &section, const auto &configuration) {
            QString text;
            try {
                text = configuration();
            } catch (const ArxError &e) {
                throw ArxError(tr("section %1: %2").arg(section, e.message()));
            }
            if (!path.isEmpty() && !Store->SectionExists(path))
                Store->AddSection(QString(), path);
            Store->PutSectionXml(path, text);
        };
        const TfrmConfiguration *d = FConfiguration;
        put(QString(), ProtocolSection, [d] { return d->NexoCmdProtocol5X->ConfigXML(); });
        for (const auto &[section, grid] : grids(d))
            put(section, section, [grid = grid] { return grid->ConfigXML(); });
        const PanelModel &model = FSession.model();
        for (int n = 1; n <= model.lineCount(); ++n) {
            const QString section = LineBag + QString::number(n);
            put(section, section, [&model, n] { return model.lineConfig(n - 1).configXml(); });
        }
        // Only a panel that uses the bridge, or whose file had its section, gets one.
        const MqttSettings &mqtt = d->FMqtt->settings();
        if (d->FMqttSectionRead || mqtt != MqttSettings{})
            put(QString(), MqttSettings::SectionName, [&mqtt] { return mqttSettingsToBag(mqtt); });
        // Only a panel that uses limits, stale times, trends or other colours has the section.
        const QString limits = LimitsSectionXml(*d->FPanel);
        if (!limits.isEmpty())
            put(QString(), LimitsSectionName, [&limits] { return limits; });
        // Only a panel with a button that asks before sending has this one.
        const QString buttonOptions = ButtonOptionsXml(*d->FPanel);
        if (!buttonOptions.isEmpty())
            put(QString(), ButtonOptionsSectionName, [&buttonOptions] { return buttonOptions; });
        keepUnknown(*previous);
    } catch (...) {
        Store = std::move(previous);
        throw;
    }
}

void TfrmMain::keepUnknown(const TArxXInifile &previous)
{
    // What this program does not know is written back as it was read, after what
    // it knows, so a newer version's or another tool's settings survive.
    static const QRegularExpression lineSection(QStringLiteral("^Numira[1-9][0-9]*$"));
    const QString root;
    for (const QString &name : previous.PropertyNames(root).value_or(QStringList())) {
        const bool known = std::any_of(SettingKeys().begin(), SettingKeys().end(),
                                       [&name](const SettingKey &k) { return k.name == name; });
        if (!known && Store->PropertyExists(root, name) == 0)
            Store->CopyProperty(previous, root, name);
    }
    const auto gridSections = grids(FConfiguration);
    for (const QString &name : previous.SectionNames(root).value_or(QStringList())) {
        const bool known = name == ProtocolSection || name == OlderProtocolSection || name == LimitsSectionName
                           || name == ButtonOptionsSectionName
                           || std::any_of(gridSections.begin(), gridSections.end(),
                                          [&name](const auto &g) { return g.first == name; })
                           || lineSection.match(name).hasMatch();
        if (!known && Store->SectionExists(root, name) == 0)
            Store->CopySection(previous, root, name);
    }
    // Line sections are judged against the count previous was loaded or built with.
    PanelSettings previousSettings = PanelSettings::from(previous);
    previousSettings.holdToRanges();
    KeepUnknownLimitsSettings(*Store, previous, previousSettings.NoOfLines);
    KeepUnknownButtonOptions(*Store, previous, previousSettings.NoOfButtons);
}

bool TfrmMain::WriteConfigurationFile()
{
    std::optional<QString> failure;
    try {
        failure = WriteConfigurationText(ConfigFile, Store->GetXml(), &FConfigFileStamp);
    } catch (const ArxError &e) {
        failure = e.message();
    }
    FLastFileError = failure.value_or(QString());
    return !failure;
}

bool TfrmMain::saveAtClose()
{
    QString failure;
    try {
        BuildConfiguration();
        if (const std::optional<QString> change = ChangeSince(FConfigFileStamp, ConfigFile))
            return keepChangedFile(*change);
        if (WriteConfigurationFile())
            return true;
        failure = FLastFileError;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    reportFileError(tr("The configuration could not be saved to %1: %2").arg(ConfigFile, failure));
    return false;
}

bool TfrmMain::saveBeforeLoad(const QString &next)
{
    if (!FStartedUp || ConfigFile.isEmpty())
        return true;
    BuildConfiguration();
    if (FileHoldsText(ConfigFile, Store->GetXml()))
        return true;
    // Closing leaves a file it could not read in full alone; here the user decides.
    if (!FConfiguration->FPanel->settings().AutoSave || FConfigFileRejected) {
        const MessageBoxes::Answer answer = MessageBoxes::show(
            {MessageBoxes::Kind::Confirmation,
             tr("The panel has changes that are not saved to %1. Save them before %2 is loaded?").arg(ConfigFile, next),
             {MessageBoxes::Answer::Yes, MessageBoxes::Answer::No, MessageBoxes::Answer::Cancel},
             std::nullopt,
             FConfiguration});
        if (answer != MessageBoxes::Answer::Yes)
            return answer == MessageBoxes::Answer::No;
    }
    return saveAtClose();
}

bool TfrmMain::keepChangedFile(const QString &change)
{
    const BesideWrite beside = WriteConfigurationTextBeside(ConfigFile, Store->GetXml());
    const QString kept = tr("The configuration file %1 was changed by another program while the panel ran (%2); "
                            "the panel left it as it is")
                             .arg(ConfigFile, change);
    const QString text =
        beside.error
            ? tr("%1, and its own state could not be saved beside it (%2): %3.").arg(kept, beside.path, *beside.error)
            : tr("%1 and saved its own state to %2.").arg(kept, beside.path);
    logFileEvent(true, text);
    reportFileError(text);
    return !beside.error;
}

void TfrmMain::logFileEvent(bool error, const QString &text)
{
    if (FConfiguration)
        FConfiguration->NexoCmdProtocol5X->eventLog()->append(error ? EventLogEntry::Direction::Error
                                                                    : EventLogEntry::Direction::Info,
                                                              tr("Configuration"), text);
}

void TfrmMain::reportFileError(const QString &text)
{
    if (FReloadProblems) {
        FReloadProblems->append(text);
        return;
    }
    // Nobody is there to answer a box when a session or service manager ends the run.
    if (FSessionEnding) {
        qWarning("%s", qUtf8Printable(text));
        return;
    }
    MessageBoxes::showError(this, text);
}

void TfrmMain::LoadAndApplyConfigurationFile()
{
    Store->Clear();
    LoadConfigurationFile();
    ApplyComponentConfigurations();
    ApplyConfiguration();
}

void TfrmConfiguration::reportUnusedSection(const QString &text, const QStringList &errors)
{
    // Those settings were not used: saving them at close would lose the user's text.
    FMain->FConfigFileRejected = true;
    if (FMain->FReloadProblems) {
        FMain->FReloadProblems->append(errors);
        return;
    }
    const QString whole = text.arg(FMain->ConfigFile, errors.join(QStringLiteral("; ")));
    // Dropped with the window if it goes first.
    TfrmMain *window = FMain;
    QMetaObject::invokeMethod(
        window, [window, whole] { window->reportFileError(whole); }, Qt::QueuedConnection);
}

void TfrmConfiguration::ApplyLineLimits()
{
    const LimitsSectionRead read = ReadLimitsSection(*FMain->Store, *FPanel);
    FPanel->setLimitColors(read.WarningColor, read.AlarmColor);
    for (int i = 0; i < FPanel->lineCount(); ++i)
        FPanel->setLimits(i, read.Lines[size_t(i)]);
    if (!read.Errors.isEmpty())
        reportUnusedSection(tr("Some limits in the configuration file %1 could not be used, and the panel will not "
                               "overwrite that file when it closes: %2."),
                            read.Errors);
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
        QFileDialog *open = OpenDialog->dialog();
        startAt(open, FMain->ConfigFile);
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
        FMain->ConfigFile = chosen;
        if (!fromDefaults) {
            // The panel stays as it is and becomes that file's, which is not there yet.
            FMain->FConfigFileRejected = false;
            FMain->FConfigFileStamp = FileStamp{};
            return;
        }
        FMain->LoadAndApplyConfigurationFile();
    });
    ShowFileState();
}

void TfrmConfiguration::btnSaveARXClick()
{
    guarded(this, [this] {
        QFileDialog *save = SaveDialog->dialog();
        startAt(save, FMain->ConfigFile);
        if (!ModalRunner::run(save) || save->selectedFiles().isEmpty())
            return;
        FMain->ConfigFile = save->selectedFiles().first();
        FMain->BuildConfiguration();
        if (FMain->WriteConfigurationFile()) {
            // The user chose to write this file: it is theirs to overwrite from now on.
            FMain->FConfigFileRejected = false;
        } else {
            FMain->reportFileError(
                tr("The configuration could not be saved to %1: %2").arg(FMain->ConfigFile, FMain->FLastFileError));
        }
    });
    ShowFileState();
}

void TfrmConfiguration::btnRevertARXClick()
{
    guarded(this, [this] {
        const QString file = FMain->ConfigFile;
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
    const QString file = FMain->ConfigFile.isEmpty()
                             ? QString()
                             : QDir::toNativeSeparators(QFileInfo(FMain->ConfigFile).absoluteFilePath());
    ConfigFileEdit->setText(file.isEmpty() ? tr("(none: the panel was started without one)") : file);
    ConfigFileEdit->setCursorPosition(0);
    AboutFileLabel->setText(file.isEmpty() ? tr("No configuration file") : tr("Configuration file: %1").arg(file));
}

void TfrmConfiguration::ShowFileState()
{
    FileStateTimer->stop();
    showFileName();
    const QString file = FMain->ConfigFile;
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
            modified = !FileHoldsText(file, FMain->Store->GetXml());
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

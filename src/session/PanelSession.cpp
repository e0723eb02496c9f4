#include "PanelSession.h"

#include "AlarmModel.h"
#include "AlarmsSection.h"
#include "ButtonOptionsSection.h"
#include "ConfigurationDocument.h"
#include "EventLog.h"
#include "LineLimitsSection.h"
#include "MqttSettings.h"
#include "ARXAccess.h"
#include "LineSections.h"
#include "PanelModel.h"
#include "PanelSettings.h"
#include "Postrel.h"
#include "ProgramTexts.h"
#include "RemoteCommands.h"
#include "TNexoCmdProtocol5X.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QSaveFile>

#include <stdexcept>

PanelSession::PanelSession(QObject *parent)
    : QObject(parent)
    , FModel(std::make_unique<PanelModel>())
    , FAlarms(std::make_unique<AlarmModel>(*FModel))
    , FProtocol(std::make_unique<TNexoCmdProtocol5X>())
    , FDocument(std::make_unique<ConfigurationDocument>())
{
    // The listener starts once the configuration file is applied, so it binds
    // only the port the file names.
    FProtocol->deferStart();
    FProtocol->setMode(0);
    FProtocol->setAxBorderStyle(QStringLiteral("afbNone"));
    FProtocol->setTimeout(20);
    FProtocol->setChecksum(false);
    FProtocol->setSeparator(59);
    FMqtt = std::make_unique<MqttBridge>(*FModel, *FProtocol->eventLog(), postrel::MaxPacketBytes,
                                         [document = FDocument.get()] { return document->fileName(); });
    FModel->setVersionLine(ProgramTexts::versionLine(QCoreApplication::applicationFilePath()));
    FMqtt->setAlarms(FAlarms.get());
    FCommands = std::make_unique<RemoteCommands>(*FModel, *FProtocol);
    FCommands->setAlarms(FAlarms.get());
    FLists = std::make_unique<PanelLists>(*FModel);
    registerSections();

    // How often stale times are checked; a stale mark is at most this late.
    constexpr int StaleCheckMs = 250;
    FStaleTimer.setInterval(StaleCheckMs);
    connect(&FStaleTimer, &QTimer::timeout, this, &PanelSession::checkStaleLines);
    connect(FModel.get(), &PanelModel::lineChanged, this, [this](int, PanelModel::LinePart what) {
        if (what == PanelModel::LinePart::Limits && !FStaleTimer.isActive() && FModel->checkStale())
            FStaleTimer.start();
    });

    // Written a moment after a change, so a flood of changes is one write.
    constexpr int AlarmsSaveMs = 200;
    FAlarmsSaveTimer.setSingleShot(true);
    FAlarmsSaveTimer.setInterval(AlarmsSaveMs);
    connect(&FAlarmsSaveTimer, &QTimer::timeout, this, &PanelSession::saveAlarms);
    connect(FAlarms.get(), &AlarmModel::unacknowledgedChanged, this, [this] {
        if (!alarmsFileName().isEmpty() && !FAlarmsSaveTimer.isActive())
            FAlarmsSaveTimer.start();
    });
    // A recorder of the session hears of the alarms through the session, which
    // owns them: neither library knows the other. Put into words only for a
    // listener: a flood changes every alarm once a frame.
    connect(FAlarms.get(), &AlarmModel::recordAdded, this, [this](const AlarmRecord &record) {
        static const QMetaMethod signal = QMetaMethod::fromSignal(&PanelSession::recordingEvent);
        if (isSignalConnected(signal))
            Q_EMIT recordingEvent(AlarmEventKind, alarmEventText(record));
    });
}

QString PanelSession::alarmEventText(const AlarmRecord &record)
{
    const QJsonObject o{{QStringLiteral("caption"), record.Caption},
                        {QStringLiteral("event"), AlarmEventName(record.Event)},
                        {QStringLiteral("state"), AlarmStateName(record.State)},
                        {QStringLiteral("priority"), AlarmPriorityName(record.Priority)},
                        {QStringLiteral("value"), record.Value},
                        {QStringLiteral("by"), record.By}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString PanelSession::alarmsFileName() const
{
    const QString file = FDocument->fileName();
    return file.isEmpty() ? QString() : file + QStringLiteral(".alarms");
}

bool PanelSession::saveAlarms()
{
    FAlarmsSaveTimer.stop();
    const QString path = alarmsFileName();
    if (path.isEmpty())
        return true;
    const QByteArray json = FAlarms->unacknowledgedJson();
    if (json.isEmpty()) {
        if (!QFile::exists(path) || QFile::remove(path))
            return true;
        logFileEvent(true, tr("The alarms file %1 could not be removed").arg(path));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit()) {
        logFileEvent(true, tr("The unacknowledged alarms could not be written to %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

void PanelSession::restoreAlarms()
{
    const QString path = alarmsFileName();
    if (path.isEmpty() || path == FAlarmsRestoredFrom)
        return;
    FAlarmsRestoredFrom = path;
    QFile file(path);
    if (!file.exists())
        return;
    // Far more than any panel's alarms take; a larger file is no file of ours.
    constexpr qint64 MaxAlarmsFileBytes = 4 * 1024 * 1024;
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxAlarmsFileBytes) {
        logFileEvent(true, tr("The alarms file %1 could not be read: %2")
                               .arg(path, file.isOpen() ? tr("it is too large") : file.errorString()));
        return;
    }
    const AlarmModel::RestoreResult result = FAlarms->restore(file.readAll());
    if (!result.error.isEmpty())
        logFileEvent(true, tr("The alarms file %1 could not be used: %2").arg(path, result.error));
    else if (result.restored > 0)
        logFileEvent(false, tr("%1 unacknowledged alarms were read back from %2").arg(result.restored).arg(path));
}

quint64 PanelSession::packetsReceived() const
{
    return FCommands->packetsReceived();
}

void PanelSession::checkStaleLines()
{
    if (!FModel->checkStale())
        FStaleTimer.stop();
}

PanelSession::~PanelSession()
{
    if (FAlarmsSaveTimer.isActive())
        saveAlarms();
    while (!FAttached.empty())
        FAttached.pop_back();
}

void PanelSession::attach(std::unique_ptr<QObject> part)
{
    FAttached.push_back(std::move(part));
}

void PanelSession::registerSections()
{
    using Section = ConfigurationDocument::Section;
    ConfigurationDocument &document = *FDocument;
    TNexoCmdProtocol5X &protocol = *FProtocol;
    MqttBridge &mqtt = *FMqtt;
    PanelModel &model = *FModel;

    // Saving names the control's section after its own bag; older files carry it
    // under the previous name, which loading still accepts.
    Section control;
    control.name = QStringLiteral("NexoCmdProtocol5");
    control.olderNames = {QStringLiteral("NexoCmdProtocol4")};
    control.save = [&protocol] { return protocol.ConfigXML(); };
    control.load = [&protocol](const QString &text) { protocol.setConfigXML(text); };
    document.addSection(this, SectionOrder::Protocol, std::move(control));

    // The three lists in the order they are loaded and saved, each a section
    // holding the list's bag; a file with sections but not one of these gives
    // that list an empty one.
    PanelLists &lists = *FLists;
    const std::pair<QString, TabulonModel *> named[] = {{QStringLiteral("CaptionsTabulon"), &lists.captions()},
                                                        {QStringLiteral("ButtonsTabulon"), &lists.buttons()},
                                                        {QStringLiteral("FormatStringsTabulon"),
                                                         &lists.formatStrings()}};
    for (const auto &[name, list] : named) {
        Section section;
        section.name = name;
        section.bag = QStringLiteral("Tabulon2X");
        section.keptWhenAbsent = false;
        section.save = [list = list] { return list->configXml(); };
        section.load = [list = list](const QString &text) { list->setConfigXml(text); };
        document.addSection(this, SectionOrder::Lists, std::move(section));
    }

    // A section for each line, Numira1 ... NumiraN, each holding the line's bag;
    // the lines read theirs while they are built (LineSections).
    Section lines;
    lines.name = LineSections::Prefix;
    lines.bag = lines.name;
    lines.count = [&model] { return model.lineCount(); };
    lines.saveItem = [&model](int n) { return model.lineConfig(n - 1).configXml(); };
    document.addSection(this, SectionOrder::Lines, std::move(lines));

    // The bridge starts off; only a panel that uses it, or whose file had its
    // section, gets one.
    Section bridge;
    bridge.name = MqttSettings::SectionName;
    bridge.written = Section::Written::WhenReadOrUsed;
    bridge.used = [&mqtt] { return mqtt.settings() != MqttSettings{}; };
    bridge.reset = [&mqtt] { mqtt.setSettings(MqttSettings{}); };
    bridge.save = [&mqtt] { return mqttSettingsToBag(mqtt.settings()); };
    bridge.load = [&mqtt](const QString &text) {
        if (const std::optional<QString> problem = mqtt.setSettings(mqttSettingsFromBag(text)))
            throw std::runtime_error(problem->toStdString());
    };
    document.addSection(this, SectionOrder::Bridge, std::move(bridge));

    // Only a panel that uses limits, stale times, trends or other colours has
    // this one; the dialog reads it once the lines are there.
    Section limits;
    limits.name = LimitsSectionName;
    limits.written = Section::Written::WhenNotEmpty;
    limits.save = [&model] { return LimitsSectionXml(model); };
    limits.keepUnknown = [](TArx &store, const TArx &previous, const PanelSettings &settings) {
        KeepUnknownLimitsSettings(store, previous, settings.NoOfLines);
    };
    document.addSection(this, SectionOrder::Limits, std::move(limits));

    // Only a panel with an alarm setting of its own (a history size, a line
    // whose warnings do not alarm) has this one.
    Section alarms;
    alarms.name = AlarmsSectionName;
    alarms.written = Section::Written::WhenNotEmpty;
    alarms.save = [&alarmModel = *FAlarms, &model] { return AlarmsSectionXml(alarmModel, model); };
    alarms.keepUnknown = [](TArx &store, const TArx &previous, const PanelSettings &settings) {
        KeepUnknownAlarmsSettings(store, previous, settings.NoOfLines);
    };
    document.addSection(this, SectionOrder::Alarms, std::move(alarms));

    // Only a panel with a button that asks before sending has this one.
    Section buttons;
    buttons.name = ButtonOptionsSectionName;
    buttons.written = Section::Written::WhenNotEmpty;
    buttons.save = [&model] { return ButtonOptionsXml(model); };
    buttons.keepUnknown = [](TArx &store, const TArx &previous, const PanelSettings &settings) {
        KeepUnknownButtonOptions(store, previous, settings.NoOfButtons);
    };
    document.addSection(this, SectionOrder::ButtonOptions, std::move(buttons));
}

void PanelSession::deliverButton(int number, const QString &command, ButtonReport report)
{
    if (!report)
        report = [](bool, const QString &) {};
    const std::optional<MqttBridge::ButtonDelivery> mqtt = FMqtt->buttonClicked(number, command);
    // The command went out when any path took it; with the bridge on, the detail
    // names each path and what became of it there.
    const auto fate = [report, mqtt](bool delivered, const QString &detail) {
        const bool taken = delivered || (mqtt && mqtt->taken);
        report(taken, mqtt ? tr("TCP: %1\nMQTT: %2").arg(detail, mqtt->detail) : detail);
    };
    // The peer's answer may come later; what the broker took shows at once.
    if (mqtt && mqtt->taken)
        report(true, tr("TCP: not delivered yet\nMQTT: %1").arg(mqtt->detail));
    try {
        FProtocol->SendPacket(command, fate);
    } catch (const NexoError &e) {
        fate(false, e.message());
        throw;
    }
}

PanelSettings PanelSession::readSettings()
{
    TArxXInifile &store = FDocument->store();
    PanelSettings s = PanelSettings::from(store);
    s.holdToRanges();
    s.addMissingTo(store);
    return s;
}

void PanelSession::applySettings(const PanelSettings &settings)
{
    PanelModel &model = *FModel;
    // In key-table order, as the file lists them.
#define ORVANE_APPLY_SETTING(key, type, def) model.setSetting<SettingId::key>(settings.key);
    ORVANE_SETTING_KEYS(ORVANE_APPLY_SETTING)
#undef ORVANE_APPLY_SETTING
    model.setTitle(settings.Title);
    model.setWindowTitle(settings.WindowTitle);
    model.setTitleShown(settings.EnableTitle);
}

void PanelSession::applyButtons(const PanelSettings &settings, Problems &problems)
{
    // Every button is built anew and blank, also for the same count, then dressed
    // from the lists and the file's options.
    PanelModel &model = *FModel;
    model.setButtonCount(0);
    model.setButtonCount(settings.NoOfButtons);
    model.setButtonFont(PanelFont{settings.ButtonFontName, settings.ButtonFontSize, settings.ButtonFontColor});
    FLists->applyButtonCaptions();
    const ButtonOptionsRead read = ReadButtonOptions(FDocument->store(), model);
    for (int i = 0; i < model.buttonCount(); ++i)
        model.setButtonAsks(i, read.Asks.value(i));
    problems.buttonOptions.append(read.Errors);
}

void PanelSession::applyLines(Problems &problems)
{
    PanelModel &model = *FModel;
    problems.lines.append(LineSections::adjustLineCount(model, FDocument->store(), true));
    FLists->applyCaptions();
    FLists->applyFormatStrings();
    const LimitsSectionRead read = ReadLimitsSection(FDocument->store(), model);
    model.setLimitColors(read.WarningColor, read.AlarmColor);
    for (int i = 0; i < model.lineCount(); ++i)
        model.setLimits(i, read.Lines[size_t(i)]);
    problems.limits.append(read.Errors);
    const AlarmsSectionRead alarms = ReadAlarmsSection(FDocument->store(), model);
    ApplyAlarmsSection(alarms, *FAlarms);
    problems.limits.append(alarms.Errors);
    restoreAlarms();
}

void PanelSession::applyLook(const PanelSettings &settings)
{
    PanelModel &model = *FModel;
    model.setBackgroundColor(settings.BackgroundColor);
    model.setTitleFont(PanelFont{settings.TitleFontName, settings.TitleFontSize, settings.TitleFontColor});
    model.setLinesFont(PanelFont{settings.LinesFontName, settings.LinesFontSize, settings.LinesFontColor});
}

PanelSession::Problems PanelSession::applyConfiguration()
{
    Problems problems;
    const PanelSettings settings = readSettings();
    applySettings(settings);
    applyButtons(settings, problems);
    applyLines(problems);
    applyLook(settings);
    return problems;
}

PanelSettings PanelSession::collectSettings() const
{
    const PanelModel &model = *FModel;
    PanelSettings s = model.settings();
    s.Title = model.title();
    s.WindowTitle = model.windowTitle();
    s.BackgroundColor = model.backgroundColor();
    const PanelFont &title = model.titleFont();
    s.TitleFontName = title.Name;
    s.TitleFontSize = title.Size;
    s.TitleFontColor = title.Color;
    const PanelFont &lines = model.linesFont();
    s.LinesFontName = lines.Name;
    s.LinesFontSize = lines.Size;
    s.LinesFontColor = lines.Color;
    const PanelFont &buttons = model.buttonFont();
    s.ButtonFontName = buttons.Name;
    s.ButtonFontSize = buttons.Size;
    s.ButtonFontColor = buttons.Color;
    return s;
}

QStringList PanelSession::refuseProblems(const Problems &problems)
{
    QStringList texts;
    const auto refuse = [&](const QString &text, const QStringList &errors) {
        // Those settings were not used: saving them at close would lose the user's text.
        if (errors.isEmpty() || FDocument->refuse(errors))
            return;
        texts.append(text.arg(FDocument->fileName(), errors.join(QStringLiteral("; "))));
    };
    refuse(tr("Some button options in the configuration file %1 could not be used, and the panel will not "
              "overwrite that file when it closes: %2."),
           problems.buttonOptions);
    if (!problems.lines.isEmpty()) {
        FDocument->setRejected(true);
        texts.append(tr("Some value lines show with the default settings because their stored settings could not "
                        "be used, and the panel will not overwrite its configuration file when it closes: %1.")
                         .arg(problems.lines.join(QStringLiteral("; "))));
    }
    refuse(tr("Some limits in the configuration file %1 could not be used, and the panel will not overwrite that "
              "file when it closes: %2."),
           problems.limits);
    return texts;
}

bool PanelSession::saveAtClose(const PanelSettings &settings)
{
    ConfigurationDocument &file = *FDocument;
    QString failure;
    try {
        file.build(settings);
        if (const std::optional<QString> change = file.changeSince()) {
            // Not written over a file another program changed: the state goes beside it.
            const ConfigurationDocument::Beside beside = file.writeBeside(*change);
            logFileEvent(true, beside.text);
            file.report(beside.text);
            return beside.saved;
        }
        if (file.write())
            return true;
        failure = file.lastWriteError();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    file.report(file.saveFailedText(failure));
    return false;
}

void PanelSession::logFileEvent(bool error, const QString &text)
{
    FProtocol->eventLog()->append(error ? EventLogEntry::Direction::Error : EventLogEntry::Direction::Info,
                                  tr("Configuration"), text);
}

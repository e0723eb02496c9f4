#include "PanelSession.h"

#include "ButtonOptionsSection.h"
#include "ConfigurationDocument.h"
#include "LineLimitsSection.h"
#include "MqttSettings.h"
#include "LineSections.h"
#include "PanelModel.h"
#include "PanelSettings.h"
#include "Postrel.h"
#include "ProgramTexts.h"
#include "RemoteCommands.h"
#include "TNexoCmdProtocol5X.h"

#include <QCoreApplication>

#include <stdexcept>

PanelSession::PanelSession(QObject *parent)
    : QObject(parent)
    , FModel(std::make_unique<PanelModel>())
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
    FCommands = std::make_unique<RemoteCommands>(*FModel, *FProtocol);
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
}

void PanelSession::checkStaleLines()
{
    if (!FModel->checkStale())
        FStaleTimer.stop();
}

PanelSession::~PanelSession() = default;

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

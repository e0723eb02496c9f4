#include "PanelSession.h"

#include "PanelModel.h"
#include "Postrel.h"
#include "TNexoCmdProtocol5X.h"

PanelSession::PanelSession(MqttBridge::PanelFile panelFile, QObject *parent)
    : QObject(parent)
    , FModel(std::make_unique<PanelModel>())
    , FProtocol(std::make_unique<TNexoCmdProtocol5X>())
{
    // The listener starts once the configuration file is applied, so it binds
    // only the port the file names.
    FProtocol->deferStart();
    FProtocol->setMode(0);
    FProtocol->setAxBorderStyle(QStringLiteral("afbNone"));
    FProtocol->setTimeout(20);
    FProtocol->setChecksum(false);
    FProtocol->setSeparator(59);
    FMqtt = std::make_unique<MqttBridge>(*FModel, *FProtocol->eventLog(), postrel::MaxPacketBytes, std::move(panelFile));
    FLists = std::make_unique<PanelLists>(*FModel);
}

PanelSession::~PanelSession() = default;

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

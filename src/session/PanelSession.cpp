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

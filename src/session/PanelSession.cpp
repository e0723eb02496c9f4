#include "PanelSession.h"

#include "PanelModel.h"
#include "Postrel.h"
#include "ProgramTexts.h"
#include "RemoteCommands.h"
#include "TNexoCmdProtocol5X.h"

#include <QCoreApplication>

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
    FModel->setVersionLine(ProgramTexts::versionLine(QCoreApplication::applicationFilePath()));
    FCommands = std::make_unique<RemoteCommands>(*FModel, *FProtocol);
}

PanelSession::~PanelSession() = default;

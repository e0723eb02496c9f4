#pragma once
// The panel as a program without windows holds it: the panel model (title,
// lines, buttons, settings), the protocol control that serves the line protocol,
// the remote commands that run its packets on the model and the MQTT bridge
// beside it. The main window, the Configuration dialog and every other view get
// the session and observe what it owns; a panel without a screen is the session
// alone.

#include "MqttBridge.h"

#include <QObject>
#include <QString>

#include <memory>

class PanelModel;
class RemoteCommands;
class TNexoCmdProtocol5X;

class PanelSession : public QObject
{
    Q_OBJECT
public:
    // panelFile: the path of the panel's configuration file, as the bridge's
    // default client id and topic prefix name it. The model's version line is
    // the running program file's (ProgramTexts::versionLine).
    explicit PanelSession(MqttBridge::PanelFile panelFile = {}, QObject *parent = nullptr);
    ~PanelSession() override;
    PanelSession(const PanelSession &) = delete;
    PanelSession &operator=(const PanelSession &) = delete;

    PanelModel &model() const { return *FModel; }
    TNexoCmdProtocol5X &protocol() const { return *FProtocol; }
    MqttBridge &mqtt() const { return *FMqtt; }
    RemoteCommands &commands() const { return *FCommands; }

private:
    // Declared in the order they are built; they go in the reverse one, so the
    // bridge ends its broker session while the model and the event log exist.
    std::unique_ptr<PanelModel> FModel;
    std::unique_ptr<TNexoCmdProtocol5X> FProtocol;
    std::unique_ptr<MqttBridge> FMqtt;
    // Over the model and the control; it goes first, taking its packet handler along.
    std::unique_ptr<RemoteCommands> FCommands;
};

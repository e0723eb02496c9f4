#pragma once
// The panel as a program without windows holds it: the panel model (title,
// lines, buttons, settings), the protocol control that serves the line protocol
// and the MQTT bridge beside it. The main window, the Configuration dialog and
// every other view get the session and observe what it owns; a panel without a
// screen is the session alone.

#include "MqttBridge.h"
#include "PanelLists.h"

#include <QObject>
#include <QTimer>
#include <QString>

#include <memory>

class PanelModel;
class TNexoCmdProtocol5X;

class PanelSession : public QObject
{
    Q_OBJECT
public:
    // panelFile: the path of the panel's configuration file, as the bridge's
    // default client id and topic prefix name it.
    explicit PanelSession(MqttBridge::PanelFile panelFile = {}, QObject *parent = nullptr);
    ~PanelSession() override;
    PanelSession(const PanelSession &) = delete;
    PanelSession &operator=(const PanelSession &) = delete;

    PanelModel &model() const { return *FModel; }
    TNexoCmdProtocol5X &protocol() const { return *FProtocol; }
    MqttBridge &mqtt() const { return *FMqtt; }
    // The captions, format strings and button commands, as the file keeps them.
    PanelLists &lists() const { return *FLists; }

    // Marks stale values while any line has a stale time: started when a line's
    // limits give it one, stopped by the first check that finds none.
    QTimer *staleTimer() { return &FStaleTimer; }
    void checkStaleLines();

private:
    // Declared in the order they are built; they go in the reverse one, so the
    // bridge ends its broker session while the model and the event log exist.
    std::unique_ptr<PanelModel> FModel;
    std::unique_ptr<TNexoCmdProtocol5X> FProtocol;
    std::unique_ptr<MqttBridge> FMqtt;
    std::unique_ptr<PanelLists> FLists;
    QTimer FStaleTimer;
};

#pragma once
// The panel as a client of an MQTT broker, beside its own TCP protocol.
//
// Incoming "set/<caption>" and "tagcolor/<caption>" messages run through the
// same CommandExecutor as SetValue and SetTagColor, in the order they came, on
// the GUI thread at the next pass of its loop (see MqttClient); a "press/<n>"
// message raises pressRequested for a button with a command, and is dropped with
// one log entry for any other n or when retained.
// A message whose payload is no UTF-8, is longer than the protocol's packet cap,
// holds ";", CR, LF or NUL (which no SetValue can carry), names no line or no
// colour is dropped with one entry in the event log. A line
// whose value changes is published retained on "value/<caption>" at most once per
// frame, without pad blanks and with "." as the decimal point, unless its caption
// holds a control character (logged once); a clicked button's command on
// "button/<n>". Every line that shows a received value is published again after
// every (re)connection; a line no value reached publishes nothing.
// Connection changes are logged and shown by statusText().
// With an alarm model (setAlarms), each line with limits publishes its alarm state
// retained on "alarm/<caption>" as JSON (alarmJson) when it changes and after
// every (re)connection; "ack/<caption>" and "ackall" acknowledge, the payload
// naming who; an acknowledgement of no line, of a line in no alarm or retained
// is dropped with one log entry and changes nothing. "shelve/<caption>" shelves
// the line for the payload's minutes (AlarmCommands::minutesOf), an empty payload
// or 0 unshelves it, by "MQTT"; one retained, naming no line, with a time out of
// range or unshelving a line not shelved is dropped the same way.

#include "MqttClient.h"
#include "MqttSettings.h"
#include "MqttTopics.h"
#include "PanelModel.h"
#include "ValueCoalescer.h"

#include <QObject>
#include <QSet>
#include <QStringDecoder>

#include <functional>
#include <optional>

class AlarmModel;
class CommandExecutor;
class EventLog;
class FrameGate;

class MqttBridge : public QObject
{
    Q_OBJECT
public:
    enum class State { Off, Connecting, Connected, Retrying, Failed };

    // The path of the panel's configuration file, whose base name the default
    // client id and topic prefix take; empty while there is none.
    using PanelFile = std::function<QString()>;
    // maxPayloadBytes: the longest payload taken, the protocol's packet cap.
    MqttBridge(PanelModel &model, EventLog &log, qsizetype maxPayloadBytes, PanelFile panelFile = {},
               QObject *parent = nullptr);
    ~MqttBridge() override;

    const MqttSettings &settings() const { return FSettings; }
    // Checks settings and applies them: a changed session (the settings, or the
    // panel file's name while a default is in use) is ended and, when enabled, a new
    // one begun. On a problem nothing changes and its sentence is returned.
    std::optional<QString> setSettings(const MqttSettings &settings);

    State state() const { return FState; }
    QString statusText() const { return FStatus; }
    // The topic prefix and client id in use (or to be used once enabled).
    QString topicPrefix() const { return FPrefix; }
    QString clientId() const { return FClientId; }
    // Messages published to the broker and received from it since the start, for
    // the panel's metrics.
    quint64 messagesPublished() const { return FClient->publishedCount(); }
    quint64 messagesReceived() const { return FClient->receivedCount(); }

    // What became of a command published for a button: taken by the client for
    // the broker or not, with a sentence naming the topic, or why not.
    struct ButtonDelivery
    {
        bool taken = false;
        QString detail;
    };
    // Button number (from 1) was clicked and sent command: published on its topic.
    // Nothing while the bridge is off, when MQTT is no path for the command.
    std::optional<ButtonDelivery> buttonClicked(int number, const QString &command);

    // The alarm model whose states are published and acknowledged; it outlives the bridge.
    void setAlarms(AlarmModel *alarms);
    // A line's alarm as its topic carries it: {"state", "priority", "value",
    // "since" (ISO 8601, UTC), "acknowledged", "shelved"}.
    static QByteArray alarmJson(const AlarmModel &alarms, int index);

Q_SIGNALS:
    void settingsChanged();
    void statusChanged();
    // A "press/<n>" message asks for button number (from 1) to be pressed as a click
    // presses it; raised only for a button that has a command.
    void pressRequested(int number);

private:
    void restart();
    void setStatus(State state, const QString &text);
    void onConnected();
    void onConnectionFailed(const QString &reason, int retryMs);
    void onMessages(const QList<MqttClient::Message> &messages);
    void applyMessage(CommandExecutor &executor, const MqttClient::Message &message);
    void press(const QString &topic, int number, bool retained);
    void drop(const QString &why);
    void onLineChanged(int index, PanelModel::LinePart what);
    void publishPending();
    void publishLine(int index);
    void publishAlarm(int index);
    void acknowledge(const QString &topic, const MqttTopics::Incoming &in, const MqttClient::Message &message);
    void shelve(const QString &topic, const MqttTopics::Incoming &in, const MqttClient::Message &message);
    QString brokerName() const;
    QString currentPanelName() const;

    PanelModel &FModel;
    AlarmModel *FAlarms = nullptr;
    EventLog &FLog;
    qsizetype FMaxPayloadBytes;
    MqttSettings FSettings;
    PanelFile FPanelFile;
    QString FPrefix;
    QString FClientId;
    MqttClient *FClient;
    ValueCoalescer FPending;
    FrameGate *FPublishGate;
    QStringDecoder FDecoder{QStringDecoder::Utf8};
    // Captions already logged as no topic level, so a flood of values logs once.
    QSet<QString> FUnusableCaptions;
    State FState = State::Off;
    QString FStatus;
};

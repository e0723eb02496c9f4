#pragma once
// The panel as a program without windows holds it: the panel model (title,
// lines, buttons, settings), the protocol control that serves the line protocol,
// the remote commands that run its packets on the model and the MQTT bridge
// beside it. The main window, the Configuration dialog and every other view get
// the session and observe what it owns; a panel without a screen is the session
// alone.

#include "MqttBridge.h"
#include "PanelLists.h"
#include "PanelSettings.h"

#include <QObject>
#include <QTimer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class AlarmModel;
class ConfigurationDocument;
struct AlarmRecord;
class PanelModel;
class RemoteCommands;
class TNexoCmdProtocol5X;

class PanelSession : public QObject
{
    Q_OBJECT
public:
    explicit PanelSession(QObject *parent = nullptr);
    ~PanelSession() override;
    PanelSession(const PanelSession &) = delete;
    PanelSession &operator=(const PanelSession &) = delete;

    PanelModel &model() const { return *FModel; }
    TNexoCmdProtocol5X &protocol() const { return *FProtocol; }
    MqttBridge &mqtt() const { return *FMqtt; }
    // The lines' alarms: states, acknowledgement, shelving, history. The
    // unacknowledged ones are kept beside the configuration file, in
    // alarmsFileName(), and read back when the lines are applied from that file.
    AlarmModel &alarms() const { return *FAlarms; }
    // "<file>.alarms"; empty while the panel has no file.
    QString alarmsFileName() const;
    // Writes the unacknowledged alarms to alarmsFileName() now (QSaveFile), or
    // removes it when there are none; false, with an event in the log, on failure.
    // The session writes it itself a moment after they change and when it ends.
    bool saveAlarms();
    // The captions, format strings and button commands, as the file keeps them.
    PanelLists &lists() const { return *FLists; }

    // Marks stale values while any line has a stale time: started when a line's
    // limits give it one, stopped by the first check that finds none.
    QTimer *staleTimer() { return &FStaleTimer; }
    void checkStaleLines();

    // The configuration file: which file the panel is, its store, loading and
    // saving. The session registers the sections of the parts it owns (the
    // protocol control, the bridge, the limits and the button options); the
    // views register theirs at these places, the order files have always had.
    ConfigurationDocument &document() const { return *FDocument; }
    struct SectionOrder
    {
        static constexpr int Protocol = 10;
        static constexpr int Lists = 20;
        static constexpr int Lines = 30;
        static constexpr int Bridge = 40;
        static constexpr int Recorder = 45;
        static constexpr int Limits = 50;
        static constexpr int Alarms = 55;
        static constexpr int ButtonOptions = 60;
    };
    // Applying the store to the model, in the order a panel is built; the views
    // follow the model. readSettings: the settings the store holds, held to their
    // ranges, the keys it lacks added to it. applySettings: every key in key-table
    // order, the titles and whether the title shows. applyButtons: every button
    // anew from the count, its font, captions, commands and options. applyLines:
    // every line anew from the count and its own section, then the captions,
    // format strings and limits. applyLook: the background and the title and
    // lines fonts. What a section could not give is in the problems.
    struct Problems
    {
        QStringList lines;
        QStringList limits;
        QStringList buttonOptions;
        bool isEmpty() const { return lines.isEmpty() && limits.isEmpty() && buttonOptions.isEmpty(); }
    };
    PanelSettings readSettings();
    void applySettings(const PanelSettings &settings);
    void applyButtons(const PanelSettings &settings, Problems &problems);
    void applyLines(Problems &problems);
    void applyLook(const PanelSettings &settings);
    // All of them in that order: a panel without a window.
    Problems applyConfiguration();
    // The settings as the panel holds them now, for a store to be built from:
    // the model's, with the titles, fonts and background it shows.
    PanelSettings collectSettings() const;
    // Sections an apply could not use keep the file from the close-time save; the
    // texts to tell the user, in order (none for what a reload gathers).
    QStringList refuseProblems(const Problems &problems);

    // The automatic save at close: a store built from settings, written to the
    // file, or beside it when another program changed the file since it was read.
    // A failure is reported through the document; false when the state could not
    // be saved anywhere.
    bool saveAtClose(const PanelSettings &settings);
    // A file event for the protocol control's event log, where a headless panel's
    // messages are read.
    void logFileEvent(bool error, const QString &text);

    // The protocol's packets and commands, run on the model and answered through the control.
    RemoteCommands &commands() const { return *FCommands; }
    // Packets the control received since the start, for the panel's metrics.
    quint64 packetsReceived() const;

    // Command buttons.
    // What became of a button's command: sent when any path took it, with a
    // detail for the user (where it went or why not, a line per path it took).
    using ButtonReport = std::function<void(bool sent, const QString &detail)>;
    // Button number (from 1) sends command: to the protocol control's peer and,
    // while the bridge is on, to the button's topic. report runs when the broker
    // took it (at once, TCP not yet known) and once more when the packet's fate
    // is known, at once or later from the event loop; it may be empty. A command
    // the protocol control refuses is reported as failed, then its NexoError is
    // raised again.
    void deliverButton(int number, const QString &command, ButtonReport report);

    // A part that observes the session and lives as long as it (the recorder,
    // say): parts go first when the session goes, newest first, while everything
    // the session owns still exists.
    void attach(std::unique_ptr<QObject> part);

    // The kind of recordingEvent for a change of a line's alarm.
    static inline const QString AlarmEventKind = QStringLiteral("alarm");
    // A change of a line's alarm as recordingEvent's text: a JSON object on one
    // line with "caption", "event", "state", "priority", "value" and "by", in the
    // words of the alarm history ("Activated", "ActiveUnacknowledged", "High").
    static QString alarmEventText(const AlarmRecord &record);

Q_SIGNALS:
    // Something a recording keeps beside the values, as kind and text: every
    // change of a line's alarm (entering, acknowledged and by whom, returned,
    // cleared, shelved, unshelved, read back), kind AlarmEventKind. Put into
    // words only while something is connected to it.
    void recordingEvent(const QString &kind, const QString &text);

private:
    void registerSections();
    void restoreAlarms();

    // Declared in the order they are built; they go in the reverse one, so the
    // bridge ends its broker session while the model and the event log exist.
    std::unique_ptr<PanelModel> FModel;
    // Before everything that acts on the alarms, so it goes after them.
    std::unique_ptr<AlarmModel> FAlarms;
    std::unique_ptr<TNexoCmdProtocol5X> FProtocol;
    // Before the bridge, whose default client id and topic prefix name the file.
    std::unique_ptr<ConfigurationDocument> FDocument;
    std::unique_ptr<MqttBridge> FMqtt;
    std::unique_ptr<PanelLists> FLists;
    QTimer FStaleTimer;
    QTimer FAlarmsSaveTimer;
    // The file whose alarms were read back: a reload of the same file keeps today's.
    QString FAlarmsRestoredFrom;
    // Over the model and the control; it goes first, taking its packet handler along.
    std::unique_ptr<RemoteCommands> FCommands;
    // Last: destroyed first.
    std::vector<std::unique_ptr<QObject>> FAttached;
};

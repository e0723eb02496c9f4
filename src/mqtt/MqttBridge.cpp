/*
 * Links the panel's lines, buttons and alarms to an MQTT broker in both directions. Incoming
 * batches are sorted by topic and then set values or colours through a CommandExecutor, ask for a
 * button press, or act on the alarm model; what cannot be used is logged through drop. Outgoing
 * line values are noted in FPending and sent by a frame gate, while alarm states and button clicks
 * go out at once. Changed settings restart the client, and each new connection goes through the
 * lines again, so changes made while disconnected need no record. Alarm traffic needs setAlarms
 * first.
 */
#include "MqttBridge.h"

#include "AlarmCommands.h"
#include "AlarmModel.h"
#include "CommandExecutor.h"
#include "EventLog.h"
#include "FrameGate.h"
#include "MqttTopics.h"
#include "ProtocolWords.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>

namespace {

using MqttTopics::Kind;

// Three significant digits: 1500 ms gives "1.5", 2000 ms gives "2".
QString seconds(int ms)
{
    return QString::number(ms / 1000.0, 'g', 3);
}

// Strips plain spaces only, so tabs and other white space in a value survive, as they would not
// with trimmed(). Text of blanks alone becomes empty.
QString withoutPadBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype end = text.size();
    while (first < end && text[first] == u' ')
        ++first;
    while (end > first && text[end - 1] == u' ')
        --end;
    return text.sliced(first, end - first);
}

// The first character of text that no SetValue over TCP can carry, named.
std::optional<QString> forbiddenCharacter(const QString &text)
{
    for (QChar c : text) {
        switch (c.unicode()) {
        case u';':
            return MqttBridge::tr("\";\"");
        case u'\r':
            return MqttBridge::tr("a CR");
        case u'\n':
            return MqttBridge::tr("an LF");
        case 0:
            return MqttBridge::tr("a NUL");
        default:
            break;
        }
    }
    return std::nullopt;
}

} // namespace

MqttBridge::MqttBridge(PanelModel &model, EventLog &log, qsizetype maxPayloadBytes, PanelFile panelFile, QObject *parent)
    : QObject(parent)
    , FModel(model)
    , FLog(log)
    , FMaxPayloadBytes(maxPayloadBytes)
    , FPanelFile(std::move(panelFile))
    , FClient(new MqttClient(this))
    , FPublishGate(new FrameGate([this] { publishPending(); }, this))
    , FStatus(tr("Off"))
{
    // Only the names are worked out here; no connection is opened until setSettings brings a
    // change and calls restart.
    const QString panel = currentPanelName();
    FPrefix = FSettings.effectiveTopicPrefix(panel);
    FClientId = FSettings.effectiveClientId(panel);
    connect(FClient, &MqttClient::connected, this, &MqttBridge::onConnected);
    connect(FClient, &MqttClient::connectionFailed, this, &MqttBridge::onConnectionFailed);
    connect(FClient, &MqttClient::messagesReceived, this, &MqttBridge::onMessages);
    connect(FClient, &MqttClient::messagesDropped, this, [this](qint64 count) {
        drop(tr("%1 messages arrived faster than the panel could take them; dropped").arg(count));
    });
    connect(&FModel, &PanelModel::lineChanged, this, &MqttBridge::onLineChanged);
}

// As a child object the client is deleted only after the bridge's own members are gone, so it is
// stopped here while they still exist.
MqttBridge::~MqttBridge()
{
    FClient->stop();
}

std::optional<QString> MqttBridge::setSettings(const MqttSettings &settings)
{
    // Checked before anything is touched: refused settings leave the running connection as it is,
    // and the caller gets the reason.
    if (std::optional<QString> problem = validateMqttSettings(settings))
        return problem;
    const QString panel = currentPanelName();
    // Equal settings are not enough to skip the restart: the client id and topic prefix can also
    // depend on the panel's name, so both are compared with those in use.
    if (settings == FSettings && settings.effectiveClientId(panel) == FClientId
        && settings.effectiveTopicPrefix(panel) == FPrefix)
        return std::nullopt;
    FSettings = settings;
    restart();
    Q_EMIT settingsChanged();
    return std::nullopt;
}

void MqttBridge::restart()
{
    // The old session ends first, and its noted lines and pending frame go with it, so nothing
    // noted for it is sent under the new prefix. Clearing the unusable captions lets each be
    // reported once more.
    FClient->stop();
    FPending.clear();
    FPublishGate->cancel();
    FUnusableCaptions.clear();
    const QString panel = currentPanelName();
    FPrefix = FSettings.effectiveTopicPrefix(panel);
    FClientId = FSettings.effectiveClientId(panel);
    if (!FSettings.enabled) {
        // FState still holds the state before the change here, so a bridge that was off already
        // logs nothing.
        if (FState != State::Off)
            FLog.append(EventLogEntry::Direction::Info, brokerName(), tr("MQTT bridge switched off"));
        setStatus(State::Off, tr("Off"));
        return;
    }
    MqttClient::Options o;
    o.host = FSettings.host;
    o.port = FSettings.port;
    o.clientId = FClientId;
    o.userName = FSettings.userName;
    o.password = FSettings.password;
    o.tls = FSettings.tls;
    o.caFile = FSettings.caFile;
    o.keepAlive = FSettings.keepAlive;
    o.statusTopic = MqttTopics::topic(FPrefix, Kind::Status);
    o.onlinePayload = MqttTopics::Online.toUtf8();
    o.offlinePayload = MqttTopics::Offline.toUtf8();
    for (const Kind kind : MqttTopics::incomingKinds())
        o.subscriptions.append(MqttTopics::subscription(FPrefix, kind));
    // A failure returned at once ends in Failed; one that comes later arrives through
    // onConnectionFailed with a retry delay and shows as Retrying.
    if (const std::optional<QString> failure = FClient->start(o)) {
        FLog.append(EventLogEntry::Direction::Error, brokerName(), *failure);
        setStatus(State::Failed, *failure);
        return;
    }
    FLog.append(EventLogEntry::Direction::Info, brokerName(),
                tr("Connecting to the MQTT broker as %1, topics under %2").arg(o.clientId, FPrefix));
    setStatus(State::Connecting, tr("Connecting to %1").arg(brokerName()));
}

// State and text are both set before the signal, so a slot that reads them sees the new pair. The
// text also serves buttonClicked as the reason for a failed publish.
void MqttBridge::setStatus(State state, const QString &text)
{
    FState = state;
    FStatus = text;
    Q_EMIT statusChanged();
}

QString MqttBridge::currentPanelName() const
{
    return FPanelFile ? MqttSettings::panelName(FPanelFile()) : QString();
}

QString MqttBridge::brokerName() const
{
    return MqttClient::brokerName(FSettings.host, FSettings.port);
}

void MqttBridge::onConnected()
{
    FLog.append(EventLogEntry::Direction::Info, brokerName(), tr("Connected to the MQTT broker"));
    setStatus(State::Connected, tr("Connected to %1").arg(brokerName()));
    // The broker may have lost or never had the retained values: every line's value again.
    FPending.clear();
    // Called directly rather than through the gate; publishLine and publishAlarm leave out the
    // lines that have nothing to tell.
    for (int i = 0; i < FModel.lineCount(); ++i) {
        publishLine(i);
        publishAlarm(i);
    }
}

void MqttBridge::onConnectionFailed(const QString &reason, int retryMs)
{
    const QString text = tr("%1; retrying in %2 s").arg(reason, seconds(retryMs));
    FLog.append(EventLogEntry::Direction::Error, brokerName(), text);
    setStatus(State::Retrying, text);
}

void MqttBridge::onMessages(const QList<MqttClient::Message> &messages)
{
    // One executor serves the whole batch, and the messages are applied in the order they came.
    CommandExecutor executor(FModel, FMaxPayloadBytes);
    for (const MqttClient::Message &m : messages)
        applyMessage(executor, m);
}

// Presses, acknowledgements and shelvings branch off before the payload checks, since each treats
// its payload in its own way; only values and colours go on to the checks below. Those two also
// accept retained messages, which the other three refuse.
void MqttBridge::applyMessage(CommandExecutor &executor, const MqttClient::Message &message)
{
    const QString topic = QString::fromUtf8(message.topic);
    const std::optional<MqttTopics::Incoming> in = MqttTopics::parseIncoming(FPrefix, topic);
    if (!in)
        return drop(tr("Topic %1 names no line readably; message dropped").arg(topic));
    if (in->kind == Kind::Press)
        return press(topic, in->button, message.retained);
    if (in->kind == Kind::Ack || in->kind == Kind::AckAll)
        return acknowledge(topic, *in, message);
    if (in->kind == Kind::Shelve)
        return shelve(topic, *in, message);
    if (message.payload.size() > FMaxPayloadBytes)
        return drop(tr("The message on %1 is longer than %2 bytes; dropped").arg(topic).arg(FMaxPayloadBytes));
    // The decoder is shared by all messages and keeps state, so without the reset an error or a
    // half character from one payload would spill into the next.
    FDecoder.resetState();
    const QString payload = FDecoder.decode(message.payload);
    if (FDecoder.hasError())
        return drop(tr("The message on %1 is not UTF-8 text; dropped").arg(topic));
    // A TCP SetValue ends its value at ";" and its packet at CR, LF or NUL: such a
    // value would forge parts of every answer naming the line.
    if (const std::optional<QString> what = forbiddenCharacter(payload))
        return drop(tr("The message on %1 holds %2, which no value can hold; dropped").arg(topic, *what));
    // Looked up ahead of the command so that an unknown caption gets its own log entry.
    if (!FModel.findLine(in->caption))
        return drop(tr("No line is captioned \"%1\"; the message on %2 was dropped").arg(in->caption, topic));
    const QList<ValueRec> values{{in->caption, payload}};
    if (in->kind == Kind::Set) {
        executor.setValue(values);
        return;
    }
    // The executor reports a bad colour in its answer, not as a failure. The list holds one pair,
    // so the word at the end of the answer speaks for this message.
    const std::optional<CommandAnswer> answer = executor.setTagColor(values);
    if (answer && answer->Parameters.endsWith(ProtocolWords::Error.toString() + u';'))
        drop(tr("\"%1\" on %2 is not a colour; dropped").arg(payload, topic));
}

void MqttBridge::press(const QString &topic, int number, bool retained)
{
    // The broker hands a kept message to every new session: a press kept so would
    // press again each time the panel connects.
    if (retained)
        return drop(tr("The press on %1 is a retained message, which the broker would hand over again at every "
                       "connection; dropped")
                        .arg(topic));
    // Topics count buttons from 1, the model from 0: with 8 buttons, 1 to 8 pass and reach
    // button(0) to button(7).
    if (number < 1 || number > FModel.buttonCount()) {
        const QString has = FModel.buttonCount() == 0 ? tr("the panel has no buttons")
                                                      : tr("the panel has buttons 1 to %1").arg(FModel.buttonCount());
        return drop(tr("Topic %1 names no button: %2; dropped").arg(topic, has));
    }
    if (FModel.button(number - 1).Command.isEmpty())
        return drop(tr("Button %1 has no command; the press on %2 was dropped").arg(number).arg(topic));
    // The bridge only asks for the press; a receiver such as HeadlessPanel::press delivers the
    // command, there on a later turn of the event loop.
    Q_EMIT pressRequested(number);
}

// Only writes the log entry; leaving the handler is up to the caller, hence the "return drop(...)"
// form.
void MqttBridge::drop(const QString &why)
{
    FLog.append(EventLogEntry::Direction::Error, brokerName(), why);
}

void MqttBridge::onLineChanged(int index, PanelModel::LinePart what)
{
    // A line given limits has an alarm state to tell from now on.
    if (what == PanelModel::LinePart::Limits)
        return publishAlarm(index);
    // Nothing is noted while disconnected, because onConnected publishes the lines' values anyway.
    if (what != PanelModel::LinePart::Text || !FClient->isConnected())
        return;
    if (FPending.note(index))
        FPublishGate->request();
}

// Values are read here, not when the change was noted, so a line that changed several times within
// a frame sends its latest text. The line count may have shrunk since then, which publishLine
// checks.
void MqttBridge::publishPending()
{
    for (int index : FPending.take())
        publishLine(index);
}

void MqttBridge::publishLine(int index)
{
    // A line no value reached since it was built has nothing to tell: the broker
    // keeps what it retained, and a placeholder never overwrites it.
    if (index >= FModel.lineCount() || !FModel.showsReceivedValue(index))
        return;
    const PanelLine &line = FModel.line(index);
    if (!line.Exists || line.Caption.isEmpty())
        return;
    if (!MqttTopics::usableInTopic(line.Caption)) {
        // Reported once per caption until the next restart; otherwise every new value of the line
        // would add a log entry.
        if (!FUnusableCaptions.contains(line.Caption)) {
            FUnusableCaptions.insert(line.Caption);
            drop(tr("The caption \"%1\" holds a control character, which no topic may hold; its values are not "
                    "published")
                     .arg(line.Caption));
        }
        return;
    }
    // The value as GetValue answers it, without the format's pad blanks: a number
    // with "." as the decimal point, so it stays a number for subscribers, and any
    // other text as it came. An empty value (cleared on purpose) clears the
    // retained one.
    const QString value = withoutPadBlanks(FModel.wireText(index));
    // Retained, so a subscriber that joins later gets the current value at once.
    FClient->publish(MqttTopics::captionTopic(FPrefix, Kind::Value, line.Caption), value.toUtf8(), true);
}

// No result means the bridge is off and takes no part in the click; otherwise the result says
// whether the publish succeeded, with a text to show.
std::optional<MqttBridge::ButtonDelivery> MqttBridge::buttonClicked(int number, const QString &command)
{
    if (FState == State::Off)
        return std::nullopt;
    const QString topic = MqttTopics::topic(FPrefix, Kind::Button, QString::number(number));
    // Not retained, unlike values: a click is an event, and a kept one would reach later
    // subscribers as if it had just happened.
    if (FClient->publish(topic, command.toUtf8(), false))
        return ButtonDelivery{true, tr("Published on %1 at %2").arg(topic, QTime::currentTime().toString(u"HH:mm:ss"))};
    return ButtonDelivery{false, tr("Not published on %1: %2").arg(topic, FStatus)};
}

// The model before is disconnected first, or its changes would still trigger publishing here. Null
// is accepted and makes acknowledgements and shelvings be dropped. Nothing is published at this
// point; states go out at the next alarm change, limit change or connection.
void MqttBridge::setAlarms(AlarmModel *alarms)
{
    if (FAlarms)
        FAlarms->disconnect(this);
    FAlarms = alarms;
    if (FAlarms)
        connect(FAlarms, &AlarmModel::alarmChanged, this, &MqttBridge::publishAlarm);
}

// A SinceMs of 0 stands for no time and gives an empty "since", so subscribers find the same keys
// in every message.
QByteArray MqttBridge::alarmJson(const AlarmModel &alarms, int index)
{
    const AlarmModel::LineAlarm &a = alarms.line(index);
    const QJsonObject o{{QStringLiteral("state"), AlarmStateName(a.State)},
                        {QStringLiteral("priority"), AlarmPriorityName(a.Priority)},
                        {QStringLiteral("value"), a.Value},
                        {QStringLiteral("since"), a.SinceMs == 0 ? QString() : AlarmTimeText(a.SinceMs)},
                        {QStringLiteral("acknowledged"), a.acknowledged()},
                        {QStringLiteral("shelved"), a.Shelved}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Sent without the frame gate, so each alarm change gets its own message instead of being folded
// into the last one of a frame.
void MqttBridge::publishAlarm(int index)
{
    if (!FAlarms || !FClient->isConnected() || index >= FModel.lineCount())
        return;
    const PanelLine &line = FModel.line(index);
    // Only a line that can alarm has a state to tell; the others keep their topic free.
    if (!line.Exists || line.Caption.isEmpty() || !FModel.limits(index).hasLimits()
        || !MqttTopics::usableInTopic(line.Caption))
        return;
    FClient->publish(MqttTopics::captionTopic(FPrefix, Kind::Alarm, line.Caption), alarmJson(*FAlarms, index), true);
}

void MqttBridge::acknowledge(const QString &topic, const MqttTopics::Incoming &in, const MqttClient::Message &message)
{
    // Kept by the broker, it would acknowledge again whatever comes at every connection.
    if (message.retained)
        return drop(tr("The acknowledgement on %1 is a retained message, which the broker would hand over again at "
                       "every connection; dropped")
                        .arg(topic));
    if (!FAlarms)
        return drop(tr("The panel keeps no alarms; the acknowledgement on %1 was dropped").arg(topic));
    FDecoder.resetState();
    // A UTF-8 character takes at most four bytes, so the cut leaves room for MaxFieldChars
    // characters while a huge payload is not decoded in full. The payload names who acknowledged:
    // "anna" is recorded as "anna (MQTT)", an empty one as "MQTT".
    const QString payload = QString(FDecoder.decode(message.payload.left(AlarmHistory::MaxFieldChars * 4))).trimmed();
    const QString by = payload.isEmpty() ? tr("MQTT") : tr("%1 (MQTT)").arg(payload);
    // This kind concerns no single line, so it is done before the caption is looked up.
    if (in.kind == Kind::AckAll) {
        FAlarms->acknowledgeAll(by);
        return;
    }
    const std::optional<int> line = FModel.findLine(in.caption);
    if (!line)
        return drop(tr("No line is captioned \"%1\"; the acknowledgement on %2 was dropped").arg(in.caption, topic));
    switch (FAlarms->acknowledge(*line, by)) {
    case AlarmModel::Result::Done:
        return;
    case AlarmModel::Result::AlreadyAcknowledged:
        return drop(tr("The alarm of \"%1\" was acknowledged before; the acknowledgement on %2 changed nothing")
                        .arg(in.caption, topic));
    default:
        return drop(
            tr("The line \"%1\" is in no alarm; the acknowledgement on %2 changed nothing").arg(in.caption, topic));
    }
}

void MqttBridge::shelve(const QString &topic, const MqttTopics::Incoming &in, const MqttClient::Message &message)
{
    // Kept by the broker, it would shelve the line anew at every connection.
    if (message.retained)
        return drop(tr("The shelving on %1 is a retained message, which the broker would hand over again at every "
                       "connection; dropped")
                        .arg(topic));
    if (!FAlarms)
        return drop(tr("The panel keeps no alarms; the shelving on %1 was dropped").arg(topic));
    const std::optional<int> line = FModel.findLine(in.caption);
    if (!line)
        return drop(tr("No line is captioned \"%1\"; the shelving on %2 was dropped").arg(in.caption, topic));
    // A number of minutes is a few ASCII characters; a longer payload is none.
    constexpr qsizetype MaxMinutesBytes = 32;
    // Latin-1 turns any byte into a character, so decoding cannot fail here and the parsing alone
    // decides. The cut also keeps an overlong payload out of the log text.
    const QString payload = QString::fromLatin1(message.payload.left(MaxMinutesBytes)).trimmed();
    const std::optional<double> minutes = payload.isEmpty() ? std::optional<double>(0)
                                                            : AlarmCommands::minutesOf(payload);
    // The size is that of the whole payload: one that starts with a valid number but runs past 32
    // bytes is refused, not read by its beginning.
    if (!minutes || message.payload.size() > MaxMinutesBytes)
        return drop(tr("\"%1\" on %2 is no number of minutes; dropped").arg(payload, topic));
    const QString by = tr("MQTT");
    // Zero, or an empty payload, which was read as zero above, ends the shelving.
    if (*minutes == 0) {
        if (FAlarms->unshelve(*line, by) != AlarmModel::Result::Done)
            drop(tr("The line \"%1\" is not shelved; the unshelving on %2 changed nothing").arg(in.caption, topic));
        return;
    }
    const std::optional<int> seconds = AlarmCommands::shelveSeconds(*minutes);
    if (!seconds)
        return drop(tr("%1 minutes on %2 is no shelving time (1 s to %3 min); dropped")
                        .arg(payload, topic)
                        .arg(AlarmModel::MaxShelveSeconds / 60));
    FAlarms->shelve(*line, *seconds, by);
}

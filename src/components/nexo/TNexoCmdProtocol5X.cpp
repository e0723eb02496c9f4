/*
 * Joins a packet transport, an event log and one settings value into a control that its host
 * drives through methods and signals. New settings, whether bag text, a user's edit or a single
 * setter, end in applySettings, which stores them and hands the log and the transport what
 * changed; the log's column widths can also be noted directly. A received packet is logged first,
 * then offered to the packet handler, and raised as signals if that declines. A sent packet goes
 * to the transport, while its delivery handler waits in FAwaited until the transport reports a
 * matching station and body. start() opens the sockets, from the event loop's first turn unless
 * deferStart() came before it.
 */
#include "TNexoCmdProtocol5X.h"

#include "Arx.h"
#include "PacketFramer.h"
#include "PacketSplitter.h"
#include "StationAddress.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QTime>
#include <QTimer>

#include <cstdio>

// Callbacks and connections are set before the first applySettings, so a fault met while applying
// already reaches the log.
TNexoCmdProtocol5X::TNexoCmdProtocol5X(QObject *parent)
    : QObject(parent)
    , FTransport(new PacketTransport(this))
    , FLog(new EventLog(this))
{
    FTransport->setReceiver([this](const QString &station, const QString &packet, const QByteArray &raw) {
        onPacketReceived(station, packet, raw);
    });
    FTransport->setSentObserver([this](const QString &station, const QString &packet, const QByteArray &raw) {
        FLog->appendPacket(EventLogEntry::Direction::Out, station, packet, raw);
    });
    connect(FTransport, &PacketTransport::packetFailed, this, &TNexoCmdProtocol5X::onFailed);
    connect(FTransport, &PacketTransport::packetDelivered, this, &TNexoCmdProtocol5X::onDelivered);
    connect(FTransport, &PacketTransport::errorOccurred, this, &TNexoCmdProtocol5X::reportError);
    connect(FTransport, &PacketTransport::stateChanged, this, &TNexoCmdProtocol5X::statusChanged);
    connect(FTransport, &PacketTransport::noticeOccurred, this,
            [this](const QString &message) { FLog->append(EventLogEntry::Direction::Info, QString(), message); });
    connect(FLog, &EventLog::fileError, this, [this](const QString &message) {
        // Also on standard error: without a window that is all there is to see,
        // and the log file is what failed.
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(QCoreApplication::applicationName()), qUtf8Printable(message));
        reportError(postrel::ErrLogFile, message);
    });

    // Forced, because FSettings already holds these same initial values: a comparison would find
    // no change, and neither log nor transport would be given anything.
    applySettings(NexoSettings{}, true);
    // Sockets open once the event loop runs, so a configuration assigned right
    // after construction is the first one to bind a port.
    QTimer::singleShot(0, this, [this] {
        // The flag is read when the timer fires, not when it is set up, so deferStart() works at
        // any time before the loop's first turn.
        if (!FStartDeferred)
            start();
    });
}

// Deletes the transport by hand: left to QObject's child cleanup it would go after this class's
// members, such as FAwaited, are gone.
TNexoCmdProtocol5X::~TNexoCmdProtocol5X()
{
    // The last lines, while a failure can still be told.
    FLog->flush();
    // Cuts the signals and both callbacks first, so that nothing the transport does while closing
    // calls into a control that is being destroyed.
    FTransport->disconnect(this);
    FTransport->setReceiver({});
    FTransport->setSentObserver({});
    delete FTransport;
}

// Beyond clamping the two column widths it checks nothing, so a caller that has to refuse a value
// validates first. With force, the log file and the transport are set again even when their part
// is unchanged.
void TNexoCmdProtocol5X::applySettings(const NexoSettings &settings, bool force)
{
    NexoSettings s = settings;
    s.eventLog.timeColumnWidth = qBound(EventLogViewSettings::MinColumnWidth, s.eventLog.timeColumnWidth,
                                        EventLogViewSettings::MaxColumnWidth);
    s.eventLog.stationColumnWidth = qBound(EventLogViewSettings::MinColumnWidth, s.eventLog.stationColumnWidth,
                                           EventLogViewSettings::MaxColumnWidth);
    // The new values are stored before settingsChanged, so slots that read settings() see them,
    // and before applyLogFile and applyTransport, which read FSettings; old serves the comparisons
    // below.
    const NexoSettings old = std::exchange(FSettings, s);
    FLog->setMaxEntries(s.eventLog.maxEntries);
    Q_EMIT settingsChanged();
    // applyLogFile also passes the raw data flag. When the log file's part is unchanged, the flag
    // goes to the log alone and the file is left as it is.
    if (force || !old.sameLogFile(s))
        applyLogFile();
    else if (old.showRawData != s.showRawData)
        FLog->setLogRawData(s.showRawData);
    if (force || !old.sameTransport(s))
        applyTransport();
}

void TNexoCmdProtocol5X::applyTransport()
{
    PacketTransport::Settings t;
    t.mode = FSettings.mode;
    t.listenPort = FSettings.listenPort;
    t.timeoutSeconds = FSettings.timeout;
    t.peer = FSettings.portParametres;
    t.checksum = FSettings.checksum;
    // The stored byte is taken as a Latin-1 character: 59 becomes ';'. processPacket converts it
    // in the same way, and the two must agree.
    t.separator = QLatin1Char(char(FSettings.separator));
    t.allowedClients = FSettings.allowedClients;
    FTransport->setSettings(t);
    Q_EMIT statusChanged();
}

void TNexoCmdProtocol5X::applyLogFile()
{
    const QString &name = FSettings.logFileName;
    FLog->setLogRawData(FSettings.showRawData);
    // Widened before multiplying: 2048 MiB is 2147483648 bytes, one more than a 32-bit int holds.
    FLog->setFileRotation(qint64(FSettings.logFileMaxMiB) * 1024 * 1024, FSettings.logFilesKept);
    // A relative name goes under the home folder; an empty one stays empty, since joining it would
    // give the path of the folder itself.
    const QString path = QDir::isRelativePath(name) && !name.isEmpty() ? QDir::home().filePath(name) : name;
    FLog->setLogFile(FSettings.logging, path);
}

void TNexoCmdProtocol5X::deferStart()
{
    FStartDeferred = true;
}

void TNexoCmdProtocol5X::start()
{
    if (FStarted)
        return;
    // Set before the calls below, whose statusChanged may lead a slot to listenStatus(), which
    // would otherwise still say "Starting", or back to start().
    FStarted = true;
    applyTransport();
    FTransport->start();
    Q_EMIT statusChanged();
}

QString TNexoCmdProtocol5X::listenStatus() const
{
    const QString status = FStarted ? FTransport->listenStatus() : tr("Starting");
    QString bad, why;
    // Mode 1 only connects out, so the list of clients does not matter there. Otherwise a list
    // that does not parse adds the bad entry and the reason to the status.
    if (FSettings.mode == 1 || ClientAllowList::parse(FSettings.allowedClients, &bad, &why))
        return status;
    // One arg() call with all three texts fills the places in a single pass, so a "%1" inside the
    // user's entry is not taken for a placeholder.
    return tr("%1; no client is allowed: \"%2\" in the allowed clients is no address or network (%3)")
        .arg(status, bad, why);
}

QString TNexoCmdProtocol5X::ConfigXML() const
{
    return nexoSettingsToBag(FSettings);
}

// Tries the whole bag first, laid over the current settings. If that fails, the reason is kept,
// the part that decides who may connect is applied, and the error is raised last, when that part
// is already in force. A value out of range is reported with line and column 0.
void TNexoCmdProtocol5X::setConfigXML(const QString &text)
{
    QString refusal;
    qint64 line = 0, column = 0;
    try {
        const NexoSettings s = nexoSettingsFromBag(text, FSettings);
        const auto problem = validateNexoSettings(s);
        if (!problem) {
            // Forced, so assigning the same bag again still sets up the log file and the transport
            // anew.
            applySettings(s, true);
            return;
        }
        refusal = problem->message;
    } catch (const ArxError &e) {
        refusal = e.message();
        line = e.line();
        column = e.column();
    }
    // Falling back on the values as they were could open the panel wider than the
    // bag asked: its own listener, peer, clients and checksum still count.
    NexoSettings narrowed;
    try {
        narrowed = nexoListenerFromBag(text, FSettings);
    } catch (const ArxError &) {
        throw ArxError(refusal, line, column); // no bag at all: nothing of it to go by
    }
    // Compared first, since applySettings raises settingsChanged even for equal values.
    if (!(narrowed == FSettings))
        applySettings(narrowed, false);
    throw ArxError(tr("%1; only the section's listener, peer, allowed clients and checksum are used").arg(refusal),
                   line, column);
}

bool TNexoCmdProtocol5X::editSettings(const NexoSettings &edited)
{
    if (edited == FSettings)
        return true;
    if (const auto problem = validateNexoSettings(edited)) {
        reportError(postrel::ErrConfiguration, editRefusal(*problem));
        return false;
    }
    // settingsChanged is raised in here, before OnConfigureChange, so a host that answers the
    // latter by saving ConfigXML() gets the new values.
    applySettings(edited, false);
    Q_EMIT OnConfigureChange();
    return true;
}

// FSettings still holds the old values at this point, which is why the sentences can name what
// stays.
QString TNexoCmdProtocol5X::editRefusal(const NexoProblem &problem) const
{
    switch (problem.setting) {
    case NexoProblem::Setting::ListenPort:
        return tr("\"%1\" is neither a port nor ADDRESS:PORT; the listen port stays %2")
            .arg(problem.value, FSettings.listenPort);
    case NexoProblem::Setting::PortParametres:
        return tr("\"%1\" is not HOST:PORT; the peer stays %2").arg(problem.value, FSettings.portParametres);
    case NexoProblem::Setting::AllowedClients:
        return tr("\"%1\" is no address or network; the allowed clients stay \"%2\"")
            .arg(problem.value, FSettings.allowedClients);
    default:
        return problem.message;
    }
}

void TNexoCmdProtocol5X::noteEventLogLayout(const EventLogViewSettings &shown)
{
    // Written straight into FSettings without settingsChanged, which would make the page show its
    // settings again in the middle of a drag. The next ConfigXML() contains the widths.
    FSettings.eventLog.timeColumnWidth = qBound(EventLogViewSettings::MinColumnWidth, shown.timeColumnWidth,
                                                EventLogViewSettings::MaxColumnWidth);
    FSettings.eventLog.stationColumnWidth = qBound(EventLogViewSettings::MinColumnWidth, shown.stationColumnWidth,
                                                   EventLogViewSettings::MaxColumnWidth);
}

namespace {

// The settings with one change, checked: raises NexoError when they do not pass.
template<typename Change>
NexoSettings changed(const NexoSettings &current, Change change)
{
    // Works on a copy and checks it whole, so a refusal leaves the control as it was.
    NexoSettings s = current;
    change(s);
    if (const auto problem = validateNexoSettings(s))
        throw NexoError(problem->message);
    return s;
}

} // namespace

// Like the setters below, raises settingsChanged but not OnConfigureChange, which stands for a
// user's edit.
void TNexoCmdProtocol5X::setMode(int mode)
{
    applySettings(changed(FSettings, [mode](NexoSettings &s) { s.mode = mode; }), false);
}

void TNexoCmdProtocol5X::setAxBorderStyle(const QString &style)
{
    applySettings(changed(FSettings, [&style](NexoSettings &s) { s.axBorderStyle = style; }), false);
}

void TNexoCmdProtocol5X::setTimeout(int seconds)
{
    applySettings(changed(FSettings, [seconds](NexoSettings &s) { s.timeout = seconds; }), false);
}

void TNexoCmdProtocol5X::setChecksum(bool on)
{
    applySettings(changed(FSettings, [on](NexoSettings &s) { s.checksum = on; }), false);
}

void TNexoCmdProtocol5X::setSeparator(quint8 separator)
{
    applySettings(changed(FSettings, [separator](NexoSettings &s) { s.separator = separator; }), false);
}

void TNexoCmdProtocol5X::SendPacket(const QString &text)
{
    SendPacket(text, DeliveryHandler());
}

void TNexoCmdProtocol5X::SendPacket(const QString &text, DeliveryHandler onFate)
{
    const PacketTransport::SendResult result = FTransport->send(text);
    if (!result.ok) {
        // Logged before the throw, so the log has the failure even if the caller drops the
        // exception; the text is cut to 200 characters.
        FLog->append(EventLogEntry::Direction::Error, QString(),
                     tr("Not sent: %1 (%2)").arg(result.error, text.left(200)));
        throw NexoError(result.error);
    }
    if (!onFate)
        return;
    if (result.delivered) {
        onFate(true, sentText(result.station));
        return;
    }
    constexpr qsizetype MaxAwaited = 256;
    // With 256 waiting, the oldest is dropped without its handler being called.
    if (FAwaited.size() >= MaxAwaited)
        FAwaited.removeFirst();
    // Keeps station and body as the transport returned them, since its later reports are compared
    // with these and not with the caller's text.
    FAwaited.append({result.station, result.body, std::move(onFate)});
}

void TNexoCmdProtocol5X::SendPacketTo(const QString &station, const QString &body)
{
    const PacketTransport::SendResult result = FTransport->sendTo(station, body);
    if (!result.ok) {
        // Rebuilt for the log alone, in the form SendPacket takes.
        const QString text = QLatin1String("destination=") + station + QLatin1Char(':') + body;
        FLog->append(EventLogEntry::Direction::Error, QString(),
                     tr("Not sent: %1 (%2)").arg(result.error, text.left(200)));
        throw NexoError(result.error);
    }
}

QString TNexoCmdProtocol5X::sentText(const QString &station)
{
    return tr("Sent to %1 at %2").arg(station, QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
}

// The oldest match is taken, so of two equal packets to one station the first report settles the
// one sent first.
void TNexoCmdProtocol5X::onDelivered(const QString &station, const QString &body)
{
    for (qsizetype i = 0; i < FAwaited.size(); ++i) {
        if (FAwaited[i].station == station && FAwaited[i].body == body) {
            // Taken out of the list before the call: the handler may send again and change
            // FAwaited, and i is not used afterwards.
            const DeliveryHandler onFate = FAwaited.takeAt(i).onFate;
            onFate(true, sentText(station));
            return;
        }
    }
}

void TNexoCmdProtocol5X::onFailed(const QString &station, const QString &body, const QString &reason)
{
    FLog->append(EventLogEntry::Direction::Error, station, tr("Not delivered: %1").arg(body));
    for (qsizetype i = 0; i < FAwaited.size(); ++i) {
        if (FAwaited[i].station == station && FAwaited[i].body == body) {
            const DeliveryHandler onFate = FAwaited.takeAt(i).onFate;
            onFate(false, reason);
            return;
        }
    }
}

quint16 TNexoCmdProtocol5X::listeningPort() const
{
    return FTransport->listeningPort();
}

void TNexoCmdProtocol5X::onPacketReceived(const QString &station, const QString &packet, const QByteArray &raw)
{
    // Logged first, so the packet stands before whatever its handlers log, and because a handler
    // may destroy the control.
    FLog->appendPacket(EventLogEntry::Direction::In, station, packet, raw);
    processPacket(station, packet);
}

void TNexoCmdProtocol5X::processPacket(const QString &station, const QString &packet)
{
    const QChar separator = QLatin1Char(char(FSettings.separator));
    if (FPacketHandler && FPacketHandler(station, packet, separator))
        return;
    const SplitPacket split = PacketSplitter::split(packet, separator);
    // A handler may destroy the control; nothing of it is touched after that.
    QPointer<TNexoCmdProtocol5X> guard(this);
    // A copy, as station is a reference and OnPacketEnd needs the text after other handlers have
    // run.
    const QString source = station;
    Q_EMIT OnPacketStart(source);
    for (const PacketPart &part : split.parts) {
        if (!guard)
            return;
        if (part.isCommand)
            Q_EMIT OnCommand(part.name);
        else
            Q_EMIT OnValue(part.name, part.value);
    }
    if (guard)
        Q_EMIT OnPacketEnd(source);
}

void TNexoCmdProtocol5X::setPacketHandler(PacketHandler handler)
{
    FPacketHandler = std::move(handler);
}

void TNexoCmdProtocol5X::injectPacket(const QString &station, const QString &text)
{
    PacketFramer framer;
    framer.append(text.toUtf8());
    // Ends the last line, which the caller may have left without a line feed.
    framer.append("\n");
    QPointer<TNexoCmdProtocol5X> guard(this);
    // Taken as a connection's frames are: faults reported, the checksum checked,
    // the packet logged and processed by the receiver.
    while (auto frame = framer.next()) {
        FTransport->takeFrame(station, *frame);
        if (!guard)
            return;
    }
}

void TNexoCmdProtocol5X::reportError(int id, const QString &message)
{
    // The entry is in the log before OnError runs a host's handler.
    FLog->append(EventLogEntry::Direction::Error, QString(), message);
    Q_EMIT statusChanged();
    Q_EMIT OnError(id, message);
}

#pragma once
// The command protocol control: receives packets over TCP (or from its
// simulator) and raises them as events, sends packets to stations and logs both.
// It needs no widgets; TNexoCmdProtocol5XPage shows and edits it.
//
// Events are raised on the thread of the event loop by direct emission, for every
// packet in this order: OnPacketStart(source), then per part OnCommand or OnValue
// in the packet's order, then OnPacketEnd(source); a packet handler, when set,
// may take a packet whole instead (setPacketHandler). Handlers may call
// SendPacket (its writes leave in the same pass) and may change the configuration.

#include "EventLog.h"
#include "NexoSettings.h"
#include "PacketTransport.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <stdexcept>

// A packet text that cannot be sent at all, or a property value the control refuses.
class NexoError : public std::runtime_error
{
public:
    explicit NexoError(const QString &message);
    QString message() const { return FMessage; }

private:
    QString FMessage;
};

class TNexoCmdProtocol5X : public QObject
{
    Q_OBJECT
public:
    explicit TNexoCmdProtocol5X(QObject *parent = nullptr);
    ~TNexoCmdProtocol5X() override;

    // The whole configuration as a property bag (see docs/protocol.md). Assigning
    // applies it at once; properties the bag lacks keep their values; the bag's
    // root name is not checked. Raises ArxError for a text that is no bag (and
    // changes nothing), a property of the wrong type or a value out of range; a
    // refused bag still sets what decides who may drive the panel, as far as it
    // can be read (nexoListenerFromBag), so it never leaves the panel more open.
    QString ConfigXML() const;
    void setConfigXML(const QString &text);

    // -1 listen and keep a connection to the peer; 0 listen, peer on demand;
    // 1 connect to the peer only. Raises NexoError for other values.
    int Mode() const { return FSettings.mode; }
    void setMode(int mode);
    // Stored for the host; "afbNone", "afbSingle", "afbSunken" or "afbRaised".
    QString AxBorderStyle() const { return FSettings.axBorderStyle; }
    void setAxBorderStyle(const QString &style);
    // Seconds, 1 to 3600: how long an incomplete packet may be held and a
    // connection may take to open. Raises NexoError outside that range.
    int Timeout() const { return FSettings.timeout; }
    void setTimeout(int seconds);
    bool Checksum() const { return FSettings.checksum; }
    void setChecksum(bool on);
    // The byte that separates a packet's parts; NUL, CR, LF and "=" raise NexoError.
    quint8 Separator() const { return FSettings.separator; }
    void setSeparator(quint8 separator);

    // Sends one packet: "destination=STATION:..." to that station, anything else
    // to DefaultDestination(). Raises NexoError at once for a text that cannot be
    // sent (empty, an LF, a CR at its end, empty station, too long); a packet that cannot be
    // delivered later raises OnError and is logged.
    void SendPacket(const QString &text);
    // What became of a packet: delivered (handed to an open connection to its
    // station) or not, with a sentence for the user naming the station.
    using DeliveryHandler = std::function<void(bool delivered, const QString &detail)>;
    // As SendPacket; onFate runs once when the packet's fate is known, at once or
    // later from the event loop. Raises NexoError as SendPacket does, without onFate.
    void SendPacket(const QString &text, DeliveryHandler onFate);
    // Sends body to station as it is (an answer to the station that asked): as
    // SendPacket("destination=" + station + ":" + body), without reading the
    // destination back out of the text.
    void SendPacketTo(const QString &station, const QString &body);
    // PortParametres exactly as configured.
    QString DefaultDestination() const { return FSettings.portParametres; }

    // The transport opens its sockets on the event loop's first turn, so a
    // configuration assigned right after construction is the first to bind. A
    // host that applies its configuration later calls deferStart() at once and
    // start() once the configuration is applied: nothing is bound before.
    void deferStart();
    void start();

    quint16 listeningPort() const; // 0 when not listening
    // Processes text as if received from station (one packet per line).
    void injectPacket(const QString &station, const QString &text);

    // Takes whole packets in place of the four events: it gets the packet's
    // source, its text (checksum removed) and the separator of its parts, and
    // returns true when it handled the packet, false to have the events raised as
    // usual. The host that assembles commands sets it, to spare each packet the
    // splitting into strings and four events; listeners of the events then see
    // only the packets it declines. An empty handler (the default) takes none.
    using PacketHandler = std::function<bool(const QString &source, const QString &packet, QChar separator)>;
    void setPacketHandler(PacketHandler handler);

    // For the page: the settings, an edit by the user, the log and the connections.
    const NexoSettings &settings() const { return FSettings; }
    // Applies edited as the user's edit and raises OnConfigureChange; nothing when it
    // equals settings(). A value that does not pass is refused with OnError
    // (ErrConfiguration) naming what stays; returns whether the edit was taken.
    bool editSettings(const NexoSettings &edited);
    // Takes the log view's column widths as they are on screen: no user edit, no event.
    void noteEventLogLayout(const EventLogViewSettings &shown);
    EventLog *eventLog() const { return FLog; }
    const PacketTransport *transport() const { return FTransport; }
    // The listener's state in words; "Starting" before the event loop first ran.
    // Says so when the allowed clients cannot be read and no client is let in.
    QString listenStatus() const;

    static inline const QString BagName = QStringLiteral("NexoCmdProtocol5");

Q_SIGNALS:
    void OnPacketStart(const QString &Source);
    void OnCommand(const QString &Command);
    void OnValue(const QString &Name, const QString &Value);
    void OnPacketEnd(const QString &Source);
    void OnError(int Id, const QString &Error);
    void OnRequest(const QString &Command, QVariant &Values);
    void OnConfigureChange();
    void OnActivate();
    // settings() changed, from any side.
    void settingsChanged();
    // The listener, the peer or the connected stations may look different now.
    void statusChanged();

private:
    void applySettings(const NexoSettings &settings, bool force);
    void applyTransport();
    void applyLogFile();
    void onPacketReceived(const QString &station, const QString &packet, const QByteArray &raw);
    void processPacket(const QString &station, const QString &packet);
    void reportError(int id, const QString &message);
    QString editRefusal(const NexoProblem &problem) const;
    void onDelivered(const QString &station, const QString &body);
    void onFailed(const QString &station, const QString &body, const QString &reason);
    static QString sentText(const QString &station);

    NexoSettings FSettings;
    bool FStarted = false;
    bool FStartDeferred = false;

    struct AwaitedPacket
    {
        QString station;
        QString body;
        DeliveryHandler onFate;
    };
    // Packets whose sender waits for their fate, oldest first; bounded, the oldest forgotten.
    QList<AwaitedPacket> FAwaited;
    PacketTransport *FTransport;
    EventLog *FLog;
    PacketHandler FPacketHandler;
};

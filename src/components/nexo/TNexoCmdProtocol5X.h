#pragma once
// The command protocol control: receives packets over TCP (or from its
// simulator) and raises them as events, sends packets to stations, logs both,
// and shows its settings, status, event log and simulator on one page.
//
// Events are raised on the GUI thread by direct emission, for every packet in
// this order: OnPacketStart(source), then per part OnCommand or OnValue in the
// packet's order, then OnPacketEnd(source). Handlers may call SendPacket (its
// writes leave in the same pass) and may change the configuration.

#include "EventLog.h"
#include "EventLogView.h"
#include "PacketTransport.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <stdexcept>

class ConnectionIllustration;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// A packet text that cannot be sent at all, or a property value the control refuses.
class NexoError : public std::runtime_error
{
public:
    explicit NexoError(const QString &message);
    QString message() const { return FMessage; }

private:
    QString FMessage;
};

class TNexoCmdProtocol5X : public QWidget
{
    Q_OBJECT
public:
    explicit TNexoCmdProtocol5X(QWidget *parent = nullptr);
    ~TNexoCmdProtocol5X() override;

    // The whole configuration as a property bag (see docs/protocol.md). Assigning
    // applies it at once; properties the bag lacks keep their values; the bag's
    // root name is not checked. Raises ArxError and changes nothing for a text
    // that is no bag, a property of the wrong type or a value out of range.
    QString ConfigXML() const;
    void setConfigXML(const QString &text);

    // -1 listen and keep a connection to the peer; 0 listen, peer on demand;
    // 1 connect to the peer only. Raises NexoError for other values.
    int Mode() const { return FMode; }
    void setMode(int mode);
    // Stored for the host; "afbNone", "afbSingle", "afbSunken" or "afbRaised".
    QString AxBorderStyle() const { return FAxBorderStyle; }
    void setAxBorderStyle(const QString &style);
    // Seconds, 1 to 3600: how long an incomplete packet may be held and a
    // connection may take to open. Raises NexoError outside that range.
    int Timeout() const { return FTimeout; }
    void setTimeout(int seconds);
    bool Checksum() const { return FChecksum; }
    void setChecksum(bool on);
    // The byte that separates a packet's parts; NUL, CR, LF and "=" raise NexoError.
    quint8 Separator() const { return FSeparator; }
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
    // PortParametres exactly as configured.
    QString DefaultDestination() const { return FPortParametres; }

    quint16 listeningPort() const; // 0 when not listening
    // Processes text as if received from station (one packet per line).
    void injectPacket(const QString &station, const QString &text);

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

private:
    struct Settings
    {
        int mode = -1;
        QString listenPort = QStringLiteral("8701");
        int timeout = 20;
        QString portParametres = QStringLiteral("localhost:8700");
        bool checksum = false;
        bool logging = false;
        QString logFileName = QStringLiteral("NexoCmdProtocol5.log");
        bool showInMessages = true;
        bool showOutMessages = true;
        bool showRawData = false;
        bool showIllustration = false;
        QString simulatorStrings;
        EventLogView::Settings eventLog;
        QString allowedClients;
        int logFileMaxMiB = EventLog::DefaultFileMaxMiB;
        int logFilesKept = EventLog::DefaultFilesKept;
    };

    void buildUi();
    void connectUi();
    Settings currentSettings() const;
    void applySettings(const Settings &settings);
    void applyTransport();
    void applyLogFile();
    void showSettings();
    void updateStatus();
    void userEdited();
    void startTransport();
    void onPacketReceived(const QString &station, const QString &packet, const QByteArray &raw);
    void processPacket(const QString &station, const QString &packet);
    void reportError(int id, const QString &message);
    void injectSelected();
    void refreshSimulatorList();

    int FMode = -1;
    QString FListenPort = QStringLiteral("8701");
    int FTimeout = 20;
    QString FPortParametres = QStringLiteral("localhost:8700");
    bool FChecksum = false;
    quint8 FSeparator = ';';
    QString FAxBorderStyle = QStringLiteral("afbNone");
    bool FLogging = false;
    QString FLogFileName = QStringLiteral("NexoCmdProtocol5.log");
    bool FShowInMessages = true;
    bool FShowOutMessages = true;
    bool FShowRawData = false;
    bool FShowIllustration = false;
    QString FSimulatorStrings;
    QString FAllowedClients;
    int FLogFileMaxMiB = EventLog::DefaultFileMaxMiB;
    int FLogFilesKept = EventLog::DefaultFilesKept;
    bool FStarted = false;

    static QString sentText(const QString &station);
    void onDelivered(const QString &station, const QString &body);
    void onFailed(const QString &station, const QString &body, const QString &reason);

    struct AwaitedPacket
    {
        QString station;
        QString body;
        DeliveryHandler onFate;
    };
    // Packets whose sender waits for their fate, oldest first; bounded, the oldest forgotten.
    QList<AwaitedPacket> FAwaited;
    // Deliveries raised while SendPacket is inside the transport's send().
    QStringList FDeliveredDuringSend;
    bool FInSend = false;
    PacketTransport *FTransport;
    EventLog *FLog;
    EventLogView *FLogView = nullptr;

    QComboBox *FModeCombo = nullptr;
    QLineEdit *FListenPortEdit = nullptr;
    QLineEdit *FAllowedClientsEdit = nullptr;
    QSpinBox *FLogFileMaxSpin = nullptr;
    QSpinBox *FLogFilesKeptSpin = nullptr;
    QSpinBox *FTimeoutSpin = nullptr;
    QLineEdit *FPortParametresEdit = nullptr;
    QCheckBox *FChecksumCheck = nullptr;
    QCheckBox *FLoggingCheck = nullptr;
    QLineEdit *FLogFileNameEdit = nullptr;
    QCheckBox *FShowInCheck = nullptr;
    QCheckBox *FShowOutCheck = nullptr;
    QCheckBox *FShowRawCheck = nullptr;
    QCheckBox *FShowIllustrationCheck = nullptr;
    QLabel *FListenStatusLabel = nullptr;
    QLabel *FPeerStatusLabel = nullptr;
    QListWidget *FStationsList = nullptr;
    QPlainTextEdit *FSimulatorEdit = nullptr;
    QListWidget *FSimulatorList = nullptr;
    QPushButton *FInjectButton = nullptr;
    ConnectionIllustration *FIllustration = nullptr;
    QTimer *FStatusTimer = nullptr;
};

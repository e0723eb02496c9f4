#include "TNexoCmdProtocol5X.h"

#include "Arx.h"
#include "ConnectionIllustration.h"
#include "EventLog.h"
#include "PacketFramer.h"
#include "PacketSplitter.h"
#include "StationAddress.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int MinTimeout = 1;
constexpr int MaxTimeout = 3600;

const QString EventLogSection = QStringLiteral("EventLog");
// Sections written only when a setting differs from its initial value, so that a
// configuration that leaves them alone is saved exactly as before they existed.
const QString ClientsSection = QStringLiteral("Clients");
const QString LogFileSection = QStringLiteral("LogFile");

bool validSeparator(quint8 s)
{
    return s != 0 && s != '\n' && s != '\r' && s != '=';
}

} // namespace

NexoError::NexoError(const QString &message)
    : std::runtime_error(message.toStdString())
    , FMessage(message)
{
}

TNexoCmdProtocol5X::TNexoCmdProtocol5X(QWidget *parent)
    : QWidget(parent)
    , FTransport(new PacketTransport(this))
    , FLog(new EventLog(this))
{
    setObjectName(QStringLiteral("NexoCmdProtocol5X"));
    buildUi();
    connectUi();

    connect(FTransport, &PacketTransport::packetReceived, this, &TNexoCmdProtocol5X::onPacketReceived);
    connect(FTransport, &PacketTransport::packetSent, this,
            [this](const QString &station, const QString &packet, const QByteArray &raw) {
                FLog->append(EventLogEntry::Direction::Out, station, packet, raw);
            });
    connect(FTransport, &PacketTransport::packetFailed, this, &TNexoCmdProtocol5X::onFailed);
    connect(FTransport, &PacketTransport::packetDelivered, this, &TNexoCmdProtocol5X::onDelivered);
    connect(FTransport, &PacketTransport::errorOccurred, this, &TNexoCmdProtocol5X::reportError);
    connect(FTransport, &PacketTransport::stateChanged, this, &TNexoCmdProtocol5X::updateStatus);
    connect(FTransport, &PacketTransport::noticeOccurred, this,
            [this](const QString &message) { FLog->append(EventLogEntry::Direction::Info, QString(), message); });
    connect(FLog, &EventLog::fileError, this,
            [this](const QString &message) { reportError(postrel::ErrLogFile, message); });

    applySettings(Settings{});
    // Sockets open once the event loop runs, so a configuration assigned right
    // after construction is the first one to bind a port.
    QTimer::singleShot(0, this, &TNexoCmdProtocol5X::startTransport);
}

TNexoCmdProtocol5X::~TNexoCmdProtocol5X()
{
    FTransport->disconnect(this);
    delete FTransport;
}

void TNexoCmdProtocol5X::buildUi()
{
    auto *settingsBox = new QGroupBox(tr("Settings"), this);
    settingsBox->setObjectName(QStringLiteral("SettingsGroupBox"));
    FModeCombo = new QComboBox(settingsBox);
    FModeCombo->setObjectName(QStringLiteral("ModeComboBox"));
    FModeCombo->addItem(tr("Listen and keep a connection to the peer"), -1);
    FModeCombo->addItem(tr("Listen; connect to the peer on demand"), 0);
    FModeCombo->addItem(tr("Connect to the peer only"), 1);
    FListenPortEdit = new QLineEdit(settingsBox);
    FListenPortEdit->setObjectName(QStringLiteral("ListenPortEdit"));
    FListenPortEdit->setToolTip(tr("A port (loopback only), ADDRESS:PORT or [IPv6]:PORT; port 0 picks a free one"));
    FAllowedClientsEdit = new QLineEdit(settingsBox);
    FAllowedClientsEdit->setObjectName(QStringLiteral("AllowedClientsEdit"));
    FAllowedClientsEdit->setPlaceholderText(tr("any (e.g. 192.168.10.0/24, 10.0.0.5)"));
    FAllowedClientsEdit->setToolTip(tr("Addresses and networks that may connect, separated by commas; empty allows "
                                       "any. Matters when listening beyond this computer"));
    FTimeoutSpin = new QSpinBox(settingsBox);
    FTimeoutSpin->setObjectName(QStringLiteral("TimeoutSpinBox"));
    FTimeoutSpin->setRange(MinTimeout, MaxTimeout);
    FTimeoutSpin->setSuffix(tr(" s"));
    FPortParametresEdit = new QLineEdit(settingsBox);
    FPortParametresEdit->setObjectName(QStringLiteral("PortParametresEdit"));
    FPortParametresEdit->setToolTip(tr("The peer, HOST:PORT: where packets without a destination go"));
    FChecksumCheck = new QCheckBox(tr("Checksum"), settingsBox);
    FChecksumCheck->setObjectName(QStringLiteral("ChecksumCheckBox"));
    FLoggingCheck = new QCheckBox(tr("Log to file"), settingsBox);
    FLoggingCheck->setObjectName(QStringLiteral("LoggingCheckBox"));
    FLogFileNameEdit = new QLineEdit(settingsBox);
    FLogFileNameEdit->setObjectName(QStringLiteral("LogFileNameEdit"));
    FLogFileNameEdit->setToolTip(tr("A relative name is taken from the home folder"));
    FLogFileMaxSpin = new QSpinBox(settingsBox);
    FLogFileMaxSpin->setObjectName(QStringLiteral("LogFileMaxSizeSpinBox"));
    FLogFileMaxSpin->setRange(1, EventLog::MaxFileMaxMiB);
    FLogFileMaxSpin->setSuffix(tr(" MiB"));
    FLogFileMaxSpin->setToolTip(tr("Past this size the log file is renamed NAME.1 and a new one begun"));
    FLogFilesKeptSpin = new QSpinBox(settingsBox);
    FLogFilesKeptSpin->setObjectName(QStringLiteral("LogFilesKeptSpinBox"));
    FLogFilesKeptSpin->setRange(0, EventLog::MaxFilesKept);
    FLogFilesKeptSpin->setToolTip(tr("Old log files kept beside the current one (NAME.1 is the newest)"));
    FShowInCheck = new QCheckBox(tr("Show incoming packets"), settingsBox);
    FShowInCheck->setObjectName(QStringLiteral("ShowInMessagesCheckBox"));
    FShowOutCheck = new QCheckBox(tr("Show outgoing packets"), settingsBox);
    FShowOutCheck->setObjectName(QStringLiteral("ShowOutMessagesCheckBox"));
    FShowRawCheck = new QCheckBox(tr("Show raw bytes"), settingsBox);
    FShowRawCheck->setObjectName(QStringLiteral("ShowRawDataCheckBox"));
    FShowIllustrationCheck = new QCheckBox(tr("Show connections"), settingsBox);
    FShowIllustrationCheck->setObjectName(QStringLiteral("ShowIllustrationCheckBox"));

    auto *form = new QFormLayout(settingsBox);
    form->addRow(tr("Mode:"), FModeCombo);
    form->addRow(tr("Listen port:"), FListenPortEdit);
    form->addRow(tr("Allowed clients:"), FAllowedClientsEdit);
    form->addRow(tr("Peer:"), FPortParametresEdit);
    form->addRow(tr("Timeout:"), FTimeoutSpin);
    form->addRow(QString(), FChecksumCheck);
    form->addRow(FLoggingCheck, FLogFileNameEdit);
    form->addRow(tr("Log file limit:"), FLogFileMaxSpin);
    form->addRow(tr("Old log files kept:"), FLogFilesKeptSpin);
    form->addRow(QString(), FShowInCheck);
    form->addRow(QString(), FShowOutCheck);
    form->addRow(QString(), FShowRawCheck);
    form->addRow(QString(), FShowIllustrationCheck);

    auto *statusBox = new QGroupBox(tr("Status"), this);
    statusBox->setObjectName(QStringLiteral("StatusGroupBox"));
    FListenStatusLabel = new QLabel(statusBox);
    FListenStatusLabel->setObjectName(QStringLiteral("ListenStatusLabel"));
    FListenStatusLabel->setWordWrap(true);
    FListenStatusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FPeerStatusLabel = new QLabel(statusBox);
    FPeerStatusLabel->setObjectName(QStringLiteral("PeerStatusLabel"));
    FPeerStatusLabel->setWordWrap(true);
    FStationsList = new QListWidget(statusBox);
    FStationsList->setObjectName(QStringLiteral("StationsList"));
    FStationsList->setMaximumHeight(90);
    auto *statusLayout = new QVBoxLayout(statusBox);
    statusLayout->addWidget(FListenStatusLabel);
    statusLayout->addWidget(FPeerStatusLabel);
    statusLayout->addWidget(new QLabel(tr("Connected stations:"), statusBox));
    statusLayout->addWidget(FStationsList);

    auto *simulatorBox = new QGroupBox(tr("Simulator"), this);
    simulatorBox->setObjectName(QStringLiteral("SimulatorGroupBox"));
    FSimulatorEdit = new QPlainTextEdit(simulatorBox);
    FSimulatorEdit->setObjectName(QStringLiteral("SimulatorStringsEdit"));
    FSimulatorEdit->setPlaceholderText(tr("One packet per line, e.g. SetValue;Speed=12.5"));
    FSimulatorEdit->setMaximumHeight(80);
    FSimulatorList = new QListWidget(simulatorBox);
    FSimulatorList->setObjectName(QStringLiteral("SimulatorList"));
    FSimulatorList->setMaximumHeight(90);
    FInjectButton = new QPushButton(tr("Inject"), simulatorBox);
    FInjectButton->setObjectName(QStringLiteral("SimulatorInjectButton"));
    FInjectButton->setToolTip(tr("Process the selected packet as if the station \"%1\" had sent it")
                                  .arg(PacketTransport::SimulatorStation));
    auto *simulatorLayout = new QVBoxLayout(simulatorBox);
    simulatorLayout->addWidget(FSimulatorEdit);
    simulatorLayout->addWidget(FSimulatorList);
    simulatorLayout->addWidget(FInjectButton, 0, Qt::AlignRight);

    auto *logBox = new QGroupBox(tr("Event log"), this);
    logBox->setObjectName(QStringLiteral("EventLogGroupBox"));
    FLogView = new EventLogView(FLog, logBox);
    FIllustration = new ConnectionIllustration(logBox);
    auto *logLayout = new QVBoxLayout(logBox);
    logLayout->addWidget(FIllustration);
    logLayout->addWidget(FLogView, 1);

    auto *left = new QVBoxLayout;
    left->addWidget(settingsBox);
    left->addWidget(statusBox);
    left->addWidget(simulatorBox);
    left->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(logBox, 1);

    FStatusTimer = new QTimer(this);
    FStatusTimer->start(1000); // the peer's retry countdown
}

void TNexoCmdProtocol5X::connectUi()
{
    connect(FModeCombo, &QComboBox::currentIndexChanged, this, [this] {
        FMode = FModeCombo->currentData().toInt();
        applyTransport();
        userEdited();
    });
    connect(FListenPortEdit, &QLineEdit::editingFinished, this, [this] {
        const QString text = FListenPortEdit->text();
        if (text == FListenPort)
            return;
        if (!ListenAddress::parse(text)) {
            reportError(postrel::ErrConfiguration,
                        tr("\"%1\" is neither a port nor ADDRESS:PORT; the listen port stays %2").arg(text, FListenPort));
            FListenPortEdit->setText(FListenPort);
            return;
        }
        FListenPort = text;
        applyTransport();
        userEdited();
    });
    connect(FPortParametresEdit, &QLineEdit::editingFinished, this, [this] {
        const QString text = FPortParametresEdit->text();
        if (text == FPortParametres)
            return;
        if (!StationAddress::parse(text)) {
            reportError(postrel::ErrConfiguration,
                        tr("\"%1\" is not HOST:PORT; the peer stays %2").arg(text, FPortParametres));
            FPortParametresEdit->setText(FPortParametres);
            return;
        }
        FPortParametres = text;
        applyTransport();
        userEdited();
    });
    connect(FTimeoutSpin, &QSpinBox::valueChanged, this, [this](int value) {
        FTimeout = value;
        applyTransport();
        userEdited();
    });
    connect(FChecksumCheck, &QCheckBox::toggled, this, [this](bool on) {
        FChecksum = on;
        applyTransport();
        userEdited();
    });
    connect(FAllowedClientsEdit, &QLineEdit::editingFinished, this, [this] {
        const QString text = FAllowedClientsEdit->text();
        if (text == FAllowedClients)
            return;
        QString bad;
        if (!ClientAllowList::parse(text, &bad)) {
            reportError(postrel::ErrConfiguration,
                        tr("\"%1\" is no address or network; the allowed clients stay \"%2\"").arg(bad, FAllowedClients));
            FAllowedClientsEdit->setText(FAllowedClients);
            return;
        }
        FAllowedClients = text;
        applyTransport();
        userEdited();
    });
    connect(FLogFileMaxSpin, &QSpinBox::valueChanged, this, [this](int value) {
        FLogFileMaxMiB = value;
        applyLogFile();
        userEdited();
    });
    connect(FLogFilesKeptSpin, &QSpinBox::valueChanged, this, [this](int value) {
        FLogFilesKept = value;
        applyLogFile();
        userEdited();
    });
    connect(FLoggingCheck, &QCheckBox::toggled, this, [this](bool on) {
        FLogging = on;
        applyLogFile();
        userEdited();
    });
    connect(FLogFileNameEdit, &QLineEdit::editingFinished, this, [this] {
        if (FLogFileNameEdit->text() == FLogFileName)
            return;
        FLogFileName = FLogFileNameEdit->text();
        applyLogFile();
        userEdited();
    });
    connect(FShowInCheck, &QCheckBox::toggled, this, [this](bool on) {
        FShowInMessages = on;
        FLogView->setShowIn(on);
        userEdited();
    });
    connect(FShowOutCheck, &QCheckBox::toggled, this, [this](bool on) {
        FShowOutMessages = on;
        FLogView->setShowOut(on);
        userEdited();
    });
    connect(FShowRawCheck, &QCheckBox::toggled, this, [this](bool on) {
        FShowRawData = on;
        FLogView->setShowRaw(on);
        FLog->setLogRawData(on);
        userEdited();
    });
    connect(FShowIllustrationCheck, &QCheckBox::toggled, this, [this](bool on) {
        FShowIllustration = on;
        FIllustration->setVisible(on);
        userEdited();
    });
    connect(FSimulatorEdit, &QPlainTextEdit::textChanged, this, [this] {
        FSimulatorStrings = FSimulatorEdit->toPlainText();
        refreshSimulatorList();
        userEdited();
    });
    connect(FInjectButton, &QPushButton::clicked, this, &TNexoCmdProtocol5X::injectSelected);
    connect(FSimulatorList, &QListWidget::itemDoubleClicked, this, &TNexoCmdProtocol5X::injectSelected);
    connect(FLogView, &EventLogView::settingsEdited, this, &TNexoCmdProtocol5X::userEdited);
    connect(FStatusTimer, &QTimer::timeout, this, &TNexoCmdProtocol5X::updateStatus);
}

void TNexoCmdProtocol5X::userEdited()
{
    Q_EMIT OnConfigureChange();
}

TNexoCmdProtocol5X::Settings TNexoCmdProtocol5X::currentSettings() const
{
    Settings s;
    s.mode = FMode;
    s.listenPort = FListenPort;
    s.timeout = FTimeout;
    s.portParametres = FPortParametres;
    s.checksum = FChecksum;
    s.logging = FLogging;
    s.logFileName = FLogFileName;
    s.showInMessages = FShowInMessages;
    s.showOutMessages = FShowOutMessages;
    s.showRawData = FShowRawData;
    s.showIllustration = FShowIllustration;
    s.simulatorStrings = FSimulatorStrings;
    s.eventLog = FLogView->settings();
    s.allowedClients = FAllowedClients;
    s.logFileMaxMiB = FLogFileMaxMiB;
    s.logFilesKept = FLogFilesKept;
    return s;
}

void TNexoCmdProtocol5X::applySettings(const Settings &s)
{
    FMode = s.mode;
    FListenPort = s.listenPort;
    FTimeout = s.timeout;
    FPortParametres = s.portParametres;
    FChecksum = s.checksum;
    FLogging = s.logging;
    FLogFileName = s.logFileName;
    FShowInMessages = s.showInMessages;
    FShowOutMessages = s.showOutMessages;
    FShowRawData = s.showRawData;
    FShowIllustration = s.showIllustration;
    FSimulatorStrings = s.simulatorStrings;
    FAllowedClients = s.allowedClients;
    FLogFileMaxMiB = s.logFileMaxMiB;
    FLogFilesKept = s.logFilesKept;
    FLogView->setSettings(s.eventLog);
    FLogView->setShowIn(FShowInMessages);
    FLogView->setShowOut(FShowOutMessages);
    FLogView->setShowRaw(FShowRawData);
    FIllustration->setVisible(FShowIllustration);
    showSettings();
    applyLogFile();
    applyTransport();
}

void TNexoCmdProtocol5X::showSettings()
{
    // Writing the editors from code is no user edit.
    const QSignalBlocker b1(FModeCombo), b2(FListenPortEdit), b3(FTimeoutSpin), b4(FPortParametresEdit),
        b5(FChecksumCheck), b6(FLoggingCheck), b7(FLogFileNameEdit), b8(FShowInCheck), b9(FShowOutCheck),
        b10(FShowRawCheck), b11(FShowIllustrationCheck), b12(FSimulatorEdit), b13(FAllowedClientsEdit),
        b14(FLogFileMaxSpin), b15(FLogFilesKeptSpin);
    FModeCombo->setCurrentIndex(FModeCombo->findData(FMode));
    FListenPortEdit->setText(FListenPort);
    FAllowedClientsEdit->setText(FAllowedClients);
    FLogFileMaxSpin->setValue(FLogFileMaxMiB);
    FLogFilesKeptSpin->setValue(FLogFilesKept);
    FTimeoutSpin->setValue(FTimeout);
    FPortParametresEdit->setText(FPortParametres);
    FChecksumCheck->setChecked(FChecksum);
    FLoggingCheck->setChecked(FLogging);
    FLogFileNameEdit->setText(FLogFileName);
    FShowInCheck->setChecked(FShowInMessages);
    FShowOutCheck->setChecked(FShowOutMessages);
    FShowRawCheck->setChecked(FShowRawData);
    FShowIllustrationCheck->setChecked(FShowIllustration);
    if (FSimulatorEdit->toPlainText() != FSimulatorStrings)
        FSimulatorEdit->setPlainText(FSimulatorStrings);
    refreshSimulatorList();
}

void TNexoCmdProtocol5X::applyTransport()
{
    PacketTransport::Settings t;
    t.mode = FMode;
    t.listenPort = FListenPort;
    t.timeoutSeconds = FTimeout;
    t.peer = FPortParametres;
    t.checksum = FChecksum;
    t.separator = QLatin1Char(char(FSeparator));
    t.allowedClients = FAllowedClients;
    FTransport->setSettings(t);
    updateStatus();
}

void TNexoCmdProtocol5X::applyLogFile()
{
    FLog->setLogRawData(FShowRawData);
    FLog->setFileRotation(qint64(FLogFileMaxMiB) * 1024 * 1024, FLogFilesKept);
    const QString path = QDir::isRelativePath(FLogFileName) && !FLogFileName.isEmpty()
                             ? QDir::home().filePath(FLogFileName)
                             : FLogFileName;
    FLog->setLogFile(FLogging, path);
}

void TNexoCmdProtocol5X::startTransport()
{
    if (FStarted)
        return;
    FStarted = true;
    applyTransport();
    FTransport->start();
    updateStatus();
}

QString TNexoCmdProtocol5X::ConfigXML() const
{
    const Settings s = currentSettings();
    TArx bag;
    bag.SetName(BagName);
    const QString root;
    bag.AddIntegerProperty(root, QStringLiteral("Mode"), s.mode);
    bag.AddTextProperty(root, QStringLiteral("ListenPort"), s.listenPort);
    bag.AddIntegerProperty(root, QStringLiteral("Timeout"), s.timeout);
    bag.AddTextProperty(root, QStringLiteral("PortParametres"), s.portParametres);
    bag.AddBooleanProperty(root, QStringLiteral("Checksum"), s.checksum);
    bag.AddBooleanProperty(root, QStringLiteral("Logging"), s.logging);
    bag.AddTextProperty(root, QStringLiteral("LogFileName"), s.logFileName);
    bag.AddBooleanProperty(root, QStringLiteral("ShowInMessages"), s.showInMessages);
    bag.AddBooleanProperty(root, QStringLiteral("ShowOutMessages"), s.showOutMessages);
    bag.AddBooleanProperty(root, QStringLiteral("ShowRawData"), s.showRawData);
    bag.AddBooleanProperty(root, QStringLiteral("ShowIllustration"), s.showIllustration);
    bag.AddTextProperty(root, QStringLiteral("SimulatorStrings"), s.simulatorStrings);
    bag.AddSection(root, EventLogSection);
    bag.AddIntegerProperty(EventLogSection, QStringLiteral("MaxEntries"), s.eventLog.maxEntries);
    bag.AddBooleanProperty(EventLogSection, QStringLiteral("AutoScroll"), s.eventLog.autoScroll);
    bag.AddIntegerProperty(EventLogSection, QStringLiteral("TimeColumnWidth"), s.eventLog.timeColumnWidth);
    bag.AddIntegerProperty(EventLogSection, QStringLiteral("StationColumnWidth"), s.eventLog.stationColumnWidth);
    const Settings initial;
    if (s.allowedClients != initial.allowedClients) {
        bag.AddSection(root, ClientsSection);
        bag.AddTextProperty(ClientsSection, QStringLiteral("Allowed"), s.allowedClients);
    }
    if (s.logFileMaxMiB != initial.logFileMaxMiB || s.logFilesKept != initial.logFilesKept) {
        bag.AddSection(root, LogFileSection);
        bag.AddIntegerProperty(LogFileSection, QStringLiteral("MaxSizeMiB"), s.logFileMaxMiB);
        bag.AddIntegerProperty(LogFileSection, QStringLiteral("FilesKept"), s.logFilesKept);
    }
    return bag.ArxXml();
}

void TNexoCmdProtocol5X::setConfigXML(const QString &text)
{
    TArx bag;
    bag.SetArxXml(text);
    Settings s = currentSettings();
    const auto read = [&bag](const QString &path, const char *name, auto &out) {
        const QString key = QString::fromLatin1(name);
        if (!bag.PropertyExists(path, key))
            return;
        using T = std::decay_t<decltype(out)>;
        if constexpr (std::is_same_v<T, bool>)
            out = bag.BooleanPropertyValue(path, key);
        else if constexpr (std::is_same_v<T, int>)
            out = bag.IntegerPropertyValue(path, key);
        else
            out = bag.TextPropertyValue(path, key);
    };
    const QString root;
    read(root, "Mode", s.mode);
    read(root, "ListenPort", s.listenPort);
    read(root, "Timeout", s.timeout);
    read(root, "PortParametres", s.portParametres);
    read(root, "Checksum", s.checksum);
    read(root, "Logging", s.logging);
    read(root, "LogFileName", s.logFileName);
    read(root, "ShowInMessages", s.showInMessages);
    read(root, "ShowOutMessages", s.showOutMessages);
    read(root, "ShowRawData", s.showRawData);
    read(root, "ShowIllustration", s.showIllustration);
    read(root, "SimulatorStrings", s.simulatorStrings);
    if (bag.SectionExists(root, EventLogSection)) {
        read(EventLogSection, "MaxEntries", s.eventLog.maxEntries);
        read(EventLogSection, "AutoScroll", s.eventLog.autoScroll);
        read(EventLogSection, "TimeColumnWidth", s.eventLog.timeColumnWidth);
        read(EventLogSection, "StationColumnWidth", s.eventLog.stationColumnWidth);
    }
    if (bag.SectionExists(root, ClientsSection))
        read(ClientsSection, "Allowed", s.allowedClients);
    if (bag.SectionExists(root, LogFileSection)) {
        read(LogFileSection, "MaxSizeMiB", s.logFileMaxMiB);
        read(LogFileSection, "FilesKept", s.logFilesKept);
    }
    if (s.mode < -1 || s.mode > 1)
        throw ArxError(tr("Mode %1 is not -1, 0 or 1").arg(s.mode));
    if (s.timeout < MinTimeout || s.timeout > MaxTimeout)
        throw ArxError(tr("Timeout %1 is not between %2 and %3 seconds").arg(s.timeout).arg(MinTimeout).arg(MaxTimeout));
    if (!ListenAddress::parse(s.listenPort))
        throw ArxError(tr("ListenPort \"%1\" is neither a port nor ADDRESS:PORT").arg(s.listenPort));
    if (!StationAddress::parse(s.portParametres))
        throw ArxError(tr("PortParametres \"%1\" is not HOST:PORT").arg(s.portParametres));
    QString badClient;
    if (!ClientAllowList::parse(s.allowedClients, &badClient))
        throw ArxError(tr("Clients.Allowed: \"%1\" is no address or network").arg(badClient));
    if (s.logFileMaxMiB < 1 || s.logFileMaxMiB > EventLog::MaxFileMaxMiB)
        throw ArxError(tr("LogFile.MaxSizeMiB %1 is not between 1 and %2").arg(s.logFileMaxMiB).arg(EventLog::MaxFileMaxMiB));
    if (s.logFilesKept < 0 || s.logFilesKept > EventLog::MaxFilesKept)
        throw ArxError(tr("LogFile.FilesKept %1 is not between 0 and %2").arg(s.logFilesKept).arg(EventLog::MaxFilesKept));
    if (s.eventLog.maxEntries < 1 || s.eventLog.maxEntries > EventLog::MaxMaxEntries)
        throw ArxError(tr("EventLog.MaxEntries %1 is not between 1 and %2")
                           .arg(s.eventLog.maxEntries)
                           .arg(EventLog::MaxMaxEntries));
    applySettings(s);
}

void TNexoCmdProtocol5X::setMode(int mode)
{
    if (mode < -1 || mode > 1)
        throw NexoError(tr("Mode %1 is not -1, 0 or 1").arg(mode));
    FMode = mode;
    showSettings();
    applyTransport();
}

void TNexoCmdProtocol5X::setAxBorderStyle(const QString &style)
{
    static const QStringList styles = {QStringLiteral("afbNone"), QStringLiteral("afbSingle"),
                                       QStringLiteral("afbSunken"), QStringLiteral("afbRaised")};
    if (!styles.contains(style))
        throw NexoError(tr("\"%1\" is not a border style (%2)").arg(style, styles.join(QStringLiteral(", "))));
    FAxBorderStyle = style;
}

void TNexoCmdProtocol5X::setTimeout(int seconds)
{
    if (seconds < MinTimeout || seconds > MaxTimeout)
        throw NexoError(tr("Timeout %1 is not between %2 and %3 seconds").arg(seconds).arg(MinTimeout).arg(MaxTimeout));
    FTimeout = seconds;
    showSettings();
    applyTransport();
}

void TNexoCmdProtocol5X::setChecksum(bool on)
{
    FChecksum = on;
    showSettings();
    applyTransport();
}

void TNexoCmdProtocol5X::setSeparator(quint8 separator)
{
    if (!validSeparator(separator))
        throw NexoError(tr("Byte %1 cannot separate the parts of a packet").arg(separator));
    FSeparator = separator;
    applyTransport();
}

void TNexoCmdProtocol5X::SendPacket(const QString &text)
{
    SendPacket(text, DeliveryHandler());
}

void TNexoCmdProtocol5X::SendPacket(const QString &text, DeliveryHandler onFate)
{
    FDeliveredDuringSend.clear();
    FInSend = true;
    const PacketTransport::SendResult result = FTransport->send(text);
    FInSend = false;
    if (!result.ok) {
        FLog->append(EventLogEntry::Direction::Error, QString(), tr("Not sent: %1 (%2)").arg(result.error, text.left(200)));
        throw NexoError(result.error);
    }
    if (!onFate)
        return;
    if (FDeliveredDuringSend.contains(result.station + u'\n' + result.body)) {
        onFate(true, sentText(result.station));
        return;
    }
    constexpr qsizetype MaxAwaited = 256;
    if (FAwaited.size() >= MaxAwaited)
        FAwaited.removeFirst();
    FAwaited.append({result.station, result.body, std::move(onFate)});
}

QString TNexoCmdProtocol5X::sentText(const QString &station)
{
    return tr("Sent to %1 at %2").arg(station, QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
}

void TNexoCmdProtocol5X::onDelivered(const QString &station, const QString &body)
{
    if (FInSend)
        FDeliveredDuringSend.append(station + u'\n' + body);
    for (qsizetype i = 0; i < FAwaited.size(); ++i) {
        if (FAwaited[i].station == station && FAwaited[i].body == body) {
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
    FLog->append(EventLogEntry::Direction::In, station, packet, raw);
    processPacket(station, packet);
}

void TNexoCmdProtocol5X::processPacket(const QString &station, const QString &packet)
{
    const SplitPacket split = PacketSplitter::split(packet, QLatin1Char(char(FSeparator)));
    // A handler may destroy the control; nothing of it is touched after that.
    QPointer<TNexoCmdProtocol5X> guard(this);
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

void TNexoCmdProtocol5X::injectPacket(const QString &station, const QString &text)
{
    PacketFramer framer;
    framer.append(text.toUtf8());
    framer.append("\n");
    QPointer<TNexoCmdProtocol5X> guard(this);
    while (auto frame = framer.next()) {
        switch (frame->kind) {
        case PacketFrame::Kind::TooLong:
            reportError(postrel::ErrPacketTooLong,
                        tr("A packet from %1 is longer than %2 bytes; discarded").arg(station).arg(postrel::MaxPacketBytes));
            continue;
        case PacketFrame::Kind::NulByte:
            reportError(postrel::ErrNulByte, tr("A packet from %1 holds a NUL byte; rejected").arg(station));
            continue;
        case PacketFrame::Kind::Packet:
            break;
        }
        const auto packet =
            FTransport->acceptPacket(station, frame->text, frame->encoding == PacketFrame::Encoding::Cp1252);
        if (!guard)
            return;
        if (!packet)
            continue;
        FLog->append(EventLogEntry::Direction::In, station, *packet, frame->raw);
        processPacket(station, *packet);
        if (!guard)
            return;
    }
}

void TNexoCmdProtocol5X::injectSelected()
{
    QListWidgetItem *item = FSimulatorList->currentItem();
    if (!item)
        return;
    injectPacket(PacketTransport::SimulatorStation, item->text());
}

void TNexoCmdProtocol5X::refreshSimulatorList()
{
    const QStringList lines = FSimulatorStrings.split(u'\n', Qt::SkipEmptyParts);
    QStringList current;
    for (int i = 0; i < FSimulatorList->count(); ++i)
        current.append(FSimulatorList->item(i)->text());
    if (current == lines)
        return;
    const int row = FSimulatorList->currentRow();
    FSimulatorList->clear();
    FSimulatorList->addItems(lines);
    if (!lines.isEmpty())
        FSimulatorList->setCurrentRow(qBound(0, row, int(lines.size()) - 1));
    FInjectButton->setEnabled(!lines.isEmpty());
}

void TNexoCmdProtocol5X::reportError(int id, const QString &message)
{
    FLog->append(EventLogEntry::Direction::Error, QString(), message);
    updateStatus();
    Q_EMIT OnError(id, message);
}

void TNexoCmdProtocol5X::updateStatus()
{
    const QString listen = FStarted ? FTransport->listenStatus() : tr("Starting");
    FListenStatusLabel->setText(listen);
    FListenStatusLabel->setStyleSheet(FTransport->listenFailed() || FTransport->isOpenToTheNetwork()
                                          ? QStringLiteral("color: #b00020;")
                                          : QString());
    FPeerStatusLabel->setText(tr("Peer %1").arg(FTransport->peerStatus()));
    const QStringList stations = FTransport->stations();
    QStringList shown;
    for (int i = 0; i < FStationsList->count(); ++i)
        shown.append(FStationsList->item(i)->text());
    if (shown != stations) {
        FStationsList->clear();
        FStationsList->addItems(stations);
    }
    if (FShowIllustration)
        FIllustration->setState(listen, FTransport->listeningPort() != 0, stations, FPortParametres,
                                FTransport->peerState() == PacketTransport::PeerState::Connected);
}

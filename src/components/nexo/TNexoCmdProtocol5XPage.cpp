/*
 * Builds the widget that shows a control's settings, connections, simulator and log, and turns the
 * user's input into edits of that control. An editor's signal runs edit(), which takes the
 * control's current settings, changes one member and offers the result to editSettings. The
 * control answers an accepted edit with settingsChanged, and showSettings then writes the editors,
 * the log view and the simulator list from the control; a refused edit is undone in the same way.
 * Connection state comes in through statusChanged, and through a timer that runs while a countdown
 * is on display. FShown holds the settings shown last, so that the log view is given only what
 * differs.
 */
#include "TNexoCmdProtocol5XPage.h"

#include "ConnectionIllustration.h"
#include "EventLogView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

// The order matters: widgets are built, then connected, then filled. Building already changes
// values, as the first item makes the mode box select it and a range from 1 lifts a spin box off
// 0; connected earlier, these would reach the control as edits.
TNexoCmdProtocol5XPage::TNexoCmdProtocol5XPage(TNexoCmdProtocol5X *control, QWidget *parent)
    : QWidget(parent)
    , FControl(control)
{
    setObjectName(QStringLiteral("NexoCmdProtocol5X"));
    auto *left = new QVBoxLayout;
    left->addWidget(buildSettingsBox());
    left->addWidget(buildStatusBox());
    left->addWidget(buildSimulatorBox());
    left->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(buildLogBox(), 1);
    // Made before the first showSettings, which gets to updateStatus through showLogView, and that
    // starts or stops this timer.
    FStatusTimer = new QTimer(this);
    FStatusTimer->setInterval(1000); // the countdowns to the next try, while there is one

    connectConnectionEditors();
    connectLogEditors();
    connectSimulator();
    connect(FStatusTimer, &QTimer::timeout, this, &TNexoCmdProtocol5XPage::updateStatus);
    connect(control, &TNexoCmdProtocol5X::settingsChanged, this, &TNexoCmdProtocol5XPage::showSettings);
    connect(control, &TNexoCmdProtocol5X::statusChanged, this, &TNexoCmdProtocol5XPage::updateStatus);
    // The control applied its first settings before this page was connected, so the first display
    // is asked for here.
    showSettings();
    updateStatus();
}

QGroupBox *TNexoCmdProtocol5XPage::buildSettingsBox()
{
    auto *box = new QGroupBox(tr("Settings"), this);
    box->setObjectName(QStringLiteral("SettingsGroupBox"));
    // The editors are created before they are laid out, because creation order sets the tab order
    // and the rows set only the positions: moving a row does not move its editor in the tab order.
    buildConnectionEditors(box);
    buildLogEditors(box);
    auto *form = new QFormLayout(box);
    form->addRow(tr("Mode:"), FModeCombo);
    form->addRow(tr("Listen port:"), FListenPortEdit);
    form->addRow(tr("Allowed clients:"), FAllowedClientsEdit);
    form->addRow(tr("Peer:"), FPortParametresEdit);
    form->addRow(tr("Timeout:"), FTimeoutSpin);
    form->addRow(QString(), FChecksumCheck);
    // The check box takes the label's place, so the switch and the file name share one row.
    form->addRow(FLoggingCheck, FLogFileNameEdit);
    form->addRow(tr("Log file limit:"), FLogFileMaxSpin);
    form->addRow(tr("Old log files kept:"), FLogFilesKeptSpin);
    form->addRow(QString(), FShowInCheck);
    form->addRow(QString(), FShowOutCheck);
    form->addRow(QString(), FShowRawCheck);
    form->addRow(QString(), FShowIllustrationCheck);
    return box;
}

// Created in the order the keyboard visits them.
void TNexoCmdProtocol5XPage::buildConnectionEditors(QGroupBox *box)
{
    FModeCombo = new QComboBox(box);
    FModeCombo->setObjectName(QStringLiteral("ModeComboBox"));
    // The mode is kept as the item's data, not as its index: index 0 stands for mode -1 and index
    // 2 for mode 1. Items can be reordered as long as each keeps its number.
    FModeCombo->addItem(tr("Listen and keep a connection to the peer"), -1);
    FModeCombo->addItem(tr("Listen; connect to the peer on demand"), 0);
    FModeCombo->addItem(tr("Connect to the peer only"), 1);
    FListenPortEdit = new QLineEdit(box);
    FListenPortEdit->setObjectName(QStringLiteral("ListenPortEdit"));
    FListenPortEdit->setToolTip(tr("A port (loopback only), ADDRESS:PORT or [IPv6]:PORT; port 0 picks a free one"));
    FAllowedClientsEdit = new QLineEdit(box);
    FAllowedClientsEdit->setObjectName(QStringLiteral("AllowedClientsEdit"));
    FAllowedClientsEdit->setPlaceholderText(tr("any (e.g. 192.168.10.0/24, 10.0.0.5)"));
    FAllowedClientsEdit->setToolTip(tr("Addresses and networks that may connect, separated by commas; empty allows "
                                       "any. Matters when listening beyond this computer"));
    FTimeoutSpin = new QSpinBox(box);
    FTimeoutSpin->setObjectName(QStringLiteral("TimeoutSpinBox"));
    // The limits come from NexoSettings, so the box does not offer 0 or 3601 seconds.
    FTimeoutSpin->setRange(NexoSettings::MinTimeout, NexoSettings::MaxTimeout);
    FTimeoutSpin->setSuffix(tr(" s"));
    FPortParametresEdit = new QLineEdit(box);
    FPortParametresEdit->setObjectName(QStringLiteral("PortParametresEdit"));
    FPortParametresEdit->setToolTip(tr("The peer, HOST:PORT: where packets without a destination go"));
    FChecksumCheck = new QCheckBox(tr("Checksum"), box);
    FChecksumCheck->setObjectName(QStringLiteral("ChecksumCheckBox"));
}

void TNexoCmdProtocol5XPage::buildLogEditors(QGroupBox *box)
{
    FLoggingCheck = new QCheckBox(tr("Log to file"), box);
    FLoggingCheck->setObjectName(QStringLiteral("LoggingCheckBox"));
    FLogFileNameEdit = new QLineEdit(box);
    FLogFileNameEdit->setObjectName(QStringLiteral("LogFileNameEdit"));
    FLogFileNameEdit->setToolTip(tr("A relative name is taken from the home folder"));
    FLogFileMaxSpin = new QSpinBox(box);
    FLogFileMaxSpin->setObjectName(QStringLiteral("LogFileMaxSizeSpinBox"));
    FLogFileMaxSpin->setRange(1, EventLog::MaxFileMaxMiB);
    FLogFileMaxSpin->setSuffix(tr(" MiB"));
    FLogFileMaxSpin->setToolTip(tr("Past this size the log file is renamed NAME.1 and a new one begun"));
    FLogFilesKeptSpin = new QSpinBox(box);
    FLogFilesKeptSpin->setObjectName(QStringLiteral("LogFilesKeptSpinBox"));
    // Unlike the size limit above, this may be 0, which keeps no old files.
    FLogFilesKeptSpin->setRange(0, EventLog::MaxFilesKept);
    FLogFilesKeptSpin->setToolTip(tr("Old log files kept beside the current one (NAME.1 is the newest)"));
    FShowInCheck = new QCheckBox(tr("Show incoming packets"), box);
    FShowInCheck->setObjectName(QStringLiteral("ShowInMessagesCheckBox"));
    FShowOutCheck = new QCheckBox(tr("Show outgoing packets"), box);
    FShowOutCheck->setObjectName(QStringLiteral("ShowOutMessagesCheckBox"));
    FShowRawCheck = new QCheckBox(tr("Show raw bytes"), box);
    FShowRawCheck->setObjectName(QStringLiteral("ShowRawDataCheckBox"));
    FShowIllustrationCheck = new QCheckBox(tr("Show connections"), box);
    FShowIllustrationCheck->setObjectName(QStringLiteral("ShowIllustrationCheckBox"));
}

QGroupBox *TNexoCmdProtocol5XPage::buildStatusBox()
{
    auto *box = new QGroupBox(tr("Status"), this);
    box->setObjectName(QStringLiteral("StatusGroupBox"));
    FListenStatusLabel = new QLabel(box);
    FListenStatusLabel->setObjectName(QStringLiteral("ListenStatusLabel"));
    // The text can grow long, for instance when listenStatus() adds the reason why no client is
    // allowed; wrapped, it does not force the column wider.
    FListenStatusLabel->setWordWrap(true);
    // Lets the user copy the status text.
    FListenStatusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FPeerStatusLabel = new QLabel(box);
    FPeerStatusLabel->setObjectName(QStringLiteral("PeerStatusLabel"));
    FPeerStatusLabel->setWordWrap(true);
    FStationsList = new QListWidget(box);
    FStationsList->setObjectName(QStringLiteral("StationsList"));
    FStationsList->setMaximumHeight(90);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(FListenStatusLabel);
    layout->addWidget(FPeerStatusLabel);
    layout->addWidget(new QLabel(tr("Connected stations:"), box));
    layout->addWidget(FStationsList);
    return box;
}

QGroupBox *TNexoCmdProtocol5XPage::buildSimulatorBox()
{
    auto *box = new QGroupBox(tr("Simulator"), this);
    box->setObjectName(QStringLiteral("SimulatorGroupBox"));
    FSimulatorEdit = new QPlainTextEdit(box);
    FSimulatorEdit->setObjectName(QStringLiteral("SimulatorStringsEdit"));
    FSimulatorEdit->setPlaceholderText(tr("One packet per line, e.g. SetValue;Speed=12.5"));
    FSimulatorEdit->setMaximumHeight(80);
    FSimulatorList = new QListWidget(box);
    FSimulatorList->setObjectName(QStringLiteral("SimulatorList"));
    FSimulatorList->setMaximumHeight(90);
    FInjectButton = new QPushButton(tr("Inject"), box);
    FInjectButton->setObjectName(QStringLiteral("SimulatorInjectButton"));
    // The tooltip names the same station that injectSelected passes on, so both follow one
    // constant.
    FInjectButton->setToolTip(
        tr("Process the selected packet as if the station \"%1\" had sent it").arg(PacketTransport::SimulatorStation));
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(FSimulatorEdit);
    layout->addWidget(FSimulatorList);
    layout->addWidget(FInjectButton, 0, Qt::AlignRight);
    return box;
}

QGroupBox *TNexoCmdProtocol5XPage::buildLogBox()
{
    auto *box = new QGroupBox(tr("Event log"), this);
    box->setObjectName(QStringLiteral("EventLogGroupBox"));
    // The view is given the control's own log, so new entries do not pass through this page.
    FLogView = new EventLogView(FControl->eventLog(), box);
    // Whether it is visible is decided in showLogView, on the first call as well.
    FIllustration = new ConnectionIllustration(box);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(FIllustration);
    // The stretch gives the log the height that the illustration leaves.
    layout->addWidget(FLogView, 1);
    return box;
}

// Starts from the control's settings at this moment, not from FShown, so changing one member
// cannot bring back older values of the others. When the control refuses, nothing has changed
// there and no settingsChanged comes, so the page is written again here: with "abc" typed as
// listen port, the field returns to "8701" if that was set. An equal value counts as taken and has
// no effect, which covers a text field that is left without a change.
template<typename Change>
void TNexoCmdProtocol5XPage::edit(Change change)
{
    if (!FControl)
        return;
    NexoSettings s = FControl->settings();
    change(s);
    if (!FControl->editSettings(s))
        showSettings();
}

// Text fields hand over their value on Enter or when they lose focus, so a half-typed address is
// not refused at each key. Boxes and the mode list hand it over at each change.
void TNexoCmdProtocol5XPage::connectConnectionEditors()
{
    connect(FModeCombo, &QComboBox::currentIndexChanged, this,
            [this] { edit([this](NexoSettings &s) { s.mode = FModeCombo->currentData().toInt(); }); });
    connect(FListenPortEdit, &QLineEdit::editingFinished, this,
            [this] { edit([this](NexoSettings &s) { s.listenPort = FListenPortEdit->text(); }); });
    connect(FPortParametresEdit, &QLineEdit::editingFinished, this,
            [this] { edit([this](NexoSettings &s) { s.portParametres = FPortParametresEdit->text(); }); });
    // With Qt's default keyboard tracking, typing 120 makes three edits: 1, 12 and 120.
    connect(FTimeoutSpin, &QSpinBox::valueChanged, this,
            [this](int value) { edit([value](NexoSettings &s) { s.timeout = value; }); });
    connect(FChecksumCheck, &QCheckBox::toggled, this,
            [this](bool on) { edit([on](NexoSettings &s) { s.checksum = on; }); });
    connect(FAllowedClientsEdit, &QLineEdit::editingFinished, this,
            [this] { edit([this](NexoSettings &s) { s.allowedClients = FAllowedClientsEdit->text(); }); });
}

void TNexoCmdProtocol5XPage::connectLogEditors()
{
    connect(FLogFileMaxSpin, &QSpinBox::valueChanged, this,
            [this](int value) { edit([value](NexoSettings &s) { s.logFileMaxMiB = value; }); });
    connect(FLogFilesKeptSpin, &QSpinBox::valueChanged, this,
            [this](int value) { edit([value](NexoSettings &s) { s.logFilesKept = value; }); });
    // Takes effect at once: the control sets its log file again as part of the edit.
    connect(FLoggingCheck, &QCheckBox::toggled, this,
            [this](bool on) { edit([on](NexoSettings &s) { s.logging = on; }); });
    connect(FLogFileNameEdit, &QLineEdit::editingFinished, this,
            [this] { edit([this](NexoSettings &s) { s.logFileName = FLogFileNameEdit->text(); }); });
    connect(FShowInCheck, &QCheckBox::toggled, this,
            [this](bool on) { edit([on](NexoSettings &s) { s.showInMessages = on; }); });
    connect(FShowOutCheck, &QCheckBox::toggled, this,
            [this](bool on) { edit([on](NexoSettings &s) { s.showOutMessages = on; }); });
    connect(FShowRawCheck, &QCheckBox::toggled, this,
            [this](bool on) { edit([on](NexoSettings &s) { s.showRawData = on; }); });
    connect(FShowIllustrationCheck, &QCheckBox::toggled, this,
            [this](bool on) { edit([on](NexoSettings &s) { s.showIllustration = on; }); });
    // The view's settings are taken as a whole, column widths included, and not member by member.
    connect(FLogView, &EventLogView::settingsEdited, this,
            [this] { edit([this](NexoSettings &s) { s.eventLog = FLogView->settings(); }); });
    // Column widths are saved as they are on screen, but dragging one is no edit.
    connect(FLogView, &EventLogView::columnsResized, this, [this] {
        if (FControl)
            FControl->noteEventLogLayout(FLogView->settings());
    });
}

void TNexoCmdProtocol5XPage::connectSimulator()
{
    // Each keystroke is an edit. It comes back through settingsChanged, where showEditors finds
    // the text equal and leaves the cursor alone, while the list below is brought up to date.
    connect(FSimulatorEdit, &QPlainTextEdit::textChanged, this,
            [this] { edit([this](NexoSettings &s) { s.simulatorStrings = FSimulatorEdit->toPlainText(); }); });
    connect(FInjectButton, &QPushButton::clicked, this, &TNexoCmdProtocol5XPage::injectSelected);
    // The double click has already made its item the current one, which is where injectSelected
    // looks.
    connect(FSimulatorList, &QListWidget::itemDoubleClicked, this, &TNexoCmdProtocol5XPage::injectSelected);
}

// Runs after each change of the settings, whoever made it, and after a refused edit.
void TNexoCmdProtocol5XPage::showSettings()
{
    if (!FControl)
        return;
    const NexoSettings &s = FControl->settings();
    showEditors(s);
    showLogView(s);
    refreshSimulatorList();
    // Stored last, since showLogView compares the new settings with the ones shown before.
    FShown = s;
}

void TNexoCmdProtocol5XPage::showEditors(const NexoSettings &s)
{
    // Writing the editors from code is no user edit.
    const QSignalBlocker b1(FModeCombo), b2(FListenPortEdit), b3(FTimeoutSpin), b4(FPortParametresEdit),
        b5(FChecksumCheck), b6(FLoggingCheck), b7(FLogFileNameEdit), b8(FShowInCheck), b9(FShowOutCheck),
        b10(FShowRawCheck), b11(FShowIllustrationCheck), b12(FSimulatorEdit), b13(FAllowedClientsEdit),
        b14(FLogFileMaxSpin), b15(FLogFilesKeptSpin);
    // Setting a line edit's text moves its cursor to the end and clears its undo history, so a
    // field that already holds the text is left alone.
    const auto setText = [](QLineEdit *edit, const QString &text) {
        if (edit->text() != text)
            edit->setText(text);
    };
    // Finds the row by its data: mode -1 gives index 0. A mode not in the list would give -1,
    // which shows no item.
    FModeCombo->setCurrentIndex(FModeCombo->findData(s.mode));
    setText(FListenPortEdit, s.listenPort);
    setText(FAllowedClientsEdit, s.allowedClients);
    FLogFileMaxSpin->setValue(s.logFileMaxMiB);
    FLogFilesKeptSpin->setValue(s.logFilesKept);
    FTimeoutSpin->setValue(s.timeout);
    setText(FPortParametresEdit, s.portParametres);
    FChecksumCheck->setChecked(s.checksum);
    FLoggingCheck->setChecked(s.logging);
    setText(FLogFileNameEdit, s.logFileName);
    FShowInCheck->setChecked(s.showInMessages);
    FShowOutCheck->setChecked(s.showOutMessages);
    FShowRawCheck->setChecked(s.showRawData);
    FShowIllustrationCheck->setChecked(s.showIllustration);
    // Compared for the same reason, and more needed here: this runs after every key typed in this
    // editor, and setPlainText would send the cursor back to the start each time.
    if (FSimulatorEdit->toPlainText() != s.simulatorStrings)
        FSimulatorEdit->setPlainText(s.simulatorStrings);
}

// Only what changed: switching the raw column resets the table.
void TNexoCmdProtocol5XPage::showLogView(const NexoSettings &s)
{
    // Compared with the view itself rather than with FShown, because an edit made in the view is
    // already there when the control reports it.
    if (FLogView->settings() != s.eventLog)
        FLogView->setSettings(s.eventLog);
    // FShown is empty on the first call, so each of these flags is passed on once whatever its
    // value.
    if (!FShown || FShown->showInMessages != s.showInMessages)
        FLogView->setShowIn(s.showInMessages);
    if (!FShown || FShown->showOutMessages != s.showOutMessages)
        FLogView->setShowOut(s.showOutMessages);
    if (!FShown || FShown->showRawData != s.showRawData)
        FLogView->setShowRaw(s.showRawData);
    if (!FShown || FShown->showIllustration != s.showIllustration) {
        FIllustration->setVisible(s.showIllustration);
        // updateStatus leaves the illustration alone while it is switched off, so one just
        // switched on needs its state now.
        updateStatus();
    }
}

void TNexoCmdProtocol5XPage::injectSelected()
{
    QListWidgetItem *item = FSimulatorList->currentItem();
    // There is no current item when the list is empty or nothing is selected.
    if (!item || !FControl)
        return;
    FControl->injectPacket(PacketTransport::SimulatorStation, item->text());
}

// One item per line that is not empty: "A\n\nB" gives A and B.
void TNexoCmdProtocol5XPage::refreshSimulatorList()
{
    const QStringList lines = FControl->settings().simulatorStrings.split(u'\n', Qt::SkipEmptyParts);
    QStringList current;
    for (int i = 0; i < FSimulatorList->count(); ++i)
        current.append(FSimulatorList->item(i)->text());
    // Filling the list again would lose the selection, and this runs after changes of other
    // settings too.
    if (current == lines)
        return;
    // Read before clear(), which resets it. The selection stays on its row where it can: row 4 in
    // a list cut to 3 lines becomes row 2, and -1, for no selection, becomes row 0.
    const int row = FSimulatorList->currentRow();
    FSimulatorList->clear();
    FSimulatorList->addItems(lines);
    if (!lines.isEmpty())
        FSimulatorList->setCurrentRow(qBound(0, row, int(lines.size()) - 1));
    FInjectButton->setEnabled(!lines.isEmpty());
}

// Reads everything from the control and its transport at each call, so it can run at any time and
// in any number.
void TNexoCmdProtocol5XPage::updateStatus()
{
    if (!FControl)
        return;
    const PacketTransport *transport = FControl->transport();
    const QString listen = FControl->listenStatus();
    FListenStatusLabel->setText(listen);
    // Red when the listener has failed and also when it is open to the network, where it works but
    // deserves notice; an empty style sheet takes the colour away again.
    FListenStatusLabel->setStyleSheet(
        transport->listenFailed() || transport->isOpenToTheNetwork() ? QStringLiteral("color: #b00020;") : QString());
    FPeerStatusLabel->setText(tr("Peer %1").arg(transport->peerStatus()));
    const QStringList stations = transport->stations();
    QStringList shown;
    for (int i = 0; i < FStationsList->count(); ++i)
        shown.append(FStationsList->item(i)->text());
    // Compared with the items on display, so the timer's calls do not reset the list's selection
    // each second.
    if (shown != stations) {
        FStationsList->clear();
        FStationsList->addItems(stations);
    }
    // The same listen text and station list as above, so the picture and the labels agree. A port
    // of 0 means not listening.
    if (FControl->settings().showIllustration)
        FIllustration->setState(listen, transport->listeningPort() != 0, stations, FControl->settings().portParametres,
                                transport->peerState() == PacketTransport::PeerState::Connected);
    // Everything else shown here changes with statusChanged.
    const bool counting = transport->listenFailed() || transport->peerState() == PacketTransport::PeerState::Waiting;
    // Runs only while the listener has failed or the peer is waiting. An active timer is not
    // started again, because that would begin its second anew, and status changes coming faster
    // than that would keep it from firing.
    if (!counting)
        FStatusTimer->stop();
    else if (!FStatusTimer->isActive())
        FStatusTimer->start();
}

#pragma once
// The protocol control's page: its settings, status, simulator, event log and a
// picture of its connections. It keeps no setting of its own: every edit goes to
// the control, and the control's settingsChanged and statusChanged redraw it.

#include "TNexoCmdProtocol5X.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class ConnectionIllustration;
class EventLogView;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimer;

class TNexoCmdProtocol5XPage : public QWidget
{
    Q_OBJECT
public:
    // Shows control, which must outlive the page or be destroyed with it.
    explicit TNexoCmdProtocol5XPage(TNexoCmdProtocol5X *control, QWidget *parent = nullptr);

    TNexoCmdProtocol5X *control() const { return FControl; }

private:
    QGroupBox *buildSettingsBox();
    void buildConnectionEditors(QGroupBox *box);
    void buildLogEditors(QGroupBox *box);
    QGroupBox *buildStatusBox();
    QGroupBox *buildSimulatorBox();
    QGroupBox *buildLogBox();
    void connectConnectionEditors();
    void connectLogEditors();
    void connectSimulator();
    // Hands the control its settings with one change as the user's edit; shows the
    // settings again when the control refuses them.
    template<typename Change>
    void edit(Change change);
    void showSettings();
    void showEditors(const NexoSettings &s);
    void showLogView(const NexoSettings &s);
    void updateStatus();
    void injectSelected();
    void refreshSimulatorList();

    QPointer<TNexoCmdProtocol5X> FControl;
    // What the log view and the illustration were last given.
    std::optional<NexoSettings> FShown;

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

#pragma once
// The MQTT bridge's group box on the Communication page: shows the bridge's
// settings and its connection status, and applies every edit at once. An edit
// the bridge refuses (a bad host, port or keep-alive) is answered with a message
// and the box shows the settings that stay. The status takes two lines whatever
// it says, elided beyond them and whole in its tool tip, so a new status moves
// no control.

#include <QGroupBox>
#include <QPointer>

class MqttBridge;
struct MqttSettings;
class QCheckBox;
class QLabel;
class QLineEdit;

class MqttBridgeBox : public QGroupBox
{
    Q_OBJECT
public:
    MqttBridgeBox(MqttBridge *bridge, QWidget *parent);

    QCheckBox *EnabledCheckBox = nullptr;
    QLineEdit *HostEdit = nullptr;
    QLineEdit *PortEdit = nullptr;
    QLineEdit *ClientIdEdit = nullptr;
    QLineEdit *KeepAliveEdit = nullptr;
    QLineEdit *TopicPrefixEdit = nullptr;
    QLineEdit *UserNameEdit = nullptr;
    QLineEdit *PasswordEdit = nullptr;
    QCheckBox *TlsCheckBox = nullptr;
    QLineEdit *CaFileEdit = nullptr;
    QLabel *StatusLabel = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void connectControls();
    void showSettings();
    void showStatus();
    // The settings as the controls hold them; nothing when a number field holds no number.
    void edit();

    QPointer<MqttBridge> FBridge;
    bool FEditing = false;
};

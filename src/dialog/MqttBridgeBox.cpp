/*
 * Keeps a group of controls and the settings of an MQTT bridge in step. Settings flow from the
 * bridge into the controls when it signals a change, and a finished edit gathers all the controls
 * into one settings value and hands it back. The bridge decides whether to take it; a refusal
 * brings a message and refills the controls. One flag, FEditing, is shared by both directions and
 * keeps a programmatic fill or an open message box from starting another edit. The box holds the
 * bridge by a guarded pointer, so each use first checks that it still exists.
 */
#include "MqttBridgeBox.h"

#include "MessageBoxes.h"
#include "MqttBridge.h"
#include "MqttSettings.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextLayout>

namespace {

QLineEdit *newEdit(QWidget *parent, const QString &objectName)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    return edit;
}

// Reads a whole number, ignoring blanks around it: " 1883 " gives 1883. Empty text, "12a" and a
// value too large for an int give nothing, which the caller can tell apart from a typed 0.
std::optional<int> number(const QLineEdit *edit)
{
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// text in at most two lines of width pixels, broken at words where it can and
// elided at the end of the second; the breaks are explicit, so the label needs
// no wrapping of its own.
QString inTwoLines(const QString &text, const QFont &font, int width)
{
    // A label that has not been laid out yet may have no width to break at; the resize that gives
    // it one formats the text again.
    if (width <= 0)
        return text;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (first.isValid())
        first.setLineWidth(width);
    // This line is created only to learn where the first one ends, so it needs no width. It is
    // invalid when the text fits in one line.
    QTextLine second = layout.createLine();
    layout.endLayout();
    if (!first.isValid() || !second.isValid())
        return text;
    // Everything after the break goes into the second line, however long, and is elided there. If
    // the first line takes "Connecting to " (14 characters), the rest starts at 14 and the
    // trailing blank is trimmed.
    const QString rest = text.mid(second.textStart());
    return text.left(second.textStart()).trimmed() + u'\n' + QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
}

} // namespace

MqttBridgeBox::MqttBridgeBox(MqttBridge *bridge, QWidget *parent)
    : QGroupBox(tr("MQTT broker"), parent)
    , FBridge(bridge)
{
    setObjectName(QStringLiteral("MqttGroupBox"));
    buildControls();
    // The controls must exist before they are filled, and they are connected last, so the first
    // fill reaches no slot.
    showSettings();
    showStatus();
    connectControls();
}

void MqttBridgeBox::buildControls()
{
    auto *grid = new QGridLayout(this);
    grid->setVerticalSpacing(2);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 1);
    EnabledCheckBox = new QCheckBox(tr("Connect to a broker"), this);
    EnabledCheckBox->setObjectName(QStringLiteral("MqttEnabledCheckBox"));
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("MqttStatusLabel"));
    StatusLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // As wide as the columns make it and two lines high, whatever it holds.
    StatusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // A two-line sample gives the size hint from which the fixed height is taken.
    StatusLabel->setText(QStringLiteral("X\nX"));
    StatusLabel->setFixedHeight(StatusLabel->sizeHint().height());
    // The line breaks are computed for one width, so the label's resizes have to be seen here to
    // compute them anew.
    StatusLabel->installEventFilter(this);
    HostEdit = newEdit(this, QStringLiteral("MqttHostEdit"));
    PortEdit = newEdit(this, QStringLiteral("MqttPortEdit"));
    ClientIdEdit = newEdit(this, QStringLiteral("MqttClientIdEdit"));
    KeepAliveEdit = newEdit(this, QStringLiteral("MqttKeepAliveEdit"));
    TopicPrefixEdit = newEdit(this, QStringLiteral("MqttTopicPrefixEdit"));
    UserNameEdit = newEdit(this, QStringLiteral("MqttUserNameEdit"));
    PasswordEdit = newEdit(this, QStringLiteral("MqttPasswordEdit"));
    PasswordEdit->setEchoMode(QLineEdit::Password);
    TlsCheckBox = new QCheckBox(tr("TLS"), this);
    TlsCheckBox->setObjectName(QStringLiteral("MqttTlsCheckBox"));
    CaFileEdit = newEdit(this, QStringLiteral("MqttCaFileEdit"));
    CaFileEdit->setPlaceholderText(tr("system certificates"));

    const auto label = [this](const QString &text) { return new QLabel(text, this); };
    grid->addWidget(EnabledCheckBox, 0, 0, 1, 2);
    grid->addWidget(StatusLabel, 0, 2, 1, 2);
    grid->addWidget(label(tr("Host:")), 1, 0);
    grid->addWidget(HostEdit, 1, 1);
    grid->addWidget(label(tr("Port:")), 1, 2);
    grid->addWidget(PortEdit, 1, 3);
    grid->addWidget(label(tr("Client id:")), 2, 0);
    grid->addWidget(ClientIdEdit, 2, 1);
    grid->addWidget(label(tr("Keep-alive (s):")), 2, 2);
    grid->addWidget(KeepAliveEdit, 2, 3);
    grid->addWidget(label(tr("Topic prefix:")), 3, 0);
    grid->addWidget(TopicPrefixEdit, 3, 1, 1, 3);
    grid->addWidget(label(tr("User name:")), 4, 0);
    grid->addWidget(UserNameEdit, 4, 1);
    grid->addWidget(label(tr("Password:")), 4, 2);
    grid->addWidget(PasswordEdit, 4, 3);
    grid->addWidget(TlsCheckBox, 5, 0);
    grid->addWidget(label(tr("CA file:")), 5, 2);
    grid->addWidget(CaFileEdit, 5, 3);
}

void MqttBridgeBox::connectControls()
{
    for (QCheckBox *box : {EnabledCheckBox, TlsCheckBox})
        connect(box, &QCheckBox::toggled, this, &MqttBridgeBox::edit);
    // Text fields report when editing finishes, on Return or loss of focus, so a half-typed port
    // is not applied at each key.
    for (QLineEdit *e :
         {HostEdit, PortEdit, ClientIdEdit, KeepAliveEdit, TopicPrefixEdit, UserNameEdit, PasswordEdit, CaFileEdit})
        connect(e, &QLineEdit::editingFinished, this, &MqttBridgeBox::edit);
    if (FBridge) {
        connect(FBridge, &MqttBridge::settingsChanged, this, &MqttBridgeBox::showSettings);
        connect(FBridge, &MqttBridge::statusChanged, this, &MqttBridgeBox::showStatus);
    }
}

void MqttBridgeBox::showSettings()
{
    if (!FBridge)
        return;
    const MqttSettings &s = FBridge->settings();
    // Setting a check box emits toggled, which would run edit() while the later fields still hold
    // old values. The previous flag is put back at the end rather than cleared, because this can
    // also run while edit() is applying settings and still needs its own guard.
    const bool editing = std::exchange(FEditing, true);
    EnabledCheckBox->setChecked(s.enabled);
    HostEdit->setText(s.host);
    PortEdit->setText(QString::number(s.port));
    ClientIdEdit->setText(s.clientId);
    // The defaults of this panel's file, which an empty field stands for.
    ClientIdEdit->setPlaceholderText(FBridge->clientId());
    KeepAliveEdit->setText(QString::number(s.keepAlive));
    TopicPrefixEdit->setText(s.topicPrefix);
    TopicPrefixEdit->setPlaceholderText(FBridge->topicPrefix());
    UserNameEdit->setText(s.userName);
    PasswordEdit->setText(s.password);
    TlsCheckBox->setChecked(s.tls);
    CaFileEdit->setText(s.caFile);
    FEditing = editing;
}

void MqttBridgeBox::showStatus()
{
    if (!FBridge)
        return;
    const QString status = FBridge->statusText();
    // The tool tip gets the full text, as the label may show it cut.
    StatusLabel->setToolTip(status);
    StatusLabel->setText(inTwoLines(status, StatusLabel->font(), StatusLabel->contentsRect().width()));
}

bool MqttBridgeBox::eventFilter(QObject *watched, QEvent *event)
{
    // Setting the text from here starts no resize loop: the label's width ignores its content and
    // its height is fixed.
    if (watched == StatusLabel && event->type() == QEvent::Resize)
        showStatus();
    return QGroupBox::eventFilter(watched, event);
}

void MqttBridgeBox::edit()
{
    // The message box takes the focus, which finishes the edit a second time.
    if (!FBridge || FEditing)
        return;
    FEditing = true;
    // Starting from the bridge's current settings keeps the value of anything that has no control
    // here.
    MqttSettings s = FBridge->settings();
    s.enabled = EnabledCheckBox->isChecked();
    // Only the host is trimmed; the other texts are taken as typed, since a blank can be a real
    // part of a password.
    s.host = HostEdit->text().trimmed();
    const std::optional<int> port = number(PortEdit);
    // The 0 is a mere filler: without a number the settings are not handed to the bridge at all.
    s.port = port.value_or(0);
    s.clientId = ClientIdEdit->text();
    const std::optional<int> keepAlive = number(KeepAliveEdit);
    s.keepAlive = keepAlive.value_or(0);
    s.topicPrefix = TopicPrefixEdit->text();
    s.userName = UserNameEdit->text();
    s.password = PasswordEdit->text();
    s.tls = TlsCheckBox->isChecked();
    s.caFile = CaFileEdit->text();
    std::optional<QString> problem;
    // The number fields are checked before the bridge is asked, and the first problem wins: with
    // "abc" as port and an empty keep-alive, only the port is reported.
    if (!port)
        problem = tr("Broker port \"%1\" is not a number").arg(PortEdit->text());
    else if (!keepAlive)
        problem = tr("Keep-alive \"%1\" is not a number of seconds").arg(KeepAliveEdit->text());
    else
        problem = FBridge->setSettings(s);
    if (problem) {
        MessageBoxes::showError(this, tr("%1; the MQTT settings stay as they were.").arg(*problem));
        // Cleared only after the message box has closed, and before the refill, which sets the
        // flag itself and restores the value it finds.
        FEditing = false;
        showSettings();
        return;
    }
    FEditing = false;
}

/*
 * Checks the broker settings, supplies a client id and topic prefix where none was entered, and
 * turns the settings into bag text and back. The fields keep what was entered: defaults are worked
 * out on each call from the machine's host name and the panel name passed in, so saving does not
 * freeze them. Reading lays the keys it finds over a base value without checking them, so a caller
 * must run the validation itself before relying on any range.
 */
#include "MqttSettings.h"

#include "Arx.h"
#include "MqttTopics.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include <arpa/inet.h>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("MqttSettings", text);
}

QString hostName()
{
    const QString name = QSysInfo::machineHostName();
    // A machine without a name still needs a part of its own here: an empty one would give the
    // prefix "orvane//", with an empty topic level.
    return name.isEmpty() ? QStringLiteral("localhost") : name;
}

bool validHost(const QString &host)
{
    if (host.isEmpty() || host.size() > 253)
        return false;
    const QByteArray bytes = host.toLatin1();
    // Sixteen bytes hold an IPv6 address, the larger of the two forms. Only the success of the
    // parse counts; the bytes are not used.
    unsigned char address[16];
    if (::inet_pton(AF_INET, bytes.constData(), address) == 1 || ::inet_pton(AF_INET6, bytes.constData(), address) == 1)
        return true;
    // Each label is a letter or digit and up to 62 more characters, 63 in all, and one closing dot
    // is allowed: "broker.lan." matches, "-broker" and "my_host" do not.
    static const QRegularExpression name(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,62})(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,62}))*\\.?$"));
    return name.match(host).hasMatch();
}

bool hasNul(const QString &text)
{
    return text.contains(QChar(0));
}

// Keys of the section, one place for reading and writing.
const QString KeyEnabled = QStringLiteral("Enabled");
const QString KeyHost = QStringLiteral("Host");
const QString KeyPort = QStringLiteral("Port");
const QString KeyClientId = QStringLiteral("ClientId");
const QString KeyTopicPrefix = QStringLiteral("TopicPrefix");
const QString KeyUserName = QStringLiteral("UserName");
const QString KeyPassword = QStringLiteral("Password");
const QString KeyTls = QStringLiteral("Tls");
const QString KeyCaFile = QStringLiteral("CaFile");
const QString KeyKeepAlive = QStringLiteral("KeepAlive");

} // namespace

QString MqttSettings::panelName(const QString &panelFile)
{
    // Only the last suffix is cut, so "/srv/line.2.arx" gives "line.2" and panels differing before
    // that suffix stay distinct.
    return panelFile.isEmpty() ? QString() : QFileInfo(panelFile).completeBaseName();
}

QString MqttSettings::effectiveClientId(const QString &panelName) const
{
    if (!clientId.isEmpty())
        return clientId;
    QString id = QStringLiteral("orvane-") + hostName();
    if (!panelName.isEmpty())
        id += u'-' + panelName;
    return id;
}

QString MqttSettings::effectiveTopicPrefix(const QString &panelName) const
{
    // An entered prefix is returned without adding a "/". MqttTopics::topic() joins it directly to
    // the level, so "plant" would give "plantset/..." where "plant/" gives "plant/set/...".
    if (!topicPrefix.isEmpty())
        return topicPrefix;
    // Both names are escaped because either may hold a character with a meaning in topics: the
    // panel "line#2" becomes the level "line%232".
    QString prefix = QStringLiteral("orvane/") + MqttTopics::escapeCaption(hostName()) + u'/';
    if (!panelName.isEmpty())
        prefix += MqttTopics::escapeCaption(panelName) + u'/';
    return prefix;
}

std::optional<QString> validateMqttSettings(const MqttSettings &s)
{
    // The checks run in this order and the first failure is returned, so one call reports one
    // problem.
    if (!validHost(s.host))
        return tr("Broker host \"%1\" is neither a host name nor an address").arg(s.host);
    if (s.port < 1 || s.port > 65535)
        return tr("Broker port %1 is not between 1 and 65535").arg(s.port);
    // MQTT carries the keep-alive as a 16-bit number of seconds, which the upper bound fits
    // exactly.
    if (s.keepAlive < MqttSettings::MinKeepAlive || s.keepAlive > MqttSettings::MaxKeepAlive)
        return tr("Keep-alive %1 is not between %2 and %3 seconds")
            .arg(s.keepAlive)
            .arg(MqttSettings::MinKeepAlive)
            .arg(MqttSettings::MaxKeepAlive);
    if (s.topicPrefix.contains(u'+') || s.topicPrefix.contains(u'#'))
        return tr("Topic prefix \"%1\" holds \"+\" or \"#\", which only subscriptions may use").arg(s.topicPrefix);
    // The length counts UTF-16 units. An empty text passes, as it selects a default or leaves the
    // option out.
    for (const QString *text : {&s.clientId, &s.topicPrefix, &s.userName, &s.password, &s.caFile}) {
        if (text->size() > MqttSettings::MaxTextLength || hasNul(*text))
            return tr("A broker setting is longer than %1 characters or holds a NUL character")
                .arg(MqttSettings::MaxTextLength);
    }
    if (s.password.size() > 0 && s.userName.isEmpty())
        return tr("A password needs a user name");
    return std::nullopt;
}

QString mqttSettingsToBag(const MqttSettings &s)
{
    TArx bag;
    bag.SetName(MqttSettings::SectionName);
    const QString root;
    // Each key is added with the type of its field, because mqttSettingsFromBag picks its getter
    // from that same field type. Changing one side alone makes the stored property the wrong type
    // for the reader.
    bag.AddBooleanProperty(root, KeyEnabled, s.enabled);
    bag.AddTextProperty(root, KeyHost, s.host);
    bag.AddIntegerProperty(root, KeyPort, s.port);
    bag.AddTextProperty(root, KeyClientId, s.clientId);
    bag.AddTextProperty(root, KeyTopicPrefix, s.topicPrefix);
    bag.AddTextProperty(root, KeyUserName, s.userName);
    bag.AddTextProperty(root, KeyPassword, s.password);
    bag.AddBooleanProperty(root, KeyTls, s.tls);
    bag.AddTextProperty(root, KeyCaFile, s.caFile);
    bag.AddIntegerProperty(root, KeyKeepAlive, s.keepAlive);
    return bag.ArxXml();
}

MqttSettings mqttSettingsFromBag(const QString &text, const MqttSettings &base)
{
    TArx bag;
    bag.SetArxXml(text);
    MqttSettings s = base;
    const QString root;
    // Copies one property into its field if the key is there; otherwise the value from base stays.
    // A key present with an empty text does replace the base's text. The parameter is a reference,
    // so its type is decayed before the comparison with bool and int.
    const auto read = [&bag, &root](const QString &key, auto &out) {
        if (!bag.PropertyExists(root, key))
            return;
        using T = std::decay_t<decltype(out)>;
        if constexpr (std::is_same_v<T, bool>)
            out = bag.BooleanPropertyValue(root, key);
        else if constexpr (std::is_same_v<T, int>)
            out = bag.IntegerPropertyValue(root, key);
        else
            out = bag.TextPropertyValue(root, key);
    };
    read(KeyEnabled, s.enabled);
    read(KeyHost, s.host);
    read(KeyPort, s.port);
    read(KeyClientId, s.clientId);
    read(KeyTopicPrefix, s.topicPrefix);
    read(KeyUserName, s.userName);
    read(KeyPassword, s.password);
    read(KeyTls, s.tls);
    read(KeyCaFile, s.caFile);
    read(KeyKeepAlive, s.keepAlive);
    return s;
}

#pragma once
// The broker bridge's settings, their checks and their section of the
// configuration file (a bag named "MqttBridge").
//
// The client id and the topic prefix may be left empty: they then follow the
// machine's host name and the panel file's base name ("orvane-HOST-FILE",
// "orvane/HOST/FILE/"), so neither a configuration copied to another machine nor
// a second panel on the same one takes over the first panel's session or topics.
// A text the file sets stays as it is, the host-only default of older versions
// included; the defaults themselves are never written into a file.

#include <QString>

#include <optional>

struct MqttSettings
{
    static constexpr int DefaultPort = 1883;
    static constexpr int MinKeepAlive = 5;
    static constexpr int MaxKeepAlive = 65535;
    // Longest host name, client id, prefix, user name, password or file name.
    static constexpr qsizetype MaxTextLength = 1024;

    bool enabled = false;
    QString host = QStringLiteral("localhost");
    int port = DefaultPort;
    QString clientId;    // empty: "orvane-" + host name + "-" + panel name
    QString topicPrefix; // empty: "orvane/" + host name + "/" + panel name + "/"
    QString userName;    // empty: no login
    QString password;
    bool tls = false;
    QString caFile;     // empty with TLS: the system's certificate folder
    int keepAlive = 30; // seconds

    bool operator==(const MqttSettings &) const = default;

    // What the connection uses: the entered text, or the default of the host name
    // and panelName (the panel file's base name; none leaves it out).
    QString effectiveClientId(const QString &panelName = {}) const;
    QString effectiveTopicPrefix(const QString &panelName = {}) const;
    // The base name of a panel file ("stand3" for "/srv/stand3.arx"), empty for none.
    static QString panelName(const QString &panelFile);

    static inline const QString SectionName = QStringLiteral("MqttBridge");
};

// The first problem of s as a sentence naming the setting, or none.
std::optional<QString> validateMqttSettings(const MqttSettings &s);

// The section's bag text, every key written.
QString mqttSettingsToBag(const MqttSettings &s);
// base with what the bag text holds. Raises ArxError for a text that is no bag or
// a property of the wrong type; does not validate.
MqttSettings mqttSettingsFromBag(const QString &text, const MqttSettings &base = {});

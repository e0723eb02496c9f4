#pragma once
// The broker bridge's settings, their checks and their section of the
// configuration file (a bag named "MqttBridge").
//
// The client id and the topic prefix may be left empty: they then follow the
// machine's host name ("orvane-HOST", "orvane/HOST/"), so a configuration copied
// to another machine does not take over the first panel's topics.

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
    QString clientId;    // empty: "orvane-" + host name
    QString topicPrefix; // empty: "orvane/" + host name + "/"
    QString userName;    // empty: no login
    QString password;
    bool tls = false;
    QString caFile; // empty with TLS: the system's certificate folder
    int keepAlive = 30; // seconds

    bool operator==(const MqttSettings &) const = default;

    // What the connection uses: the entered text, or the host name's default.
    QString effectiveClientId() const;
    QString effectiveTopicPrefix() const;

    static inline const QString SectionName = QStringLiteral("MqttBridge");
};

// The first problem of s as a sentence naming the setting, or none.
std::optional<QString> validateMqttSettings(const MqttSettings &s);

// The section's bag text, every key written.
QString mqttSettingsToBag(const MqttSettings &s);
// base with what the bag text holds. Raises ArxError for a text that is no bag or
// a property of the wrong type; does not validate.
MqttSettings mqttSettingsFromBag(const QString &text, const MqttSettings &base = {});

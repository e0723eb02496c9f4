/*
 * Checks the MQTT settings as a value: which contents validation lets through, how they are
 * written to and read from section text, and which client id and topic prefix apply when those
 * fields are empty. Validation answers with nothing or with a message, while reading a section
 * throws on a key of the wrong type. The effective id and prefix are derived from the host name
 * and, if given, the panel name, and are not written back into the fields.
 */
#include "Arx.h"
#include "MqttSettings.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

TEST(MqttSettings, ChecksNameTheBadSetting)
{
    struct Case
    {
        const char *what;
        std::function<void(MqttSettings &)> change;
        const char *messagePart; // nullptr: accepted
    };
    // Each rejected case breaks one rule and expects a word from that rule's message, so being
    // refused for another reason also fails. A password alone is reported as a missing user name,
    // not as a bad password.
    const Case cases[] = {
        {"defaults", [](MqttSettings &) {}, nullptr},
        {"an address", [](MqttSettings &s) { s.host = QStringLiteral("::1"); }, nullptr},
        {"a dotted name", [](MqttSettings &s) { s.host = QStringLiteral("broker.plant-3.example"); }, nullptr},
        {"empty host", [](MqttSettings &s) { s.host.clear(); }, "host"},
        {"host with a blank", [](MqttSettings &s) { s.host = QStringLiteral("bad host"); }, "host"},
        {"host:port in the host", [](MqttSettings &s) { s.host = QStringLiteral("broker:1883"); }, "host"},
        {"port 0", [](MqttSettings &s) { s.port = 0; }, "port"},
        {"port 65536", [](MqttSettings &s) { s.port = 65536; }, "port"},
        {"keep-alive 4", [](MqttSettings &s) { s.keepAlive = 4; }, "Keep-alive"},
        {"wildcard prefix", [](MqttSettings &s) { s.topicPrefix = QStringLiteral("plant/+/"); }, "prefix"},
        {"password alone", [](MqttSettings &s) { s.password = QStringLiteral("x"); }, "user name"},
        {"NUL in client id", [](MqttSettings &s) { s.clientId = QString(QChar(0)); }, "NUL"},
    };
    for (const Case &c : cases) {
        // Fresh defaults for each case keep an earlier change from causing the message. The
        // defaults themselves must pass, as the first case checks.
        MqttSettings s;
        c.change(s);
        const std::optional<QString> problem = validateMqttSettings(s);
        if (!c.messagePart) {
            EXPECT_EQ(problem, std::nullopt) << c.what;
            continue;
        }
        // ASSERT leaves the whole test here, because the next line reads the optional. Cases after
        // a failing one are then not run.
        ASSERT_TRUE(problem.has_value()) << c.what;
        EXPECT_TRUE(problem->contains(QLatin1String(c.messagePart))) << c.what << ": " << problem->toStdString();
    }
}

TEST(MqttSettings, SectionRoundTripAndDefaults)
{
    MqttSettings s;
    s.enabled = true;
    s.host = QStringLiteral("10.0.0.7");
    s.port = 8883;
    s.clientId = QStringLiteral("panel-ä");
    s.topicPrefix = QStringLiteral("plant/hall 2/");
    s.userName = QStringLiteral("panel");
    // The quote and the markup characters would break the attribute they are stored in if the
    // writer did not escape them.
    s.password = QStringLiteral("se\"cret<&>");
    s.tls = true;
    s.caFile = QStringLiteral("/etc/orvane/ca.pem");
    s.keepAlive = 90;
    const QString text = mqttSettingsToBag(s);
    EXPECT_TRUE(text.contains(QLatin1String("<ARX name=\"MqttBridge\">")));
    EXPECT_EQ(mqttSettingsFromBag(text), s);
    // Writing again what was read catches a field that was lost in reading but that the comparison
    // above overlooks.
    EXPECT_EQ(mqttSettingsToBag(mqttSettingsFromBag(text)), text);

    // Keys a section lacks keep the base's values; a key of the wrong type is refused.
    const QString partial = QStringLiteral("<ARX name=\"MqttBridge\"><NTP_INT name=\"Port\" value=\"1884\"/></ARX>");
    // The section holds only Port, so 1884 replaces the base's 8883 while the host stays 10.0.0.7.
    const MqttSettings read = mqttSettingsFromBag(partial, s);
    EXPECT_EQ(read.port, 1884);
    EXPECT_EQ(read.host, s.host);
    EXPECT_THROW(mqttSettingsFromBag(
                     QStringLiteral("<ARX name=\"MqttBridge\"><NTP_TXT name=\"Port\" value=\"high\"/></ARX>")),
                 ArxError);

    // Empty client id and prefix follow the host name, the prefix as one escaped level.
    const MqttSettings initial;
    EXPECT_FALSE(initial.enabled);
    // The rest of the text depends on the machine running the test, so only the fixed start can be
    // compared.
    EXPECT_TRUE(initial.effectiveClientId().startsWith(QLatin1String("orvane-")));
    EXPECT_TRUE(initial.effectiveTopicPrefix().startsWith(QLatin1String("orvane/")));
    EXPECT_TRUE(initial.effectiveTopicPrefix().endsWith(u'/'));
    // One slash ends the fixed first level and one ends the host level. A third would mean that
    // the host name had split into two levels.
    EXPECT_EQ(initial.effectiveTopicPrefix().count(u'/'), 2);
    EXPECT_EQ(s.effectiveTopicPrefix(), s.topicPrefix);
}

TEST(MqttSettings, DefaultsFollowThePanelFileAndSetTextsStay)
{
    EXPECT_EQ(MqttSettings::panelName(QStringLiteral("/srv/panels/stand3.arx")), QStringLiteral("stand3"));
    // Only the last suffix is cut off, so a dot inside the name stays.
    EXPECT_EQ(MqttSettings::panelName(QStringLiteral("hall.v2.arx")), QStringLiteral("hall.v2"));
    EXPECT_EQ(MqttSettings::panelName(QString()), QString());

    const MqttSettings initial;
    // The expected texts are built on the host's own defaults, which lets the table hold on any
    // machine.
    const QString hostId = initial.effectiveClientId();
    const QString hostPrefix = initial.effectiveTopicPrefix();
    struct Case
    {
        const char *what;
        QString panel;
        QString clientId;
        QString prefix;
    };
    // The client id takes the panel name as it is, after a hyphen. The prefix takes it as a
    // further level with its own closing slash, so '+', '#' and '%' become %2B, %23 and %25;
    // unescaped, the first two would be wildcards.
    const Case cases[] = {
        {"no file", QString(), hostId, hostPrefix},
        {"a file", QStringLiteral("stand3"), hostId + QStringLiteral("-stand3"), hostPrefix + QStringLiteral("stand3/")},
        {"a name that must be escaped", QStringLiteral("a+b#%"), hostId + QStringLiteral("-a+b#%"),
         hostPrefix + QStringLiteral("a%2Bb%23%25/")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(initial.effectiveClientId(c.panel), c.clientId) << c.what;
        EXPECT_EQ(initial.effectiveTopicPrefix(c.panel), c.prefix) << c.what;
    }
    // A broker closes the older connection when a second client arrives with the same id, so two
    // panels on one host need different ids.
    EXPECT_NE(initial.effectiveClientId(QStringLiteral("a")), initial.effectiveClientId(QStringLiteral("b")));

    // Texts a file sets stay, the host's default among them.
    MqttSettings set;
    // The field holds exactly what an empty one would yield. Code that compared with the default
    // instead of testing for empty would append "-stand3" here.
    set.clientId = hostId;
    set.topicPrefix = hostPrefix;
    EXPECT_EQ(set.effectiveClientId(QStringLiteral("stand3")), hostId);
    EXPECT_EQ(set.effectiveTopicPrefix(QStringLiteral("stand3")), hostPrefix);
}

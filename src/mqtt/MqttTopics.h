#pragma once
// The broker topics of the bridge: one table of their names under the panel's
// prefix, the escaping that lets any caption be one topic level, and reading an
// incoming topic back into what it asks for.
//
// A caption becomes a topic level by writing each of "/", "+", "#" and "%" as
// "%" and two upper-case hexadecimal digits of its byte ("/" -> "%2F", "+" ->
// "%2B", "#" -> "%23", "%" -> "%25"); every other character stays as it is.
// Unescaping accepts either case of the digits and refuses a "%" that is not
// followed by two of them, or that encodes anything else.

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace MqttTopics {

enum class Kind {
    Set,      // in:  "set/<caption>", payload as SetValue's value
    TagColor, // in:  "tagcolor/<caption>", payload as SetTagColor's value
    Press,    // in:  "press/<n>", presses button n (from 1) as a click does; the payload is not read
    Value,    // out: "value/<caption>", a line's shown text, retained
    Button,   // out: "button/<n>", a clicked button's command text (n from 1)
    Status,   // out: "status", "online" retained while connected; "offline" is the will
    // Alarm management.
    Ack,    // in:  "ack/<caption>", acknowledges the line's alarm; the payload names who (may be empty)
    AckAll, // in:  "ackall", acknowledges every alarm; the payload names who
    Shelve, // in:  "shelve/<caption>", shelves the line for the payload's minutes; empty or 0 unshelves
    Alarm,  // out: "alarm/<caption>", the line's alarm state as JSON, retained
};

// The level (with its trailing "/" for those taking an argument) of each kind.
QStringView level(Kind kind);

inline const QString Online = QStringLiteral("online");
inline const QString Offline = QStringLiteral("offline");

QString escapeCaption(QStringView caption);
// Whether caption can stand in a topic: it holds no control character (C0, DEL, C1).
bool usableInTopic(QStringView caption);
// The caption a topic level stands for; nothing for a malformed escape.
std::optional<QString> unescapeCaption(QStringView level);

// prefix + level(kind) + argument (escaped for captions, as given for buttons).
QString topic(const QString &prefix, Kind kind, const QString &argument = {});
QString captionTopic(const QString &prefix, Kind kind, QStringView caption);

// The filters the bridge subscribes to: every incoming kind, one level deep
// (a kind of no argument, such as "ackall", is its topic itself).
QString subscription(const QString &prefix, Kind kind);
// The kinds that come in, in the order of the table.
QList<Kind> incomingKinds();

struct Incoming
{
    Kind kind;
    QString caption; // Set, TagColor, Ack, Shelve
    int button = 0;  // Press: the button's number; 0 for a level that is no number from 1
};
// What an incoming topic asks for: Set or TagColor with its caption, Press with its
// button; nothing for a topic outside the prefix, of another kind, one level too
// deep, badly escaped or naming a caption that is no usable topic level.
std::optional<Incoming> parseIncoming(const QString &prefix, QStringView topic);

} // namespace MqttTopics

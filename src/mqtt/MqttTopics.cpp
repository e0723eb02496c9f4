/*
 * Builds and reads broker topics from a single table that ties each kind to its level text and
 * direction. Outgoing topics are the prefix, the level and an argument joined as they are, with
 * captions escaped first so that each stays one level. Incoming topics take the reverse path: the
 * prefix is removed, an incoming level is matched, and the rest becomes a button number or an
 * unescaped caption. A trailing "/" in the table marks a level that takes an argument, and both
 * subscribing and parsing depend on it.
 */
#include "MqttTopics.h"

#include <algorithm>

namespace MqttTopics {

namespace {

enum class Direction { In, Out };

struct Entry
{
    Kind kind;
    QStringView level;
    Direction direction;
};

constexpr Entry Table[] = {
    {Kind::Set, u"set/", Direction::In},
    {Kind::TagColor, u"tagcolor/", Direction::In},
    {Kind::Press, u"press/", Direction::In},
    {Kind::Value, u"value/", Direction::Out},
    {Kind::Button, u"button/", Direction::Out},
    {Kind::Status, u"status", Direction::Out},
    // Alarm management.
    {Kind::Ack, u"ack/", Direction::In},
    {Kind::AckAll, u"ackall", Direction::In},
    {Kind::Shelve, u"shelve/", Direction::In},
    {Kind::Alarm, u"alarm/", Direction::Out},
};

// The button a press level names: a number from 1 in plain decimal digits, else 0.
int buttonNumber(QStringView level)
{
    // Nine digits reach at most 999999999, which fits an int, so the loop cannot overflow. Leading
    // zeros count towards the nine: "007" is button 7.
    if (level.isEmpty() || level.size() > 9)
        return 0;
    int n = 0;
    for (QChar c : level) {
        if (c < u'0' || c > u'9')
            return 0;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

// The one set of characters used by both escaping and unescaping, so the two agree. "%" belongs to
// it because a literal "%2F" in a caption would otherwise read back as "/".
bool escaped(QChar c)
{
    return c == u'/' || c == u'+' || c == u'#' || c == u'%';
}

int hexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    return -1;
}

} // namespace

QStringView level(Kind kind)
{
    for (const Entry &e : Table) {
        if (e.kind == kind)
            return e.level;
    }
    return {};
}

QString escapeCaption(QStringView caption)
{
    QString out;
    out.reserve(caption.size());
    for (QChar c : caption) {
        if (escaped(c)) {
            out += u'%';
            // Padding keeps every escape at two digits, the length the reader expects. "50%/h"
            // becomes "50%25%2Fh".
            out += QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        } else {
            out += c;
        }
    }
    return out;
}

bool usableInTopic(QStringView caption)
{
    // A NUL would end the topic early on the wire; other control characters are
    // no level any subscriber could type.
    return std::none_of(caption.begin(), caption.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

std::optional<QString> unescapeCaption(QStringView level)
{
    QString out;
    out.reserve(level.size());
    for (qsizetype i = 0; i < level.size(); ++i) {
        const QChar c = level[i];
        if (c != u'%') {
            out += c;
            continue;
        }
        // Two more characters must follow the "%": "%2" has size 2 and is refused at i = 0, while
        // "%2F" has size 3 and goes on.
        if (i + 2 >= level.size())
            return std::nullopt;
        const int high = hexDigit(level[i + 1]);
        const int low = hexDigit(level[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        const QChar decoded(char16_t(high * 16 + low));
        // Escapes of other characters are refused, so "%41" does not become a second spelling of
        // "A".
        if (!escaped(decoded))
            return std::nullopt;
        out += decoded;
        // Skips the two digits; the loop's own step passes the "%".
        i += 2;
    }
    return out;
}

QString topic(const QString &prefix, Kind kind, const QString &argument)
{
    QString t = prefix;
    t += level(kind);
    t += argument;
    return t;
}

QString captionTopic(const QString &prefix, Kind kind, QStringView caption)
{
    return topic(prefix, kind, escapeCaption(caption));
}

QString subscription(const QString &prefix, Kind kind)
{
    // Without an argument the level is the whole topic, and a "+" appended to it would not be a
    // wildcard level: MQTT wants "+" to fill a level alone.
    if (!level(kind).endsWith(u'/'))
        return topic(prefix, kind);
    return topic(prefix, kind, QStringLiteral("+"));
}

QList<Kind> incomingKinds()
{
    QList<Kind> kinds;
    for (const Entry &e : Table) {
        if (e.direction == Direction::In)
            kinds.append(e.kind);
    }
    return kinds;
}

std::optional<Incoming> parseIncoming(const QString &prefix, QStringView topic)
{
    // This check also guarantees that the slice below stays within the topic.
    if (!topic.startsWith(prefix))
        return std::nullopt;
    const QStringView rest = topic.sliced(prefix.size());
    for (const Entry &e : Table) {
        if (e.direction != Direction::In || !rest.startsWith(e.level))
            continue;
        const QStringView arg = rest.sliced(e.level.size());
        if (arg.contains(u'/'))
            return std::nullopt;
        // A level without "/" must match to the end: "ackall" is accepted, while "ackallx" leaves
        // "x" and the search goes on.
        if (!e.level.endsWith(u'/')) {
            if (!arg.isEmpty())
                continue;
            return Incoming{e.kind, {}};
        }
        // A bad number still yields a Press, with button 0, so the caller has to check the number
        // before using it.
        if (e.kind == Kind::Press)
            return Incoming{e.kind, {}, buttonNumber(arg)};
        std::optional<QString> caption = unescapeCaption(arg);
        // Tested after unescaping, on the text the caller receives. An empty caption passes, so
        // "set/" gives a Set with an empty caption.
        if (!caption || !usableInTopic(*caption))
            return std::nullopt;
        return Incoming{e.kind, *caption};
    }
    return std::nullopt;
}

} // namespace MqttTopics

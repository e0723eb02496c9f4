#pragma once
// Splits one packet text into its routing prefix, commands and parameters.
// Nothing is trimmed or re-cased: the texts come out exactly as they were sent.

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

struct PacketPart
{
    bool isCommand = false;
    QString name;  // the command, or the parameter's name
    QString value; // the parameter's value (empty for a command)
};

struct RoutingPrefix
{
    QString station;
    qsizetype length = 0; // of "destination=" + station + ":"
};

struct SplitPacket
{
    std::optional<QString> destination; // the station of a routing prefix, removed from the parts
    std::vector<PacketPart> parts;
};

class PacketSplitter
{
public:
    static inline const QString DestinationKey = QStringLiteral("destination=");

    // True when text starts with DestinationKey. Most packets do not, and tell so
    // by their first character, without the call a comparison of texts costs.
    static bool startsWithDestination(QStringView text)
    {
        return !text.isEmpty() && text.front() == DestinationKey.front() && text.startsWith(DestinationKey);
    }

    // The parts of a packet, split at separator. A part without "=" is a command,
    // a part "name=value" a parameter split at its first "="; empty parts are skipped.
    static SplitPacket split(QStringView packet, QChar separator);
    // The same parts of a packet without a routing prefix, as views of it, in
    // order: part(isCommand, name, value) for each, until it returns false.
    // Returns whether every part was taken.
    template<class Part>
    static bool forEachPart(QStringView packet, QChar separator, Part &&part);

    // The routing prefix "destination=STATION:" at the start of text, if any. The
    // station is HOST:PORT (an IPv6 host in brackets); any other station name
    // runs to the last ":" of the first part.
    static std::optional<RoutingPrefix> routingPrefix(QStringView text, QChar separator);

    // True when text starts with a HOST:PORT station followed by ":"; sets the
    // length of "HOST:PORT".
    static bool matchHostPortStation(QStringView text, qsizetype *stationLength);
};

template<class Part>
bool PacketSplitter::forEachPart(QStringView packet, QChar separator, Part &&part)
{
    // One pass, the separator and the first "=" of each part found together: a
    // packet is short, and a plain scan of it costs less than a search per part.
    const char16_t sep = separator.unicode();
    const QChar *const begin = packet.begin();
    const QChar *const end = packet.end();
    const QChar *start = begin;
    const QChar *eq = nullptr;
    for (const QChar *c = begin;; ++c) {
        if (c != end && c->unicode() != sep) {
            if (!eq && c->unicode() == u'=')
                eq = c;
            continue;
        }
        if (c > start) {
            const bool taken = !eq ? part(true, QStringView(start, c), QStringView())
                                   : part(false, QStringView(start, eq), QStringView(eq + 1, c));
            if (!taken)
                return false;
        }
        if (c == end)
            return true;
        start = c + 1;
        eq = nullptr;
    }
}

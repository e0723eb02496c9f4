/*
 * Splits an address into host and port text and converts the port, refusing malformed input
 * through the return value.
 */
#include "AddressText.h"

namespace addresstext {

std::optional<quint16> parsePort(QStringView text, bool allowZero)
{
    // Five digits at most keep toInt from overflowing; "00080" still reads as 80.
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int port = text.toInt();
    if (port > 65535 || (port == 0 && !allowZero))
        return std::nullopt;
    return quint16(port);
}

// Splits "HOST:PORT" / "[HOST]:PORT" into host (brackets removed) and port text.
bool splitHostPort(QStringView text, QStringView *host, QStringView *port)
{
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        // For "[]:80" close is 1, so an empty host is refused.
        if (close < 2 || close + 1 >= text.size() || text[close + 1] != u':')
            return false;
        *host = text.sliced(1, close - 1);
        *port = text.sliced(close + 2);
        return true;
    }
    const qsizetype colon = text.lastIndexOf(u':');
    // A second colon, as in "::1:80", is refused: without brackets the host's end would be
    // ambiguous.
    if (colon <= 0 || text.first(colon).contains(u':'))
        return false;
    *host = text.first(colon);
    *port = text.sliced(colon + 1);
    return true;
}

} // namespace addresstext

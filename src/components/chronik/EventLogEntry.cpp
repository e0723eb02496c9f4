/*
 * Turns one log entry into text for the table and for a line of the log, and cuts long entries
 * down to a limit. shownText and shownRaw build on escaped and hex, and toLogLine joins their
 * results behind the time, direction and station. shorten changes the entry in place; the full
 * lengths it notes are what make the shown texts end in a marker.
 */
#include "EventLogEntry.h"

#include <QDateTime>

QString EventLogEntry::directionText(Direction direction)
{
    switch (direction) {
    case Direction::In:
        return QStringLiteral("IN");
    case Direction::Out:
        return QStringLiteral("OUT");
    case Direction::Error:
        return QStringLiteral("ERROR");
    case Direction::Info:
        return QStringLiteral("INFO");
    }
    return {};
}

QString EventLogEntry::hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

namespace {

// Control characters, the two Unicode line separators, and the marks that embed, override or
// isolate text direction.
bool needsEscape(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E)
           || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString EventLogEntry::escaped(const QString &text)
{
    // Text with nothing to escape comes back as it is, without building a second string; otherwise
    // the copy starts at the first character found.
    qsizetype i = 0;
    while (i < text.size() && !needsEscape(text[i].unicode()))
        ++i;
    if (i == text.size())
        return text;
    QString out = text.first(i);
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!needsEscape(c))
            out += QChar(c);
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\t')
            out += QLatin1String("\\t");
        else
            out += (c <= 0xFF ? QLatin1String("\\x") : QLatin1String("\\u"))
                   + QString::number(c, 16).toUpper().rightJustified(c <= 0xFF ? 2 : 4, u'0');
    }
    return out;
}

QString EventLogEntry::shownText() const
{
    QString shown = escaped(text);
    if (textLength >= 0)
        shown += QStringLiteral(" \u2026 (%1 characters)").arg(textLength);
    return shown;
}

QString EventLogEntry::shownRaw() const
{
    QString shown = hex(rawBytes());
    if (rawLength >= 0)
        shown += QStringLiteral(" \u2026 (%1 bytes)").arg(rawLength);
    return shown;
}

void EventLogEntry::shorten(qsizetype maxChars, qsizetype maxRaw)
{
    // Shortened, the text no longer holds every byte: the bytes are kept apart.
    if (rawIsText && (text.size() > maxChars || text.size() > maxRaw)) {
        // This must come before the text is cut, since rawBytes() derives the bytes from text
        // while rawIsText is set. With 8 characters, maxChars 10 and maxRaw 4, the text stays
        // whole, raw gets 8 bytes and is then cut to 4, with rawLength 8.
        raw = text.toLatin1();
        rawIsText = false;
    }
    if (text.size() > maxChars) {
        textLength = text.size();
        // Not between the halves of a surrogate pair.
        qsizetype keep = maxChars;
        if (keep > 0 && text[keep - 1].isHighSurrogate())
            --keep;
        text.truncate(keep);
        text.squeeze();
    }
    if (raw.size() > maxRaw) {
        rawLength = raw.size();
        raw.truncate(maxRaw);
        raw.squeeze();
    }
}

QString EventLogEntry::toLogLine(bool withRaw) const
{
    QString line = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    line += u' ';
    // Five is the length of ERROR, the longest name, so the stations line up.
    line += directionText(direction).leftJustified(5);
    line += u' ';
    line += station.isEmpty() ? QStringLiteral("-") : escaped(station);
    line += u' ';
    line += shownText();
    if (withRaw && (rawIsText || !raw.isEmpty())) {
        line += QStringLiteral(" [");
        line += shownRaw();
        line += u']';
    }
    return line;
}

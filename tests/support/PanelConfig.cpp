/*
 * Gathers settings through chainable setters and turns them into XML text with CR LF line ends.
 * The setters only store what they are given: typed entries for the root and the protocol section,
 * rows for the three grids, raw bytes for further sections. toArx() then writes the groups in a
 * fixed order, so only the order of calls within one group shows in the text. Entries and rows are
 * appended without a look at earlier ones, so a key set twice is written twice.
 */
#include "PanelConfig.h"

#include <QFile>

namespace {

// Works on one UTF-16 unit at a time and returns plain ASCII, which fits the encoding named in the
// XML header. An é (0xE9) comes out as the reference with number 233. An apostrophe passes
// unchanged because entryText() puts values in double quotes.
QByteArray escaped(const QString &s)
{
    QByteArray out;
    for (const QChar c : s) {
        switch (c.unicode()) {
        case u'&':
            out += "&amp;";
            break;
        case u'<':
            out += "&lt;";
            break;
        case u'>':
            out += "&gt;";
            break;
        case u'"':
            out += "&quot;";
            break;
        default:
            // Control characters become references too: an XML parser would turn a raw line break
            // inside an attribute into a space.
            if (c.unicode() < 0x20 || c.unicode() > 0x7e)
                out += "&#" + QByteArray::number(c.unicode()) + ';';
            else
                out += char(c.unicode());
        }
    }
    return out;
}

QByteArray boolText(bool on)
{
    return on ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
}

} // namespace

PanelConfig &PanelConfig::text(const QString &key, const QString &value)
{
    FRoot.append({"NTP_TXT", key, value});
    return *this;
}

PanelConfig &PanelConfig::number(const QString &key, qint64 value)
{
    FRoot.append({"NTP_INT", key, QString::number(value)});
    return *this;
}

PanelConfig &PanelConfig::flag(const QString &key, bool on)
{
    FRoot.append({"NTP_BOOL", key, QString::fromLatin1(boolText(on))});
    return *this;
}

PanelConfig &PanelConfig::protocolSection(const QString &name)
{
    // A name alone writes nothing; toArx() opens the section only for protocol entries or a client
    // list.
    FProtocolName = name;
    return *this;
}

PanelConfig &PanelConfig::protocolText(const QString &key, const QString &value)
{
    FProtocol.append({"NTP_TXT", key, value});
    return *this;
}

PanelConfig &PanelConfig::protocolNumber(const QString &key, qint64 value)
{
    FProtocol.append({"NTP_INT", key, QString::number(value)});
    return *this;
}

PanelConfig &PanelConfig::protocolFlag(const QString &key, bool on)
{
    FProtocol.append({"NTP_BOOL", key, QString::fromLatin1(boolText(on))});
    return *this;
}

PanelConfig &PanelConfig::allowedClients(const QString &list)
{
    // Replaces an earlier list. An empty string still counts as set and gives a Clients section
    // with an empty value.
    FAllowedClients = list;
    return *this;
}

PanelConfig &PanelConfig::caption(const QString &line, const QString &dimension)
{
    FCaptions.add(line, dimension);
    return *this;
}

PanelConfig &PanelConfig::button(const QString &caption, const QString &command)
{
    FButtons.add(caption, command);
    return *this;
}

PanelConfig &PanelConfig::format(const QString &line, const QString &format)
{
    FFormats.add(line, format);
    return *this;
}

PanelConfig &PanelConfig::emptyCaptions()
{
    FCaptions.present = true;
    return *this;
}

PanelConfig &PanelConfig::section(const QByteArray &text)
{
    FSections += text;
    return *this;
}

QByteArray PanelConfig::entryText(const Entry &e, int indent)
{
    return QByteArray(indent, ' ') + '<' + e.type + " name=\"" + escaped(e.key) + "\" value=\"" + escaped(e.value)
           + "\"/>\r\n";
}

QByteArray PanelConfig::gridText(const char *name, const Grid &grid)
{
    // Tests the flag and not the row count, so emptyCaptions() yields a grid without items.
    if (!grid.present)
        return {};
    const auto &rows = grid.rows;
    QByteArray out = "  <ARX name=\"" + QByteArray(name) + "\">\r\n    <ARX name=\"Tabulon2X\">\r\n";
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Item names count from 1, so rows[0] becomes Item1.
        out += "      <ARX name=\"Item" + QByteArray::number(i + 1) + "\">\r\n";
        out += entryText({"NTP_TXT", QStringLiteral("Key"), rows[i].first}, 8);
        out += entryText({"NTP_TXT", QStringLiteral("Value"), rows[i].second}, 8);
        out += "      </ARX>\r\n";
    }
    return out + "    </ARX>\r\n  </ARX>\r\n";
}

QByteArray PanelConfig::toArx() const
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\r\n<ARX name=\"Orvane\">\r\n";
    for (const Entry &e : FRoot)
        out += entryText(e, 2);
    if (!FProtocol.isEmpty() || FAllowedClients) {
        out += "  <ARX name=\"" + escaped(FProtocolName) + "\">\r\n";
        for (const Entry &e : FProtocol)
            out += entryText(e, 4);
        if (FAllowedClients) {
            out += "    <ARX name=\"Clients\">\r\n";
            out += entryText({"NTP_TXT", QStringLiteral("Allowed"), *FAllowedClients}, 6);
            out += "    </ARX>\r\n";
        }
        out += "  </ARX>\r\n";
    }
    out += gridText("CaptionsTabulon", FCaptions);
    out += gridText("ButtonsTabulon", FButtons);
    out += gridText("FormatStringsTabulon", FFormats);
    return out + FSections + "</ARX>\r\n";
}

bool PanelConfig::writeTo(const QString &path) const
{
    QFile f(path);
    const QByteArray bytes = toArx();
    // The write is buffered, so a full disk may show only at the flush; opening empties an
    // existing file.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

#include "Writer.h"

namespace arborix {

namespace {

const QString Declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\r\n");

bool needsEscape(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0xFF || c == u'&' || c == u'<' || c == u'>' || c == u'"'
           || c == u'\'';
}

void appendIndent(QString &out, int level)
{
    // One shared run of blanks covers levels up to MaxDepth. At level MaxDepth + 1 the loop
    // appends it once and leaves a width of 2.
    static const QString spaces(2 * MaxDepth, u' ');
    qsizetype width = 2 * qsizetype(level);
    for (; width > spaces.size(); width -= spaces.size())
        out.append(spaces);
    out.append(QStringView(spaces).left(width));
}

void appendProperty(QString &out, const Property &p, int level)
{
    appendIndent(out, level);
    switch (p.type) {
    case PropertyType::Boolean:
        out.append(u"<NTP_BOOL name=\"");
        Writer::appendEscaped(out, p.name);
        out.append(p.integer ? u"\" value=\"true\"/>\r\n" : u"\" value=\"false\"/>\r\n");
        return;
    case PropertyType::Integer:
        out.append(u"<NTP_INT name=\"");
        Writer::appendEscaped(out, p.name);
        out.append(u"\" value=\"");
        out.append(QString::number(p.integer));
        out.append(u"\"/>\r\n");
        return;
    case PropertyType::Text:
        out.append(u"<NTP_TXT name=\"");
        Writer::appendEscaped(out, p.name);
        out.append(u"\" value=\"");
        Writer::appendEscaped(out, p.text);
        out.append(u"\"/>\r\n");
        return;
    }
}

void appendSection(QString &out, const Section &s, int level)
{
    appendIndent(out, level);
    out.append(u"<ARX name=\"");
    Writer::appendEscaped(out, s.name);
    out.append(u"\">\r\n");
    // Properties precede child sections, so the order between the two kinds is not recorded.
    for (const Property &p : s.properties())
        appendProperty(out, p, level + 1);
    for (const auto &child : s.sections())
        appendSection(out, *child, level + 1);
    appendIndent(out, level);
    out.append(u"</ARX>\r\n");
}

} // namespace

void Writer::appendEscaped(QString &out, QStringView value)
{
    qsizetype plainFrom = 0;
    const qsizetype n = value.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = value[i].unicode();
        if (!needsEscape(c))
            continue;
        out.append(value.mid(plainFrom, i - plainFrom));
        switch (c) {
        case u'&':
            out.append(u"&amp;");
            break;
        case u'<':
            out.append(u"&lt;");
            break;
        case u'>':
            out.append(u"&gt;");
            break;
        case u'"':
            out.append(u"&quot;");
            break;
        case u'\'':
            out.append(u"&apos;");
            break;
        default: {
            char32_t code = c;
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(value[i + 1].unicode())) {
                code = QChar::surrogateToUcs4(c, value[i + 1].unicode());
                // U+1F600 is stored as D83D DE00: both halves give the one reference &#128512;,
                // and the low half is stepped over so it is not written again.
                ++i;
            }
            // A lone surrogate is written as its own reference, so even it survives.
            out.append(u"&#");
            out.append(QString::number(quint32(code)));
            out.append(u';');
            break;
        }
        }
        // Set after that step, so the next plain run starts past the whole pair.
        plainFrom = i + 1;
    }
    out.append(value.mid(plainFrom));
}

QString Writer::write(const Section &section)
{
    QString out;
    out.reserve(4096);
    out.append(Declaration);
    appendSection(out, section, 0);
    return out;
}

} // namespace arborix

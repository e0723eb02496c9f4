/*
 * Parses the text form of a bag into a tree of sections in one forward pass, without building a
 * general XML document. The static read() makes a Reader over the text and calls document(), which
 * takes the prolog, the root tag and then the content, with the smaller methods advancing the
 * shared position FPos past what they accept. Names are views into the text, so it must stay alive
 * while the Reader works. Each broken rule goes to fail(), which throws ArxError with line and
 * column, so the code after such a check relies on the rule.
 */
#include "Reader.h"

#include "Arx.h"

#include <tuple>

namespace arborix {

namespace {

// Bounds element names, attribute names and the values in the XML declaration. The value of a name
// attribute is bounded by MaxValueLength instead.
constexpr qsizetype MaxNameLength = 256;
constexpr qsizetype MaxQuoted = 40; // characters of a bad value quoted in a message

// Only the four XML white space characters count; a no-break space, for example, does not.
bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r';
}

// Lists the characters that stop a name rather than those that may form one. Including "?" lets
// readName() stop before a closing ?>.
bool endsName(QChar c)
{
    const char16_t u = c.unicode();
    return isBlank(c) || u == u'/' || u == u'>' || u == u'<' || u == u'=' || u == u'"' || u == u'\'' || u == u'&'
           || u == u'?';
}

// Shortens long input, so a bad value of a million characters does not end up whole in the error
// message.
QString quoted(QStringView value)
{
    if (value.size() <= MaxQuoted)
        return u'"' + value.toString() + u'"';
    return u'"' + value.left(MaxQuoted).toString() + QStringLiteral("...\"");
}

QString elementName(QStringView name)
{
    return u'<' + name.left(MaxNameLength).toString() + u'>';
}

} // namespace

// Accepts an optional sign and decimal digits, nothing else: blanks, an empty string and a sign
// alone give nullopt.
std::optional<qint32> Reader::integer(QStringView s)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) {
        negative = s[i] == u'-';
        ++i;
    }
    if (i == s.size())
        return std::nullopt;
    qint64 magnitude = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - u'0');
        // Checked after each digit, so magnitude stays far below the qint64 limit however long the
        // input is. 2^31 itself must pass here, because "-2147483648" is a valid value.
        if (magnitude > qint64(1) << 31)
            return std::nullopt;
    }
    const qint64 value = negative ? -magnitude : magnitude;
    // Only a positive 2^31 can still fail here: "2147483648" is refused, while "-2147483648" has
    // become the smallest qint32.
    if (value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(value);
}

std::unique_ptr<Section> Reader::read(QStringView text)
{
    Reader reader(text);
    if (text.size() > MaxTextLength)
        reader.fail(0, QStringLiteral("the text is longer than %1 characters").arg(MaxTextLength));
    return reader.document();
}

// Needs positions that do not decrease from call to call, since the counters only move forward. In
// return, locating the values of a whole text costs one pass over it instead of one pass per
// property.
std::pair<qint64, qint64> Reader::place(qsizetype at) const
{
    // Places are asked for in text order, so counting goes on from the last one.
    for (; FCountedTo < at; ++FCountedTo) {
        const char16_t c = FText[FCountedTo].unicode();
        // A CR directly before LF is not counted, because the LF that follows is. CR LF, a lone LF
        // and a lone CR thus each make one line end.
        if (c == u'\n' || (c == u'\r' && !(FCountedTo + 1 < FText.size() && FText[FCountedTo + 1] == u'\n'))) {
            ++FCountedLine;
            FCountedLineStart = FCountedTo + 1;
        }
    }
    return {FCountedLine, at - FCountedLineStart + 1};
}

void Reader::fail(qsizetype at, const QString &what) const
{
    // Keeps the count inside the text when a fault is reported past its end.
    at = std::min(at, FText.size());
    qint64 line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < at; ++i) {
        const char16_t c = FText[i].unicode();
        if (c == u'\n' || (c == u'\r' && !(i + 1 < FText.size() && FText[i + 1] == u'\n'))) {
            ++line;
            lineStart = i + 1;
        }
    }
    const qint64 column = at - lineStart + 1;
    throw ArxError(QStringLiteral("Line %1, column %2: %3").arg(line).arg(column).arg(what), line, column);
}

// Returns whether it passed at least one blank; the attribute loops use this to demand a blank
// before an attribute.
bool Reader::skipSpace()
{
    const qsizetype from = FPos;
    while (!atEnd() && isBlank(FText[FPos]))
        ++FPos;
    return FPos > from;
}

void Reader::skipComment()
{
    const qsizetype at = FPos;
    // The search starts after the four characters of <!--, so its own dashes cannot serve as the
    // end: "<!-->" is still open.
    const qsizetype end = FText.indexOf(u"-->", FPos + 4);
    if (end < 0)
        fail(at, QStringLiteral("the comment is not closed with -->"));
    FPos = end + 3;
}

// The instruction is skipped without effect, but its target is checked first. "xml" in any letter
// case is refused, because readProlog() has already taken a declaration standing in its proper
// place.
void Reader::skipProcessingInstruction()
{
    const qsizetype at = FPos;
    FPos += 2;
    const QStringView target = readName();
    if (target.compare(u"xml", Qt::CaseInsensitive) == 0)
        fail(at, QStringLiteral("the XML declaration may only stand at the very start of the text"));
    if (target.isEmpty())
        fail(at, QStringLiteral("a processing instruction needs a name after <?"));
    const qsizetype end = FText.indexOf(u"?>", FPos);
    if (end < 0)
        fail(at, QStringLiteral("the processing instruction is not closed with ?>"));
    FPos = end + 2;
}

// Serves both before and after the root element. It stops at the first thing that is neither
// blank, comment nor processing instruction and leaves the judgement of it to the caller.
void Reader::skipMisc()
{
    for (;;) {
        skipSpace();
        if (lookingAt(u"<!--"))
            skipComment();
        else if (lookingAt(u"<?"))
            skipProcessingInstruction();
        else
            return;
    }
}

// Checks the declaration but changes nothing in how the text is read: the characters are already
// decoded, so an accepted encoding name has no further effect here.
void Reader::readDeclaration()
{
    const qsizetype at = FPos;
    FPos += 5; // <?xml
    bool sawVersion = false;
    int count = 0;
    for (;;) {
        const bool blank = skipSpace();
        if (atEnd())
            fail(at, QStringLiteral("the XML declaration is not closed with ?>"));
        if (lookingAt(u"?>")) {
            FPos += 2;
            break;
        }
        const qsizetype nameAt = FPos;
        if (!blank)
            fail(nameAt, QStringLiteral("expected a blank in the XML declaration"));
        if (++count > 3)
            fail(nameAt, QStringLiteral("the XML declaration has too many attributes"));
        const QStringView name = readName();
        skipSpace();
        if (atEnd() || FText[FPos] != u'=')
            fail(FPos, QStringLiteral("expected = after %1 in the XML declaration").arg(name));
        ++FPos;
        skipSpace();
        if (atEnd() || (FText[FPos] != u'"' && FText[FPos] != u'\''))
            fail(FPos, QStringLiteral("expected a quoted value in the XML declaration"));
        const QChar quote = FText[FPos++];
        const qsizetype valueAt = FPos;
        const qsizetype end = FText.indexOf(quote, FPos);
        if (end < 0 || end - valueAt > MaxNameLength)
            fail(valueAt, QStringLiteral("the value of %1 in the XML declaration is not closed").arg(name));
        const QStringView value = FText.mid(valueAt, end - valueAt);
        FPos = end + 1;
        if (name == u"version") {
            // count is 1 only for the first attribute, so version must lead and cannot appear
            // twice. Any value beginning with "1." passes, "1.1" included.
            if (count != 1 || !value.startsWith(u"1."))
                fail(nameAt, QStringLiteral("the XML declaration must start with version=\"1.0\""));
            sawVersion = true;
        } else if (name == u"encoding") {
            if (value.compare(u"iso-8859-1", Qt::CaseInsensitive) != 0
                && value.compare(u"utf-8", Qt::CaseInsensitive) != 0)
                fail(valueAt,
                     QStringLiteral("encoding %1 is not supported (iso-8859-1 or UTF-8 expected)").arg(quoted(value)));
        } else if (name == u"standalone") {
            if (value != u"yes" && value != u"no")
                fail(valueAt, QStringLiteral("standalone must be \"yes\" or \"no\""));
        } else {
            fail(nameAt, QStringLiteral("unknown attribute %1 in the XML declaration").arg(quoted(name)));
        }
    }
    if (!sawVersion)
        fail(at, QStringLiteral("the XML declaration has no version"));
}

// May return an empty view when a delimiter stands at the position, so callers that need a name
// test for that. A name of 256 characters passes; the 257th raises the error.
QStringView Reader::readName()
{
    const qsizetype from = FPos;
    while (!atEnd() && !endsName(FText[FPos])) {
        ++FPos;
        if (FPos - from > MaxNameLength)
            fail(from, QStringLiteral("a name is longer than %1 characters").arg(MaxNameLength));
    }
    return FText.mid(from, FPos - from);
}

// Expects FPos on the & and leaves it after the semicolon, with the decoded character appended to
// out.
void Reader::readReference(QString &out)
{
    const qsizetype at = FPos;
    // The window of 12 characters includes & and the semicolon, so the body has at most 10. That
    // fits "&#x10FFFF;" and keeps a stray & from searching the rest of a long text.
    const qsizetype semicolon = FText.mid(FPos, 12).indexOf(u';');
    if (semicolon < 0)
        fail(at, QStringLiteral("& must start a reference ending in ; (write &amp; for &)"));
    const QStringView body = FText.mid(FPos + 1, semicolon - 1);
    FPos += semicolon + 1;
    if (body.startsWith(u'#')) {
        const bool hex = body.startsWith(u"#x");
        const QStringView digits = body.mid(hex ? 2 : 1);
        bool ok = !digits.isEmpty();
        quint32 code = 0;
        for (const QChar c : digits) {
            int d = -1;
            const char16_t u = c.unicode();
            if (u >= u'0' && u <= u'9')
                d = u - u'0';
            else if (hex && u >= u'a' && u <= u'f')
                d = u - u'a' + 10;
            else if (hex && u >= u'A' && u <= u'F')
                d = u - u'A' + 10;
            if (d < 0) {
                ok = false;
                break;
            }
            // The check after each digit stops at the first value above 0x10FFFF, so code cannot
            // overflow: the largest value multiplied is 0x10FFFF, and 16 times that fits in 32
            // bits.
            code = code * (hex ? 16 : 10) + quint32(d);
            if (code > 0x10FFFF) {
                ok = false;
                break;
            }
        }
        if (!ok)
            fail(at, QStringLiteral("&%1; is not a valid character reference").arg(body.toString()));
        // A QString holds UTF-16, so a code above 0xFFFF becomes two units: &#x1F600; appends
        // 0xD83D and 0xDE00. Codes below that go in as they are, including control characters and
        // single surrogates, which lets values written as references come back unchanged.
        if (code > 0xFFFF) {
            out.append(QChar(QChar::highSurrogate(code)));
            out.append(QChar(QChar::lowSurrogate(code)));
        } else {
            out.append(QChar(char16_t(code)));
        }
        return;
    }
    if (body == u"amp")
        out.append(u'&');
    else if (body == u"lt")
        out.append(u'<');
    else if (body == u"gt")
        out.append(u'>');
    else if (body == u"quot")
        out.append(u'"');
    else if (body == u"apos")
        out.append(u'\'');
    else
        fail(at, QStringLiteral("unknown entity &%1; (only &amp; &lt; &gt; &quot; &apos; and character "
                                "references are accepted)")
                     .arg(body.toString()));
}

// Starts just after the opening quote and leaves FPos after the closing one. The other kind of
// quote is ordinary text inside the value.
QString Reader::readValue(QChar quote, const Attribute &attribute)
{
    // Most values hold nothing to decode: take them in one piece.
    const qsizetype end = FText.indexOf(quote, FPos);
    // A longer raw text is not refused yet: references shrink when decoded, so the slower path
    // below decides by the decoded length.
    if (end >= 0 && end - FPos <= MaxValueLength) {
        const QStringView plain = FText.mid(FPos, end - FPos);
        bool simple = true;
        for (const QChar c : plain) {
            const char16_t u = c.unicode();
            if (u == u'&' || u == u'<' || u == u'\r' || u == u'\n' || u == u'\t') {
                simple = false;
                break;
            }
        }
        if (simple) {
            FPos = end + 1;
            return plain.toString();
        }
    }
    QString value;
    // Plain characters are not copied one by one. plainFrom marks the start of the pending run,
    // which is appended when a reference, a line end, a tab or the closing quote interrupts it.
    qsizetype plainFrom = FPos;
    for (;;) {
        // Adds the pending run to what is already decoded, so "&amp;" counts as one character. A
        // value of exactly MaxValueLength passes.
        if (FPos - plainFrom + value.size() > MaxValueLength)
            fail(attribute.at,
                 QStringLiteral("the value of %1 is longer than %2 characters").arg(attribute.name).arg(MaxValueLength));
        // valueAt is the first character of the value, so one less points the error at the opening
        // quote.
        if (atEnd())
            fail(attribute.valueAt - 1, QStringLiteral("the value of %1 is not closed").arg(attribute.name));
        const QChar c = FText[FPos];
        if (c == quote) {
            value.append(FText.mid(plainFrom, FPos - plainFrom));
            ++FPos;
            return value;
        }
        switch (c.unicode()) {
        case u'<':
            fail(FPos, QStringLiteral("< is not allowed in an attribute value (write &lt;)"));
        case u'&':
            value.append(FText.mid(plainFrom, FPos - plainFrom));
            readReference(value);
            plainFrom = FPos;
            break;
        case u'\r':
        case u'\n':
        case u'\t':
            // Literal line ends and tabs read as blanks, as in any XML reader;
            // the writer sends them as references.
            value.append(FText.mid(plainFrom, FPos - plainFrom));
            value.append(u' ');
            // CR LF is taken as one line end and gives one blank, not two.
            if (c == u'\r' && FPos + 1 < FText.size() && FText[FPos + 1] == u'\n')
                ++FPos;
            plainFrom = ++FPos;
            break;
        default:
            ++FPos;
        }
    }
}

// Expects FPos on "<", which it skips without looking. It returns with FPos after the closing >
// and sets empty for a tag ending in />, which tells the caller not to expect an end tag.
Reader::StartTag Reader::readStartTag(bool isRoot)
{
    StartTag tag;
    tag.at = FPos;
    ++FPos; // <
    tag.name = readName();
    if (tag.name.isEmpty())
        fail(tag.at, QStringLiteral("expected an element name after <"));
    // ARX is tested before isRoot, so for the root any other name, even a known property element,
    // gets the message about the expected root.
    if (tag.name == u"ARX")
        tag.kind = Kind::Arx;
    else if (isRoot)
        fail(tag.at, QStringLiteral("the root element is %1, expected <ARX>").arg(elementName(tag.name)));
    else if (tag.name == u"NTP_BOOL")
        tag.kind = Kind::Bool;
    else if (tag.name == u"NTP_INT")
        tag.kind = Kind::Int;
    else if (tag.name == u"NTP_TXT")
        tag.kind = Kind::Txt;
    else
        fail(tag.at, QStringLiteral("unknown element %1").arg(elementName(tag.name)));

    for (;;) {
        const bool blank = skipSpace();
        if (atEnd())
            fail(tag.at, QStringLiteral("the tag %1 is not closed").arg(elementName(tag.name)));
        if (FText[FPos] == u'>') {
            ++FPos;
            return tag;
        }
        if (lookingAt(u"/>")) {
            FPos += 2;
            tag.empty = true;
            return tag;
        }
        Attribute a;
        a.at = FPos;
        a.name = readName();
        // An empty name means a delimiter stands where an attribute should start, as with the
        // slash in "<ARX / >". Testing this before the missing blank gives the more fitting
        // message.
        if (a.name.isEmpty())
            fail(FPos, QStringLiteral("unexpected character %1 in the tag %2")
                           .arg(quoted(FText.mid(FPos, 1)), elementName(tag.name)));
        // Refuses attributes that touch, as in name="a"value="b".
        if (!blank)
            fail(a.at, QStringLiteral("expected a blank before the attribute %1").arg(a.name));
        // Must come before the store at the end of the loop, as it keeps the index below
        // MaxAttributes.
        if (tag.attributeCount >= MaxAttributes)
            fail(a.at,
                 QStringLiteral("the tag %1 has more than %2 attributes").arg(elementName(tag.name)).arg(MaxAttributes));
        // With duplicates refused here, a later lookup by name has one possible answer.
        if (attribute(tag, a.name))
            fail(a.at, QStringLiteral("the attribute %1 appears twice").arg(a.name));
        skipSpace();
        if (atEnd() || FText[FPos] != u'=')
            fail(FPos, QStringLiteral("expected = after the attribute %1").arg(a.name));
        ++FPos;
        skipSpace();
        if (atEnd() || (FText[FPos] != u'"' && FText[FPos] != u'\''))
            fail(FPos, QStringLiteral("expected a quoted value for the attribute %1").arg(a.name));
        const QChar quote = FText[FPos++];
        a.valueAt = FPos;
        a.value = readValue(quote, a);
        tag.attributes[size_t(tag.attributeCount++)] = std::move(a);
    }
}

// The comparison is exact, so letter case matters; blanks before > are accepted, as in "</ARX >".
void Reader::readEndTag(QStringView expected)
{
    const qsizetype at = FPos;
    FPos += 2; // </
    const QStringView name = readName();
    skipSpace();
    if (atEnd() || FText[FPos] != u'>')
        fail(at, QStringLiteral("the end tag </%1> is not closed with >").arg(name));
    ++FPos;
    if (name != expected)
        fail(at, QStringLiteral("the end tag </%1> does not match <%2>").arg(name, expected));
}

const Reader::Attribute *Reader::attribute(const StartTag &tag, QStringView name)
{
    for (int i = 0; i < tag.attributeCount; ++i)
        if (tag.attributes[size_t(i)].name == name)
            return &tag.attributes[size_t(i)];
    return nullptr;
}

// Refuses unknown names, then missing ones. As readStartTag() has ruled out duplicates, a tag that
// passes has exactly the allowed attributes, in whatever order, and callers may use the result of
// attribute() without a null check.
void Reader::checkAttributes(const StartTag &tag, std::initializer_list<QStringView> allowed) const
{
    for (int i = 0; i < tag.attributeCount; ++i) {
        const Attribute &a = tag.attributes[size_t(i)];
        if (std::find(allowed.begin(), allowed.end(), a.name) == allowed.end())
            fail(a.at, QStringLiteral("unknown attribute %1 in %2").arg(a.name, elementName(tag.name)));
    }
    for (const QStringView name : allowed)
        if (!attribute(tag, name))
            fail(tag.at, QStringLiteral("%1 has no %2 attribute").arg(elementName(tag.name), name.toString()));
}

// Turns a property tag into a typed value; only the name must be non-empty. An empty value is
// valid for a Text, but fails as a Boolean or an Integer.
Property Reader::readProperty(const StartTag &tag) const
{
    checkAttributes(tag, {u"name", u"value"});
    const Attribute *name = attribute(tag, u"name");
    const Attribute *value = attribute(tag, u"value");
    if (name->value.isEmpty())
        fail(name->valueAt, QStringLiteral("a property needs a non-empty name"));
    Property p;
    p.name = name->value;
    // Properties are read in text order, which is what place() requires. The position is that of
    // the value, not of the tag.
    std::tie(p.line, p.column) = place(value->valueAt);
    switch (tag.kind) {
    case Kind::Bool:
        p.type = PropertyType::Boolean;
        if (value->value == u"true")
            p.integer = 1;
        else if (value->value == u"false")
            p.integer = 0;
        else
            fail(value->valueAt,
                 QStringLiteral("the Boolean value %1 is neither \"true\" nor \"false\"").arg(quoted(value->value)));
        break;
    case Kind::Int:
        if (const auto v = integer(value->value)) {
            p.type = PropertyType::Integer;
            p.integer = *v;
        } else {
            fail(value->valueAt,
                 QStringLiteral("the Integer value %1 is not a signed 32-bit decimal number").arg(quoted(value->value)));
        }
        break;
    case Kind::Txt:
    // document() handles ARX tags itself and does not send them here; the case completes the
    // switch.
    case Kind::Arx:
        p.type = PropertyType::Text;
        p.text = value->value;
        break;
    }
    return p;
}

// Leaves FPos on the "<" of the first element, as readStartTag() expects.
void Reader::readProlog()
{
    if (!atEnd() && FText[FPos] == QChar(0xFEFF))
        ++FPos;
    // The character after <?xml decides: a blank or "?" makes it the declaration, while
    // "<?xml-stylesheet" is left to skipMisc() as an ordinary processing instruction.
    if (lookingAt(u"<?xml") && FPos + 5 < FText.size() && (isBlank(FText[FPos + 5]) || FText[FPos + 5] == u'?'))
        readDeclaration();
    skipMisc();
    if (atEnd())
        fail(FPos, QStringLiteral("the text ends before its <ARX> element"));
    // Tested before the general check below, which would also refuse it but with a vaguer message.
    if (lookingAt(u"<!DOCTYPE"))
        fail(FPos, QStringLiteral("document type declarations are not accepted"));
    if (FText[FPos] != u'<' || lookingAt(u"<!") || lookingAt(u"</"))
        fail(FPos, QStringLiteral("expected the <ARX> element"));
}

// Keeps the open sections in a vector instead of calling itself, so nesting in the text does not
// use up the call stack. The root name is taken as it is, without the checks made for the names of
// inner sections.
std::unique_ptr<Section> Reader::document()
{
    readProlog();
    const StartTag rootTag = readStartTag(true);
    checkAttributes(rootTag, {u"name"});
    auto root = std::make_unique<Section>(attribute(rootTag, u"name")->value);

    struct Open
    {
        Section *section;
        qsizetype at;
    };
    // The last entry is the section that receives new content. The raw pointers stay valid while
    // siblings are added, because each parent holds its sections through unique_ptr. A root
    // written as <ARX name="x"/> leaves the vector empty, and the loop is skipped.
    std::vector<Open> open;
    if (!rootTag.empty)
        open.push_back({root.get(), rootTag.at});
    while (!open.empty()) {
        skipSpace();
        if (atEnd())
            fail(FPos, QStringLiteral("the text ends inside <ARX name=%1>, which is not closed")
                           .arg(quoted(open.back().section->name)));
        if (FText[FPos] != u'<')
            fail(FPos, QStringLiteral("text is not allowed inside <ARX>"));
        if (lookingAt(u"<!--")) {
            skipComment();
            continue;
        }
        if (lookingAt(u"<?")) {
            skipProcessingInstruction();
            continue;
        }
        if (lookingAt(u"<!DOCTYPE"))
            fail(FPos, QStringLiteral("document type declarations are not accepted"));
        if (lookingAt(u"<!"))
            fail(FPos, QStringLiteral("CDATA and declarations are not allowed inside <ARX>"));
        if (lookingAt(u"</")) {
            // Only sections are on the stack, so an end tag met here must be ARX; property end
            // tags are consumed below. Popping the root ends the loop.
            readEndTag(u"ARX");
            open.pop_back();
            continue;
        }

        const StartTag tag = readStartTag(false);
        Section *parent = open.back().section;
        if (tag.kind == Kind::Arx) {
            checkAttributes(tag, {u"name"});
            const Attribute *name = attribute(tag, u"name");
            // A dot would make the section unreachable, since Bag::find() splits paths at dots.
            // Property names are not split and may hold one.
            if (name->value.isEmpty() || name->value.contains(u'.'))
                fail(name->valueAt, QStringLiteral("a section name must be non-empty and hold no \".\""));
            if (parent->section(name->value))
                fail(tag.at, QStringLiteral("a second section %1 in the same section").arg(quoted(name->value)));
            // open holds the levels down to the parent, so the new section is level size + 1: with
            // 255 open it becomes level 256 and passes, with 256 open it is refused. An empty
            // section counts too.
            if (int(open.size()) + 1 > MaxDepth)
                fail(tag.at, QStringLiteral("sections are nested deeper than %1 levels").arg(MaxDepth));
            Section &child = parent->appendSection(std::make_unique<Section>(name->value));
            if (!tag.empty)
                open.push_back({&child, tag.at});
            continue;
        }
        Property p = readProperty(tag);
        // Sections and properties are looked up separately, so a property may share its name with
        // a section beside it. They may also be mixed in the text, as each kind keeps its own
        // order.
        if (parent->property(p.name))
            fail(tag.at, QStringLiteral("a second property %1 in the same section").arg(quoted(p.name)));
        parent->appendProperty(std::move(p));
        // The long form <NTP_INT ...></NTP_INT> is accepted, with nothing but blanks between the
        // tags; even a comment there is refused.
        if (!tag.empty) {
            skipSpace();
            if (atEnd() || !lookingAt(u"</"))
                fail(FPos, QStringLiteral("%1 must be empty").arg(elementName(tag.name)));
            readEndTag(tag.name);
        }
    }

    // Comments, processing instructions and blanks may follow the root; a second element or stray
    // text rejects the whole text.
    skipMisc();
    if (!atEnd())
        fail(FPos, QStringLiteral("nothing may follow the end of the <ARX> element"));
    return root;
}

} // namespace arborix

// The bag's text form: exact bytes, what the reader accepts, and what it refuses.
#include "Arx.h"
#include "QtPrinters.h"

#include <QFile>

#include <functional>

#include <gtest/gtest.h>

namespace {

const QString Declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\r\n");

// A file that cannot be opened is reported with ADD_FAILURE, because an ASSERT macro cannot be
// used in a function that returns a value. The caller then goes on with no bytes, so a second
// failure usually follows the one that names the file.
QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(ARX_FIXTURES "/") + QString::fromLatin1(name));
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot open fixture " << name;
    return f.readAll();
}

// Fills the bag that golden.arx spells out. Each section is added before anything is put into it,
// and a dotted path such as Numira1.Log reaches a nested one; that is why a name holding a dot is
// refused as input below.
void buildGolden(TArx &arx)
{
    arx.SetName(QStringLiteral("Orvane"));
    arx.AddBooleanProperty(QString(), QStringLiteral("EnableTitle"), true);
    arx.AddTextProperty(QString(), QStringLiteral("Title"), QStringLiteral("Measured values"));
    arx.AddIntegerProperty(QString(), QStringLiteral("NoOfLines"), 3);
    // The two ends of the 32-bit range must both be kept. Their neighbours, 2147483648 and
    // -2147483649, are refused in the IntegerOverflow and IntegerUnderflow rows.
    arx.AddIntegerProperty(QString(), QStringLiteral("Lowest"), std::numeric_limits<qint32>::min());
    arx.AddIntegerProperty(QString(), QStringLiteral("Highest"), std::numeric_limits<qint32>::max());
    arx.AddBooleanProperty(QString(), QStringLiteral("Topmost"), false);
    arx.AddTextProperty(QString(), QStringLiteral("Empty"), QString());
    arx.AddTextProperty(QString(), QStringLiteral("Markup"), QStringLiteral("<a href=\"x\">Tom & Jerry's</a>"));
    // Mixes characters that fit in Latin-1 (the degree sign, é, ÿ) with ones that do not, among
    // them an emoji that takes two UTF-16 units. The file is Latin-1, so the latter can only get
    // there in escaped form.
    arx.AddTextProperty(QString(), QStringLiteral("Units"), QStringLiteral(u"°C Ω 温度 😀 éÿ"));
    // The writer has to escape this line end and tab: standing literally in a value they would
    // read back as blanks, as LiteralLineEndsAndTabsInValuesReadAsBlanks shows.
    arx.AddTextProperty(QString(), QStringLiteral("Lines"), QStringLiteral("first\r\nsecond\tthird"));
    arx.AddSection(QString(), QStringLiteral("Numira1"));
    arx.AddTextProperty(QStringLiteral("Numira1"), QStringLiteral("CaptionString"), QStringLiteral("Temperature"));
    arx.AddSection(QStringLiteral("Numira1"), QStringLiteral("Log"));
    arx.AddIntegerProperty(QStringLiteral("Numira1.Log"), QStringLiteral("Depth"), 2);
    arx.AddSection(QString(), QStringLiteral("Tabulon2X"));
}

TEST(ArxText, BagBuiltInCodeIsWrittenAsTheGoldenFile)
{
    TArx arx;
    buildGolden(arx);
    EXPECT_EQ(TArx::BytesFromText(arx.ArxXml()), fixture("golden.arx"));
}

TEST(ArxText, GoldenFileReadBackWritesTheSameBytesAndValues)
{
    const QByteArray bytes = fixture("golden.arx");
    TArx arx;
    arx.SetArxXml(TArx::TextFromBytes(bytes));
    EXPECT_EQ(TArx::BytesFromText(arx.ArxXml()), bytes);
    EXPECT_EQ(arx.Name(), QStringLiteral("Orvane"));
    EXPECT_EQ(arx.TextPropertyValue(QString(), QStringLiteral("Units")), QStringLiteral(u"°C Ω 温度 😀 éÿ"));
    EXPECT_EQ(arx.TextPropertyValue(QString(), QStringLiteral("Lines")), QStringLiteral("first\r\nsecond\tthird"));
    EXPECT_EQ(arx.IntegerPropertyValue(QString(), QStringLiteral("Lowest")), std::numeric_limits<qint32>::min());
    EXPECT_EQ(arx.IntegerPropertyValue(QStringLiteral("Numira1.Log"), QStringLiteral("Depth")), 2);
    // Only the direct children are listed, in the order they were added: Log, which lies inside
    // Numira1, does not appear.
    EXPECT_EQ(arx.SectionNames(QString()), QStringList({QStringLiteral("Numira1"), QStringLiteral("Tabulon2X")}));
}

TEST(ArxText, EmptyBagIsDeclarationStartTagAndEndTag)
{
    TArx arx;
    arx.SetName(QStringLiteral("Tabulon2X"));
    EXPECT_EQ(TArx::BytesFromText(arx.ArxXml()), fixture("empty.arx"));
    // An empty path with the bag's own name gives the same text as ArxXml, declaration included.
    EXPECT_EQ(arx.GetSectionXml(QString(), QStringLiteral("Tabulon2X")), arx.ArxXml());
}

// Every awkward character survives a write and a read, in values and in names.
TEST(ArxText, AnyTextSurvivesWriteAndRead)
{
    // Between them the texts hold an empty value, outer blanks, something that already looks
    // escaped, the line end styles and a tab, control characters, both sides of the Latin-1 edge,
    // surrogates with and without a partner, and markup delimiters. Decoding twice, trimming or
    // normalising anywhere on the way would change at least one of them.
    const QString texts[] = {
        QString(),
        QStringLiteral("  leading and trailing  "),
        QStringLiteral("&amp; is not decoded twice &#38;"),
        QStringLiteral("a\r\nb\nc\rd\te"),
        QString(QChar(0)) + QStringLiteral("nul and ") + QChar(0x1F) + QChar(0x7F) + QChar(0x85) + QChar(0x9F),
        QStringLiteral(u"Latin-1 edge \u00A0\u00FF and beyond \u0100\uFFFD\uFFFF"),
        QStringLiteral(u"pair 😀 then lone ") + QChar(0xD800) + QStringLiteral(" and ") + QChar(0xDC00),
        QStringLiteral("]]> --> <!-- ?> '\""),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        TArx arx;
        arx.SetName(text);
        arx.AddTextProperty(QString(), QStringLiteral("v"), text);
        // A property must have a non-empty name, so the empty text is tried only as the bag's name
        // and as a value.
        if (!text.isEmpty())
            arx.AddIntegerProperty(QString(), text, 7);
        const QString xml = arx.ArxXml();
        // BytesFromText throws on a character it has no byte for, so getting through it shows that
        // the writer escaped everything above U+00FF, lone surrogates included.
        ASSERT_NO_THROW(TArx::BytesFromText(xml)); // pure Latin-1
        TArx back;
        back.SetArxXml(xml);
        EXPECT_EQ(back.Name(), text);
        EXPECT_EQ(back.TextPropertyValue(QString(), QStringLiteral("v")), text);
        if (!text.isEmpty()) {
            EXPECT_EQ(back.IntegerPropertyValue(QString(), text), 7);
        }
        // Writing the bag that was read gives the identical text, so repeated loading and saving
        // does not let a file drift.
        EXPECT_EQ(back.ArxXml(), xml);
    }
}

// Variants other writers produce: each reads as the same canonical bag.
TEST(ArxText, ReaderAcceptsEquivalentForms)
{
    // What each input must be written back as: two blanks of indentation per level, CR LF line
    // ends, name before value, and a start and end tag even for the empty section.
    const QString canonical = Declaration
                              + QStringLiteral("<ARX name=\"a\">\r\n"
                                               "  <NTP_INT name=\"i\" value=\"5\"/>\r\n"
                                               "  <ARX name=\"s\">\r\n"
                                               "  </ARX>\r\n"
                                               "</ARX>\r\n");
    // The inputs differ from the canonical text in layout, quote style, attribute order,
    // empty-element form, comments, processing instructions, a leading byte order mark and
    // character references. The numbers +5 and 0005 both become 5. An encoding named in the
    // declaration does not matter here, as the text is already decoded.
    const QString inputs[] = {
        canonical,
        QStringLiteral("<ARX name=\"a\"><NTP_INT name=\"i\" value=\"5\"/><ARX name=\"s\"/></ARX>"),
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ARX name='a'>\n<NTP_INT value='+5' name='i' />"
                       "<ARX name=\"s\" ></ARX ></ARX>\n"),
        QChar(0xFEFF)
            + QStringLiteral("<?xml version=\"1.0\"?><!-- saved --><ARX name=\"a\"><?pi x?>"
                             "<NTP_INT name=\"i\" value=\"5\"></NTP_INT><!-- c --><ARX name=\"s\">"
                             "</ARX></ARX><!-- end -->"),
        QStringLiteral("<ARX name=\"&#97;\"><NTP_INT name=\"&#x69;\" value=\"0005\"/><ARX name=\"s\"/></ARX>"),
    };
    for (const QString &input : inputs) {
        SCOPED_TRACE(input.toStdString());
        TArx arx;
        ASSERT_NO_THROW(arx.SetArxXml(input));
        EXPECT_EQ(arx.ArxXml(), canonical);
    }
}

TEST(ArxText, LiteralLineEndsAndTabsInValuesReadAsBlanks)
{
    // The CR LF pair counts as one line end and gives one blank, while the tab, the lone LF and
    // the lone CR give one each, hence exactly four blanks in the result.
    TArx arx;
    arx.SetArxXml(QStringLiteral("<ARX name=\"a\"><NTP_TXT name=\"t\" value=\"x\r\ny\tz\nw\rv\"/></ARX>"));
    EXPECT_EQ(arx.TextPropertyValue(QString(), QStringLiteral("t")), QStringLiteral("x y z w v"));
}

TEST(ArxText, FileBytesDecodeByDeclaration)
{
    const QString text = QStringLiteral(u"<ARX name=\"°Ω\"/>");
    EXPECT_EQ(TArx::TextFromBytes("<ARX name=\"\xB0\"/>"), QStringLiteral(u"<ARX name=\"°\"/>"));
    // 8-bit files are the Western Windows code page: the euro sign and curly
    // quotes are characters, and its unassigned bytes keep their Latin-1 numbers.
    EXPECT_EQ(TArx::TextFromBytes("<ARX name=\"Preis\x80 \x93x\x94 \x96 \x81\x9D\"/>"),
              QStringLiteral(u"<ARX name=\"Preis\u20AC \u201Cx\u201D \u2013 \u0081\u009D\"/>"));
    // A UTF-8 byte order mark selects UTF-8 without any declaration, and is itself left out of the
    // text.
    EXPECT_EQ(TArx::TextFromBytes("\xEF\xBB\xBF" + text.toUtf8()), text);
    EXPECT_EQ(TArx::TextFromBytes("<?xml version=\"1.0\" encoding='utf-8'?>" + text.toUtf8()),
              QStringLiteral("<?xml version=\"1.0\" encoding='utf-8'?>") + text);
    // The byte B0 is a UTF-8 continuation byte with no lead byte before it. Once UTF-8 is declared
    // this is an error; there is no falling back to the 8-bit reading used above.
    EXPECT_THROW(TArx::TextFromBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ARX name=\"\xB0\"/>"), ArxError);
    // The Ω has no byte in Latin-1, and the conversion throws instead of putting a substitute in
    // its place.
    EXPECT_THROW(TArx::BytesFromText(text), ArxError);
}

// The writer and the reader agree on lengths: whatever a bag holds is written as a
// text that reads back, and what could not be read back is refused when it is set.
TEST(ArxText, TheLongestValueReadsBackAndALongerOneIsRefusedByName)
{
    TArx arx;
    arx.SetName(QStringLiteral("Orvane"));
    // Escaped, this value is five times longer in the text than in the bag.
    const QString longest(TArx::MaxValueLength, u'&');
    arx.AddTextProperty(QString(), QStringLiteral("Simulator"), longest);
    TArx back;
    back.SetArxXml(arx.ArxXml());
    EXPECT_EQ(back.TextPropertyValue(QString(), QStringLiteral("Simulator")), longest);

    const QString longer = longest + u'x';
    // Runs a call that must throw ArxError and checks that the message names the property. The
    // failure after f() is reached only when nothing was thrown.
    const auto refusedNaming = [](const std::function<void()> &f, const char *name) {
        try {
            f();
            ADD_FAILURE() << "not refused: " << name;
        } catch (const ArxError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(name))) << e.message().toStdString();
        }
    };
    refusedNaming([&] { arx.SetTextPropertyValue(QString(), QStringLiteral("Simulator"), longer); }, "Simulator");
    refusedNaming([&] { arx.AddTextProperty(QString(), QStringLiteral("Other"), longer); }, "Other");
    // A refused call leaves no trace: the old value stays and the property Other was not created.
    EXPECT_EQ(arx.TextPropertyValue(QString(), QStringLiteral("Simulator")), longest);
    EXPECT_EQ(arx.PropertyExists(QString(), QStringLiteral("Other")), 0);

    // A whole text longer than the reader takes is refused, not written.
    for (int i = 0; i < 12; ++i)
        arx.AddTextProperty(QString(), QStringLiteral("More%1").arg(i), longest);
    // Each addition is within the limit for one value, but the bag now holds 13 of them. Every
    // ampersand is written as five characters, so the values alone would need 13 × 5 = 65 times
    // MaxValueLength.
    EXPECT_THROW(arx.ArxXml(), ArxError);
}

TEST(ArxText, PropertiesKnowWhereTheirValueStood)
{
    TArx arx;
    arx.SetArxXml(Declaration
                  + QStringLiteral("<ARX name=\"Orvane\">\r\n  <NTP_TXT name=\"NoOfLines\" value=\"four\"/>\n"
                                   "\r  <ARX name=\"s\"><NTP_INT name=\"i\" value=\"1\"/></ARX>\r\n</ARX>\r\n"));
    // Turns the place into a pair, so that line and column are compared, and printed on failure,
    // together.
    const auto place = [&](const char *path, const char *name) {
        const ArxPlace p = arx.PropertyPlace(QLatin1String(path), QLatin1String(name));
        return std::make_pair(p.line, p.column);
    };
    EXPECT_EQ(place("", "NoOfLines"), std::make_pair(qint64(3), qint64(36)));
    EXPECT_EQ(place("s", "i"), std::make_pair(qint64(5), qint64(42)));
    // Lines and columns count from 1, so 0, 0 cannot be mistaken for a real place.
    EXPECT_EQ(place("", "missing"), std::make_pair(qint64(0), qint64(0)));
}

// One text that must be refused, with the place the error has to give, counted from 1, and a
// fragment its message has to contain. The name becomes part of the test's name, so it must be
// unique and made of letters, digits or underscores.
struct BadText
{
    const char *name;
    QString text;
    qint64 line;
    qint64 column;
    const char *says;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadText. Without it a failing row would be printed as raw bytes.
void PrintTo(const BadText &row, std::ostream *os)
{
    *os << row.name;
}

class ArxBadText : public testing::TestWithParam<BadText>
{
};

QString nested(int levels)
{
    QString s;
    for (int i = 0; i < levels; ++i)
        s += QStringLiteral("<ARX name=\"s\">");
    for (int i = 0; i < levels; ++i)
        s += QStringLiteral("</ARX>");
    return s;
}

// The attributes get different names, so that the count is what is refused and not a repeated
// name. With name as the first, a8 is the ninth; 13 characters plus seven attributes of 6 and a
// blank put it at column 57.
QString manyAttributes(int count)
{
    QString s = QStringLiteral("<ARX name=\"a\"");
    for (int i = 1; i <= count; ++i)
        s += QStringLiteral(" a%1=\"\"").arg(i);
    return s + QStringLiteral("/>");
}

// Rows that start with this prefix have their first inner element at column 15.
const QString A = QStringLiteral("<ARX name=\"a\">"); // 14 characters
const QString End = QStringLiteral("</ARX>");

QString S(const char *text)
{
    return QString::fromUtf8(text);
}

// Each text is refused with its place and reason, and neither SetArxXml nor
// PutSectionXml changes anything.
TEST_P(ArxBadText, IsRefusedWithItsPlaceAndLeavesTheBagAlone)
{
    const BadText &row = GetParam();
    TArx arx;
    arx.SetArxXml(QString::fromLatin1(fixture("golden.arx")));
    const QString before = arx.ArxXml();

    // Both passes use the same bag; the comparison closing the first one ensures that the second
    // starts from the golden state.
    for (int put = 0; put < 2; ++put) {
        SCOPED_TRACE(put ? "PutSectionXml" : "SetArxXml");
        try {
            if (put)
                arx.PutSectionXml(QStringLiteral("Numira1"), row.text);
            else
                arx.SetArxXml(row.text);
            // Not fatal, so the check that the bag is unchanged still runs after a text was
            // wrongly accepted.
            ADD_FAILURE() << "accepted";
        } catch (const ArxError &e) {
            EXPECT_EQ(e.line(), row.line) << e.message().toStdString();
            EXPECT_EQ(e.column(), row.column) << e.message().toStdString();
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Line %1, column %2: ").arg(row.line).arg(row.column)))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(row.says))) << e.message().toStdString();
        }
        EXPECT_EQ(arx.ArxXml(), before);
    }
}

// The column tells what is at fault. A bad value is reported at its first character: after the
// prefix, NTP_INT name=\"i\" value=\" puts that at 40. An unknown, repeated or surplus attribute,
// or one with too long a value, is reported where its name starts, a structural fault at the tag,
// and a value cut off by the end of the text at its opening quote.
INSTANTIATE_TEST_SUITE_P(
    Rows, ArxBadText,
    testing::Values(
        BadText{"Empty", QString(), 1, 1, "ends before"}, BadText{"OnlyDeclaration", Declaration, 2, 1, "ends before"},
        BadText{"MismatchedEndTag", S("<ARX name=\"a\">\r\n  <ARX name=\"b\">\r\n  </ARY>\r\n</ARX>\r\n"), 3, 3,
                "does not match"},
        BadText{"UnquotedAttribute", S("<ARX name=a>"), 1, 11, "quoted value"},
        BadText{"UnclosedTag", S("<ARX name=\"a\""), 1, 1, "not closed"},
        BadText{"TruncatedInsideSection", Declaration + S("<ARX name=\"a\">\r\n  <ARX name=\"b\">\r\n"), 4, 1,
                "ends inside"},
        BadText{"TruncatedInsideValue", S("<ARX name=\"a\">\r\n  <NTP_TXT name=\"t\" value=\"abc"), 2, 27, "not closed"},
        BadText{"WrongRoot", S("<?xml version=\"1.0\"?>\r\n<CONFIG name=\"a\"/>"), 2, 1, "root element"},
        BadText{"UnknownElement", S("<ARX name=\"a\">\r\n  <NTP_FLOAT name=\"f\" value=\"1.5\"/>\r\n</ARX>"), 2, 3,
                "unknown element"},
        BadText{"UnknownAttribute", A + S("<ARX name=\"b\" hidden=\"1\"/>") + End, 1, 29, "unknown attribute"},
        BadText{"SectionWithoutName", A + S("<ARX></ARX>") + End, 1, 15, "no name"},
        BadText{"RootWithoutName", S("<ARX/>"), 1, 1, "no name"},
        BadText{"PropertyWithoutValue", A + S("<NTP_INT name=\"n\"/>") + End, 1, 15, "no value"},
        BadText{"PropertyWithEmptyName", A + S("<NTP_INT name=\"\" value=\"1\"/>") + End, 1, 30, "non-empty name"},
        BadText{"BooleanYes", A + S("<NTP_BOOL name=\"b\" value=\"yes\"/>") + End, 1, 41, "neither"},
        BadText{"BooleanCapitalised", A + S("<NTP_BOOL name=\"b\" value=\"True\"/>") + End, 1, 41, "neither"},
        BadText{"IntegerOverflow", A + S("<NTP_INT name=\"i\" value=\"2147483648\"/>") + End, 1, 40, "32-bit"},
        BadText{"IntegerUnderflow", A + S("<NTP_INT name=\"i\" value=\"-2147483649\"/>") + End, 1, 40, "32-bit"},
        BadText{"IntegerHuge", A + S("<NTP_INT name=\"i\" value=\"99999999999999999999999\"/>") + End, 1, 40, "32-bit"},
        BadText{"IntegerFraction", A + S("<NTP_INT name=\"i\" value=\"1.5\"/>") + End, 1, 40, "32-bit"},
        BadText{"IntegerBlank", A + S("<NTP_INT name=\"i\" value=\" 1\"/>") + End, 1, 40, "32-bit"},
        BadText{"IntegerEmpty", A + S("<NTP_INT name=\"i\" value=\"\"/>") + End, 1, 40, "32-bit"},
        BadText{"IntegerSignOnly", A + S("<NTP_INT name=\"i\" value=\"-\"/>") + End, 1, 40, "32-bit"},
        BadText{"EntityBomb",
                S("<?xml version=\"1.0\"?>\r\n<!DOCTYPE lolz [<!ENTITY lol \"lol\">"
                  "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;\">]>\r\n<ARX name=\"&lol2;\"/>"),
                2, 1, "document type"},
        BadText{"ExternalEntity", A + S("<NTP_TXT name=\"t\" value=\"&xxe;\"/>") + End, 1, 40, "unknown entity"},
        BadText{"CharacterReferenceTooLarge", A + S("<NTP_TXT name=\"t\" value=\"&#1114112;\"/>") + End, 1, 40,
                "character reference"},
        BadText{"CharacterReferenceNotANumber", A + S("<NTP_TXT name=\"t\" value=\"&#x;\"/>") + End, 1, 40,
                "character reference"},
        BadText{"BareAmpersand", S("<ARX name=\"Tom & Jerry\"/>"), 1, 16, "&amp;"},
        BadText{"LessThanInValue", S("<ARX name=\"a<b\"/>"), 1, 13, "&lt;"},
        BadText{"Nesting10000", nested(10000), 1, 14 * 256 + 1, "deeper than 256"},
        BadText{"Attribute10MB",
                A + S("<NTP_TXT name=\"t\" value=\"") + QString(10 * 1024 * 1024, u'x') + S("\"/>") + End, 1, 33,
                "longer than"},
        BadText{"TooManyAttributes", manyAttributes(100000), 1, 57, "more than 8"},
        BadText{"TextInsideSection", A + S("hello") + End, 1, 15, "text is not allowed"},
        BadText{"CData", A + S("<![CDATA[x]]>") + End, 1, 15, "CDATA"},
        BadText{"SecondRoot", S("<ARX name=\"a\"/>\r\n<ARX name=\"b\"/>"), 2, 1, "nothing may follow"},
        BadText{"DuplicateSection", A + S("\r\n<ARX name=\"s\"/>\r\n<ARX name=\"s\"/>\r\n") + End, 3, 1,
                "second section"},
        BadText{"DuplicateProperty",
                A + S("\r\n<NTP_INT name=\"p\" value=\"1\"/>\r\n<NTP_TXT name=\"p\" value=\"1\"/>\r\n") + End, 3, 1,
                "second property"},
        BadText{"DuplicateAttribute", S("<ARX name=\"a\" name=\"b\"/>"), 1, 15, "twice"},
        BadText{"SectionNameWithDot", A + S("<ARX name=\"b.c\"/>") + End, 1, 26, "hold no"},
        BadText{"UnsupportedEncoding", S("<?xml version=\"1.0\" encoding=\"windows-1252\"?><ARX name=\"a\"/>"), 1, 31,
                "not supported"},
        BadText{"LateDeclaration", A + S("<?xml version=\"1.0\"?>") + End, 1, 15, "very start"},
        BadText{"UnclosedComment", A + S("<!-- x ") + End, 1, 15, "comment"},
        BadText{"PropertyWithContent", A + S("<NTP_INT name=\"i\" value=\"1\">2</NTP_INT>") + End, 1, 43,
                "must be empty"},
        BadText{"LoneCarriageReturnsCountAsLines", S("<ARX name=\"a\">\r\r<BAD/>") + End, 3, 1, "unknown element"}),
    [](const testing::TestParamInfo<BadText> &info) { return std::string(info.param.name); });

} // namespace

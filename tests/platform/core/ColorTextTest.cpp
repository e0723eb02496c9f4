/*
 * Checks the conversion between colour values and their texts: identifiers with the prefix "cl",
 * the same names without it for tag colours, and numbers. A value found in the identifier table is
 * written by name, any other as '$' and eight hexadecimal digits. The reader takes identifiers in
 * any case as well as decimal and hexadecimal numbers, and gives nothing for other text. A further
 * form, meant for display, shows plain colours as "#RRGGBB".
 */
#include "ColorText.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// How a tag colour command reads its argument: the text itself, else the text
// taken as an identifier without its prefix.
std::optional<TColor> readTagColor(const QString &value)
{
    // The text as given comes first, so "clRed" and "255" are settled here. "Red" fails and is
    // read as "clRed" below.
    if (auto c = ReadColorText(value))
        return c;
    return ReadColorText(QStringLiteral("cl") + value);
}

TEST(ColorText, TableHasUniqueNamesAndValues)
{
    const auto idents = ColorIdents();
    ASSERT_EQ(idents.size(), 52u);
    QSet<QString> names;
    QSet<TColor> values;
    for (const ColorIdent &c : idents) {
        EXPECT_TRUE(c.Name.startsWith(u"cl")) << c.Name.toString().toStdString();
        // The reader ignores case, so two names differing only in case could not be told apart.
        // Lower-casing makes such a pair shrink the set.
        names.insert(c.Name.toString().toLower());
        // Writing goes from value to name, so two names for one value would leave one of them
        // unable to round-trip.
        values.insert(c.Value);
    }
    EXPECT_EQ(names.size(), 52);
    EXPECT_EQ(values.size(), 52);
}

TEST(ColorText, EveryIdentifierRoundTripsThroughBothTexts)
{
    for (const ColorIdent &c : ColorIdents()) {
        SCOPED_TRACE(c.Name.toString().toStdString());
        EXPECT_EQ(ColorText(c.Value), c.Name.toString());
        EXPECT_EQ(ReadColorText(ColorText(c.Value)), c.Value);
        EXPECT_EQ(TagColorText(c.Value), c.Name.mid(2).toString());
        // This also shows that no name without its prefix is mistaken for a number by the first
        // attempt in readTagColor.
        EXPECT_EQ(readTagColor(TagColorText(c.Value)), c.Value);
    }
}

TEST(ColorText, TextsOfValues)
{
    struct Case
    {
        TColor color;
        const char *colorText;
        const char *tagText;
    };
    // Values without a name read the same in both columns, since there is no prefix to drop.
    // Negative values are written as their 32-bit pattern, so -1 becomes $FFFFFFFF.
    const Case cases[] = {
        {0x00123456, "$00123456", "$00123456"},
        {TColor(0x00C0C0C0), "clSilver", "Silver"},
        {TColor(0x8000000F), "clBtnFace", "BtnFace"},
        {TColor(0x80000019), "$80000019", "$80000019"}, // system index 25 has no name
        {0x000000, "clBlack", "Black"},
        {0x0000FF, "clRed", "Red"},
        {clNone, "clNone", "None"},
        {clDefault, "clDefault", "Default"},
        {-1, "$FFFFFFFF", "$FFFFFFFF"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.colorText);
        EXPECT_EQ(ColorText(c.color), QString::fromLatin1(c.colorText));
        EXPECT_EQ(TagColorText(c.color), QString::fromLatin1(c.tagText));
        EXPECT_EQ(readTagColor(TagColorText(c.color)), c.color);
    }
}

// What the dialog shows beside a swatch: the name without its prefix, a plain
// colour as the "#RRGGBB" of its red, green and blue (the value holds them in the
// other order), anything else in the file's own notation.
TEST(ColorText, ReadableNames)
{
    // Red sits in the lowest byte: 0x0000A5FF has red FF, green A5 and blue 00, which gives
    // #FFA500. A name wins over the number form, and a value whose top byte is set, such as
    // 0x02123456, is no plain colour and keeps the '$' form.
    const struct
    {
        TColor color;
        const char *name;
    } cases[] = {
        {TColor(0x00C0C0C0), "Silver"},
        {TColor(0x0000A5FF), "#FFA500"},
        {0x00563412, "#123456"},
        {0x000000, "Black"},
        {0x000001, "#010000"},
        {TColor(0x8000000F), "BtnFace"},
        {TColor(0x80000019), "$80000019"},
        {TColor(0x02123456), "$02123456"},
        {clNone, "None"},
        {clDefault, "Default"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadableColorName(c.color), QString::fromLatin1(c.name));
    }
}

TEST(ColorText, Reader)
{
    struct Case
    {
        const char *text;
        std::optional<TColor> expected;
    };
    // Hexadecimal may fill all 32 bits and wraps into the signed value, so $FFFFFFFF is -1.
    // Decimal must stay within the signed range: 2147483647 is read and 2147483648 is not. Leading
    // zeros do not count towards the width. A sign goes before the '$', not after it.
    const Case cases[] = {
        {"clRed", 0x0000FF},
        {"CLRED", 0x0000FF},
        {"clbtnface", TColor(0x8000000F)},
        {"cl3ddkshadow", TColor(0x80000015)},
        {"255", 255},
        {"  255", 255},
        {"\t+255", 255},
        {"-1", -1},
        {"0", 0},
        {"$0000FF", 255},
        {"$ff", 255},
        {"0x00C0C0C0", TColor(0xC0C0C0)},
        {"0XfF", 255},
        {"x1F", 31},
        {"X1f", 31},
        {"-$1", -1},
        {"$FFFFFFFF", -1},
        {"$8000000F", TColor(0x8000000F)},
        {"2147483647", 2147483647},
        {"-2147483648", TColor(0x80000000)},
        {"00000000000000000012", 12},
        // Not a colour text.
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"Red", std::nullopt},    // identifiers carry their prefix
        {" clRed", std::nullopt}, // blanks only before numbers
        {"clRed ", std::nullopt},
        {"255 ", std::nullopt}, // nothing after the digits
        {"25 5", std::nullopt},
        {"12abc", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"x", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"$-1", std::nullopt},
        {"$G0", std::nullopt},
        {"1F", std::nullopt},         // hexadecimal needs its prefix
        {"$100000000", std::nullopt}, // wider than 32 bits
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999999", std::nullopt},
        {"1.5", std::nullopt},
        {"\xd9\xa3", std::nullopt}, // a non-Latin digit
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The texts are decoded as UTF-8, so the two bytes of the last row become one character,
        // an Arabic-Indic three. QChar::isDigit would accept it, but the reader must not.
        EXPECT_EQ(ReadColorText(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(ColorText, TagColorArgumentsNameTheSameColour)
{
    // All of these reach 0x0000FF, some as they stand and some only with the prefix added, and are
    // then written back as the one name.
    for (const char *text : {"Red", "red", "RED", "clRed", "$0000FF", "255", "0xff", "  255"}) {
        SCOPED_TRACE(text);
        const auto c = readTagColor(QString::fromLatin1(text));
        ASSERT_TRUE(c.has_value());
        EXPECT_EQ(TagColorText(*c), QStringLiteral("Red"));
    }
    // The prefix is added at most once and not removed: "clclRed" fails as it is and again as
    // "clclclRed". The empty text fails too, as "cl" alone names no colour.
    for (const char *text : {"Rouge", "clclRed", "", "$"})
        EXPECT_FALSE(readTagColor(QString::fromLatin1(text)).has_value()) << text;
}

} // namespace

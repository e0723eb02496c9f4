/*
 * Checks how a line's configuration is written as bag text and read back over a base
 * configuration. Reading takes what the text names and leaves the rest to the base, so most tests
 * pass a base whose values differ from the expected ones: a property that was not read then shows
 * up as a difference. One parameterized test changes a single property at a time, and others cover
 * the exact default text, difficult characters, incomplete bags and refused texts. The tests share
 * no state beyond constant helpers.
 */
#include "Arx.h"
#include "NumiraConfig.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// A configuration that fails a comparison shows as its text.
void PrintTo(const NumiraConfig &config, std::ostream *os)
{
    *os << config.configXml().toStdString();
}

namespace {

const QString Declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\r\n");

// A bag named "Numira" holding the given property lines.
QString bagOf(const QString &properties)
{
    // Each property line has to bring its own line end, since the result is also compared
    // character by character with written text. An empty argument gives a valid bag with no
    // properties.
    return Declaration + QStringLiteral("<ARX name=\"Numira\">\r\n") + properties + QStringLiteral("</ARX>\r\n");
}

// A configuration that differs from the defaults in every property.
NumiraConfig everyPropertySet()
{
    // Serves as the base that must be overwritten in full. A new property needs a value here that
    // differs from its default, or the tests cannot notice when it is not read. The zeros for the
    // margin and the divider also show that 0 counts as a value, not as a missing one.
    NumiraConfig c;
    c.TagColor = clRed;
    c.TagName = QStringLiteral("T1");
    c.FontName = QStringLiteral("DejaVu Sans");
    c.FontSize = 9;
    c.FontColor = 0x00FF00;
    c.BackgroundColor = clBtnFace;
    c.CaptionString = QStringLiteral("Pressure");
    c.Dimension = QStringLiteral("bar");
    c.FormatString = QStringLiteral("%8.3e");
    c.LeftMargin = 0;
    c.RightDivider = 0;
    return c;
}

TEST(NumiraConfig, TheDefaultsWriteTheTextAFreshLineHasAlwaysSaved)
{
    // Order, indentation and line ends are part of what is compared. Colours are written as
    // decimal integers: 12632256 is 0xC0C0C0.
    const QString expected = bagOf(QStringLiteral("  <NTP_INT name=\"TagColor\" value=\"536870911\"/>\r\n"
                                                  "  <NTP_TXT name=\"TagName\" value=\"\"/>\r\n"
                                                  "  <NTP_TXT name=\"FontName\" value=\"Tahoma\"/>\r\n"
                                                  "  <NTP_INT name=\"FontSize\" value=\"16\"/>\r\n"
                                                  "  <NTP_INT name=\"FontColor\" value=\"0\"/>\r\n"
                                                  "  <NTP_INT name=\"BackgroundColor\" value=\"12632256\"/>\r\n"
                                                  "  <NTP_TXT name=\"CaptionString\" value=\"\"/>\r\n"
                                                  "  <NTP_TXT name=\"Dimension\" value=\"\"/>\r\n"
                                                  "  <NTP_TXT name=\"FormatString\" value=\"%6.2f\"/>\r\n"
                                                  "  <NTP_INT name=\"LeftMargin\" value=\"20\"/>\r\n"
                                                  "  <NTP_INT name=\"RightDivider\" value=\"236\"/>\r\n"));
    EXPECT_EQ(NumiraConfig().configXml(), expected);
    // None of the base's values may survive, so even the empty texts in the bag have to replace
    // "T1", "Pressure" and "bar".
    EXPECT_EQ(NumiraConfig::fromConfigXml(expected, everyPropertySet()), NumiraConfig());
}

// Every property on its own: it makes the configuration unequal, is written, and
// is read back over a base that holds another value.
struct PropertyCase
{
    // Also becomes the last part of the test's name, where googletest accepts only letters, digits
    // and underscores.
    const char *name;
    // Has to set a value that differs both from the default and from everyPropertySet, since the
    // test reads over both bases.
    std::function<void(NumiraConfig &)> change;
};

// googletest finds this through the type's namespace and would otherwise print the bytes of the
// object.
void PrintTo(const PropertyCase &c, std::ostream *os)
{
    *os << c.name;
}

class NumiraConfigProperty : public ::testing::TestWithParam<PropertyCase>
{
};

TEST_P(NumiraConfigProperty, IsComparedWrittenAndReadBack)
{
    NumiraConfig changed;
    GetParam().change(changed);
    // Comes first because the later checks rely on the comparison: a property that it ignored
    // would let them pass even if it was never written.
    EXPECT_NE(changed, NumiraConfig());
    const QString text = changed.configXml();
    EXPECT_NE(text, NumiraConfig().configXml());
    EXPECT_EQ(NumiraConfig::fromConfigXml(text, NumiraConfig()), changed);
    // Over the defaults only the changed property has to be read; over this base all eleven have
    // to be.
    EXPECT_EQ(NumiraConfig::fromConfigXml(text, everyPropertySet()), changed);
}

// The values stay near the defaults where that is possible, such as 17 for a font size of 16 or
// 235 for a divider of 236.
INSTANTIATE_TEST_SUITE_P(
    Each, NumiraConfigProperty,
    ::testing::Values(PropertyCase{"TagColor", [](NumiraConfig &c) { c.TagColor = 0x00123456; }},
                      PropertyCase{"TagName", [](NumiraConfig &c) { c.TagName = QStringLiteral("T7"); }},
                      PropertyCase{"FontName", [](NumiraConfig &c) { c.FontName = QStringLiteral("Arial"); }},
                      PropertyCase{"FontSize", [](NumiraConfig &c) { c.FontSize = 17; }},
                      PropertyCase{"FontColor", [](NumiraConfig &c) { c.FontColor = clSilver; }},
                      PropertyCase{"BackgroundColor", [](NumiraConfig &c) { c.BackgroundColor = clNone; }},
                      PropertyCase{"CaptionString", [](NumiraConfig &c) { c.CaptionString = QStringLiteral("Flow"); }},
                      PropertyCase{"Dimension", [](NumiraConfig &c) { c.Dimension = QStringLiteral("l/s"); }},
                      PropertyCase{"FormatString", [](NumiraConfig &c) { c.FormatString = QStringLiteral("%d"); }},
                      PropertyCase{"LeftMargin", [](NumiraConfig &c) { c.LeftMargin = 21; }},
                      PropertyCase{"RightDivider", [](NumiraConfig &c) { c.RightDivider = 235; }}),
    [](const ::testing::TestParamInfo<PropertyCase> &info) { return std::string(info.param.name); });

TEST(NumiraConfig, TextsThatNeedEscapingAndExtremeIntegersRoundTrip)
{
    NumiraConfig c;
    c.TagColor = clDefault;
    c.TagName = QStringLiteral("a;b=c \"q\" <x> & 'y'");
    c.FontName = QString();
    c.FontSize = -5;
    c.FontColor = TColor(0x80000012);
    c.BackgroundColor = clNone;
    // Holds characters that the declared iso-8859-1 cannot represent, together with a line break
    // and a tab, which an XML reader would turn into spaces if they stood unescaped in an
    // attribute.
    c.CaptionString = QStringLiteral("Température ∆p Давление 温度\r\n\t");
    c.Dimension = QStringLiteral("m³/h");
    c.FormatString = QStringLiteral("%s;%%");
    // Written as a difference because 2147483648 does not fit an int, so the smallest int has no
    // direct literal.
    c.LeftMargin = -2147483647 - 1;
    c.RightDivider = 2147483647;
    const QString text = c.configXml();
    const NumiraConfig back = NumiraConfig::fromConfigXml(text, NumiraConfig());
    EXPECT_EQ(back, c);
    // Writing the configuration that was read must give the same text again, so repeated saving
    // and loading does not alter it.
    EXPECT_EQ(back.configXml(), text);
}

TEST(NumiraConfig, PropertiesTheBagLacksKeepTheBasesValues)
{
    const NumiraConfig base = everyPropertySet();
    // Typed by hand: another order, plain line ends, a property no line knows.
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\n"
                                        "<ARX name=\"Numira\">\n"
                                        "  <NTP_TXT name=\"Dimension\" value=\"l/s\"/>\n"
                                        "  <NTP_INT name=\"Unknown\" value=\"3\"/>\n"
                                        "  <NTP_TXT name=\"FontSize\" value=\"24\"/>\n"
                                        "  <NTP_INT name=\"TagName\" value=\"5\"/>\n"
                                        "</ARX>\n");
    // Starts as a copy of the base, so the comparison also shows that the unknown property was
    // skipped without an error and that the order of the lines does not matter.
    NumiraConfig expected = base;
    expected.Dimension = QStringLiteral("l/s");
    // A text holding a whole number reads as that integer, an integer as its text.
    expected.FontSize = 24;
    expected.TagName = QStringLiteral("5");
    EXPECT_EQ(NumiraConfig::fromConfigXml(text, base), expected);
    // A bag without properties is valid and gives back the base unchanged.
    EXPECT_EQ(NumiraConfig::fromConfigXml(bagOf(QString()), base), base);
}

struct RejectedCase
{
    const char *what;
    QString text;
    // The message, or its start when the rest is the bag reader's own words.
    QString message;
    // True when the message has to match in full, false when only its start is compared.
    bool whole;
};

TEST(NumiraConfig, RejectedTextsRaiseNamingTheConfiguration)
{
    const QString where = QStringLiteral("Numira configuration: ");
    // These two bags are written by TArx itself, so they are well formed and the refusal can come
    // only from the name or the type.
    TArx wrongName;
    wrongName.SetName(QStringLiteral("Tabulon2X"));
    TArx wrongType;
    wrongType.SetName(QStringLiteral("Numira"));
    // A valid colour beside the bad font size: the message has to name FontSize, the property that
    // failed.
    wrongType.AddIntegerProperty(QString(), QStringLiteral("TagColor"), 255);
    wrongType.AddTextProperty(QString(), QStringLiteral("FontSize"), QStringLiteral("big"));
    const RejectedCase cases[] = {
        {"empty", QString(), where, false},
        {"no bag", QStringLiteral("not a bag"), where, false},
        {"cut short",
         QStringLiteral("<?xml version=\"1.0\"?>\r\n<ARX name=\"Numira\">\r\n  <NTP_INT name=\"FontSize\" "
                        "value=\"12\"/>\r\n"),
         where, false},
        {"another root", wrongName.ArxXml(),
         where + QStringLiteral("the bag is named \"Tabulon2X\", expected \"Numira\""), true},
        {"text for an integer", wrongType.ArxXml(),
         where
             + QStringLiteral("FontSize must be an integer (The property \"FontSize\" in the root holds the Text "
                              "value \"big\", which cannot be read as Integer)"),
         true},
        {"integer out of range", bagOf(QStringLiteral("  <NTP_TXT name=\"RightDivider\" value=\"2147483648\"/>\r\n")),
         where + QStringLiteral("RightDivider must be an integer ("), false},
    };
    for (const RejectedCase &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // The result is dropped, since only the exception matters. Reaching the next statement
            // means the text was accepted, and the trace then names the case. The out of range row
            // uses 2147483648, one more than the largest int, which the round trip test accepts.
            NumiraConfig::fromConfigXml(c.text, NumiraConfig());
            ADD_FAILURE() << "no error";
        } catch (const ArxError &e) {
            if (c.whole)
                EXPECT_EQ(e.message(), c.message);
            else
                EXPECT_TRUE(e.message().startsWith(c.message)) << e.message().toStdString();
        }
    }
}

} // namespace

// The bag's members: paths, sections, typed properties and section texts.
#include "Arx.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The path of the bag itself. Other paths are section names joined by dots, such as alpha.inner.
const QString Root;
QString L(const char *s)
{
    return QString::fromUtf8(s);
}

// SectionNames gives no value both for a missing path and for a section without subsections, as
// alpha.inner.leaf shows. SectionExists is the call that tells whether a section is there.
TEST(ArxMembers, SectionsKeepInsertionOrderAndNestByDottedPath)
{
    TArx arx;
    EXPECT_EQ(arx.SectionNames(Root), std::nullopt);
    for (const char *name : {"zeta", "alpha", "mid"})
        arx.AddSection(Root, L(name));
    // Parents come first: AddSection does not create missing levels, and
    // RefusedCallsRaiseAndChangeNothing expects an error for a missing path.
    arx.AddSection(L("alpha"), L("inner"));
    arx.AddSection(L("alpha.inner"), L("leaf"));
    EXPECT_EQ(arx.SectionNames(Root), QStringList({L("zeta"), L("alpha"), L("mid")}));
    EXPECT_EQ(arx.SectionNames(L("alpha.inner")), QStringList({L("leaf")}));
    EXPECT_EQ(arx.SectionNames(L("alpha.inner.leaf")), std::nullopt);
    EXPECT_EQ(arx.SectionNames(L("missing")), std::nullopt);
    EXPECT_EQ(arx.SectionExists(L("alpha.inner"), L("leaf")), 1);
    // Only direct children count; leaf lies one level further down, below alpha.inner.
    EXPECT_EQ(arx.SectionExists(L("alpha"), L("leaf")), 0);
    EXPECT_EQ(arx.SectionExists(L("missing"), L("leaf")), 0);

    // Takes the whole subtree with it and leaves the order of the remaining sections as it was.
    arx.DeleteSection(Root, L("alpha"));
    EXPECT_EQ(arx.SectionNames(Root), QStringList({L("zeta"), L("mid")}));
    EXPECT_EQ(arx.SectionExists(L("alpha"), L("inner")), 0);
}

// Large sections switch to a name index; removals and re-adds must keep it right.
TEST(ArxMembers, LargeSectionsFindEveryNameAfterRemovals)
{
    TArx arx;
    for (int i = 0; i < 200; ++i) {
        // Section and property share the name on purpose: the two kinds are kept apart, so neither
        // blocks the other.
        arx.AddSection(Root, QString::number(i));
        arx.AddIntegerProperty(Root, QString::number(i), i);
    }
    // Removes 0, 3, ... 198, that is 67 of each kind, leaving 133. The gaps are spread out, so the
    // positions of later members shift again and again, which an index not kept up to date would
    // get wrong.
    for (int i = 0; i < 200; i += 3) {
        arx.DeleteSection(Root, QString::number(i));
        arx.DeleteProperty(Root, QString::number(i));
    }
    arx.AddSection(Root, L("0"));
    // The value -1 differs from the original 0, so a leftover of the deleted property would show.
    arx.AddIntegerProperty(Root, L("0"), -1);
    // Begins at 1 because 0 is divisible by 3 but was added back; it is checked separately below.
    for (int i = 1; i < 200; ++i) {
        const bool kept = i % 3 != 0;
        EXPECT_EQ(arx.SectionExists(Root, QString::number(i)), kept ? 1 : 0) << i;
        EXPECT_EQ(arx.PropertyExists(Root, QString::number(i)), kept ? 1 : 0) << i;
        if (kept) {
            EXPECT_EQ(arx.IntegerPropertyValue(Root, QString::number(i)), i);
        }
    }
    EXPECT_EQ(arx.IntegerPropertyValue(Root, L("0")), -1);
    // A name that is added again goes to the end and does not return to its old place.
    EXPECT_EQ(arx.SectionNames(Root)->last(), L("0"));
}

// Every refused call raises ArxError with no place and changes nothing.
TEST(ArxMembers, RefusedCallsRaiseAndChangeNothing)
{
    TArx arx;
    arx.SetName(L("b"));
    arx.AddSection(Root, L("s"));
    arx.AddIntegerProperty(L("s"), L("p"), 1);
    // The full text serves as a snapshot of names, order, types and values.
    const QString before = arx.ArxXml();
    // The lambdas all work on the one bag and run in turn. That is sound only because each refused
    // call leaves it unchanged. The second property of a name is offered as a boolean against an
    // existing integer, so a name is unique across types.
    const std::pair<const char *, std::function<void()>> calls[] = {
        {"section below a missing path", [&] { arx.AddSection(L("nope"), L("x")); }},
        {"empty section name", [&] { arx.AddSection(Root, QString()); }},
        {"section name with a dot", [&] { arx.AddSection(Root, L("a.b")); }},
        {"second section of a name", [&] { arx.AddSection(Root, L("s")); }},
        {"deleting a missing section", [&] { arx.DeleteSection(Root, L("nope")); }},
        {"deleting below a missing path", [&] { arx.DeleteSection(L("nope"), L("s")); }},
        {"property below a missing path", [&] { arx.AddIntegerProperty(L("nope"), L("p"), 1); }},
        {"empty property name", [&] { arx.AddTextProperty(L("s"), QString(), L("v")); }},
        {"second property of a name", [&] { arx.AddBooleanProperty(L("s"), L("p"), true); }},
        {"deleting a missing property", [&] { arx.DeleteProperty(L("s"), L("q")); }},
        {"reading a missing property", [&] { (void)arx.IntegerPropertyValue(L("s"), L("q")); }},
        {"writing a missing property", [&] { arx.SetTextPropertyValue(L("s"), L("q"), L("v")); }},
        {"writing below a missing path", [&] { arx.SetBooleanPropertyValue(L("x.y"), L("p"), true); }},
        {"section text below a missing path", [&] { arx.PutSectionXml(L("nope"), L("<ARX name=\"n\"/>")); }},
        {"section text without a name", [&] { arx.PutSectionXml(Root, L("<ARX name=\"\"/>")); }},
        {"section text named with a dot", [&] { arx.PutSectionXml(Root, L("<ARX name=\"a.b\"/>")); }},
    };
    for (const auto &[what, call] : calls) {
        SCOPED_TRACE(what);
        try {
            call();
            ADD_FAILURE() << "accepted";
        } catch (const ArxError &e) {
            EXPECT_EQ(e.line(), 0);
            EXPECT_FALSE(e.message().isEmpty());
        }
        // Compared after each call, so the trace names the one that left something behind.
        EXPECT_EQ(arx.ArxXml(), before);
    }
}

// The bag never builds a tree deeper than its own reader accepts.
TEST(ArxMembers, NestingStopsWhereTheReaderStops)
{
    // Adds 255 nested sections, which puts the deepest at level 256. One more, at level 257, has
    // to be refused.
    TArx arx;
    QString path;
    for (int level = 2; level <= 256; ++level) { // the root is level 1
        ASSERT_NO_THROW(arx.AddSection(path, L("d"))) << level;
        path += path.isEmpty() ? L("d") : L(".d");
    }
    EXPECT_THROW(arx.AddSection(path, L("d")), ArxError);
    // Cuts off the last ".d", which leaves the section at level 255.
    const QString parent = path.left(path.size() - 2);
    // Here x would sit at level 256 and y at 257, so the text is refused as a whole. The check
    // below makes sure that x was not added before y failed.
    EXPECT_THROW(arx.PutSectionXml(parent, L("<ARX name=\"x\"><ARX name=\"y\"/></ARX>")), ArxError);
    EXPECT_EQ(arx.SectionExists(parent, L("x")), 0);

    // A tree of the greatest depth allowed must survive being written and read back.
    TArx back;
    ASSERT_NO_THROW(back.SetArxXml(arx.ArxXml()));
    EXPECT_EQ(back.ArxXml(), arx.ArxXml());
}

enum class Type { Bool, Int, Txt };

// A property stored as one type and read as another. For a text only the text field is used;
// otherwise only number is, with any value but 0 stored as true for a boolean.
struct Conversion
{
    const char *name;
    Type stored;
    qint32 number;
    const char *text;
    Type read;
    std::optional<QString> expected; // as text; no value when the read raises
};

void PrintTo(const Conversion &c, std::ostream *os)
{
    *os << c.name;
}

class ArxConversion : public testing::TestWithParam<Conversion>
{
};

// Stores one property, reads it through the getter of the type asked for and compares the result
// as text, or expects ArxError when the row has no expected value.
TEST_P(ArxConversion, ReadsConvertOnlyExactValues)
{
    const Conversion &c = GetParam();
    TArx arx;
    switch (c.stored) {
    case Type::Bool:
        arx.AddBooleanProperty(Root, L("p"), c.number != 0);
        break;
    case Type::Int:
        arx.AddIntegerProperty(Root, L("p"), c.number);
        break;
    case Type::Txt:
        arx.AddTextProperty(Root, L("p"), L(c.text));
        break;
    }
    // Turning each result into text lets one expected field serve the three types. As a lambda,
    // the read runs inside the EXPECT macros, where an exception can be caught.
    auto read = [&]() -> QString {
        switch (c.read) {
        case Type::Bool:
            return arx.BooleanPropertyValue(Root, L("p")) ? L("true") : L("false");
        case Type::Int:
            return QString::number(arx.IntegerPropertyValue(Root, L("p")));
        case Type::Txt:
            break;
        }
        return arx.TextPropertyValue(Root, L("p"));
    };
    if (c.expected)
        EXPECT_EQ(read(), *c.expected);
    else
        EXPECT_THROW(read(), ArxError);
}

// An integer other than 0 reads as true, including 2 and -1. A text converts only when it is
// wholly a number or exactly true or false, so " 4", "4.0" and "True" raise. The two long numbers
// mark the limits of qint32: -2147483648 is the smallest value and is accepted, while 2147483648
// is one above the largest and is refused.
INSTANTIATE_TEST_SUITE_P(
    Rows, ArxConversion,
    testing::Values(Conversion{"BoolAsInt", Type::Bool, 1, "", Type::Int, L("1")},
                    Conversion{"BoolAsText", Type::Bool, 0, "", Type::Txt, L("false")},
                    Conversion{"IntZeroAsBool", Type::Int, 0, "", Type::Bool, L("false")},
                    Conversion{"IntOneAsBool", Type::Int, 1, "", Type::Bool, L("true")},
                    Conversion{"IntTwoAsBool", Type::Int, 2, "", Type::Bool, L("true")},
                    Conversion{"IntMinusOneAsBool", Type::Int, -1, "", Type::Bool, L("true")},
                    Conversion{"IntAsText", Type::Int, -42, "", Type::Txt, L("-42")},
                    Conversion{"WholeTextAsInt", Type::Txt, 0, "4", Type::Int, L("4")},
                    Conversion{"SignedTextAsInt", Type::Txt, 0, "-2147483648", Type::Int, L("-2147483648")},
                    Conversion{"WholeTextAsBool", Type::Txt, 0, "2", Type::Bool, L("true")},
                    Conversion{"TrueTextAsBool", Type::Txt, 0, "true", Type::Bool, L("true")},
                    Conversion{"FalseTextAsBool", Type::Txt, 0, "false", Type::Bool, L("false")},
                    Conversion{"WordAsIntRaises", Type::Txt, 0, "four", Type::Int, std::nullopt},
                    Conversion{"BlankedNumberAsIntRaises", Type::Txt, 0, " 4", Type::Int, std::nullopt},
                    Conversion{"FractionAsIntRaises", Type::Txt, 0, "4.0", Type::Int, std::nullopt},
                    Conversion{"TooLargeAsIntRaises", Type::Txt, 0, "2147483648", Type::Int, std::nullopt},
                    Conversion{"EmptyTextAsIntRaises", Type::Txt, 0, "", Type::Int, std::nullopt},
                    Conversion{"CapitalTrueAsBoolRaises", Type::Txt, 0, "True", Type::Bool, std::nullopt},
                    Conversion{"WordAsBoolRaises", Type::Txt, 0, "yes", Type::Bool, std::nullopt}),
    [](const testing::TestParamInfo<Conversion> &info) { return std::string(info.param.name); });

// A setter may change the type of an existing property, while its place among the others stays.
TEST(ArxMembers, WritingReplacesValueAndTypeInPlace)
{
    TArx arx;
    arx.AddIntegerProperty(Root, L("first"), 1);
    arx.AddIntegerProperty(Root, L("second"), 2);
    arx.SetTextPropertyValue(Root, L("first"), L("now text"));
    arx.SetBooleanPropertyValue(Root, L("second"), true);
    // Raises because "now text" is not a number. The type alone would not be enough, as the row
    // WholeTextAsInt shows.
    EXPECT_THROW((void)arx.IntegerPropertyValue(Root, L("first")), ArxError);
    EXPECT_EQ(arx.TextPropertyValue(Root, L("first")), L("now text"));
    EXPECT_EQ(arx.TextPropertyValue(Root, L("second")), L("true"));
    // Both lines are matched as one string, which checks the new tags and the kept order together.
    EXPECT_TRUE(arx.ArxXml().contains(L("  <NTP_TXT name=\"first\" value=\"now text\"/>\r\n"
                                        "  <NTP_BOOL name=\"second\" value=\"true\"/>\r\n")));
}

TEST(ArxMembers, ClearKeepsTheNameAndAssignmentReplacesIt)
{
    TArx arx;
    arx.SetName(L("Orvane"));
    arx.AddSection(Root, L("s"));
    arx.AddTextProperty(Root, L("t"), L("v"));
    arx.Clear();
    EXPECT_EQ(arx.ArxXml(), L("<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\r\n"
                              "<ARX name=\"Orvane\">\r\n</ARX>\r\n"));
    // Unlike Clear, loading a text also takes over the name of its root element. The XML
    // declaration may be left out.
    arx.SetArxXml(L("<ARX name=\"Other\"><NTP_INT name=\"i\" value=\"1\"/></ARX>"));
    EXPECT_EQ(arx.Name(), L("Other"));
    EXPECT_EQ(arx.PropertyExists(Root, L("i")), 1);
}

TEST(ArxMembers, PropertiesAndSectionsAreCopiedWithTheirTypesAndContent)
{
    TArx from;
    from.SetArxXml(L("<ARX name=\"a\"><NTP_INT name=\"i\" value=\"7\"/><NTP_BOOL name=\"b\" value=\"true\"/>"
                     "<ARX name=\"s\"><NTP_TXT name=\"t\" value=\"x\"/><ARX name=\"deep\"/></ARX></ARX>"));
    EXPECT_EQ(from.PropertyNames(Root), std::optional<QStringList>(QStringList{L("i"), L("b")}));
    // As with SectionNames, a section that exists but has no properties gives no value.
    EXPECT_EQ(from.PropertyNames(L("s.deep")), std::nullopt);

    TArx to;
    to.SetName(L("a"));
    to.AddTextProperty(Root, L("first"), L("1"));
    // Copied in the opposite order to the source, to show that the target keeps the order of the
    // calls and appends after what it already holds.
    to.CopyProperty(from, Root, L("b"));
    to.CopyProperty(from, Root, L("i"));
    // One call brings the property inside and the empty subsection deep along with the section.
    to.CopySection(from, Root, L("s"));
    EXPECT_EQ(to.ArxXml(), L("<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\r\n"
                             "<ARX name=\"a\">\r\n"
                             "  <NTP_TXT name=\"first\" value=\"1\"/>\r\n"
                             "  <NTP_BOOL name=\"b\" value=\"true\"/>\r\n"
                             "  <NTP_INT name=\"i\" value=\"7\"/>\r\n"
                             "  <ARX name=\"s\">\r\n"
                             "    <NTP_TXT name=\"t\" value=\"x\"/>\r\n"
                             "    <ARX name=\"deep\">\r\n"
                             "    </ARX>\r\n"
                             "  </ARX>\r\n"
                             "</ARX>\r\n"));
    // The copy is its own: changing it leaves the source alone.
    to.SetTextPropertyValue(L("s"), L("t"), L("changed"));
    EXPECT_EQ(from.TextPropertyValue(L("s"), L("t")), L("x"));

    // The first two fail because the target already has the name: copying never overwrites. The
    // last two fail because the source has no such member.
    EXPECT_THROW(to.CopyProperty(from, Root, L("i")), ArxError);
    EXPECT_THROW(to.CopySection(from, Root, L("s")), ArxError);
    EXPECT_THROW(to.CopyProperty(from, Root, L("none")), ArxError);
    EXPECT_THROW(to.CopySection(from, Root, L("none")), ArxError);
}

// GetSectionXml turns a section into a complete text of its own, and PutSectionXml inserts such a
// text below a path, under the name held in the text's root element.
TEST(ArxMembers, SectionTextsMoveWholeSubtrees)
{
    TArx arx;
    arx.SetName(L("Orvane"));
    arx.AddSection(Root, L("Numira1"));
    arx.AddSection(Root, L("Numira2"));
    arx.AddTextProperty(L("Numira1"), L("CaptionString"), L("T"));
    arx.AddSection(L("Numira1"), L("Log"));
    arx.AddIntegerProperty(L("Numira1.Log"), L("Depth"), 2);

    // Missing and empty sections give an empty bag of that name.
    const QString emptyNamed = L("<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\r\n"
                                 "<ARX name=\"Numira9\">\r\n</ARX>\r\n");
    EXPECT_EQ(arx.GetSectionXml(Root, L("Numira9")), emptyNamed);
    EXPECT_EQ(arx.GetSectionXml(L("no.such.path"), L("Numira9")), emptyNamed);
    // replace() changes the string it is called on, so it works on a copy of the constant.
    EXPECT_EQ(arx.GetSectionXml(Root, L("Numira2")), QString(emptyNamed).replace(L("Numira9"), L("Numira2")));

    // Taken before Numira1 is replaced below; from then on this text is the only source of the old
    // subtree with Log and Depth.
    const QString section = arx.GetSectionXml(Root, L("Numira1"));
    TArx copy;
    copy.SetArxXml(section);
    EXPECT_EQ(copy.Name(), L("Numira1"));
    EXPECT_EQ(copy.IntegerPropertyValue(L("Log"), L("Depth")), 2);

    // Replacing keeps the section's place; a new name is appended.
    arx.PutSectionXml(Root, L("<ARX name=\"Numira1\"><NTP_TXT name=\"CaptionString\" value=\"New\"/></ARX>"));
    // The path names the parent, not the section itself, so the old Numira1 ends up inside
    // Numira2.
    arx.PutSectionXml(L("Numira2"), section);
    EXPECT_EQ(arx.SectionNames(Root), QStringList({L("Numira1"), L("Numira2")}));
    EXPECT_EQ(arx.TextPropertyValue(L("Numira1"), L("CaptionString")), L("New"));
    // Replacing does not merge: Log was not in the new text and is gone.
    EXPECT_EQ(arx.SectionExists(L("Numira1"), L("Log")), 0);
    EXPECT_EQ(arx.IntegerPropertyValue(L("Numira2.Numira1.Log"), L("Depth")), 2);
}

} // namespace

// The typed store: defaults stored by the first read, paths created on demand,
// writes that replace, and errors that go to OnError instead of the caller.
#include "ArxXInifile.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Drives the typed stores through their public calls: each test builds a store of its own, reads
// or writes by dotted path, then checks the outcome through the section and property queries or
// the XML text. Typed reads and failing reads come from tables of lambdas, so one loop body covers
// several types or failures. Root is the empty path and addresses the top level of the store.
// Where a test reuses one store, its steps build on each other and their order matters.
const QString Root;
QString L(const char *s)
{
    return QString::fromUtf8(s);
}

// One row per type: read with a default, and the text that default is stored as.
struct TypedRead
{
    const char *type;
    // The result is turned into text so that one loop can compare Boolean, Integer and Text reads
    // alike.
    std::function<QString(TXArx &, const QString &, const QString &, int)> read; // store, path, name, which default
    QString first;
    QString second;
};

std::vector<TypedRead> typedReads()
{
    return {
        {"Boolean",
         [](TXArx &s, const QString &p, const QString &n, int which) {
             return s.ReadBool(p, n, which == 0) ? L("true") : L("false");
         },
         L("true"), L("false")},
        {"Integer",
         [](TXArx &s, const QString &p, const QString &n, int which) {
             return QString::number(s.ReadInteger(p, n, which == 0 ? -7 : 99));
         },
         L("-7"), L("99")},
        {"Text",
         [](TXArx &s, const QString &p, const QString &n, int which) {
             return s.ReadText(p, n, which == 0 ? L("first") : L("second"));
         },
         L("first"), L("second")},
    };
}

TEST(SettingsStore, FirstReadStoresTheDefaultAndLaterReadsKeepIt)
{
    for (const TypedRead &row : typedReads()) {
        for (const QString &path : {Root, L("Win.Pos")}) {
            SCOPED_TRACE(std::string(row.type) + " at " + path.toStdString());
            // A new store for each type and path, because the first read must find k absent.
            TXArx store(L("Orvane"));
            EXPECT_EQ(row.read(store, path, L("k"), 0), row.first);
            EXPECT_EQ(store.PropertyExists(path, L("k")), 1);
            EXPECT_EQ(store.TextPropertyValue(path, L("k")), row.first);
            // Asks with the other default: the Integer row now passes 99 and must still get -7, so
            // the stored value wins over the argument.
            EXPECT_EQ(row.read(store, path, L("k"), 1), row.first);
        }
    }
}

TEST(SettingsStore, ReadsBelowMissingPathsCreateEachLevel)
{
    TXArx store(L("Orvane"));
    // Only a exists before the read. The read has to reuse it and add b and c, so the root still
    // lists a single a and kept stays 1.
    store.AddSection(Root, L("a"));
    store.AddIntegerProperty(L("a"), L("kept"), 1);
    EXPECT_EQ(store.ReadInteger(L("a.b.c"), L("k"), 5), 5);
    EXPECT_EQ(store.SectionNames(Root), QStringList{L("a")});
    EXPECT_EQ(store.SectionNames(L("a")), QStringList{L("b")});
    EXPECT_EQ(store.SectionNames(L("a.b")), QStringList{L("c")});
    EXPECT_EQ(store.IntegerPropertyValue(L("a.b.c"), L("k")), 5);
    EXPECT_EQ(store.IntegerPropertyValue(L("a"), L("kept")), 1);
}

TEST(SettingsStore, RootReadsAndWritesCreateNoSection)
{
    TXArx store(L("Orvane"));
    store.ReadBool(Root, L("b"), true);
    store.ReadText(Root, L("t"), L("x"));
    store.WriteInteger(Root, L("i"), 4);
    // Having no sections is answered with nullopt, not with an empty list.
    EXPECT_EQ(store.SectionNames(Root), std::nullopt);
    EXPECT_EQ(store.PropertyExists(Root, L("b")) + store.PropertyExists(Root, L("t"))
                  + store.PropertyExists(Root, L("i")),
              3);
}

TEST(SettingsStore, WritesReplaceValueAndTypeLeavingOneProperty)
{
    TXArx store(L("Orvane"));
    store.WriteInteger(L("s"), L("k"), 1);
    store.WriteInteger(L("s"), L("k"), 2);
    EXPECT_EQ(store.ReadInteger(L("s"), L("k"), 0), 2);
    // The same name with another type: the integer 2 has to give way to the text, not stay beside
    // it.
    store.WriteText(L("s"), L("k"), L("now text"));
    EXPECT_EQ(store.ReadText(L("s"), L("k"), QString()), L("now text"));
    // Counts the name in the whole XML, so a leftover integer property would make this 2.
    EXPECT_EQ(store.GetXml().count(L("name=\"k\"")), 1);
}

TEST(SettingsStore, SetXmlEmptiesReplacesOrReportsAndKeeps)
{
    QStringList messages;
    TXArx store(L("Orvane"));
    // The lambda holds references to messages and store. Declaring messages first keeps it alive
    // until the store is destroyed.
    store.OnError = [&](TXArx *sender, const QString &message) {
        EXPECT_EQ(sender, &store);
        messages << message;
    };
    store.WriteInteger(L("s"), L("k"), 1);

    const QString before = store.GetXml();
    // The value x is no integer, so the whole text is refused: one message, and s.k stays as it
    // was.
    store.SetXml(L("<ARX name=\"Orvane\"><NTP_INT name=\"k\" value=\"x\"/></ARX>"));
    EXPECT_EQ(messages, QStringList{L("ArxXml error for Orvane")});
    EXPECT_EQ(store.GetXml(), before);

    store.SetXml(L("<ARX name=\"Loaded\"><NTP_INT name=\"k\" value=\"9\"/></ARX>"));
    EXPECT_EQ(store.Name(), L("Loaded"));
    EXPECT_EQ(store.ReadInteger(Root, L("k"), 0), 9);

    // An empty text clears the store and is no error, so the count below still holds just the
    // message from the refused text.
    store.SetXml(QString());
    EXPECT_EQ(store.SectionNames(Root), std::nullopt);
    EXPECT_EQ(store.PropertyExists(Root, L("k")), 0);
    EXPECT_EQ(messages.size(), 1);
}

// A read never raises: a failure gives the default and a message to OnError,
// when one is set, and changes nothing stored.
TEST(SettingsStore, FailedReadsGiveTheDefaultAndReport)
{
    struct Row
    {
        const char *what;
        std::function<QString(TXArx &)> read;
        const char *expected;
        // Compared in full: the type, then path and name joined by a dot, so path s..t with name k
        // ends in s..t.k.
        const char *message;
    };
    const Row rows[] = {
        {"text read as integer", [](TXArx &s) { return QString::number(s.ReadInteger(L("s"), L("txt"), 3)); }, "3",
         "Error reading Integer s.txt"},
        {"text read as Boolean", [](TXArx &s) { return s.ReadBool(L("s"), L("txt"), true) ? L("1") : L("0"); }, "1",
         "Error reading Boolean s.txt"},
        {"path with an empty name", [](TXArx &s) { return s.ReadText(L("s..t"), L("k"), L("d")); }, "d",
         "Error reading Text s..t.k"},
    };
    // The second round leaves OnError unset: the default must still come back, with nothing
    // reported.
    for (const bool withCallback : {true, false}) {
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(row.what) + (withCallback ? " with OnError" : " without OnError"));
            TXArx store(L("Orvane"));
            store.WriteText(L("s"), L("txt"), L("abc"));
            QStringList messages;
            if (withCallback)
                store.OnError = [&](TXArx *, const QString &m) { messages << m; };
            // Taken after the write, so the comparison also shows that the failing path s..t left
            // no new level below the existing s.
            const QString before = store.GetXml();
            EXPECT_EQ(row.read(store), L(row.expected));
            EXPECT_EQ(store.GetXml(), before);
            EXPECT_EQ(messages, withCallback ? QStringList{L(row.message)} : QStringList());
        }
    }
}

TEST(SettingsStore, WritesThatCannotAddRaise)
{
    TXArx store(L("Orvane"));
    // The same kind of path only gives the default when read; a write has no such fallback and
    // raises.
    EXPECT_THROW(store.WriteInteger(L("s..t"), L("k"), 1), ArxError);
    // Root itself can be written to, so it is the empty property name that is refused here.
    EXPECT_THROW(store.WriteBool(Root, QString(), true), ArxError);
}

TEST(SettingsStore, EraseSectionAnswersWhetherItRemovedOne)
{
    TArxXInifile store(L("Orvane"));
    store.WriteInteger(L("a.b.c"), L("k"), 1);
    store.WriteInteger(L("z"), L("k"), 1);
    // The rows share one store and run in order: erasing a.b.c keeps a listed, and a answers true
    // once, then false because it is gone.
    const std::tuple<const char *, bool, const char *> rows[] = {
        // path, answer, root sections after
        {"", false, "a,z"},     {"missing", false, "a,z"}, {"a.missing", false, "a,z"},
        {"a.b.c", true, "a,z"}, {"z", true, "a"},          {"a", true, ""},
        {"a", false, ""},
    };
    for (const auto &[path, answer, after] : rows) {
        SCOPED_TRACE(path);
        EXPECT_EQ(store.EraseSection(L(path)), answer);
        // SectionNames gives nullopt once nothing is left; value_or turns that into an empty list,
        // which joins to the expected empty text.
        EXPECT_EQ(store.SectionNames(Root).value_or(QStringList()).join(u','), L(after));
    }
    EXPECT_FALSE(store.SectionExists(L("a.b")));
}

TEST(SettingsStore, SectionExistsByDottedPath)
{
    TArxXInifile store(L("Orvane"));
    store.EnsurePath(L("a.b"));
    EXPECT_TRUE(store.SectionExists(L("a")));
    EXPECT_TRUE(store.SectionExists(L("a.b")));
    // Paths are resolved from the root, so b is not found by its bare name although a.b exists.
    EXPECT_FALSE(store.SectionExists(L("b")));
    EXPECT_FALSE(store.SectionExists(QString()));
    EXPECT_EQ(store.SectionExists(L("a"), L("b")), 1); // the bag's own form stays reachable
}

TEST(SettingsStore, PointsAreStoredAsXAndYBelowSectionAndIdent)
{
    TArxXInifile store(L("Orvane"));
    EXPECT_EQ(store.ReadPoint(L("Window"), L("Pos"), QPoint(3, -4)), QPoint(3, -4));
    EXPECT_EQ(store.IntegerPropertyValue(L("Window.Pos"), L("X")), 3);
    EXPECT_EQ(store.IntegerPropertyValue(L("Window.Pos"), L("Y")), -4);
    store.WritePoint(L("Window"), L("Pos"), QPoint(10, 20));
    // The default here is (0, 0), so getting (10, 20) proves that both coordinates came from the
    // store.
    EXPECT_EQ(store.ReadPoint(L("Window"), L("Pos"), QPoint()), QPoint(10, 20));
    // Pins the exact layout: X before Y, a CRLF between them, and two spaces of indent per level,
    // six for a property inside Window and Pos.
    EXPECT_TRUE(store.GetXml().contains(L("<NTP_INT name=\"X\" value=\"10\"/>\r\n"
                                          "      <NTP_INT name=\"Y\" value=\"20\"/>")));
}

} // namespace

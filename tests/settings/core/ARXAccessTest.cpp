// The settings keys: every getter and setter over the bound store.
#include "ARXAccess.h"
#include "ArxXInifile.h"
#include "PanelConfig.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Decodes UTF-8, which the variant texts with ° and Ω depend on.
QString L(const char *s)
{
    return QString::fromUtf8(s);
}

// The keys as the product documents them, written out independently of the code's table.
const char *const Expected = "EnableTitle Boolean true|Title Text Measured values|EnableWindowTitle Boolean true|"
                             "WindowTitle Text Orvane|MarginAboveTitle Integer 13|MarginBelowTitle Integer 2|"
                             "MarginCaptions Integer 20|PosFirstCaption Integer 10|LineHeight Integer 60|"
                             "NoOfLines Integer 3|PosCaptions Integer 20|PosValues Integer 236|"
                             "ConfirmClose Boolean true|AutoSave Boolean true|SendUnknownCmdResponse Boolean false|"
                             "SendSetValueOKCmdResponse Boolean false|Topmost Boolean false|ShowButtons Boolean true|"
                             "PosShowButtons Integer 1|WidthShowButtons Integer 100|NoOfButtons Integer 3|"
                             "PosFirstButton Integer 26|ButtonSpacing Integer 34|ButtonHeight Integer 26|"
                             "ButtonWidth Integer 89|ButtonFontName Text MS UI Gothic|ButtonFontSize Integer 10|"
                             "ButtonFontColor Integer 0|XPos Integer 590|YPos Integer 437|Height Integer 279|"
                             "Width Integer 531|BackgroundColor Integer 12632256|TitleFontName Text MS Sans Serif|"
                             "TitleFontSize Integer 24|TitleFontColor Integer 255|LinesFontName Text Tahoma|"
                             "LinesFontSize Integer 16|LinesFontColor Integer 0";

// One documented key, with its default as text so that all three types compare alike.
struct Row
{
    QString key;
    QString type;
    QString defaultText; // as TextPropertyValue shows it
};

std::vector<Row> expectedRows()
{
    // Only the first two blanks of an entry separate fields; the rest is joined again because
    // defaults may contain blanks. "ButtonFontName Text MS UI Gothic" gives the key
    // ButtonFontName, the type Text and the default "MS UI Gothic".
    std::vector<Row> rows;
    for (const QString &entry : L(Expected).split(u'|')) {
        const QStringList words = entry.split(u' ');
        rows.push_back({words[0], words[1], words.mid(2).join(u' ')});
    }
    return rows;
}

// The generated accessors, called through their own names.
struct Accessor
{
    // The key's name taken from the macro table, to be compared with the documented one at the
    // same index.
    QString key;
    std::function<QString()> get;
    std::function<void(int)> setVariant; // stores a value that differs from every default
};

// The three overloads turn a getter's result into the text that TextPropertyValue gives for the
// same value.
QString shown(bool v)
{
    return v ? L("true") : L("false");
}
QString shown(qint32 v)
{
    return QString::number(v);
}
QString shown(const QString &v)
{
    return v;
}
// The three overloads make a value unlike the default, chosen by the default's type. A Boolean has
// only one other value; the others also carry the index, so each key gets its own.
bool variant(bool def, int)
{
    return !def;
}
qint32 variant(qint32, int i)
{
    // With 39 keys this gives 5000 to 5038, which none of the documented Integer defaults falls
    // into.
    return 5000 + i;
}
QString variant(const QString &, int i)
{
    return L("value %1 with ° and Ω").arg(i);
}

// Gives each default the exact C++ type of its key, so that overload resolution picks the matching
// variant(). The type word in the key table selects the macro: Text becomes DEFAULT_Text, which
// needs a string literal.
#define DEFAULT_Boolean(def) bool(def)
#define DEFAULT_Integer(def) qint32(def)
#define DEFAULT_Text(def) QStringLiteral(def)

std::vector<Accessor> accessors()
{
    // The key table is expanded once with ACCESSOR, giving one entry per key in table order, built
    // from the functions Get and Set with the key's name appended. A key added to the table
    // appears here by itself, and the size checks then fail until Expected lists it too.
    return {
#define ACCESSOR(key, type, def)                                                                  \
    Accessor{L(#key), [] { return shown(Get##key()); },                                            \
             [](int i) { Set##key(variant(DEFAULT_##type(def), i)); }},
        ORVANE_SETTING_KEYS(ACCESSOR)
#undef ACCESSOR
    };
}

class ARXAccessTest : public testing::Test
{
protected:
    // The stores are local to the test bodies and gone by now, so the accessors must not keep
    // pointing at one when the next test starts.
    void TearDown() override { BindStore(nullptr); }
};

TEST_F(ARXAccessTest, TableMatchesTheDocumentedKeys)
{
    const auto rows = expectedRows();
    // Guards the parsing of Expected itself; the sizes have to agree before the loop indexes both
    // lists.
    ASSERT_EQ(rows.size(), 39u);
    ASSERT_EQ(SettingKeys().size(), rows.size());
    // Indexed by the enumerator's number, so this order must follow that of SettingType.
    const char *types[] = {"Boolean", "Integer", "Text"};
    for (size_t i = 0; i < rows.size(); ++i) {
        const SettingKey &k = SettingKeys()[i];
        SCOPED_TRACE(rows[i].key.toStdString());
        EXPECT_EQ(k.name, rows[i].key);
        EXPECT_EQ(L(types[int(k.type)]), rows[i].type);
        EXPECT_EQ(k.type == SettingType::Boolean ? shown(k.defaultValue.toBool()) : k.defaultValue.toString(),
                  rows[i].defaultText);
    }
}

// Reading has a side effect: a getter that finds no value stores the default, so the empty store
// is complete after one round of reads.
TEST_F(ARXAccessTest, EveryGetterOnAnEmptyStoreGivesTheDefaultsAndStoresAll39Keys)
{
    TArxXInifile store(L("Orvane"));
    BindStore(&store);
    const auto rows = expectedRows();
    const auto all = accessors();
    ASSERT_EQ(all.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].key.toStdString());
        EXPECT_EQ(all[i].key, rows[i].key);
        EXPECT_EQ(all[i].get(), rows[i].defaultText);
    }
    // Stored at the root, in table order, each with its type and default.
    EXPECT_EQ(store.SectionNames(QString()), std::nullopt);
    const QStringList lines = store.GetXml().split(L("\r\n"));
    // An ASSERT, because the loop below indexes the lines and would run past the end of a shorter
    // list. The last of the four extra lines is the empty piece after the final line break.
    ASSERT_EQ(lines.size(), 39 + 4); // declaration, start tag, keys, end tag, and the empty rest
    // The element name that each documented type is written with.
    const std::map<QString, QString> tags{{L("Boolean"), L("NTP_BOOL")}, {L("Integer"), L("NTP_INT")},
                                          {L("Text"), L("NTP_TXT")}};
    for (size_t i = 0; i < rows.size(); ++i) {
        // Index 2 skips the declaration and the start tag. The first key must begin with two
        // blanks and <NTP_BOOL name="EnableTitle".
        EXPECT_TRUE(lines[qsizetype(i) + 2].startsWith(L("  <%1 name=\"%2\" ").arg(tags.at(rows[i].type), rows[i].key)))
            << lines[qsizetype(i) + 2].toStdString();
        EXPECT_EQ(store.TextPropertyValue(QString(), rows[i].key), rows[i].defaultText);
    }
    // Reading again changes nothing.
    const QString once = store.GetXml();
    // Every key now exists, so this second round must find the stored values and write nothing.
    for (const Accessor &a : all)
        a.get();
    EXPECT_EQ(store.GetXml(), once);
}

TEST_F(ARXAccessTest, EverySetterIsReadBackByItsGetter)
{
    TArxXInifile store(L("Orvane"));
    BindStore(&store);
    const auto all = accessors();
    // All keys are set before any is read, so a setter that wrote to another key would leave its
    // own at the default and fail below.
    for (size_t i = 0; i < all.size(); ++i)
        all[i].setVariant(int(i));
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].key.toStdString());
        EXPECT_EQ(all[i].get(), store.TextPropertyValue(QString(), all[i].key));
        EXPECT_NE(all[i].get(), expectedRows()[i].defaultText);
    }
    // Takes the values through XML and back, including the non-ASCII texts, and expects the second
    // store to write the identical document.
    TArxXInifile reloaded(L("Orvane"));
    reloaded.SetXml(store.GetXml());
    BindStore(&reloaded);
    for (const Accessor &a : all)
        EXPECT_EQ(a.get(), store.TextPropertyValue(QString(), a.key));
    EXPECT_EQ(reloaded.GetXml(), store.GetXml());
}

TEST_F(ARXAccessTest, GetsAndSetsGoToTheStoreBoundLast)
{
    TArxXInifile first(L("Orvane"));
    TArxXInifile second(L("Orvane"));
    BindStore(&first);
    SetNoOfLines(7);
    BindStore(&second);
    // The 7 went to the first store; the second has no such key yet and gives the default.
    EXPECT_EQ(GetNoOfLines(), 3);
    SetTitle(L("Second"));
    // Title was set while the second store was bound, so the first must not have it.
    EXPECT_EQ(first.PropertyExists(QString(), L("Title")), 0);
    BindStore(&first);
    EXPECT_EQ(GetNoOfLines(), 7);
    EXPECT_EQ(GetSetting(L("NoOfLines")), QVariant(7));
    SetSetting(L("Topmost"), true);
    EXPECT_TRUE(GetTopmost());
    // An unknown name is treated differently by the two: reading gives an invalid QVariant,
    // writing throws.
    EXPECT_EQ(GetSetting(L("NoSuchKey")), QVariant());
    EXPECT_THROW(SetSetting(L("NoSuchKey"), 1), ArxError);
}

TEST_F(ARXAccessTest, StoredValuesOfTheWrongTypeGiveTheDefault)
{
    TArxXInifile store(L("Orvane"));
    // Each property is stored under another type than its key has. Only "many" has no conversion,
    // so only NoOfLines falls back to its default.
    store.SetXml(L("<ARX name=\"Orvane\"><NTP_TXT name=\"NoOfLines\" value=\"many\"/>"
                   "<NTP_INT name=\"Topmost\" value=\"1\"/><NTP_INT name=\"Title\" value=\"12\"/></ARX>"));
    BindStore(&store);
    EXPECT_EQ(GetNoOfLines(), 3);
    EXPECT_TRUE(GetTopmost());       // Integer 1 reads as true without loss
    EXPECT_EQ(GetTitle(), L("12"));  // and an Integer reads as its text
    // Setting works over a property stored as Text, and the new number is read back.
    SetNoOfLines(5);
    EXPECT_EQ(GetNoOfLines(), 5);
}

TEST_F(ARXAccessTest, WithoutAStoreGetsGiveDefaultsAndSetsRaise)
{
    BindStore(nullptr);
    EXPECT_EQ(GetBackgroundColor(), 12632256);
    EXPECT_EQ(GetLinesFontName(), L("Tahoma"));
    // A default can stand in for a value that cannot be read, but a value that cannot be stored
    // would be lost unnoticed, so the setter throws.
    EXPECT_THROW(SetBackgroundColor(0), ArxError);
}

} // namespace

// Values that cannot be read are named with their place, once each; exact
// conversions and missing keys are not complaints.
TEST_F(ARXAccessTest, UnreadableValuesAreNamedWithTheirPlace)
{
    TArxXInifile store(L("Orvane"));
    // One setting per line from line 3 on, so the places below follow the order here.
    store.SetArxXml(QString::fromLatin1(PanelConfig()
                                            .text(L("NoOfLines"), L("four"))
                                            .text(L("XPos"), L("abc"))
                                            .text(L("Topmost"), L("maybe"))
                                            .text(L("YPos"), L("12"))
                                            .number(L("ShowButtons"), 2)
                                            .number(L("Title"), 7)
                                            .text(L("NotAKey"), L("x"))
                                            .toArx()));
    EXPECT_EQ(UnreadableSettings(store),
              (QStringList{L("NoOfLines (line 3, column 36): \"four\" is not a whole number"),
                           L("Topmost (line 5, column 34): \"maybe\" is not true, false or a whole number"),
                           L("XPos (line 4, column 31): \"abc\" is not a whole number")}));
    BindStore(&store);
    // The settings left out of the list are usable: the text "12" reads as a number, and 2 reads
    // as true.
    EXPECT_EQ(GetYPos(), 12);
    EXPECT_TRUE(GetShowButtons());
}

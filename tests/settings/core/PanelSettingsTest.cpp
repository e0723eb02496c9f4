// The settings keys and the settings object: defaults, the way through a store, unreadable values.
#include "ARXAccess.h"
#include "PanelSettings.h"
#include "ArxXInifile.h"
#include "PanelConfig.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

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

struct Row
{
    QString key;
    QString type;
    QString defaultText; // as TextPropertyValue shows it
};

std::vector<Row> expectedRows()
{
    std::vector<Row> rows;
    for (const QString &entry : L(Expected).split(u'|')) {
        const QStringList words = entry.split(u' ');
        rows.push_back({words[0], words[1], words.mid(2).join(u' ')});
    }
    return rows;
}

// Every field by its key, shown as the store shows it, and a way to give it a
// value that differs from every default.
struct Field
{
    QString key;
    std::function<QString(const PanelSettings &)> shown;
    std::function<void(PanelSettings &, int)> setVariant;
};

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
bool variant(bool def, int)
{
    return !def;
}
qint32 variant(qint32, int i)
{
    return 5000 + i;
}
QString variant(const QString &, int i)
{
    return L("value %1 with ° and Ω").arg(i);
}

std::vector<Field> fields()
{
    return {
#define FIELD(key, type, def)                                           \
    Field{L(#key), [](const PanelSettings &s) { return shown(s.key); }, \
          [](PanelSettings &s, int i) { s.key = variant(s.key, i); }},
        ORVANE_SETTING_KEYS(FIELD)
#undef FIELD
    };
}

PanelSettings allChanged()
{
    PanelSettings s;
    const auto all = fields();
    for (size_t i = 0; i < all.size(); ++i)
        all[i].setVariant(s, int(i));
    return s;
}

// The root's property names in the order the store's text lists them.
QStringList keyOrder(const TArx &store)
{
    return store.PropertyNames(QString()).value_or(QStringList());
}

// The order a saved configuration lists the keys in, as files written so far have it.
const char *const SavedOrder = "EnableTitle Title EnableWindowTitle WindowTitle MarginAboveTitle MarginBelowTitle "
                               "MarginCaptions PosFirstCaption LineHeight NoOfLines PosCaptions PosValues "
                               "BackgroundColor TitleFontName TitleFontSize TitleFontColor LinesFontName "
                               "LinesFontSize LinesFontColor ConfirmClose AutoSave SendUnknownCmdResponse "
                               "SendSetValueOKCmdResponse Topmost ShowButtons PosShowButtons WidthShowButtons "
                               "NoOfButtons PosFirstButton ButtonFontName ButtonFontSize ButtonFontColor "
                               "ButtonSpacing ButtonHeight ButtonWidth XPos YPos Height Width";

TEST(PanelSettings, TableMatchesTheDocumentedKeys)
{
    const auto rows = expectedRows();
    ASSERT_EQ(rows.size(), 39u);
    ASSERT_EQ(SettingKeys().size(), rows.size());
    ASSERT_EQ(size_t(SettingCount), rows.size());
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

TEST(PanelSettings, NewObjectHoldsTheDefaultsAndAddsAll39KeysToAnEmptyStore)
{
    const PanelSettings defaults;
    const auto rows = expectedRows();
    const auto all = fields();
    ASSERT_EQ(all.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].key.toStdString());
        EXPECT_EQ(all[i].key, rows[i].key);
        EXPECT_EQ(all[i].shown(defaults), rows[i].defaultText);
    }
    TArxXInifile store(L("Orvane"));
    defaults.addMissingTo(store);
    // Stored at the root, in table order, each with its type and default.
    EXPECT_EQ(store.SectionNames(QString()), std::nullopt);
    const QStringList lines = store.GetXml().split(L("\r\n"));
    ASSERT_EQ(lines.size(), 39 + 4); // declaration, start tag, keys, end tag, and the empty rest
    const std::map<QString, QString> tags{{L("Boolean"), L("NTP_BOOL")},
                                          {L("Integer"), L("NTP_INT")},
                                          {L("Text"), L("NTP_TXT")}};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_TRUE(lines[qsizetype(i) + 2].startsWith(L("  <%1 name=\"%2\" ").arg(tags.at(rows[i].type), rows[i].key)))
            << lines[qsizetype(i) + 2].toStdString();
        EXPECT_EQ(store.TextPropertyValue(QString(), rows[i].key), rows[i].defaultText);
    }
    // Reading the defaults back and adding again changes nothing.
    const QString once = store.GetXml();
    QStringList errors;
    const PanelSettings read = PanelSettings::from(store, &errors);
    EXPECT_EQ(read, defaults);
    EXPECT_TRUE(errors.isEmpty());
    allChanged().addMissingTo(store);
    EXPECT_EQ(store.GetXml(), once);
}

TEST(PanelSettings, EveryFieldGoesThroughAStoreInTheSavedOrderAndBack)
{
    const PanelSettings changed = allChanged();
    const auto all = fields();
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_NE(all[i].shown(changed), expectedRows()[i].defaultText) << all[i].key.toStdString();

    TArxXInifile store(L("Orvane"));
    changed.writeTo(store);
    EXPECT_EQ(keyOrder(store), L(SavedOrder).split(u' '));
    for (const Field &f : all)
        EXPECT_EQ(f.shown(changed), store.TextPropertyValue(QString(), f.key)) << f.key.toStdString();

    TArxXInifile reloaded(L("Orvane"));
    reloaded.SetXml(store.GetXml());
    QStringList errors;
    EXPECT_EQ(PanelSettings::from(reloaded, &errors), changed);
    EXPECT_TRUE(errors.isEmpty());
    // Written again over what is there, the text stays as it was.
    changed.writeTo(reloaded);
    EXPECT_EQ(reloaded.GetXml(), store.GetXml());
}

// Keys already stored keep their place and take the new value; missing keys follow
// in the saved order; what is not a key stays.
TEST(PanelSettings, WritingOverAStoreReplacesInPlaceAndAddsTheRest)
{
    TArxXInifile store(L("Orvane"));
    store.SetXml(L("<ARX name=\"Orvane\"><NTP_INT name=\"Width\" value=\"1\"/>"
                   "<NTP_TXT name=\"Other\" value=\"kept\"/><NTP_TXT name=\"NoOfLines\" value=\"x\"/></ARX>"));
    PanelSettings s;
    s.Width = 700;
    s.NoOfLines = 6;
    s.writeTo(store);
    QStringList expected = L(SavedOrder).split(u' ');
    expected.removeAll(L("Width"));
    expected.removeAll(L("NoOfLines"));
    expected = QStringList{L("Width"), L("Other"), L("NoOfLines")} + expected;
    EXPECT_EQ(keyOrder(store), expected);
    EXPECT_EQ(store.IntegerPropertyValue(QString(), L("Width")), 700);
    EXPECT_EQ(store.IntegerPropertyValue(QString(), L("NoOfLines")), 6);
    EXPECT_EQ(store.TextPropertyValue(QString(), L("Other")), L("kept"));
}

TEST(PanelSettings, ValuesOfAnotherTypeAreTakenOnlyWhereExact)
{
    TArxXInifile store(L("Orvane"));
    store.SetXml(L("<ARX name=\"Orvane\"><NTP_TXT name=\"NoOfLines\" value=\"many\"/>"
                   "<NTP_INT name=\"Topmost\" value=\"1\"/><NTP_INT name=\"Title\" value=\"12\"/>"
                   "<NTP_TXT name=\"XPos\" value=\"12\"/></ARX>"));
    PanelSettings s;
    s.NoOfLines = 9; // an unreadable value keeps what the field held
    s.Width = 8;     // and so does a missing key
    QStringList errors;
    s.readFrom(store, &errors);
    EXPECT_EQ(s.NoOfLines, 9);
    EXPECT_EQ(s.Width, 8);
    EXPECT_TRUE(s.Topmost);      // Integer 1 reads as true without loss
    EXPECT_EQ(s.Title, L("12")); // an Integer reads as its text
    EXPECT_EQ(s.XPos, 12);       // and a text holding a whole number as that number
    EXPECT_EQ(errors.size(), 1);
    // Adding the missing keys leaves the unreadable one as it was read.
    PanelSettings().addMissingTo(store);
    EXPECT_EQ(store.TextPropertyValue(QString(), L("NoOfLines")), L("many"));
    EXPECT_EQ(store.IntegerPropertyValue(QString(), L("Width")), 531);
}

} // namespace

// Values that cannot be read are named with their place, once each; exact
// conversions and missing keys are not complaints.
TEST(PanelSettings, UnreadableValuesAreNamedWithTheirPlace)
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
    const QStringList expected{L("NoOfLines (line 3, column 36): \"four\" is not a whole number"),
                               L("Topmost (line 5, column 34): \"maybe\" is not true, false or a whole number"),
                               L("XPos (line 4, column 31): \"abc\" is not a whole number")};
    EXPECT_EQ(UnreadableSettings(store), expected);
    QStringList errors;
    const PanelSettings read = PanelSettings::from(store, &errors);
    EXPECT_EQ(errors, expected);
    EXPECT_EQ(read.NoOfLines, 3);
    EXPECT_EQ(read.XPos, 590);
    EXPECT_FALSE(read.Topmost);
    EXPECT_EQ(read.YPos, 12);
    EXPECT_TRUE(read.ShowButtons);
    EXPECT_EQ(read.Title, L("7"));
}

// Values outside their key's range are named with their place, the range and the
// value the run takes instead, the nearest bound; values at a bound, unreadable
// ones and keys without a range are not complaints.
TEST(PanelSettings, ValuesOutsideTheirRangeAreNamedAndHeldToTheNearestBound)
{
    struct Case
    {
        const char *key;
        qint64 stored;
        const char *message; // after "<key> (line 3, column <c>): "; empty: none
        qint32 held;
    };
    const Case cases[] = {
        {"NoOfLines", -1, "-1 is outside the range 0 to 1000; 0 is used", 0},
        {"NoOfLines", 100000, "100000 is outside the range 0 to 1000; 1000 is used", 1000},
        {"NoOfLines", 1000, "", 1000},
        {"LineHeight", -5, "-5 is outside the range 0 to 1000; 0 is used", 0},
        {"PosValues", 999999, "999999 is outside the range 0 to 1000; 1000 is used", 1000},
        {"ButtonWidth", 1001, "1001 is outside the range 0 to 1000; 1000 is used", 1000},
        {"Width", -100, "-100 is outside the range 1 to 16777215; 1 is used", 1},
        {"Height", 0, "0 is outside the range 1 to 16777215; 1 is used", 1},
        {"Width", 16777215, "", 16777215},
        {"XPos", -3000, "", -3000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
        const QString key = L(c.key);
        TArxXInifile store(L("Orvane"));
        store.SetArxXml(QString::fromLatin1(PanelConfig().number(key, c.stored).toArx()));
        const QStringList expected =
            *c.message
                ? QStringList{QStringLiteral("%1 (line 3, column %2): %3").arg(key).arg(27 + key.size()).arg(L(c.message))}
                : QStringList{};
        EXPECT_EQ(OutOfRangeSettings(store), expected);
        EXPECT_TRUE(UnreadableSettings(store).isEmpty());
        PanelSettings s = PanelSettings::from(store);
        s.holdToRanges();
        const std::vector<Field> all = fields();
        const auto field = std::find_if(all.begin(), all.end(), [&key](const Field &f) { return f.key == key; });
        ASSERT_NE(field, all.end());
        EXPECT_EQ(field->shown(s), QString::number(c.held));
    }

    // A whole number held as text is judged as the number; a word is only unreadable.
    TArxXInifile store(L("Orvane"));
    store.SetArxXml(
        QString::fromLatin1(PanelConfig().text(L("NoOfLines"), L("-3")).text(L("LineHeight"), L("tall")).toArx()));
    EXPECT_EQ(OutOfRangeSettings(store),
              QStringList{L("NoOfLines (line 3, column 36): -3 is outside the range 0 to 1000; 0 is used")});
    EXPECT_EQ(UnreadableSettings(store).size(), 1);
}

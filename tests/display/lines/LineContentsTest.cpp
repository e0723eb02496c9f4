// Captions, dimensions, remembered values and format strings moved from the two
// grids onto the lines, and the lookup of a line by its caption.
#include "LinesFixture.h"

#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace {

using namespace Qt::StringLiterals;
using Items = QList<std::pair<QString, QString>>;
using LineContentsTest = LinesFixture;

QString captionOf(TNumira *nx)
{
    return nx->CaptionString();
}

// Returns the first item whose key matches, or -1. An empty key matches only an item with an empty
// key, which is how the tests look for a blank item that should not be there.
int itemIgnoringKeyCase(const TTabulon2 *grid, const QString &key)
{
    for (int i = 0; i < grid->ItemCount(); ++i) {
        if (grid->KeyAt(i).compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The captions grid may hold more items than there are lines. D and E have no line, yet the format
// strings grid must cover them too.
TEST_F(LineContentsTest, ThreeLinesFiveItemsGiveEveryCaptionAFormatAndKeepExistingOnes)
{
    // Entered before the captions arrive, so filling in the defaults has a chance to overwrite it
    // and must not.
    dialog()->FormatStringsTabulon->SetValueOf(QStringLiteral("D"), QStringLiteral("%.1f"));
    editCaptions({{QStringLiteral("A"), QStringLiteral("a")},
                  {QStringLiteral("B"), QStringLiteral("b")},
                  {QStringLiteral("C"), QStringLiteral("c")},
                  {QStringLiteral("D"), QStringLiteral("d")},
                  {QStringLiteral("E"), QStringLiteral("e")}});

    ASSERT_EQ(mainWindow()->LineCount(), 3);
    const QStringList captions{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(line(n)->CaptionString(), captions[n - 1]);
        EXPECT_EQ(line(n)->Dimension(), captions[n - 1].toLower());
        // A line without a value shows "-", and the numeric format it has just been given leaves
        // that text alone.
        EXPECT_EQ(line(n)->strValue(), QStringLiteral("-"));
        EXPECT_EQ(line(n)->FormatString(), QStringLiteral("%6.2f"));
    }
    const TTabulon2 *formats = dialog()->FormatStringsTabulon;
    // D was there already; A, B, C and E were added with the default.
    EXPECT_EQ(formats->ItemCount(), 5);
    for (const char *c : {"A", "B", "C", "E"})
        EXPECT_EQ(formats->ValueOf(QString::fromLatin1(c)), QStringLiteral("%6.2f")) << c;
    EXPECT_EQ(formats->ValueOf(QStringLiteral("D")), QStringLiteral("%.1f"));
}

// An item added or inserted in the captions grid reaches the format strings grid
// only once its caption has been typed.
TEST_F(LineContentsTest, AnAddedCaptionGetsAFormatOnlyOnceItsCaptionIsTyped)
{
    replaceCaptions({{QStringLiteral("Speed"), QStringLiteral("km/h")}});
    TTabulon2 *captions = dialog()->CaptionsTabulon;
    const TTabulon2 *formats = dialog()->FormatStringsTabulon;
    ASSERT_EQ(formats->ItemCount(), 1);

    // Each button leaves an item with an empty caption behind. If that reached the formats grid,
    // it would appear as a second item with an empty key.
    for (const char *button : {"AddButton", "InsertButton"}) {
        QTest::mouseClick(captions->findChild<QPushButton *>(QString::fromLatin1(button)), Qt::LeftButton);
        EXPECT_EQ(formats->ItemCount(), 1) << button;
        EXPECT_EQ(itemIgnoringKeyCase(formats, QString()), -1) << button;
    }
    ASSERT_EQ(captions->ItemCount(), 3);

    // Typing the caption into the new item's key cell (row 0 after Insert).
    auto *grid = captions->findChild<QTableView *>(QStringLiteral("Grid"));
    // Setting the edit role on the model is what a cell editor does when its edit ends, so the
    // change takes the same way as typed text.
    ASSERT_TRUE(grid->model()->setData(grid->model()->index(0, 0), QStringLiteral("Rate"), Qt::EditRole));
    EXPECT_EQ(formats->ItemCount(), 2);
    // The new format is appended after Speed although its caption stands in row 0: the two grids
    // are linked by caption, not by row.
    EXPECT_EQ(formats->KeyAt(1), QStringLiteral("Rate"));
    EXPECT_EQ(formats->ValueOf(QStringLiteral("Rate")), QStringLiteral("%6.2f"));
    EXPECT_EQ(itemIgnoringKeyCase(formats, QString()), -1);
}

// A format string entered under another letter case belongs to the caption: no
// second default beside it, and it is the one applied.
TEST_F(LineContentsTest, FormatStringsAreFoundByCaptionIgnoringCase)
{
    // The format must be in the grid before the captions are replaced, because that is when
    // captions without a format receive the default.
    dialog()->FormatStringsTabulon->setConfigXML(gridText({{QStringLiteral("speed"), QStringLiteral("%.1f")}}));
    replaceCaptions({{QStringLiteral("Speed"), QStringLiteral("km/h")}});
    line(1)->setStrValue(QStringLiteral("3.14159"));
    // Emitting the signal by hand stands for an edit in the grid; it applies the formats to the
    // values the lines already hold, here turning 3.14159 into 3.1.
    Q_EMIT dialog()->FormatStringsTabulon->OnItemChange();

    const TTabulon2 *formats = dialog()->FormatStringsTabulon;
    EXPECT_EQ(formats->ItemCount(), 1);
    EXPECT_EQ(line(1)->FormatString(), QStringLiteral("%.1f"));
    EXPECT_EQ(line(1)->strValue(), QStringLiteral("3.1"));

    // An empty format under other letters is filled in place, not duplicated.
    dialog()->FormatStringsTabulon->setConfigXML(gridText({{QStringLiteral("SPEED"), QString()}}));
    replaceCaptions({{QStringLiteral("Speed"), QStringLiteral("km/h")}});
    EXPECT_EQ(formats->ItemCount(), 1);
    // Looked up with the letters it was entered in, since filling the empty format keeps the key
    // as it was.
    EXPECT_EQ(formats->ValueOf(QStringLiteral("SPEED")), QStringLiteral("%6.2f"));

    // Items differing only in case, as an older file may hold, apply the last one's format.
    dialog()->FormatStringsTabulon->setConfigXML(gridText(
        {{QStringLiteral("speed"), QStringLiteral("%.1f")}, {QStringLiteral("Speed"), QStringLiteral("%6.2f")}}));
    line(1)->setStrValue(QStringLiteral("3.14159"));
    Q_EMIT dialog()->FormatStringsTabulon->OnItemChange();
    // The last item wins: %6.2f pads to six characters, hence the two leading spaces, where the
    // first item's %.1f would give 3.1.
    EXPECT_EQ(line(1)->strValue(), QStringLiteral("  3.14"));
}

// Items whose keys differ only in case (or not at all), as a file may hold them:
// the last one matching a caption gives that caption's format and dimension.
struct MatchCase
{
    // Becomes part of the test's name, so it must be unique among the cases and consist of
    // letters, digits and underscores.
    const char *name;
    Items captions;
    Items formats;
    QStringList dimensions; // of lines 1..3
    const char *format;     // of line 1, which takes the values of its caption
    const char *shown;      // 3.14159 on line 1
};

// Runs the one test below once for each MatchCase, each time on a freshly set up fixture.
class LastMatchingItem : public LinesFixture, public ::testing::WithParamInterface<MatchCase>
{
};

TEST_P(LastMatchingItem, GivesTheFormatAndTheDimension)
{
    const MatchCase &c = GetParam();
    // Formats go in before the captions, so that every caption finds its item on arrival. The item
    // count at the end then proves that none was added.
    dialog()->FormatStringsTabulon->setConfigXML(gridText(c.formats));
    replaceCaptions(c.captions);
    line(1)->setStrValue(QStringLiteral("3.14159"));
    Q_EMIT dialog()->FormatStringsTabulon->OnItemChange();

    // The dimension is checked on all three lines because captions differing only in case share
    // the last item's dimension, even on the line whose own item says otherwise.
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(line(n)->Dimension(), c.dimensions[n - 1]) << n;
    EXPECT_EQ(line(1)->FormatString(), QString::fromUtf8(c.format));
    EXPECT_EQ(line(1)->strValue(), QString::fromUtf8(c.shown));
    // Each caption has its items already: no default is added beside them.
    EXPECT_EQ(dialog()->FormatStringsTabulon->ItemCount(), c.formats.size());
}

const QString kmh = QStringLiteral("km/h");
const QString mph = QStringLiteral("mph");
const QString bar = QStringLiteral("bar");
// The two formats show 3.14159 as 3.1 and 3.142, so the text on the line tells which item was
// applied.
const QString f1 = QStringLiteral("%.1f");
const QString f3 = QStringLiteral("%.3f");

INSTANTIATE_TEST_SUITE_P(Items, LastMatchingItem,
                         ::testing::Values(MatchCase{"OtherCaseAfter",
                                                     {{u"Speed"_s, kmh}, {u"speed"_s, mph}, {u"Level"_s, bar}},
                                                     {{u"speed"_s, f1}, {u"SPEED"_s, f3}, {u"Level"_s, f1}},
                                                     {mph, mph, bar},
                                                     "%.3f",
                                                     "3.142"},
                                           MatchCase{"OtherCaseBefore",
                                                     {{u"SPEED"_s, kmh}, {u"Level"_s, bar}, {u"Speed"_s, mph}},
                                                     {{u"Speed"_s, f3}, {u"Level"_s, f1}, {u"speed"_s, f1}},
                                                     {mph, bar, mph},
                                                     "%.1f",
                                                     "3.1"},
                                           MatchCase{"SameKeyTwice",
                                                     {{u"Speed"_s, kmh}, {u"Speed"_s, mph}, {u"Level"_s, bar}},
                                                     {{u"Speed"_s, f1}, {u"Speed"_s, f3}, {u"Level"_s, f1}},
                                                     {mph, mph, bar},
                                                     "%.3f",
                                                     "3.142"},
                                           MatchCase{"OneItemEach",
                                                     {{u"Speed"_s, kmh}, {u"Rate"_s, mph}, {u"Level"_s, bar}},
                                                     {{u"speed"_s, f3}, {u"Rate"_s, f1}, {u"Level"_s, f1}},
                                                     {kmh, mph, bar},
                                                     "%.3f",
                                                     "3.142"}),
                         [](const auto &info) { return std::string(info.param.name); });

// The captions grid governs only as many lines as it has items. What the lines after them hold was
// set on the lines themselves and must survive a change of the grid.
TEST_F(LineContentsTest, LinesBeyondTheGridKeepEverything)
{
    setLineCount(5);
    for (int n : {4, 5}) {
        line(n)->setCaptionString(QStringLiteral("Own%1").arg(n));
        line(n)->setDimension(QStringLiteral("bar"));
        line(n)->setStrValue(QStringLiteral("1.5"));
        line(n)->setFormatString(QStringLiteral("%.3f"));
    }
    // The arrows gave every line a row; the grid is cut back to three.
    replaceCaptions(
        {{QStringLiteral("A"), QString()}, {QStringLiteral("B"), QString()}, {QStringLiteral("C"), QString()}});

    EXPECT_EQ(captionOf(line(3)), QStringLiteral("C"));
    for (int n : {4, 5}) {
        EXPECT_EQ(line(n)->CaptionString(), QStringLiteral("Own%1").arg(n));
        EXPECT_EQ(line(n)->Dimension(), QStringLiteral("bar"));
        // Still the raw text: had the formats been applied to these lines as well, %.3f would have
        // made it 1.500.
        EXPECT_EQ(line(n)->strValue(), QStringLiteral("1.5"));
        EXPECT_EQ(line(n)->FormatString(), QStringLiteral("%.3f"));
    }
}

// The panel starts with an empty captions grid, so a change signal from it must not be taken as an
// order to blank the lines.
TEST_F(LineContentsTest, AnEmptyCaptionsGridChangesNoLine)
{
    line(1)->setCaptionString(QStringLiteral("Own"));
    line(1)->setStrValue(QStringLiteral("4"));
    Q_EMIT dialog()->CaptionsTabulon->OnItemChange();
    EXPECT_EQ(line(1)->CaptionString(), QStringLiteral("Own"));
    EXPECT_EQ(line(1)->strValue(), QStringLiteral("4"));
}

struct RenameCase
{
    const char *first;
    const char *between;
    const char *again;
};

class ValueKeptAcrossRenames : public LinesFixture, public ::testing::WithParamInterface<RenameCase>
{
};

// A value belongs to its caption and not to its line: it is put aside when the caption leaves and
// comes back with it.
TEST_P(ValueKeptAcrossRenames, ValueReturnsWithItsCaption)
{
    const QString first = QString::fromUtf8(GetParam().first);
    const QString between = QString::fromUtf8(GetParam().between);
    const QString again = QString::fromUtf8(GetParam().again);
    const auto captions = [](const QString &middle) {
        return Items{{QStringLiteral("X"), QString()},
                     {middle, QStringLiteral("km/h")},
                     {QStringLiteral("Y"), QString()}};
    };

    replaceCaptions(captions(first));
    line(2)->setStrValue(QStringLiteral("12.5"));
    replaceCaptions(captions(between));
    // The caption in between has no value of its own and must not inherit the one of the caption
    // before it.
    EXPECT_EQ(line(2)->strValue(), QStringLiteral("-"));
    replaceCaptions(captions(again));
    EXPECT_EQ(line(2)->CaptionString(), again);
    // The value returns through the default %6.2f: 12.5 becomes 12.50, five characters, padded
    // with one space to six.
    EXPECT_EQ(line(2)->strValue(), QStringLiteral(" 12.50"));
}

// The second case returns under other letters: the value is found ignoring case, while the line
// shows the new spelling. The third shows that an equals sign inside a caption does not cut it
// short.
INSTANTIATE_TEST_SUITE_P(Renames, ValueKeptAcrossRenames,
                         ::testing::Values(RenameCase{"Speed", "Rate", "Speed"}, RenameCase{"Temp", "Other", "TEMP"},
                                           RenameCase{"a=b", "c", "a=b"}));

TEST_F(LineContentsTest, CaptionsFindTheirLineIgnoringCaseAndFollowLineChanges)
{
    replaceCaptions({{QStringLiteral("Temp"), QString()},
                     {QStringLiteral("Speed"), QString()},
                     {QStringLiteral("Level"), QString()}});
    TNumira *found = nullptr;
    for (const char *name : {"Temp", "TEMP", "temp"}) {
        // Cleared each time, so that a pointer left by the previous name cannot satisfy the
        // comparison below.
        found = nullptr;
        EXPECT_TRUE(dialog()->FindLineByCaption(QString::fromLatin1(name), found)) << name;
        EXPECT_EQ(found, line(1)) << name;
    }
    // The whole caption must match: neither the beginning of one nor one with a trailing space
    // finds a line, and an empty name finds none.
    for (const char *name : {"Tem", "Temp ", ""})
        EXPECT_FALSE(dialog()->FindLineByCaption(QString::fromLatin1(name), found)) << name;

    setLineCount(2);
    // The captions grid was not touched and still has its Level item, but the lookup covers only
    // lines that exist.
    EXPECT_FALSE(dialog()->FindLineByCaption(QStringLiteral("Level"), found));
    // The new line 3 takes its caption from the grid again.
    setLineCount(3);
    ASSERT_TRUE(dialog()->FindLineByCaption(QStringLiteral("level"), found));
    EXPECT_EQ(found, line(3));

    replaceCaptions({{QStringLiteral("Temp"), QString()}, {QStringLiteral("Rate"), QString()}});
    EXPECT_FALSE(dialog()->FindLineByCaption(QStringLiteral("Speed"), found));
    ASSERT_TRUE(dialog()->FindLineByCaption(QStringLiteral("RATE"), found));
    EXPECT_EQ(found, line(2));

    // A full rebuild gives new controls; the lookup hands out the new ones.
    mainWindow()->ApplyConfiguration();
    // The pointer found earlier belongs to the controls before the rebuild, so it must be looked
    // up again before use.
    ASSERT_TRUE(dialog()->FindLineByCaption(QStringLiteral("Rate"), found));
    EXPECT_EQ(found, line(2));
}

// Among grid items with one caption the last wins, but among lines with one caption the first
// does: it alone gets the format and is the one the lookup returns.
TEST_F(LineContentsTest, TwoLinesWithOneCaptionShareTheLaterValueAndOnlyTheFirstIsFormatted)
{
    const Items same{{QStringLiteral("Speed"), QString()}, {QStringLiteral("Speed"), QString()}};
    replaceCaptions(same);
    line(1)->setStrValue(QStringLiteral("1"));
    line(2)->setStrValue(QStringLiteral("2"));
    replaceCaptions(same);

    EXPECT_EQ(line(1)->strValue(), QStringLiteral("  2.00"));
    EXPECT_EQ(line(1)->FormatString(), QStringLiteral("%6.2f"));
    EXPECT_EQ(line(2)->strValue(), QStringLiteral("2"));
    EXPECT_EQ(line(2)->FormatString(), QString());
    TNumira *found = nullptr;
    ASSERT_TRUE(dialog()->FindLineByCaption(QStringLiteral("speed"), found));
    EXPECT_EQ(found, line(1));
}

// One value, the format typed for it and the text the line must then show; german switches the
// locale that decides the decimal sign.
struct FormatCase
{
    bool german;
    const char *value;
    const char *format;
    const char *shown;
};

class FormatOnLine : public LinesFixture, public ::testing::WithParamInterface<FormatCase>
{
};

TEST_P(FormatOnLine, NumbersAreFormattedAndEverythingElseIsKept)
{
    const FormatCase &c = GetParam();
    // Must come before the value and the format, since the locale governs both reading and writing
    // the number: 3,14159 becomes 3,14.
    if (c.german)
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    replaceCaptions({{QStringLiteral("V"), QString()}});
    line(1)->setStrValue(QString::fromUtf8(c.value));
    editFormat(QStringLiteral("V"), QString::fromUtf8(c.format));
    EXPECT_EQ(line(1)->strValue(), QString::fromUtf8(c.shown));
    // The line keeps the format string as typed, even one such as %p that is not applied to the
    // value.
    EXPECT_EQ(line(1)->FormatString(), QString::fromUtf8(c.format));
    // This is the fixture's own list and not the case's field of the same name: a format that
    // cannot be used is passed over without a message box.
    EXPECT_TRUE(shown.isEmpty());

    // Formatting again changes nothing.
    Q_EMIT dialog()->FormatStringsTabulon->OnItemChange();
    // The second pass starts from text that is already formatted, so padded text like "  3.14"
    // must be read as a number again and come out the same.
    EXPECT_EQ(line(1)->strValue(), QString::fromUtf8(c.shown));
}

INSTANTIATE_TEST_SUITE_P(
    Values, FormatOnLine,
    ::testing::Values(FormatCase{false, "3.14159", "%6.2f", "  3.14"}, FormatCase{true, "3,14159", "%6.2f", "  3,14"},
                      FormatCase{false, "  3.14", "%6.2f", "  3.14"}, FormatCase{false, "1e3", "%.1f", "1000.0"},
                      FormatCase{false, "-", "%6.2f", "-"}, FormatCase{false, "OK", "%6.2f", "OK"},
                      FormatCase{false, "1,000", "%6.2f", "1,000"}, FormatCase{false, "3.5", "%d", "4"},
                      FormatCase{false, "-1", "%u", "-1"}, FormatCase{false, "3.5", "%p", "3.5"},
                      FormatCase{false, "3.5", "%f%f", "3.5"}, FormatCase{false, "3.5", "%6.", "3.5"},
                      FormatCase{false, "3.5", "Offline", "Offline"}, FormatCase{false, "3.5", "", "3.5"}));

} // namespace

namespace {

// A line added by the arrows shows at once: a caption of its own, "-" for its
// value, and a row in the captions grid that names it, with its format string.
TEST_F(LineContentsTest, LinesAddedByTheArrowsShowAtOnceWithTheirCaptionRows)
{
    // The panel starts without captions: each line it shows gets a row.
    setLineCount(4);
    ASSERT_EQ(dialog()->CaptionsTabulon->ItemCount(), 4);
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(dialog()->CaptionsTabulon->KeyAt(n - 1), u"Line %1"_s.arg(n));
        EXPECT_EQ(line(n)->strValue(), u"-"_s);
    }
    // Line 1's caption is taken, so line 5 gets one no other line has.
    replaceCaptions({{u"Line 5"_s, u"bar"_s}, {u"B"_s, {}}, {u"C"_s, {}}, {u"D"_s, {}}});
    // The arrow is found by its object name and clicked, so the lines are added the way a user
    // adds them, one per click.
    auto *up = dialog()->NoOfLinesUpDown->findChild<QToolButton *>(u"up"_s);
    ASSERT_NE(up, nullptr);
    QTest::mouseClick(up, Qt::LeftButton);
    QTest::mouseClick(up, Qt::LeftButton);

    ASSERT_EQ(mainWindow()->LineCount(), 6);
    const TTabulon2 *captions = dialog()->CaptionsTabulon;
    ASSERT_EQ(captions->ItemCount(), 6);
    const QStringList expected{u"Line 5 (2)"_s, u"Line 6"_s};
    for (int n : {5, 6}) {
        const QString caption = expected[n - 5];
        EXPECT_EQ(captions->KeyAt(n - 1), caption);
        EXPECT_EQ(line(n)->CaptionString(), caption);
        EXPECT_EQ(line(n)->shownCaption(), caption);
        EXPECT_EQ(line(n)->strValue(), u"-"_s);
        // The new captions come with their row and need no typing, so their default format is
        // there at once.
        EXPECT_EQ(dialog()->FormatStringsTabulon->ValueOf(caption), u"%6.2f"_s);
    }
    // Adding lines must not rename those already there, not even the one whose caption stood in
    // the way.
    EXPECT_EQ(captionOf(line(1)), u"Line 5"_s);
    EXPECT_EQ(captionOf(line(4)), u"D"_s);
}

} // namespace

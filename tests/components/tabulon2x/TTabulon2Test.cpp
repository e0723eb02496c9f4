/*
 * Exercises TTabulon2 from three sides: the XML it saves and loads, its calls from code, and a
 * user's mouse and keyboard work on the shown grid. Lists of key and value pairs tie the tests
 * together: bagText turns such a list into XML to load, and itemsOf reads the widget back into a
 * list to compare. The interaction tests share a fixture that shows and activates the window
 * first, because focus and editors depend on it. Where they run a table of gestures, the start
 * list is reloaded before a signal spy is attached, so loading is not mistaken for an edit.
 */
#include "Arx.h"
#include "QtPrinters.h"
#include "TTabulon2.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

using Items = QList<std::pair<QString, QString>>;

Items itemsOf(const TTabulon2 &t)
{
    // Keys come from KeyAt in a first pass, with the values left empty until the saved XML has
    // been parsed.
    Items items;
    for (int i = 0; i < t.ItemCount(); ++i)
        items.append({t.KeyAt(i), QString()});
    // Values by position, not by key, so duplicate keys are checked too.
    TArx bag;
    // Index i maps to section Item(i+1), so this relies on ConfigXML numbering its items from 1
    // without gaps. With two items named "dup", index 1 reads Item2 and gets "second", where a
    // lookup by key would give "first".
    bag.SetArxXml(t.ConfigXML());
    for (int i = 0; i < items.size(); ++i)
        items[i].second = bag.TextPropertyValue(QStringLiteral("Item%1").arg(i + 1), QStringLiteral("Value"));
    return items;
}

// Builds the text the widget is expected to write for a list. Tests compare it as a whole string,
// so the bag name, the section order and Key before Value are all part of the expectation.
QString bagText(const Items &items)
{
    TArx bag;
    bag.SetName(QStringLiteral("Tabulon2X"));
    for (int i = 0; i < items.size(); ++i) {
        const QString section = QStringLiteral("Item%1").arg(i + 1);
        // The empty parent name puts the section directly under the bag's root.
        bag.AddSection(QString(), section);
        bag.AddTextProperty(section, QStringLiteral("Key"), items.at(i).first);
        bag.AddTextProperty(section, QStringLiteral("Value"), items.at(i).second);
    }
    return bag.ArxXml();
}

TEST(Tabulon2ConfigXml, RoundTripsExactly)
{
    // The lists cover no items, blank keys and values, duplicate keys, and characters that could
    // be lost on the way: separators, XML markup, outer spaces, tabs, line breaks and text outside
    // ASCII.
    const Items lists[] = {
        {},
        {{QStringLiteral("Temperature"), QStringLiteral("°C")}},
        {{QString(), QString()}, {QString(), QStringLiteral("only value")}, {QStringLiteral("only key"), QString()}},
        {{QStringLiteral("dup"), QStringLiteral("first")}, {QStringLiteral("dup"), QStringLiteral("second")}},
        {{QStringLiteral("a;b=c"), QStringLiteral("destination=B:SetValue;x=1;")},
         {QStringLiteral("\"quoted\" 'single' <tag> & amp"), QStringLiteral("%6.2f %%")},
         {QStringLiteral("  padded  "), QStringLiteral("\ttab")},
         {QStringLiteral("Давление"), QStringLiteral("温度 ∆ m³/h 😀")},
         {QStringLiteral("two\r\nlines"), QStringLiteral("\n")}},
    };
    for (const Items &list : lists) {
        const QString text = bagText(list);
        TTabulon2 first;
        first.setConfigXML(text);
        EXPECT_EQ(itemsOf(first), list);
        // Comparing the text as well as the items catches changes in layout or escaping that a
        // parsed comparison would hide.
        EXPECT_EQ(first.ConfigXML(), text);

        TTabulon2 second;
        // The second widget starts with an item of its own, so loading has to replace the list;
        // appending would leave "stale" in front.
        second.SetValueOf(QStringLiteral("stale"), QStringLiteral("gone"));
        second.setConfigXML(first.ConfigXML());
        EXPECT_EQ(itemsOf(second), list);
        EXPECT_EQ(second.ConfigXML(), text);
    }
}

TEST(Tabulon2ConfigXml, HandWrittenBagsTakeItemsInNumberOrder)
{
    TArx bag;
    bag.SetName(QStringLiteral("Tabulon2X"));
    // Added as 10, 2, 3 so that neither document order nor text order, where "Item10" sorts before
    // "Item2", gives the expected 2, 3, 10.
    for (const char *section : {"Item10", "Item2", "Item3"})
        bag.AddSection(QString(), QString::fromLatin1(section));
    bag.AddTextProperty(QStringLiteral("Item10"), QStringLiteral("Key"), QStringLiteral("ten"));
    bag.AddTextProperty(QStringLiteral("Item10"), QStringLiteral("Value"), QStringLiteral("10"));
    bag.AddTextProperty(QStringLiteral("Item2"), QStringLiteral("Key"), QStringLiteral("two"));
    // Item3 has no Key and an integer Value: the missing key must load as an empty string and the
    // number as the text "3". Item2 checks the opposite gap, a key without a value.
    bag.AddIntegerProperty(QStringLiteral("Item3"), QStringLiteral("Value"), 3);

    TTabulon2 t;
    t.setConfigXML(bag.ArxXml());
    const Items expected{{QStringLiteral("two"), QString()},
                         {QString(), QStringLiteral("3")},
                         {QStringLiteral("ten"), QStringLiteral("10")}};
    EXPECT_EQ(itemsOf(t), expected);
    // Saved again, the items are renumbered without gaps.
    EXPECT_EQ(t.ConfigXML(), bagText(expected));
}

TEST(Tabulon2ConfigXml, RejectedTextsRaiseAndLeaveTheListUnchanged)
{
    // Well formed, but with another root name, so only the name check can reject it.
    TArx wrongName;
    wrongName.SetName(QStringLiteral("Numira"));
    // A valid Item1 precedes the section under test. A loader that changed the list while still
    // reading would already have replaced "keep" when it met the bad name.
    auto withSection = [](const char *name) {
        TArx bag;
        bag.SetName(QStringLiteral("Tabulon2X"));
        bag.AddSection(QString(), QStringLiteral("Item1"));
        bag.AddSection(QString(), QString::fromLatin1(name));
        return bag.ArxXml();
    };
    // After the null, plain, truncated and wrongly named texts come section names that are not
    // "Item" plus a positive number without leading zeros. The last one, 99999999999, is above the
    // 32-bit int limit of 2147483647.
    const QString texts[] = {
        QString(),
        QStringLiteral("Item1=a"),
        QStringLiteral("<?xml version=\"1.0\"?>\r\n<ARX name=\"Tabulon2X\">\r\n  <ARX name=\"Item1\">\r\n"),
        wrongName.ArxXml(),
        withSection("Items"),
        withSection("Item"),
        withSection("Item0"),
        withSection("Item01"),
        withSection("Item-1"),
        withSection("Item99999999999"),
    };
    for (const QString &text : texts) {
        TTabulon2 t;
        t.SetValueOf(QStringLiteral("keep"), QStringLiteral("me"));
        const QString before = t.ConfigXML();
        EXPECT_THROW(t.setConfigXML(text), ArxError) << text.toStdString();
        EXPECT_EQ(t.ConfigXML(), before) << text.toStdString();
    }

    // An empty bag of the right name is a valid, empty list.
    TArx empty;
    empty.SetName(QStringLiteral("Tabulon2X"));
    TTabulon2 t;
    t.SetValueOf(QStringLiteral("old"), QString());
    t.setConfigXML(empty.ArxXml());
    EXPECT_EQ(t.ItemCount(), 0);
}

TEST(Tabulon2Api, LooksUpTheFirstExactKeyAndAppendsUnknownOnes)
{
    TTabulon2 t;
    // "A" and "a" differ only in case, and the second "A" is hidden behind the first for lookups
    // by key.
    t.setConfigXML(bagText({{QStringLiteral("A"), QStringLiteral("1")},
                            {QStringLiteral("a"), QStringLiteral("2")},
                            {QStringLiteral("A"), QStringLiteral("3")}}));
    EXPECT_EQ(t.ValueOf(QStringLiteral("A")), QStringLiteral("1"));
    EXPECT_EQ(t.ValueOf(QStringLiteral("a")), QStringLiteral("2"));
    EXPECT_EQ(t.ValueOf(QStringLiteral("A ")), QString());
    EXPECT_EQ(t.ValueOf(QStringLiteral("missing")), QString());
    // With three items the valid indexes are 0 to 2, so -1 and 3 are the nearest misses on either
    // side.
    for (int index : {-1, 3, 1000000})
        EXPECT_EQ(t.KeyAt(index), QString()) << index;

    // Both calls return true, whether the key was found or appended. Only the first "A" changes;
    // the later one keeps "3".
    EXPECT_TRUE(t.SetValueOf(QStringLiteral("A"), QStringLiteral("%6.2f")));
    EXPECT_TRUE(t.SetValueOf(QStringLiteral("new"), QStringLiteral("%6.2f")));
    const Items expected{{QStringLiteral("A"), QStringLiteral("%6.2f")},
                         {QStringLiteral("a"), QStringLiteral("2")},
                         {QStringLiteral("A"), QStringLiteral("3")},
                         {QStringLiteral("new"), QStringLiteral("%6.2f")}};
    EXPECT_EQ(itemsOf(t), expected);
}

TEST(Tabulon2Api, ColumnTitlesShowInTheHeader)
{
    TTabulon2 t;
    t.setColumnTitles(QStringLiteral("Caption"), QStringLiteral("Format string"));
    auto *grid = t.findChild<QTableView *>(QStringLiteral("Grid"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Caption"));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Format string"));
}

// A shown grid with three items, driven by mouse and keyboard.
class Tabulon2User : public ::testing::Test
{
public:
    void SetUp() override
    {
        t.setConfigXML(bagText(start));
        t.resize(500, 300);
        t.show();
        QApplication::setActiveWindow(&t);
        // Without an active window QApplication::focusWidget() returns null, and editCell would
        // find no editor. A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&t));
        grid = t.findChild<QTableView *>(QStringLiteral("Grid"));
        ASSERT_NE(grid, nullptr);
    }

    void clickCell(int row, int column)
    {
        // visualRect gives viewport coordinates, which is why the click goes to the viewport and
        // not to the grid itself.
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    void click(const char *button)
    {
        auto *b = t.findChild<QPushButton *>(QString::fromLatin1(button));
        // A fatal assertion in a helper returns from that helper only; the calling test carries on
        // and is reported as failed.
        ASSERT_NE(b, nullptr) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Opens the editor of a cell, replaces its text and ends with key.
    void editCell(int row, int column, const QString &text, Qt::Key key)
    {
        // The click makes the cell current, F2 opens its editor, and the editor then holds the
        // focus, which is how the next lines find it.
        clickCell(row, column);
        QTest::keyClick(grid, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        // Typing over the selection replaces the old text, so "1" becomes "zzz" and not "1zzz".
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, key);
        // The delegate commits through a queued call.
        QCoreApplication::processEvents();
    }

    const Items start{{QStringLiteral("a"), QStringLiteral("1")},
                      {QStringLiteral("b"), QStringLiteral("2")},
                      {QStringLiteral("c"), QStringLiteral("3")}};
    // GoogleTest creates a new fixture object for each test, so no widget state passes from one
    // test to another.
    TTabulon2 t;
    // Borrowed from t, which owns it as a child widget.
    QTableView *grid = nullptr;
};

TEST_F(Tabulon2User, EachCompletedEditEmitsOnItemChangeOnce)
{
    struct Case
    {
        const char *name;
        // The gesture receives the fixture as an argument, so the lambdas need no captures to
        // reach its helpers.
        std::function<void(Tabulon2User &)> act;
        Items expected;
    };
    const QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c");
    const QString one = QStringLiteral("1"), two = QStringLiteral("2"), three = QStringLiteral("3");
    const Case cases[] = {
        {"type a key, Enter",
         [](Tabulon2User &u) { u.editCell(1, 0, QStringLiteral("k;=v"), Qt::Key_Return); },
         {{a, one}, {QStringLiteral("k;=v"), two}, {c, three}}},
        {"type a value, Enter",
         [](Tabulon2User &u) { u.editCell(2, 1, QStringLiteral("%8.1f"), Qt::Key_Enter); },
         {{a, one}, {b, two}, {c, QStringLiteral("%8.1f")}}},
        {"add", [](Tabulon2User &u) { u.click("AddButton"); }, {{a, one}, {b, two}, {c, three}, {{}, {}}}},
        {"insert above the current item",
         [](Tabulon2User &u) {
             // Makes row 1 current, so the blank pair takes index 1 and b moves down to 2.
             u.clickCell(1, 1);
             u.click("InsertButton");
         },
         {{a, one}, {{}, {}}, {b, two}, {c, three}}},
        {"delete button",
         [](Tabulon2User &u) {
             u.clickCell(0, 0);
             u.click("DeleteButton");
         },
         {{b, two}, {c, three}}},
        {"Delete key empties the cell",
         [](Tabulon2User &u) {
             // Only the value of c is cleared: the Delete key empties a cell, while the delete
             // button removes the row.
             u.clickCell(2, 1);
             QTest::keyClick(u.grid, Qt::Key_Delete);
         },
         {{a, one}, {b, two}, {c, {}}}},
        {"up",
         [](Tabulon2User &u) {
             u.clickCell(2, 0);
             u.click("UpButton");
         },
         {{a, one}, {c, three}, {b, two}}},
        {"down",
         [](Tabulon2User &u) {
             u.clickCell(0, 1);
             u.click("DownButton");
         },
         {{b, two}, {a, one}, {c, three}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Gestures alter the list, so without this reset a later case would start from the result
        // of an earlier one.
        t.setConfigXML(bagText(start));
        QSignalSpy spy(&t, &TTabulon2::OnItemChange);
        c.act(*this);
        EXPECT_EQ(spy.count(), 1);
        EXPECT_EQ(itemsOf(t), c.expected);
        // Leave no editor open for the next row.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
}

TEST_F(Tabulon2User, CancelledOrEmptyGesturesEmitNothing)
{
    struct Case
    {
        const char *name;
        std::function<void(Tabulon2User &)> act;
    };
    const Case cases[] = {
        {"Escape cancels a typed text",
         [](Tabulon2User &u) { u.editCell(0, 0, QStringLiteral("zzz"), Qt::Key_Escape); }},
        {"Enter on an unchanged text", [](Tabulon2User &u) { u.editCell(0, 1, QStringLiteral("1"), Qt::Key_Return); }},
        {"up at the top",
         [](Tabulon2User &u) {
             // Row 0 has nothing above it to swap with, so the button must leave both the order
             // and the signal count alone.
             u.clickCell(0, 0);
             u.click("UpButton");
         }},
        {"down at the bottom",
         [](Tabulon2User &u) {
             u.clickCell(2, 0);
             u.click("DownButton");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        t.setConfigXML(bagText(start));
        QSignalSpy spy(&t, &TTabulon2::OnItemChange);
        c.act(*this);
        EXPECT_EQ(spy.count(), 0);
        EXPECT_EQ(itemsOf(t), start);
    }
}

// Keyboard users reach the buttons: Tab and Shift+Tab leave the grid instead of
// wrapping through its cells; Delete on an empty cell changes nothing.
TEST_F(Tabulon2User, TabLeavesTheGridAndDeleteOnAnEmptyCellIsNoEdit)
{
    // Column 1 is the last one. From row 0 a wrapping Tab would go to row 1, and row 2 checks the
    // end of the grid.
    for (int row : {0, 2}) {
        clickCell(row, 1);
        ASSERT_TRUE(grid->hasFocus());
        QTest::keyClick(grid, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), grid) << row;
        // isAncestorOf does not count the grid itself, so this adds to the check above by ruling
        // out an editor inside the grid.
        EXPECT_FALSE(grid->isAncestorOf(QApplication::focusWidget())) << row;
    }
    // From the first column of row 1, a wrapping Shift+Tab would land on the last cell of row 0.
    clickCell(1, 0);
    QTest::keyClick(grid, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_NE(QApplication::focusWidget(), grid);

    clickCell(0, 1);
    QTest::keyClick(grid, Qt::Key_Delete);
    // Attached after the first Delete, which really empties the "1", so that only the second
    // press, on the empty cell, is counted.
    QSignalSpy spy(&t, &TTabulon2::OnItemChange);
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(itemsOf(t), (Items{{QStringLiteral("a"), {}}, start[1], start[2]}));
}

TEST_F(Tabulon2User, ChangesFromCodeEmitNothing)
{
    QSignalSpy spy(&t, &TTabulon2::OnItemChange);
    t.SetValueOf(QStringLiteral("a"), QStringLiteral("changed"));
    t.SetValueOf(QStringLiteral("z"), QStringLiteral("appended"));
    t.setConfigXML(bagText({{QStringLiteral("x"), QStringLiteral("y")}}));
    t.setColumnTitles(QStringLiteral("Caption"), QStringLiteral("Command"));
    // A rejected load must be as silent as the successful one above.
    EXPECT_THROW(t.setConfigXML(QStringLiteral("broken")), ArxError);
    // Runs the event loop for a moment, so a signal sent through a queued call would still reach
    // the spy before the count is read.
    QTest::qWait(20);
    EXPECT_EQ(spy.count(), 0);
}

} // namespace

/*
 * Tests TUpDown, which steps the number in a line edit, and the change signals of ordinary
 * controls. The edit's text is the position: reading parses it and holds it to the range, writing
 * replaces it, and the last valid number is the start for a step when the edit holds none.
 * UpDownFixture logs edit changes and clicks into one list, so their order can be compared.
 * ControlsFromCode is independent of that and counts signals for a new and a repeated value.
 */
#include "Controls.h"
#include "TUpDown.h"

#include "QtPrinters.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// form is declared first because members are built in this order and both widgets take it as their
// parent. The tests expect a new TUpDown to run from 0 to 1000.
struct UpDownFixture
{
    QWidget form;
    QLineEdit *edit = new QLineEdit(&form);
    TUpDown *upDown = new TUpDown(edit, &form);
    QStringList events; // what the handlers saw, in order

    UpDownFixture()
    {
        QObject::connect(edit, &QLineEdit::textChanged, &form,
                         [this](const QString &t) { events << QStringLiteral("edit:") + t; });
        QObject::connect(upDown, &TUpDown::Click, &form, [this] { events << QStringLiteral("click"); });
    }
};

struct StepCase
{
    // Becomes the end of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char *name;
    QString text;
    int lastValid; // written before the edit text, so it is the remembered position
    int delta;
    QStringList events;
};

class TUpDownStep : public ::testing::TestWithParam<StepCase>
{
};

TEST_P(TUpDownStep, WritesTheEditThenClicks)
{
    // The order matters: setPosition makes lastValid the remembered number, setText then replaces
    // only the text, and the log is cleared so that it holds the step alone. The edit entry must
    // come before the click, so a click handler reads the new number.
    const StepCase &c = GetParam();
    UpDownFixture f;
    f.upDown->setPosition(c.lastValid);
    f.edit->setText(c.text);
    f.events.clear();
    f.upDown->stepBy(c.delta);
    EXPECT_EQ(f.events, c.events);
}

// Two traces: 2000 is held to 1000 and one down writes 999; abc holds no number, so the step
// starts at the remembered 7 and one up writes 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, TUpDownStep,
    ::testing::Values(
        StepCase{"Up", QStringLiteral("5"), 0, 1, {QStringLiteral("edit:6"), QStringLiteral("click")}},
        StepCase{"Down", QStringLiteral("5"), 0, -1, {QStringLiteral("edit:4"), QStringLiteral("click")}},
        // Held at a bound: the text does not change, yet the click handler runs.
        StepCase{"HeldAtMax", QStringLiteral("1000"), 0, 1, {QStringLiteral("click")}},
        StepCase{"HeldAtMin", QStringLiteral("0"), 0, -1, {QStringLiteral("click")}},
        // A typed number beyond the range is held first, then stepped.
        StepCase{"TypedAboveMax", QStringLiteral("2000"), 0, -1, {QStringLiteral("edit:999"), QStringLiteral("click")}},
        StepCase{"Blanks", QStringLiteral(" 12 "), 0, 1, {QStringLiteral("edit:13"), QStringLiteral("click")}},
        // No number in the edit: the last valid position is the start.
        StepCase{"Word", QStringLiteral("abc"), 7, 1, {QStringLiteral("edit:8"), QStringLiteral("click")}},
        StepCase{"Empty", QString(), 7, -1, {QStringLiteral("edit:6"), QStringLiteral("click")}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TUpDownTest, PositionReadsTheEditHeldToTheRange)
{
    const struct
    {
        QString text;
        // Empty means the text is not a whole number that fits an int. 2000 and -5 are numbers and
        // are held to 1000 and 0, but 99999999999 is too big to read and gives nothing, not 1000.
        std::optional<int> position;
    } rows[] = {
        {QStringLiteral("42"), 42},
        {QStringLiteral("  7"), 7},
        {QStringLiteral("2000"), 1000},
        {QStringLiteral("-5"), 0},
        {QString(), std::nullopt},
        {QStringLiteral("abc"), std::nullopt},
        {QStringLiteral("12abc"), std::nullopt},
        {QStringLiteral("1.5"), std::nullopt},
        {QStringLiteral("99999999999"), std::nullopt},
    };
    // Shared by all rows: a text without a number must give no position even though earlier rows
    // left a valid one behind.
    UpDownFixture f;
    for (const auto &r : rows) {
        f.edit->setText(r.text);
        EXPECT_EQ(f.upDown->Position(), r.position) << r.text.toStdString();
    }
}

TEST(TUpDownTest, SetPositionHoldsToTheRange)
{
    const struct
    {
        int value;
        const char *text;
    } rows[] = {{42, "42"}, {1500, "1000"}, {-3, "0"}, {1000, "1000"}};
    UpDownFixture f;
    for (const auto &r : rows) {
        f.upDown->setPosition(r.value);
        EXPECT_EQ(f.edit->text(), QString::fromLatin1(r.text));
    }
    // The new bounds replace the old at once: 3 is inside 0 to 1000 but is now held to 10.
    f.upDown->setRange(10, 20);
    f.upDown->setPosition(3);
    EXPECT_EQ(f.edit->text(), QStringLiteral("10"));
    EXPECT_EQ(f.upDown->Position(), 10);
}

TEST(TUpDownTest, UserInputDrivesItAsTheArrowsDo)
{
    UpDownFixture f;
    // Key and mouse events need a shown window, and the typing needs the focus.
    f.form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.form));
    f.edit->setFocus();
    QTest::keyClicks(f.edit, QStringLiteral("12"));
    // Typing is free text: no click, and the position is whatever is read now.
    EXPECT_EQ(f.events, (QStringList{QStringLiteral("edit:1"), QStringLiteral("edit:12")}));
    EXPECT_EQ(f.upDown->Position(), 12);
    f.events.clear();

    // The key goes to the edit, not to the arrows, and still steps by one with a click. With the
    // two button presses the text runs 13, 12, 11, with one click after each change.
    QTest::keyClick(f.edit, Qt::Key_Up);
    QTest::mouseClick(f.upDown->findChild<QToolButton *>(QStringLiteral("down")), Qt::LeftButton);
    QTest::mouseClick(f.upDown->findChild<QToolButton *>(QStringLiteral("down")), Qt::LeftButton);
    EXPECT_EQ(f.events, (QStringList{QStringLiteral("edit:13"), QStringLiteral("click"), QStringLiteral("edit:12"),
                                     QStringLiteral("click"), QStringLiteral("edit:11"), QStringLiteral("click")}));
    ASSERT_NE(f.upDown->findChild<QToolButton *>(QStringLiteral("up")), nullptr);
}

// Reading the position makes the edit's number the one an arrow on an emptied edit
// starts from; peeking gives the same number and leaves that start alone.
TEST(TUpDownTest, PeekingReadsAsPositionOrLastAndRecordsNothing)
{
    // Both rows remember 7, then type 5. Peeking leaves the 7, so an arrow on the emptied edit
    // writes 8; Position() records the 5, so the same arrow writes 6.
    const struct
    {
        const char *name;
        bool read; // Position() while the edit holds the typed number
        const char *afterArrow;
    } rows[] = {{"peeked", false, "8"}, {"read", true, "6"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        UpDownFixture f;
        f.upDown->setPosition(7);
        f.edit->setText(QStringLiteral("5"));
        EXPECT_EQ(f.upDown->peekPosition(), 5);
        if (r.read) {
            EXPECT_EQ(f.upDown->Position(), 5);
        }
        f.edit->clear();
        // With the edit empty, both calls have to fall back to the same remembered number.
        EXPECT_EQ(f.upDown->peekPosition(), f.upDown->PositionOrLast());
        f.upDown->stepBy(1);
        EXPECT_EQ(f.edit->text(), QString::fromLatin1(r.afterArrow));
    }
    // Peeking holds to the range as well: 2000 reads as 1000.
    UpDownFixture f;
    f.edit->setText(QStringLiteral("2000"));
    EXPECT_EQ(f.upDown->peekPosition(), 1000);
}

// Forms rely on these signals firing for writes from code, once per real change.
struct ControlCase
{
    const char *name;
    // Builds the control under parent, fills in the two writers and returns the spy. The spy is
    // made last, so signals from setting the control up are not counted.
    std::function<std::unique_ptr<QSignalSpy>(QWidget *parent, std::function<void()> &writeNew,
                                              std::function<void()> &writeSame)>
        make;
};

class ControlsFromCode : public ::testing::TestWithParam<ControlCase>
{
};

TEST_P(ControlsFromCode, ChangingFiresOnceAndTheSameValueFiresNone)
{
    QWidget parent;
    // The writers hold plain pointers to controls that parent owns; parent is declared first and
    // so is destroyed last.
    std::function<void()> writeNew, writeSame;
    auto spy = GetParam().make(&parent, writeNew, writeSame);
    writeNew();
    EXPECT_EQ(spy->count(), 1);
    // The count runs on from the first write, so a total still at 1 means that this write was
    // silent.
    writeSame();
    EXPECT_EQ(spy->count(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, ControlsFromCode,
    ::testing::Values(
        ControlCase{"Edit",
                    [](QWidget *p, auto &writeNew, auto &writeSame) {
                        auto *e = new QLineEdit(QStringLiteral("a"), p);
                        writeNew = [e] { e->setText(QStringLiteral("b")); };
                        writeSame = [e] { e->setText(QStringLiteral("b")); };
                        return std::make_unique<QSignalSpy>(e, &QLineEdit::textChanged);
                    }},
        ControlCase{"CheckBox",
                    [](QWidget *p, auto &writeNew, auto &writeSame) {
                        auto *c = new QCheckBox(p);
                        writeNew = [c] { c->setChecked(true); };
                        writeSame = [c] { c->setChecked(true); };
                        return std::make_unique<QSignalSpy>(c, &QCheckBox::toggled);
                    }},
        ControlCase{"ComboBox",
                    [](QWidget *p, auto &writeNew, auto &writeSame) {
                        auto *c = new QComboBox(p);
                        // Filling an empty combo box already selects index 0 and emits the signal,
                        // before the spy exists. Index 2 is then a real change.
                        c->addItems({QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Top")});
                        writeNew = [c] { c->setCurrentIndex(2); };
                        writeSame = [c] { c->setCurrentIndex(2); };
                        return std::make_unique<QSignalSpy>(c, &QComboBox::currentIndexChanged);
                    }},
        ControlCase{"UpDownEdit",
                    [](QWidget *p, auto &writeNew, auto &writeSame) {
                        auto *e = new QLineEdit(QStringLiteral("3"), p);
                        auto *u = new TUpDown(e, p);
                        // Written through the TUpDown but counted at the edit: going from 3 to 5
                        // must change the text once, not clear it first.
                        writeNew = [u] { u->setPosition(5); };
                        writeSame = [u] { u->setPosition(5); };
                        return std::make_unique<QSignalSpy>(e, &QLineEdit::textChanged);
                    }}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

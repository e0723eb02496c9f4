/*
 * Checks that Dock lays out children by alignment, anchors and automatic height, and that TPanel
 * reports its size changes. The DockTest cases run once per Mode: window shown and resized by Qt,
 * shown and resized through Dock, and hidden. Expected geometries are compared straight after each
 * call, with no event loop in between, so the layout has to be up to date when the call returns.
 * The TPanel tests look at how its resized signal fits in with the resize events Qt holds back for
 * hidden widgets.
 */
#include "Dock.h"
#include "TPanel.h"

#include "QtPrinters.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

// Has to stay outside the unnamed namespace: GoogleTest finds PrintTo by argument-dependent
// lookup, which searches the global namespace where QRect lives.
inline void PrintTo(const QRect &r, std::ostream *os)
{
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}

namespace {

// Docking must work the same whether the window is on screen (Qt sends resize
// events) or not yet shown (it sends none and Dock must keep up by itself).
struct Mode
{
    const char *name;
    bool shown;
    // Needed while the window is hidden: a plain resize then sends no event that Dock could react
    // to.
    bool resizeThroughDock;
};

class DockTest : public ::testing::TestWithParam<Mode>
{
protected:
    void SetUp() override
    {
        window.resize(400, 300);
        if (GetParam().shown) {
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        }
    }

    void resizeWindow(int w, int h)
    {
        if (GetParam().resizeThroughDock)
            Dock::setGeometry(&window, QRect(window.pos(), QSize(w, h)));
        else
            window.resize(w, h);
    }

    // The window owns the child, so tests do not delete it. A child added to a window already on
    // screen stays hidden until shown itself, hence the show call.
    QWidget *child(int w, int h)
    {
        auto *c = new QWidget(&window);
        c->resize(w, h);
        if (GetParam().shown)
            c->show();
        return c;
    }

    QWidget window;
};

TEST_P(DockTest, StacksInAlignOrderAndSidesBeforeClient)
{
    QWidget *top1 = child(10, 20);
    QWidget *bottom = child(10, 10);
    QWidget *top2 = child(10, 30);
    QWidget *left = child(50, 10);
    QWidget *right = child(60, 10);
    QWidget *client = child(10, 10);
    // Aligned in an order that differs from the kinds' pass order on purpose.
    Dock::setAlign(client, TAlign::Client);
    Dock::setAlign(right, TAlign::Right);
    Dock::setAlign(top1, TAlign::Top);
    Dock::setAlign(left, TAlign::Left);
    Dock::setAlign(bottom, TAlign::Bottom);
    Dock::setAlign(top2, TAlign::Top);

    // The tops take 20 + 30 and the bottom 10 of 300, so the sides are 240 high from y = 50. The
    // client gets what remains in width: 400 - 50 - 60 = 290.
    EXPECT_EQ(top1->geometry(), QRect(0, 0, 400, 20));
    EXPECT_EQ(top2->geometry(), QRect(0, 20, 400, 30));
    EXPECT_EQ(bottom->geometry(), QRect(0, 290, 400, 10));
    EXPECT_EQ(left->geometry(), QRect(0, 50, 50, 240));
    EXPECT_EQ(right->geometry(), QRect(340, 50, 60, 240));
    EXPECT_EQ(client->geometry(), QRect(50, 50, 290, 240));
    EXPECT_EQ(Dock::align(right), TAlign::Right);

    // Aligning again, even with the same value, moves the child to the end.
    Dock::setAlign(top1, TAlign::Top);
    EXPECT_EQ(top2->geometry(), QRect(0, 0, 400, 30));
    EXPECT_EQ(top1->geometry(), QRect(0, 30, 400, 20));

    // A right panel re-docked at the top comes below the existing top children,
    // keeping the height the band gave it until code sets one.
    Dock::setAlign(right, TAlign::Top);
    EXPECT_EQ(right->geometry(), QRect(0, 50, 400, 240));
    Dock::setHeight(right, 40);
    EXPECT_EQ(right->geometry(), QRect(0, 50, 400, 40));
    // With the right panel now 40 high at the top, the client starts at 30 + 20 + 40 = 90, is 400
    // - 50 = 350 wide and 300 - 90 - 10 = 200 high.
    EXPECT_EQ(client->geometry(), QRect(50, 90, 350, 200));

    resizeWindow(500, 400);
    EXPECT_EQ(top2->geometry(), QRect(0, 0, 500, 30));
    EXPECT_EQ(bottom->geometry(), QRect(0, 390, 500, 10));
    EXPECT_EQ(client->geometry(), QRect(50, 90, 450, 300));
}

TEST_P(DockTest, HiddenChildrenTakeNoSpace)
{
    QWidget *a = child(10, 20);
    QWidget *b = child(10, 30);
    QWidget *side = child(70, 10);
    QWidget *rest = child(10, 10);
    Dock::setAlign(a, TAlign::Top);
    Dock::setAlign(b, TAlign::Top);
    Dock::setAlign(side, TAlign::Right);
    Dock::setAlign(rest, TAlign::Client);

    // What counts is an explicit hide. In the Hidden mode no child is visible on screen, yet those
    // not hidden by code must still take their space.
    a->hide();
    side->hide();
    EXPECT_EQ(b->geometry(), QRect(0, 0, 400, 30));
    EXPECT_EQ(rest->geometry(), QRect(0, 30, 400, 270));

    a->show();
    side->show();
    // The child shown again returns to its old place in the align order, above b, not to the end.
    EXPECT_EQ(b->geometry(), QRect(0, 20, 400, 30));
    EXPECT_EQ(rest->geometry(), QRect(0, 50, 330, 250));
}

TEST_P(DockTest, DeletedOrMovedChildrenGiveTheirSpaceBack)
{
    QWidget *a = child(10, 20);
    QWidget *b = child(10, 30);
    QWidget *rest = child(10, 10);
    Dock::setAlign(a, TAlign::Top);
    Dock::setAlign(b, TAlign::Top);
    Dock::setAlign(rest, TAlign::Client);

    delete a;
    EXPECT_EQ(b->geometry(), QRect(0, 0, 400, 30));
    QWidget elsewhere;
    b->setParent(&elsewhere);
    EXPECT_EQ(rest->geometry(), QRect(0, 0, 400, 300));
    // Leaving the window also forgets the alignment, so b is not docked in its new parent.
    EXPECT_EQ(Dock::align(b), TAlign::None);
}

TEST_P(DockTest, AnchoredChildFollowsParentWidth)
{
    QWidget *line = child(10, 10);
    QWidget *pinnedRight = child(30, 10);
    Dock::setGeometry(line, QRect(10, 5, 380, 66));
    Dock::setAnchors(line, true, true, true, false);
    Dock::setGeometry(pinnedRight, QRect(360, 100, 30, 10));
    Dock::setAnchors(pinnedRight, false, true, true, false);

    resizeWindow(500, 300);
    // The right edge of line was 400 - 390 = 10 from the window's, so at 500 its width is 500 - 10
    // - 10 = 480. The other child is not held on the left, so it keeps its width and moves: 500 -
    // 10 - 30 = 460.
    EXPECT_EQ(line->geometry(), QRect(10, 5, 480, 66));
    EXPECT_EQ(pinnedRight->geometry(), QRect(460, 100, 30, 10));

    // A geometry set by code re-records the distance to the right edge (here 390).
    line->setGeometry(10, 75, 100, 66);
    resizeWindow(600, 300);
    EXPECT_EQ(line->geometry(), QRect(10, 75, 200, 66));

    // Too narrow gives no negative width, and widening again restores the gap.
    resizeWindow(300, 300);
    // 300 - 390 - 10 would be -100. The squeezed geometry must not be recorded as a new distance:
    // that would be 290, and the line would come back 300 wide instead of 200.
    EXPECT_EQ(line->width(), 0);
    resizeWindow(600, 300);
    EXPECT_EQ(line->geometry(), QRect(10, 75, 200, 66));
}

TEST_P(DockTest, AutoHeightFollowsFontAndNestedPanelsFollowTheirParent)
{
    auto *title = new TPanel(&window);
    title->resize(10, 100);
    auto *above = new TPanel(title);
    above->resize(10, 10);
    auto *label = new QLabel(QStringLiteral("Title"), title);
    auto *below = new TPanel(title);
    below->resize(10, 20);
    if (GetParam().shown)
        title->show();
    Dock::setAlign(title, TAlign::Top);
    Dock::setAutoHeight(label, true);
    for (QWidget *w : {static_cast<QWidget *>(above), static_cast<QWidget *>(label), static_cast<QWidget *>(below)})
        Dock::setAlign(w, TAlign::Top);

    EXPECT_EQ(label->height(), label->sizeHint().height());
    QFont big = label->font();
    big.setPixelSize(40);
    label->setFont(big);
    EXPECT_EQ(label->height(), label->sizeHint().height());
    EXPECT_GE(label->height(), 40);
    // The label's growth has to push down the panel docked after it; above contributes the fixed
    // 10.
    EXPECT_EQ(below->y(), 10 + label->height());

    // The outer window's width reaches the grandchildren at once.
    resizeWindow(520, 300);
    EXPECT_EQ(title->width(), 520);
    EXPECT_EQ(below->width(), 520);
}

// A hidden window with a plain resize is left out, as nothing would tell Dock about the new size.
// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Modes, DockTest,
                         ::testing::Values(Mode{"Shown", true, false}, Mode{"ShownViaDock", true, true},
                                           Mode{"Hidden", false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TPanelTest, EmitsResizedOnlyWhenItsSizeChanges)
{
    TPanel panel;
    QSignalSpy spy(&panel, &TPanel::resized);
    panel.resize(200, 100);
    EXPECT_EQ(spy.count(), 0); // hidden: the resize is pending until shown
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_EQ(spy.count(), 1);

    panel.resize(200, 100);
    // A move and a resize to the same size both leave the count alone.
    panel.move(panel.pos() + QPoint(5, 5));
    EXPECT_EQ(spy.count(), 1);
    panel.resize(200, 101);
    EXPECT_EQ(spy.count(), 2);
}

TEST(TPanelTest, ReDockingAHiddenPanelEmitsResizedAtOnce)
{
    QWidget window;
    window.resize(400, 300);
    auto *buttons = new TPanel(&window);
    buttons->resize(72, 10);
    Dock::setAlign(buttons, TAlign::Right);
    QSignalSpy spy(buttons, &TPanel::resized);

    Dock::setAlign(buttons, TAlign::Top); // the width changes: 72 -> 400
    // Qt withholds the resize event from a hidden widget, so the signal has to come from the
    // docking itself.
    EXPECT_EQ(spy.count(), 1);
    Dock::setHeight(buttons, 30);
    EXPECT_EQ(spy.count(), 2);
    Dock::setHeight(buttons, 30);
    EXPECT_EQ(spy.count(), 2);

    // Showing delivers Qt's held-back event for a size already reported.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The panel must remember the size it last reported, or the late event would be counted a
    // third time.
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(buttons->geometry(), QRect(0, 0, 400, 30));
}

TEST(TPanelTest, SetColorFillsTheBackground)
{
    TPanel panel;
    panel.setColor(QColor(0x12, 0x34, 0x56));
    // Without this flag Qt would not paint the panel's own background colour.
    EXPECT_TRUE(panel.autoFillBackground());
    EXPECT_EQ(panel.color(), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(panel.frameShape(), QFrame::NoFrame);
}

} // namespace

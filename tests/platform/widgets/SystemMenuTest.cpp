/*
 * Tests a window menu made of standard commands followed by items the program appends. Choosing an
 * item only emits command with its id; SystemMenu::defaultCommand is the separate step that
 * applies a standard id to the window. The enabled states follow the window's state when the menu
 * opens. Every test starts with a shown window and three appended items.
 */
#include "SystemMenu.h"

#include "QtPrinters.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class SystemMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.setGeometry(100, 80, 400, 280);
        menu = new SystemMenu(&window);
        menu->appendSeparator();
        // The ids are not in numeric order, so a menu that sorted them would fail the order test.
        menu->appendItem(101, QStringLiteral("Configuration..."));
        menu->appendItem(102, QStringLiteral("Help..."));
        menu->appendItem(100, QStringLiteral("About..."));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QWidget window;
    SystemMenu *menu = nullptr;
};

TEST_F(SystemMenuTest, HoldsTheStandardItemsThenTheAppendedOnes)
{
    QList<int> ids;
    const auto actions = menu->menu()->actions();
    // A separator has no id and is written as 0, which keeps its place in the comparison.
    for (QAction *a : actions)
        ids << (a->isSeparator() ? 0 : a->data().toInt());
    const QList<int> expected{SystemMenu::SC_RESTORE,
                              SystemMenu::SC_MOVE,
                              SystemMenu::SC_SIZE,
                              SystemMenu::SC_MINIMIZE,
                              SystemMenu::SC_MAXIMIZE,
                              0,
                              SystemMenu::SC_CLOSE,
                              0,
                              101,
                              102,
                              100};
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(menu->action(102)->text(), QStringLiteral("Help..."));
}

TEST_F(SystemMenuTest, EveryChosenItemIsReportedByItsId)
{
    QSignalSpy spy(menu, &SystemMenu::command);
    // trigger() acts like a click without opening the menu, but does nothing on a disabled action,
    // so these four have to be enabled.
    for (int id : {101, 102, 100, SystemMenu::SC_CLOSE})
        menu->action(id)->trigger();
    ASSERT_EQ(spy.count(), 4);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 101);
    EXPECT_EQ(spy.at(3).at(0).toInt(), SystemMenu::SC_CLOSE);
    // Reporting is all it does: the form decides, so the window is still open.
    EXPECT_TRUE(window.isVisible());
}

TEST_F(SystemMenuTest, AltSpaceOpensItAtTheWindowCornerWithStatesOfTheWindow)
{
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Space, Qt::AltModifier);
    ASSERT_TRUE(menu->menu()->isVisible());
    EXPECT_EQ(menu->menu()->pos(), window.frameGeometry().topLeft());
    // A window in its normal state has nothing to restore.
    EXPECT_FALSE(menu->action(SystemMenu::SC_RESTORE)->isEnabled());
    EXPECT_TRUE(menu->action(SystemMenu::SC_MOVE)->isEnabled());
    EXPECT_TRUE(menu->action(SystemMenu::SC_MAXIMIZE)->isEnabled());
    menu->menu()->close();

    // The window is maximized while the menu is closed, so the reversed states below must be
    // worked out by popup().
    SystemMenu::defaultCommand(&window, SystemMenu::SC_MAXIMIZE);
    menu->popup();
    EXPECT_TRUE(menu->action(SystemMenu::SC_RESTORE)->isEnabled());
    EXPECT_FALSE(menu->action(SystemMenu::SC_MAXIMIZE)->isEnabled());
    EXPECT_FALSE(menu->action(SystemMenu::SC_MOVE)->isEnabled());
    menu->menu()->close();
}

TEST_F(SystemMenuTest, DefaultCommandsChangeTheWindow)
{
    const struct
    {
        int id;
        Qt::WindowStates state;
    } rows[] = {
        {SystemMenu::SC_MAXIMIZE, Qt::WindowMaximized},
        {SystemMenu::SC_RESTORE, Qt::WindowNoState},
        {SystemMenu::SC_MINIMIZE, Qt::WindowMinimized},
        {SystemMenu::SC_RESTORE, Qt::WindowNoState},
        {101, Qt::WindowNoState}, // not a standard command: nothing happens
    };
    // Each row starts from the state the one before left: Restore is tried once from maximized and
    // once from minimized.
    for (const auto &r : rows) {
        SystemMenu::defaultCommand(&window, r.id);
        EXPECT_EQ(window.windowState(), r.state) << std::hex << r.id;
    }
    // Comes last because closing hides the window. The window is a member of the fixture and can
    // still be asked.
    SystemMenu::defaultCommand(&window, SystemMenu::SC_CLOSE);
    EXPECT_FALSE(window.isVisible());
}

} // namespace

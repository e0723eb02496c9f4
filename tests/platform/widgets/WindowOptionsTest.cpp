/*
 * Applies each window option to a real top-level widget and checks that only the intended window
 * flag changes. A case starts from the opposite flag state, notes the window's position, runs its
 * function and then compares flag, position, size and visibility. For visible cases a second
 * window takes the focus first, so the test can tell whether the option activates the window or
 * leaves the focus alone.
 */
#include "WindowOptions.h"

#include "QtPrinters.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct OptionCase
{
    const char *name;
    bool visibleBefore;
    std::function<void(QWidget *)> apply;
    Qt::WindowType flag;
    bool flagSet;
    // Whether the window is expected to become active; read only when visibleBefore is set, since
    // a hidden window gets no focus check.
    bool activates;
};

class WindowOptionsTest : public ::testing::TestWithParam<OptionCase>
{
};

TEST_P(WindowOptionsTest, ChangesTheFlagAndKeepsPlaceSizeAndVisibility)
{
    const OptionCase &c = GetParam();
    QWidget other;
    QWidget window;
    // Gives the window the hint beforehand only where the case is to clear it. For TopmostOff,
    // flagSet is false and the flag matches, so the hint starts on; otherwise the flag check would
    // pass even if nothing was done.
    window.setWindowFlag(Qt::WindowStaysOnTopHint, !c.flagSet && c.flag == Qt::WindowStaysOnTopHint);
    window.setWindowFlag(Qt::FramelessWindowHint, !c.flagSet && c.flag == Qt::FramelessWindowHint);
    window.setGeometry(50, 60, 300, 200);
    if (c.visibleBefore) {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        other.setGeometry(500, 60, 100, 100);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    }
    // Read after show(), because pos() includes the window frame and the window manager may have
    // moved the window by then.
    const QPoint pos = window.pos();

    c.apply(&window);

    EXPECT_EQ(window.windowFlags().testFlag(c.flag), c.flagSet);
    EXPECT_EQ(window.pos(), pos);
    EXPECT_EQ(window.size(), QSize(300, 200));
    EXPECT_EQ(window.isVisible(), c.visibleBefore);
    if (c.visibleBefore) {
        // The other window was active before the change, so becoming active must come from the
        // option itself.
        if (c.activates)
            EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        else
            EXPECT_EQ(QApplication::activeWindow(), &other);
    }
}

INSTANTIATE_TEST_SUITE_P(Options, WindowOptionsTest,
                         ::testing::Values(OptionCase{"TopmostOn", true, [](QWidget *w) { setTopmost(w, true); },
                                                      Qt::WindowStaysOnTopHint, true, true},
                                           OptionCase{"TopmostOff", true, [](QWidget *w) { setTopmost(w, false); },
                                                      Qt::WindowStaysOnTopHint, false, false},
                                           OptionCase{"TopmostOnHidden", false, [](QWidget *w) { setTopmost(w, true); },
                                                      Qt::WindowStaysOnTopHint, true, false},
                                           OptionCase{"BorderOff", true, [](QWidget *w) { setSizeableBorder(w, false); },
                                                      Qt::FramelessWindowHint, true, false},
                                           OptionCase{"BorderOn", true, [](QWidget *w) { setSizeableBorder(w, true); },
                                                      Qt::FramelessWindowHint, false, false},
                                           OptionCase{"BorderOffHidden", false,
                                                      [](QWidget *w) { WindowOptions::setSizeableBorder(w, false); },
                                                      Qt::FramelessWindowHint, true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

// The help window on two screens (TwoScreens.json): where it opens, and its find bar.
#include "HelpSystem.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Writes a rectangle for failure messages: x 100, y 80, width 400 and height 280 give "100,80
// 400x280".
std::string text(const QRect &r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
           + std::to_string(r.height());
}

// Runs each test in its own temporary folder with HelpProbe.hlp as the help file. The tests write
// the matching document before they call showTopic, and TearDown restores the folder and the help
// file that the process shares.
class HelpWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        HelpSystem::setHelpFile(QStringLiteral("HelpProbe.hlp"));
    }
    void TearDown() override
    {
        // The folder is left before dir removes it; a failed test keeps it for inspection.
        QDir::setCurrent(previous);
        HelpSystem::setHelpFile(QString());
        if (HasFailure())
            dir.setAutoRemove(false);
    }
    // Writes the HTML document that the help name set in SetUp leads to. The file is closed on
    // return, so the help window can read it at once.
    void writeDocument(const QByteArray &html)
    {
        QFile f(dir.filePath(QStringLiteral("HelpProbe.html")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(html);
    }

    QTemporaryDir dir;
    QString previous;
};

// Wherever its owner sits, the help window opens whole within the free part of
// the owner's screen, using a good part of its height.
TEST_F(HelpWindowTest, OpensWholeOnTheScreenOfItsOwner)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    // With one screen the owner's screen would also be the only one, and the test would prove
    // nothing about the choice.
    ASSERT_EQ(screens.size(), 2) << "run with QT_QPA_PLATFORM=offscreen:configfile=TwoScreens.json";
    writeDocument("<html><body><h1>Intro</h1></body></html>");
    enum Corner { TopLeft, Centre, BottomRight };
    for (QScreen *screen : screens) {
        for (const Corner corner : {BottomRight, TopLeft, Centre}) {
            SCOPED_TRACE(screen->name().toStdString() + " " + std::to_string(int(corner)));
            const QRect free = screen->availableGeometry();
            QWidget owner;
            owner.resize(300, 200);
            // Starts at the origin and is moved as a whole. In a free area of 1000x800 at 0,0 the
            // bottom right point is 999,799, so BottomRight ends at 989,789 and its top left is
            // 690,590. A help window placed from there without being held to the screen would run
            // off it.
            QRect at(QPoint(), QSize(300, 200));
            switch (corner) {
            case TopLeft:
                at.moveTopLeft(free.topLeft() + QPoint(10, 30));
                break;
            case Centre:
                at.moveCenter(free.center());
                break;
            case BottomRight:
                at.moveBottomRight(free.bottomRight() - QPoint(10, 10));
                break;
            }
            owner.setGeometry(at);
            owner.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
            // A precondition: if the platform put the owner elsewhere, the checks below would
            // measure the wrong screen.
            ASSERT_EQ(owner.screen(), screen);
            ASSERT_TRUE(HelpSystem::showTopic(QString(), &owner));
            // HelpSystem::window() is the text browser; the second window() climbs to the
            // top-level window that has the frame.
            QWidget *help = HelpSystem::window()->window();
            // The frame is settled only once the window is on screen, so the sizes are read after
            // this wait.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
            EXPECT_EQ(help->screen(), screen);
            EXPECT_TRUE(free.contains(help->frameGeometry()))
                << "free " << text(free) << ", help " << text(help->frameGeometry());
            // Whole-number arithmetic: a free height of 800 asks for at least 600, title bar
            // included.
            EXPECT_GE(help->frameGeometry().height(), free.height() * 3 / 4) << text(help->frameGeometry());
        }
    }
}

// Ctrl+F opens a find bar: typing finds the word (letter case ignored), Return
// finds the next one and past the last starts at the top, a word that is not
// there says so, Escape closes the bar.
TEST_F(HelpWindowTest, CtrlFFindsAWordInTheDocument)
{
    // The two occurrences differ in their first letter, so the selected text alone tells which one
    // was found.
    writeDocument("<html><body><h1>Limits</h1><p>The deadband keeps a value from flickering.</p>"
                  "<p>A Deadband of 0 switches it off.</p></body></html>");
    QWidget owner;
    owner.show();
    ASSERT_TRUE(HelpSystem::showTopic(QString(), &owner));
    QTextBrowser *browser = HelpSystem::window();
    QWidget *help = browser->window();
    // Keyboard focus needs an active window; without it the hasFocus() checks below would fail.
    help->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    auto *find = help->findChild<QLineEdit *>(QStringLiteral("HelpFindEdit"));
    auto *status = help->findChild<QLabel *>(QStringLiteral("HelpFindStatusLabel"));
    ASSERT_NE(find, nullptr);
    ASSERT_NE(status, nullptr);
    // findChild also finds hidden widgets, so the bar can be looked up before it is opened.
    EXPECT_FALSE(find->isVisible());

    browser->setFocus();
    QTest::keyClick(browser, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(find->isVisible());
    EXPECT_TRUE(find->hasFocus());
    // No Return yet: after eight typed letters the selection must still be the first occurrence,
    // and it shows the document's spelling, not the typed one.
    QTest::keyClicks(find, QStringLiteral("DEADBAND"));
    EXPECT_EQ(browser->textCursor().selectedText(), QStringLiteral("deadband"));
    // The end of the first match, the mark the later steps are compared with.
    const int first = browser->textCursor().position();
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(browser->textCursor().selectedText(), QStringLiteral("Deadband"));
    EXPECT_GT(browser->textCursor().position(), first);
    // Shift+Return goes backwards, from the second match to the first.
    QTest::keyClick(find, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(browser->textCursor().position(), first);
    // From the first match, one Return reaches the second and the next passes the end and lands on
    // the first again.
    QTest::keyClick(find, Qt::Key_Return);
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(browser->textCursor().position(), first);
    EXPECT_TRUE(status->text().isEmpty()) << status->text().toStdString();

    // Added to what is already in the field, so the search is for DEADBANDxyz.
    QTest::keyClicks(find, QStringLiteral("xyz"));
    EXPECT_TRUE(status->text().contains(QStringLiteral("not found"))) << status->text().toStdString();

    // Sent to the field, which hides; the focus has to return to the browser, where Ctrl+F was
    // pressed.
    QTest::keyClick(find, Qt::Key_Escape);
    EXPECT_FALSE(find->isVisible());
    EXPECT_TRUE(browser->hasFocus());
}

} // namespace

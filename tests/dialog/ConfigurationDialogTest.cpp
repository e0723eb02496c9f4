// The Configuration dialog as a keyboard user meets it: number fields, tab order,
// the Save ARX file name and where the dialog opens.
#include "FormsFixture.h"

#include "ModalRunner.h"
#include "TUpDown.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include <algorithm>

namespace {

class ConfigurationDialog : public FormsFixture
{
protected:
    // The order matters: the base fixture first, then the forms, then the start step that settles
    // the settings. The dialog pointer is taken last, once the forms exist.
    void SetUp() override
    {
        FormsFixture::SetUp();
        create();
        // What the start timer does: the missing file leaves the defaults.
        frmMain->StartTimerTimer();
        d = frmConfiguration;
    }

    void TearDown() override
    {
        // The runner is shared by the whole program and may hold references to a finished test's
        // locals, so it is removed before the forms are torn down.
        ModalRunner::setRunner(nullptr);
        FormsFixture::TearDown();
    }

    void showActive(QWidget *page)
    {
        d->show();
        // A field on a page that is not current is hidden and could not take the keyboard focus,
        // so the page is selected before the window is activated.
        d->PageControl->setCurrentWidget(page);
        QApplication::setActiveWindow(d);
        // A failed ASSERT returns from this helper alone; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    }

    // The user replaces an edit's text by typing and ends with key (Enter, or Tab
    // to leave the field).
    static void type(QLineEdit *edit, const QString &text, Qt::Key key)
    {
        edit->setFocus(Qt::TabFocusReason);
        // Selecting and deleting first makes an empty text work too: keyClicks() then types
        // nothing and the field is left empty, as if the user had cleared it.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, key);
    }

    TfrmConfiguration *d = nullptr;
};

// Ties an edit field to the page it sits on and to the count in the main form that it sets. The
// members are looked up on the live forms in the test, so the table can be built before they
// exist.
struct CountField
{
    const char *name;
    QLineEdit *TfrmConfiguration::*edit;
    QWidget *TfrmConfiguration::*page;
    int TfrmMain::*count;
};

const CountField countFields[] = {
    {"lines", &TfrmConfiguration::NoOfLinesEdit, &TfrmConfiguration::PanelTabSheet, &TfrmMain::LineCount},
    {"buttons", &TfrmConfiguration::NoOfButtonsEdit, &TfrmConfiguration::ButtonsTabSheet, &TfrmMain::ButtonCount},
};

TEST_F(ConfigurationDialog, ACountTypedAppliesOnEnterAndOnLeavingTheField)
{
    for (const CountField &f : countFields) {
        SCOPED_TRACE(f.name);
        showActive(d->*f.page);
        QLineEdit *edit = d->*f.edit;
        type(edit, QStringLiteral("10"), Qt::Key_Return);
        EXPECT_EQ(frmMain->*f.count, 10);
        type(edit, QStringLiteral("4"), Qt::Key_Tab);
        // Shows that Tab really left the field, so the 4 was applied by losing the focus and not
        // by Enter.
        EXPECT_FALSE(edit->hasFocus());
        EXPECT_EQ(frmMain->*f.count, 4);
        // The arrows go on from the applied number.
        QTest::keyClick(edit, Qt::Key_Up);
        // One step from 4. Had the arrows kept a position of their own from before the typing, the
        // result would differ.
        EXPECT_EQ(frmMain->*f.count, 5);
        EXPECT_TRUE(shown.isEmpty());
    }
}

TEST_F(ConfigurationDialog, AnEntryOutOfRangeOrNoNumberIsRefusedAndTheLastValueStays)
{
    showActive(d->PanelTabSheet);
    QLineEdit *edit = d->NoOfLinesEdit;
    // Sets a known value different from the refused ones, so that going back to it can be seen.
    type(edit, QStringLiteral("6"), Qt::Key_Return);
    ASSERT_EQ(frmMain->LineCount, 6);
    // One above the upper end, one below the lower end, nothing, a word and a fraction.
    for (const char *entry : {"1001", "-1", "", "ten", "2.5"}) {
        SCOPED_TRACE(entry);
        // Emptied per entry so that the size check below counts this entry's message alone.
        shown.clear();
        type(edit, QString::fromLatin1(entry), Qt::Key_Return);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].request.kind, MessageBoxes::Kind::Warning);
        EXPECT_TRUE(shown[0].request.text.contains(QStringLiteral("from 0 to 1000")))
            << shown[0].request.text.toStdString();
        EXPECT_EQ(edit->text(), QStringLiteral("6"));
        EXPECT_EQ(frmMain->LineCount, 6);
        // The text, the main form's count and the arrows' position must agree after a refusal, or
        // the next arrow key would start from the refused number.
        EXPECT_EQ(d->NoOfLinesUpDown->Position(), 6);
    }
    // Leaving the field with a refused entry is refused the same way.
    shown.clear();
    type(edit, QStringLiteral("5000"), Qt::Key_Tab);
    // Exactly one message: putting the old text back while the focus moves on must not start a
    // second check.
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(edit->text(), QStringLiteral("6"));
    EXPECT_EQ(frmMain->LineCount, 6);
}

TEST_F(ConfigurationDialog, TabOnTheGeneralPageGoesRowByRow)
{
    showActive(d->GeneralTabSheet);
    d->ConfirmCloseCheckBox->setFocus(Qt::TabFocusReason);
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 10; ++i) {
        // The focused widget is asked for anew at each step because the key just sent moved it.
        // Ten steps from the first box give the eleven names below.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget()->objectName());
    }
    EXPECT_EQ(visited, (QStringList{QStringLiteral("ConfirmCloseCheckBox"), QStringLiteral("btnLoadARX"),
                                    QStringLiteral("AutoSaveCheckBox"), QStringLiteral("btnSaveARX"),
                                    QStringLiteral("SendUnknownCmdCheckBox"), QStringLiteral("SendSetValueOKCheckBox"),
                                    QStringLiteral("TopmostCheckBox"), QStringLiteral("EnableTitleCheckBox"),
                                    QStringLiteral("EnableWindowTitleCheckBox"), QStringLiteral("TitleEdit"),
                                    QStringLiteral("WindowTitleEdit")}));
}

TEST_F(ConfigurationDialog, SaveArxAddsTheSuffixWhenTheNameHasNone)
{
    struct Case
    {
        const char *typed;
        const char *written;
    };
    // A name without a suffix gets .arx; one that has a suffix keeps it, even when it is not .arx.
    const Case cases[] = {{"panel2", "panel2.arx"}, {"panel3.arx", "panel3.arx"}, {"panel4.xml", "panel4.xml"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = folder.filePath(QString::fromLatin1(c.typed));
        // Takes the place of the user in the file dialog: it picks the name and returns true for
        // accepted. The cast relies on the button opening a QFileDialog and nothing else.
        ModalRunner::setRunner([&](QDialog *dialog) {
            static_cast<QFileDialog *>(dialog)->selectFile(typed);
            return true;
        });
        QTest::mouseClick(d->btnSaveARX, Qt::LeftButton);
        const QString written = folder.filePath(QString::fromLatin1(c.written));
        EXPECT_EQ(frmMain->ConfigFile, written);
        EXPECT_TRUE(QFile::exists(written));
        // When a suffix was added, no file may be left under the bare name. With equal names the
        // file is meant to exist, so the check is skipped.
        if (written != typed) {
            EXPECT_FALSE(QFile::exists(typed));
        }
    }
    EXPECT_TRUE(shown.isEmpty());
}

// Centred on the main window wherever it is, kept on the screen. The offscreen
// platform's window frames may shift a window by their width.
TEST_F(ConfigurationDialog, OpensCentredOnTheMainWindow)
{
    frmMain->setGeometry(80, 20, 640, 700);
    frmMain->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmMain));
    const QRect screen = frmMain->screen()->availableGeometry();
    constexpr int frame = 4;
    // The last place puts the main window's centre near x = 20, so a centred dialog would stick
    // out on the left and has to be moved back onto the screen.
    for (const QPoint &place : {QPoint(80, 20), QPoint(110, 50), QPoint(-300, 400)}) {
        SCOPED_TRACE(place.x());
        frmMain->move(place);
        // Hidden first, so that the menu action has to open and place it again at the new
        // position.
        d->hide();
        frmMain->PopUpConfiguration->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
        const QRect dialog = d->frameGeometry();
        QRect wanted = dialog;
        wanted.moveCenter(frmMain->frameGeometry().center());
        // QRect::right() is the last column inside, hence the + 1: on a screen from 0 to 799, a
        // dialog 500 wide may start at 300 at most. The inner max keeps the upper bound from
        // falling below the lower one when the dialog is wider than the screen, which std::clamp
        // does not allow.
        wanted.moveLeft(std::clamp(wanted.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - wanted.width())));
        wanted.moveTop(std::clamp(wanted.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - wanted.height())));
        EXPECT_LE(std::abs(dialog.left() - wanted.left()), frame) << dialog.left() << " " << wanted.left();
        EXPECT_LE(std::abs(dialog.top() - wanted.top()), frame) << dialog.top() << " " << wanted.top();
    }
}

} // namespace

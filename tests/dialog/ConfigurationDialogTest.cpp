// The Configuration dialog as a keyboard user meets it: number fields, tab order,
// the Save ARX file name and where the dialog opens.
#include "FormsFixture.h"

#include "ArxXInifile.h"
#include "TTabulon2.h"
#include "ModalRunner.h"
#include "TUpDown.h"

#include <QApplication>
#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <functional>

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

struct CountField
{
    const char *name;
    QLineEdit *TfrmConfiguration::*edit;
    QWidget *TfrmConfiguration::*page;
    int (*count)(const TfrmMain *);
};

const CountField countFields[] = {
    {"lines", &TfrmConfiguration::NoOfLinesEdit, &TfrmConfiguration::PanelTabSheet,
     [](const TfrmMain *m) { return m->LineCount(); }},
    {"buttons", &TfrmConfiguration::NoOfButtonsEdit, &TfrmConfiguration::ButtonsTabSheet,
     [](const TfrmMain *m) { return m->FButtons->count(); }},
};

TEST_F(ConfigurationDialog, ACountTypedAppliesOnEnterAndOnLeavingTheField)
{
    for (const CountField &f : countFields) {
        SCOPED_TRACE(f.name);
        showActive(d->*f.page);
        QLineEdit *edit = d->*f.edit;
        type(edit, QStringLiteral("10"), Qt::Key_Return);
        EXPECT_EQ(f.count(frmMain), 10);
        type(edit, QStringLiteral("4"), Qt::Key_Tab);
        EXPECT_FALSE(edit->hasFocus());
        EXPECT_EQ(f.count(frmMain), 4);
        // The arrows go on from the applied number.
        QTest::keyClick(edit, Qt::Key_Up);
        EXPECT_EQ(f.count(frmMain), 5);
        EXPECT_TRUE(shown.isEmpty());
    }
}

TEST_F(ConfigurationDialog, AnEntryOutOfRangeOrNoNumberIsRefusedAndTheLastValueStays)
{
    showActive(d->PanelTabSheet);
    QLineEdit *edit = d->NoOfLinesEdit;
    type(edit, QStringLiteral("6"), Qt::Key_Return);
    ASSERT_EQ(frmMain->LineCount(), 6);
    for (const char *entry : {"1001", "-1", "", "ten", "2.5"}) {
        SCOPED_TRACE(entry);
        shown.clear();
        type(edit, QString::fromLatin1(entry), Qt::Key_Return);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].request.kind, MessageBoxes::Kind::Warning);
        EXPECT_TRUE(shown[0].request.text.contains(QStringLiteral("from 0 to 1000")))
            << shown[0].request.text.toStdString();
        EXPECT_EQ(edit->text(), QStringLiteral("6"));
        EXPECT_EQ(frmMain->LineCount(), 6);
        EXPECT_EQ(d->NoOfLinesUpDown->Position(), 6);
    }
    // Leaving the field with a refused entry is refused the same way.
    shown.clear();
    type(edit, QStringLiteral("5000"), Qt::Key_Tab);
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(edit->text(), QStringLiteral("6"));
    EXPECT_EQ(frmMain->LineCount(), 6);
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
    const Case cases[] = {{"panel2", "panel2.arx"}, {"panel3.arx", "panel3.arx"}, {"panel4.xml", "panel4.xml"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = folder.filePath(QString::fromLatin1(c.typed));
        ModalRunner::setRunner([&](QDialog *dialog) {
            static_cast<QFileDialog *>(dialog)->selectFile(typed);
            return true;
        });
        QTest::mouseClick(d->btnSaveARX, Qt::LeftButton);
        const QString written = folder.filePath(QString::fromLatin1(c.written));
        EXPECT_EQ(frmMain->document().fileName(), written);
        EXPECT_TRUE(QFile::exists(written));
        if (written != typed) {
            EXPECT_FALSE(QFile::exists(typed));
        }
    }
    EXPECT_TRUE(shown.isEmpty());
}

// Beside the main window where its screen has room: right, else left, else
// below; else where the dialog was last (centred on the window the first time),
// kept on the screen. Once the user moves it, it opens where they left it. The
// offscreen platform's window frames may shift a window by their width.
TEST_F(ConfigurationDialog, OpensBesideTheMainWindowAndWhereTheUserLeftIt)
{
    frmMain->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmMain));
    const QRect screen = frmMain->screen()->availableGeometry();
    d->resize(screen.width() / 3, screen.height() / 2);
    constexpr int frame = 4;
    const auto near = [](QPoint a, QPoint b) { return (a - b).manhattanLength() <= 2 * frame; };
    const auto open = [&](QRect mainGeometry) {
        d->hide();
        frmMain->setGeometry(mainGeometry);
        frmMain->PopUpConfiguration->trigger();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
        return d->frameGeometry();
    };
    const int top = screen.top() + 10;

    // Nothing beside or below: centred, kept on the screen.
    QRect dialog = open(QRect(screen.left(), top, screen.width() - 20, screen.height() - 40));
    const QSize size = dialog.size();
    const int w = size.width();
    // A main window narrow enough to leave the dialog room on one side.
    const int mw = std::min(w, screen.width() - w - 30);
    QRect wanted(QPoint(), dialog.size());
    wanted.moveCenter(frmMain->frameGeometry().center());
    EXPECT_TRUE(near(dialog.topLeft(), wanted.topLeft())) << dialog.left() << "," << dialog.top();
    QPoint last = dialog.topLeft();

    struct Case
    {
        const char *name;
        QRect main;
        // Where the dialog's frame goes, from the main window's frame.
        std::function<QPoint(QRect)> place;
    };
    const Case cases[] = {
        {"right", QRect(screen.left() + 10, top, mw, size.height()),
         [](QRect m) { return QPoint(m.right() + 1, m.top()); }},
        {"left", QRect(screen.right() - mw - 10, top, mw, size.height()),
         [w](QRect m) { return QPoint(m.left() - w, m.top()); }},
        {"below", QRect(screen.left() + 40, top, screen.width() - 80, size.height() / 2),
         [](QRect m) { return QPoint(m.left(), m.bottom() + 1); }},
        {"no room: where it was last", QRect(screen.left() + 30, top, screen.width() - 60, screen.height() - 30),
         [&last](QRect) { return last; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialog = open(c.main);
        const QRect m = frmMain->frameGeometry();
        const QPoint wantedPlace = c.place(m);
        EXPECT_TRUE(near(dialog.topLeft(), wantedPlace)) << dialog.left() << "," << dialog.top();
        EXPECT_TRUE(wantedPlace == last || !dialog.intersects(m));
        EXPECT_TRUE(screen.contains(dialog));
        last = dialog.topLeft();
    }

    // The user puts it somewhere else: it opens there, wherever the window is.
    open(QRect(screen.left() + 10, top, mw, size.height()));
    const QPoint chosen(screen.left() + 50, screen.top() + 60);
    d->move(chosen);
    dialog = open(QRect(screen.right() - mw - 10, top, mw, size.height()));
    EXPECT_TRUE(near(dialog.topLeft(), chosen)) << dialog.left() << "," << dialog.top();
}

// The General and About pages name the file; the title and a label say when the
// panel differs from it, and "Revert to file" loads it again after asking.
TEST_F(ConfigurationDialog, TheFileIsNamedAndAnEditNotSavedIsMarkedUntilReverted)
{
    ASSERT_TRUE(frmMain->saveAtClose());
    showActive(d->GeneralTabSheet);
    const QString path = QDir::toNativeSeparators(panelFile());
    EXPECT_EQ(d->ConfigFileEdit->text(), path);
    EXPECT_TRUE(d->AboutFileLabel->text().contains(path)) << d->AboutFileLabel->text().toStdString();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return d->ModifiedLabel->text().contains(QStringLiteral("as the file holds")); }, 5000));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Configuration"));
    EXPECT_FALSE(d->btnRevertARX->isEnabled());

    // An edit marks the dialog; the same edit undone by hand clears the mark.
    const QString saved = d->TitleEdit->text();
    type(d->TitleEdit, QStringLiteral("Kiln"), Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return d->windowTitle() == QStringLiteral("Configuration *"); }, 5000))
        << d->windowTitle().toStdString();
    EXPECT_TRUE(d->ModifiedLabel->text().startsWith(QStringLiteral("Modified")));
    EXPECT_TRUE(d->btnRevertARX->isEnabled());
    type(d->TitleEdit, saved, Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return d->windowTitle() == QStringLiteral("Configuration"); }, 5000))
        << d->windowTitle().toStdString();

    // Reverting asks first; No keeps the edits.
    type(d->TitleEdit, QStringLiteral("Kiln"), Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return d->btnRevertARX->isEnabled(); }, 5000));
    answer = MessageBoxes::Answer::No;
    QTest::mouseClick(d->btnRevertARX, Qt::LeftButton);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].request.kind, MessageBoxes::Kind::Confirmation);
    EXPECT_TRUE(shown[0].request.text.contains(panelFile())) << shown[0].request.text.toStdString();
    EXPECT_EQ(d->TitleEdit->text(), QStringLiteral("Kiln"));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Configuration *"));

    answer = MessageBoxes::Answer::Yes;
    QTest::mouseClick(d->btnRevertARX, Qt::LeftButton);
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(d->TitleEdit->text(), saved);
    EXPECT_EQ(d->FPanel->title(), saved);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Configuration"));
    EXPECT_FALSE(d->btnRevertARX->isEnabled());
    EXPECT_TRUE(FileHoldsText(panelFile(), frmMain->document().store().GetXml()));
}

// The main window's place and size are saved too: moving it marks the dialog.
TEST_F(ConfigurationDialog, MovingTheMainWindowMarksTheDialog)
{
    frmMain->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmMain));
    ASSERT_TRUE(frmMain->saveAtClose());
    showActive(d->GeneralTabSheet);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return d->ModifiedLabel->text().contains(QStringLiteral("as the file holds")); }, 5000));
    frmMain->move(frmMain->pos() + QPoint(30, 20));
    EXPECT_TRUE(QTest::qWaitFor([&] { return d->windowTitle() == QStringLiteral("Configuration *"); }, 5000))
        << d->windowTitle().toStdString();
}

// A file not written yet is no file to go back to.
TEST_F(ConfigurationDialog, APanelWhoseFileIsNotThereYetIsMarkedAndHasNothingToRevertTo)
{
    showActive(d->GeneralTabSheet);
    EXPECT_TRUE(QTest::qWaitFor([&] { return d->windowTitle() == QStringLiteral("Configuration *"); }, 5000))
        << d->windowTitle().toStdString();
    EXPECT_TRUE(d->ModifiedLabel->text().contains(QStringLiteral("does not exist")));
    EXPECT_FALSE(d->btnRevertARX->isEnabled());
    // Saving it under another name names that file.
    const QString other = folder.filePath(QStringLiteral("other.arx"));
    ModalRunner::setRunner([&](QDialog *dialog) {
        static_cast<QFileDialog *>(dialog)->selectFile(other);
        return true;
    });
    QTest::mouseClick(d->btnSaveARX, Qt::LeftButton);
    EXPECT_EQ(d->ConfigFileEdit->text(), QDir::toNativeSeparators(other));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Configuration"));
    EXPECT_TRUE(shown.isEmpty());
}

// Enter in a text field ends the edit there; it presses no button of the dialog
// (a file question or a revert would come up out of nowhere).
TEST_F(ConfigurationDialog, EnterInAFieldPressesNoButton)
{
    ASSERT_TRUE(frmMain->saveAtClose());
    // An edit not saved: "Revert to file" can be pressed.
    showActive(d->GeneralTabSheet);
    type(d->TitleEdit, QStringLiteral("Kiln"), Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->btnRevertARX->isEnabled(); }, 5000));
    for (QWidget *page : {d->GeneralTabSheet, d->PanelTabSheet, d->ButtonsTabSheet, d->CommunicationTabSheet}) {
        showActive(page);
        for (QLineEdit *edit : page->findChildren<QLineEdit *>()) {
            if (!edit->isVisible() || !edit->isEnabled() || edit->isReadOnly())
                continue;
            SCOPED_TRACE(edit->objectName().toStdString());
            edit->setFocus(Qt::TabFocusReason);
            QTest::keyClick(edit, Qt::Key_Return);
            EXPECT_TRUE(shown.isEmpty()) << shown.value(0).request.text.toStdString();
            shown.clear();
        }
    }
}

// Every label of the dialog's own pages has an Alt letter, unique on its page
// with the buttons' and boxes' letters, and the letter focuses the label's field.
TEST_F(ConfigurationDialog, AltAndALabelsLetterFocusesItsField)
{
    const struct
    {
        QWidget *outer;
        QWidget *inner;
    } pages[] = {{d->GeneralTabSheet, nullptr},
                 {d->PanelTabSheet, d->LinesPosTabSheet},
                 {d->PanelTabSheet, d->LimitsTabSheet},
                 {d->ButtonsTabSheet, d->PositoningTabSheet}};
    const auto letter = [](const QString &text) {
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toUpper() : QChar();
    };
    for (const auto &p : pages) {
        QWidget *page = p.inner ? p.inner : p.outer;
        SCOPED_TRACE(page->objectName().toStdString());
        showActive(p.outer);
        if (p.inner)
            static_cast<QTabWidget *>(p.inner->parentWidget()->parentWidget())->setCurrentWidget(p.inner);
        QStringList letters;
        for (const QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
            if (button->text().isEmpty() || button->text() == QStringLiteral("Set"))
                continue;
            const QChar key = letter(button->text());
            EXPECT_FALSE(key.isNull()) << button->objectName().toStdString();
            letters.append(key);
        }
        QList<QLabel *> labels;
        for (QLabel *label : page->findChildren<QLabel *>()) {
            if (label->text().endsWith(QLatin1Char(':')))
                labels.append(label);
        }
        ASSERT_FALSE(labels.isEmpty());
        for (QLabel *label : labels) {
            SCOPED_TRACE(label->text().toStdString());
            ASSERT_NE(label->buddy(), nullptr);
            const QChar key = letter(label->text());
            ASSERT_FALSE(key.isNull());
            letters.append(key);
            QTest::keyClick(d, key.toLower().toLatin1(), Qt::AltModifier);
            EXPECT_EQ(QApplication::focusWidget(), label->buddy());
        }
        for (const QString &l : letters)
            EXPECT_EQ(letters.count(l), 1) << l.toStdString();
    }
}

// Ctrl+Tab and Ctrl+PgDn go to the next page of the dialog, Ctrl+Shift+Tab and
// Ctrl+PgUp to the one before, wherever the focus is, an inner page's grid too.
TEST_F(ConfigurationDialog, CtrlTabAndCtrlPageKeysTurnTheOuterPages)
{
    showActive(d->PanelTabSheet);
    d->PanelPageControl->setCurrentWidget(d->CaptionsTabSheet);
    d->CaptionsTabulon->setFocus(Qt::TabFocusReason);
    struct Step
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QWidget *TfrmConfiguration::*page;
    };
    const Step steps[] = {
        {Qt::Key_Tab, Qt::ControlModifier, &TfrmConfiguration::ButtonsTabSheet},
        {Qt::Key_PageDown, Qt::ControlModifier, &TfrmConfiguration::CommunicationTabSheet},
        {Qt::Key_PageDown, Qt::ControlModifier, &TfrmConfiguration::RecorderTabSheet},
        {Qt::Key_PageDown, Qt::ControlModifier, &TfrmConfiguration::AboutTabSheet},
        {Qt::Key_Tab, Qt::ControlModifier, &TfrmConfiguration::GeneralTabSheet},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, &TfrmConfiguration::AboutTabSheet},
        {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, &TfrmConfiguration::RecorderTabSheet},
        {Qt::Key_PageUp, Qt::ControlModifier, &TfrmConfiguration::CommunicationTabSheet},
        {Qt::Key_PageUp, Qt::ControlModifier, &TfrmConfiguration::ButtonsTabSheet},
        {Qt::Key_PageUp, Qt::ControlModifier, &TfrmConfiguration::PanelTabSheet},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(QKeySequence(step.key | step.modifiers).toString().toStdString());
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, step.key, step.modifiers);
        EXPECT_EQ(d->PageControl->currentWidget(), d->*step.page);
        // The inner pages stay where they were.
        EXPECT_EQ(d->PanelPageControl->currentWidget(), d->CaptionsTabSheet);
    }
}

} // namespace

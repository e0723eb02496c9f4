/*
 * Drives the forms as a user does: start-up with and without a file, the pop-up, system and tray
 * menus, the ways to close, the Configuration dialog and the keyboard. The fixture's create()
 * builds the forms, and one test builds them by hand to look between the steps. Message boxes do
 * not wait for a user: they are collected in shown, and answer holds the reply, so it has to be
 * set before the action that asks. The work of the start timer is left to the event loop in one
 * test and called directly, as StartTimerTimer(), in those that need it done at once.
 */
#include "FormsFixture.h"

#include "HelpSystem.h"
#include "RemoteCommands.h"
#include "SystemMenu.h"
#include "TCommandButton.h"
#include "TNumiraPanel.h"
#include "ToolTipProbe.h"
#include "TPanel.h"
#include "TValueListEditor.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QTextBrowser>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

// Flattens one level of a menu into texts, a separator as "-", so that a single comparison checks
// wording, order and grouping. Submenus are not followed.
QStringList menuTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *a : menu->actions())
        texts.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

} // namespace

TEST_F(FormsFixture, FormsExistAfterCreationAndMainFormIsFirst)
{
    create();
    ASSERT_NE(frmMain, nullptr);
    ASSERT_NE(frmAbout, nullptr);
    ASSERT_NE(frmConfiguration, nullptr);
    ASSERT_NE(frmHack, nullptr);
    EXPECT_EQ(frmMain->document().fileName(), panelFile());
    EXPECT_EQ(frmMain->windowTitle(), QStringLiteral("Orvane"));
    EXPECT_TRUE(shown.isEmpty());
    // The document already has its file name here, but the start-up work is still pending: no
    // event loop has run to fire the timer.
    EXPECT_TRUE(frmMain->StartTimer->isActive());
    EXPECT_EQ(frmMain->StartTimer->interval(), 50);
}

TEST_F(FormsFixture, StartWithoutArgumentWarnsOnceBeforeTheWindowThenShowsTheDialog)
{
    // An empty list stands for a command line without a file; create() without an argument passes
    // panelFile().
    create(QStringList{});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].request.kind, MessageBoxes::Kind::Warning);
    EXPECT_EQ(shown[0].request.text, QStringLiteral("No configuration file is defined"));
    // Both flags were noted while the box was up, so they prove the order: the warning comes
    // before the main window shows and before the dialog is built.
    EXPECT_FALSE(shown[0].mainVisible);
    EXPECT_FALSE(shown[0].dialogExists);
    EXPECT_TRUE(frmMain->document().fileName().isEmpty());

    frmMain->show();
    // Only the running event loop lets the start timer fire, and its handler opens the dialog. The
    // count below stays at one, so the timer does not repeat the warning.
    EXPECT_TRUE(QTest::qWaitFor([this] { return frmConfiguration->isVisible(); }, 5000));
    EXPECT_FALSE(frmMain->StartTimer->isActive());
    EXPECT_EQ(shown.size(), 1);
}

TEST_F(FormsFixture, OnlyTheFirstArgumentIsUsed)
{
    create(QStringList{QStringLiteral("a.arx"), QStringLiteral("b.arx")});
    // The name is kept as it was given, relative and without a check at this point that such a
    // file exists.
    EXPECT_EQ(frmMain->document().fileName(), QStringLiteral("a.arx"));
}

TEST_F(FormsFixture, SystemMenuEndsWithTheThreeCommandsAndTheyActAsThePopUpItems)
{
    create();
    const QStringList texts = menuTexts(frmMain->FSystemMenu->menu());
    // Guards the mid() below, which looks at the last four entries only; what stands before them
    // is left open.
    ASSERT_GE(texts.size(), 4);
    EXPECT_EQ(texts.mid(texts.size() - 4), (QStringList{QStringLiteral("-"), QStringLiteral("Configuration..."),
                                                        QStringLiteral("Help..."), QStringLiteral("About...")}));
    EXPECT_EQ(menuTexts(frmMain->MainPopupMenu),
              (QStringList{QStringLiteral("Configuration..."), QStringLiteral("Fit window to lines"),
                           QStringLiteral("Help..."), QStringLiteral("About..."), QStringLiteral("Close")}));

    frmMain->WMSysCommand(TfrmMain::CmdConfiguration);
    EXPECT_TRUE(frmConfiguration->isVisible());
    frmMain->WMSysCommand(TfrmMain::CmdAbout);
    EXPECT_TRUE(frmAbout->isVisible());
    // Both windows are hidden again, or the checks after the pop-up items would pass on what the
    // system commands had opened.
    frmConfiguration->hide();
    frmAbout->hide();
    frmMain->PopUpConfiguration->trigger();
    EXPECT_TRUE(frmConfiguration->isVisible());
    frmMain->PopUpAbout->trigger();
    EXPECT_TRUE(frmAbout->isVisible());
}

TEST_F(FormsFixture, TrayMenuBringsAHiddenWindowBackOpensTheDialogAndCloses)
{
    create();
    frmMain->show();
    // The menu is never really popped up here, so the signal is emitted by hand. It is what brings
    // the first item's text up to date: "Hide" while the window is visible, "Show" while it is
    // hidden.
    Q_EMIT frmMain->TrayMenu->aboutToShow();
    EXPECT_EQ(menuTexts(frmMain->TrayMenu), (QStringList{QStringLiteral("Hide"), QStringLiteral("Configuration..."),
                                                         QStringLiteral("-"), QStringLiteral("Close")}));
    frmMain->TrayShowHide->trigger();
    EXPECT_FALSE(frmMain->isVisible());
    Q_EMIT frmMain->TrayMenu->aboutToShow();
    EXPECT_EQ(frmMain->TrayShowHide->text(), QStringLiteral("Show"));
    frmMain->TrayShowHide->trigger();
    EXPECT_TRUE(frmMain->isVisible());

    frmMain->TrayConfiguration->trigger();
    EXPECT_TRUE(frmConfiguration->isVisible());
    // With the box ticked, the close below would ask first.
    frmConfiguration->ConfirmCloseCheckBox->setChecked(false);
    frmMain->TrayClose->trigger();
    EXPECT_FALSE(frmMain->isVisible());
    // A completed close also empties the document, which tells it from a window that was merely
    // hidden.
    EXPECT_TRUE(frmMain->document().isEmpty());
}

TEST_F(FormsFixture, TrayIconsOfPanelsWithOtherTitlesHaveOtherToolTips)
{
    // As the program names itself.
    struct ProgramName
    {
        // The initialiser runs before the constructor's body, so this holds the old name. The
        // destructor puts it back even when an assertion leaves the test early.
        QString previous = QCoreApplication::applicationName();
        ProgramName() { QCoreApplication::setApplicationName(QStringLiteral("Orvane")); }
        ~ProgramName() { QCoreApplication::setApplicationName(previous); }
    } name;
    create();
    // Declared before the second set of forms, so the folder is removed only after those forms are
    // destroyed.
    QTemporaryDir otherFolder;
    Forms other;
    other.create({otherFolder.filePath(QStringLiteral("other.arx"))});
    // A missing tray icon gives an empty text, so the comparison fails instead of the test
    // crashing.
    const auto toolTip = [](Forms &f) { return f.main()->TrayIcon ? f.main()->TrayIcon->toolTip() : QString(); };
    // Types into the edit as a user would, so the edit's own signals carry the title on. An empty
    // title types nothing after the Backspace and leaves the edit empty.
    const auto retitle = [](Forms &f, const QString &title) {
        QLineEdit *edit = f.configuration()->WindowTitleEdit;
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, title);
    };
    // The default title is the program's name, which is all the tip says then.
    EXPECT_EQ(toolTip(forms), QStringLiteral("Orvane"));

    // Both titles are set before either tip is read, so a title shared between the two panels
    // would show up as a wrong tip.
    retitle(forms, QStringLiteral("Stand 3"));
    retitle(other, QStringLiteral("Stand 4"));
    EXPECT_EQ(toolTip(forms), QStringLiteral("Orvane: Stand 3"));
    EXPECT_EQ(toolTip(other), QStringLiteral("Orvane: Stand 4"));
    retitle(other, QString());
    EXPECT_EQ(toolTip(other), QStringLiteral("Orvane"));
}

TEST_F(FormsFixture, ConfirmationBoxPositionRoundsHalvesToEven)
{
    // The expected points fit left + width/2 - 100 and top + height/2 - 50. Here 100 + 200.5 - 100
    // = 200.5 goes down to the even 200. In the next case 101.5 goes up to 102 and 91.5 to 92.
    // Truncating would fail the second case, and rounding halves up the first.
    EXPECT_EQ(TfrmMain::confirmationPosition(100, 50, 401, 282), QPoint(200, 141));
    EXPECT_EQ(TfrmMain::confirmationPosition(0, 0, 403, 283), QPoint(102, 92));
}

TEST_F(FormsFixture, ConfirmCloseAskedAtTheWindowsPositionAndNoKeepsTheWindow)
{
    create();
    frmMain->show();
    frmConfiguration->ConfirmCloseCheckBox->setChecked(true);
    answer = MessageBoxes::Answer::No;
    // close() returns false when the window refuses the close event, which is how the answer No
    // reaches the caller.
    EXPECT_FALSE(frmMain->close());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].request.kind, MessageBoxes::Kind::Confirmation);
    EXPECT_EQ(shown[0].request.text, QStringLiteral("Do you want to terminate the application?"));
    EXPECT_EQ(shown[0].request.topLeft,
              TfrmMain::confirmationPosition(frmMain->Left(), frmMain->Top(), frmMain->Width(), frmMain->Height()));
    EXPECT_TRUE(frmMain->isVisible());
    // The refusal must come before the document is emptied, or the window would stay open over a
    // lost configuration.
    EXPECT_FALSE(frmMain->document().isEmpty());

    // The pop-up route asks the same question.
    frmMain->PopUpClose->trigger();
    EXPECT_EQ(shown.size(), 2);
    EXPECT_TRUE(frmMain->isVisible());
    EXPECT_FALSE(frmHack->isVisible());
}

TEST_F(FormsFixture, ConfirmCloseClearClosesAtOnceOnEveryRoute)
{
    // The routes are the window's own close, the pop-up item and a system command. Each round
    // builds new forms, because a close leaves the document empty.
    for (int route = 0; route < 3; ++route) {
        SCOPED_TRACE(route);
        create();
        frmMain->show();
        frmConfiguration->ConfirmCloseCheckBox->setChecked(false);
        if (route == 0)
            frmMain->close();
        else if (route == 1)
            frmMain->PopUpClose->trigger();
        else
            frmMain->WMSysCommand(0xF060);
        EXPECT_FALSE(frmMain->isVisible());
        EXPECT_TRUE(frmMain->document().isEmpty());
        EXPECT_TRUE(shown.isEmpty());
        DestroyForms();
    }
}

TEST_F(FormsFixture, SessionEndClosesWithoutAQuestion)
{
    create();
    frmMain->show();
    // Ticked on purpose: the empty list of boxes below then shows that the session's end skips the
    // question, not that the setting was off.
    frmConfiguration->ConfirmCloseCheckBox->setChecked(true);
    frmMain->closeForSessionEnd();
    EXPECT_FALSE(frmMain->isVisible());
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(FormsFixture, DialogStartsFromItsFormValuesSelectsLeftThenAppliesTheStore)
{
    // Built by hand because the values have to be read after the dialog's constructor and before
    // its FormCreate. The session goes into a fixture member, so it outlives the test's body.
    handBuilt = std::make_unique<PanelSession>();
    frmMain = new TfrmMain(*handBuilt, {panelFile()});
    frmMain->FormCreate();
    frmConfiguration = new TfrmConfiguration(*handBuilt, frmMain);
    // The other two forms are not needed here and stay null.
    frmMain->setForms(nullptr, frmConfiguration, nullptr);
    EXPECT_EQ(frmConfiguration->NoOfLinesEdit->text(), QStringLiteral("0"));
    EXPECT_EQ(frmConfiguration->NoOfButtonsEdit->text(), QStringLiteral("0"));
    EXPECT_EQ(frmConfiguration->PanelPosComboBox->currentIndex(), -1);
    // Moves away from the General page first, so that finding it current afterwards is the work of
    // FormCreate.
    frmConfiguration->PageControl->setCurrentWidget(frmConfiguration->AboutTabSheet);

    QList<int> sides;
    // Connected before FormCreate so that the passing selection is seen too. The signal comes only
    // on a change: from -1 to 0, then from 0 to 1.
    QObject::connect(frmConfiguration->PanelPosComboBox, &QComboBox::currentIndexChanged, frmConfiguration,
                     [&](int i) { sides.append(i); });
    frmConfiguration->FormCreate();
    EXPECT_EQ(frmConfiguration->PageControl->currentWidget(), frmConfiguration->GeneralTabSheet);
    EXPECT_EQ(frmConfiguration->PanelPageControl->currentWidget(), frmConfiguration->LinesPosTabSheet);
    EXPECT_EQ(frmConfiguration->ButtonsPageControl->currentWidget(), frmConfiguration->PositoningTabSheet);
    EXPECT_EQ(frmConfiguration->windowTitle(), QStringLiteral("Configuration"));
    // "Left" first, then the stored side of the defaults.
    EXPECT_EQ(sides, (QList<int>{0, 1}));
}

TEST_F(FormsFixture, EveryControlOfTheDialogIsThereByItsName)
{
    create();
    // The names are looked up as object names through the whole tree below the dialog and must
    // match to the letter, so "LineDistanseEdit" stays spelled as it is. A missing name does not
    // stop the loop, and one run reports them all.
    for (const char *name : {"ConfirmCloseCheckBox",
                             "AutoSaveCheckBox",
                             "SendUnknownCmdCheckBox",
                             "SendSetValueOKCheckBox",
                             "TopmostCheckBox",
                             "btnLoadARX",
                             "btnSaveARX",
                             "EnableTitleCheckBox",
                             "EnableWindowTitleCheckBox",
                             "TitleEdit",
                             "WindowTitleEdit",
                             "MarginAboveTitleEdit",
                             "MarginAboveTitleUpDown",
                             "MarginBelowTitleEdit",
                             "MarginBelowTitleUpDown",
                             "MargCaptionEdit",
                             "MargCaptionUpDown",
                             "PosFirstCaptionEdit",
                             "PosFirstCaptionUpDown",
                             "LineDistanseEdit",
                             "LineDistanceUpDown",
                             "NoOfLinesEdit",
                             "NoOfLinesUpDown",
                             "PosCaptionsEdit",
                             "PosCaptionsUpDown",
                             "PosValuesEdit",
                             "PosValuesUpDown",
                             "TitleFontEdit",
                             "btnSetTitleFont",
                             "LinesFontEdit",
                             "btnSetLinesFont",
                             "BackgroundColorEdit",
                             "btnSetBackgroundColor",
                             "ValueListEditor",
                             "CaptionsTabulon",
                             "FormatStringsTabulon",
                             "ShowBtnsCheckBox",
                             "PanelPosComboBox",
                             "PanelWHEdit",
                             "WHUpDown",
                             "NoOfButtonsEdit",
                             "NoOfButtonsUpDown",
                             "PosFirstBtnEdit",
                             "PosFirstBtnUpDown",
                             "ButtonSpacingEdit",
                             "ButtonSpacingUpDown",
                             "ButtonHeightEdit",
                             "ButtonHeightUpDown",
                             "ButtonWidthEdit",
                             "ButtonWidthUpDown",
                             "ButtonFontsEdit",
                             "btnSetButtonFonts",
                             "ButtonsTabulon",
                             "NexoCmdProtocol5X",
                             "AboutPanel",
                             "FrameAbout",
                             "VersionInfoView",
                             "OpenDialog",
                             "SaveDialog",
                             "TitleFontDialog",
                             "LinesFontDialog",
                             "ButtonFontDialog",
                             "ColorDialog"}) {
        EXPECT_NE(frmConfiguration->findChild<QObject *>(QString::fromLatin1(name)), nullptr) << name;
    }
    // The dialog has not been shown, so isVisible() would be false for its children in any case;
    // isVisibleTo() asks whether the editor would appear along with it.
    EXPECT_FALSE(frmConfiguration->ValueListEditor->isVisibleTo(frmConfiguration));
    EXPECT_FALSE(frmConfiguration->TitleFontEdit->isEnabled());
}

TEST_F(FormsFixture, ClosingTheDialogDropsAPartlyReceivedCommandAndHides)
{
    create();
    frmConfiguration->show();
    // A packet is begun with a command and one value but never ended, so the collector still holds
    // the pair when the dialog closes.
    frmConfiguration->NexoCmdProtocol2XPacketStart(QStringLiteral("peer"));
    frmConfiguration->NexoCmdProtocol2XCommand(QStringLiteral("SetValue"));
    frmConfiguration->NexoCmdProtocol2XValue(QStringLiteral("Speed"), QStringLiteral("1"));
    frmConfiguration->close();
    EXPECT_FALSE(frmConfiguration->isVisible());
    EXPECT_TRUE(forms.session()->commands().collector().ValueList().isEmpty());
    // Closing only hides the dialog: the same object can be shown again.
    frmConfiguration->show();
    EXPECT_TRUE(frmConfiguration->isVisible());
}

// The window's commands have keys that work wherever the window has the focus,
// a command button's included, and the pop-up menu shows them.
TEST_F(FormsFixture, ShortcutsWorkWhereverTheWindowHasTheFocus)
{
    create();
    frmMain->StartTimerTimer();
    frmMain->show();
    QApplication::setActiveWindow(frmMain);
    ASSERT_TRUE(QTest::qWaitForWindowActive(frmMain));
    EXPECT_EQ(frmMain->PopUpConfiguration->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(frmMain->PopUpHelp->shortcut(), QKeySequence(Qt::Key_F1));
    ASSERT_GE(frmMain->FButtons->buttons().size(), 1);
    TCommandButton *button = frmMain->FButtons->buttons().first();
    QWindow *window = frmMain->windowHandle();
    // Earlier steps open other windows that may take the activation, so the main window is
    // activated again before each key. The result lets the caller stop if the button did not get
    // the focus.
    const auto focusButton = [&] {
        QApplication::setActiveWindow(frmMain);
        button->setFocus(Qt::TabFocusReason);
        return button->hasFocus();
    };

    ASSERT_TRUE(focusButton());
    // The key goes to the window, not to the button, so Qt itself passes it on to the widget with
    // the focus, as it does with a real key press.
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_TRUE(frmConfiguration->isVisible());
    frmConfiguration->hide();

    // Ctrl+S writes the panel's own file, as the dialog's Save does.
    ASSERT_FALSE(QFileInfo::exists(panelFile()));
    // The file must not exist yet, or finding it after Ctrl+S would prove nothing.
    ASSERT_TRUE(focusButton());
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(QFileInfo::exists(panelFile()));
    EXPECT_TRUE(shown.isEmpty());

    // Shift+F10 and the Menu key open the pop-up menu at the focused widget.
    for (const auto &[key, modifiers] :
         {std::pair{Qt::Key_F10, Qt::ShiftModifier}, std::pair{Qt::Key_Menu, Qt::NoModifier}}) {
        SCOPED_TRACE(int(key));
        ASSERT_TRUE(focusButton());
        QTest::keyClick(window, key, modifiers);
        ASSERT_TRUE(QTest::qWaitFor([this] { return frmMain->MainPopupMenu->isVisible(); }, 5000));
        // "At the focused widget" means that the open menu covers the button's centre, both taken
        // in screen coordinates.
        EXPECT_TRUE(frmMain->MainPopupMenu->geometry().contains(button->mapToGlobal(button->rect().center())));
        // An open pop-up menu takes the keyboard, so it has to go before the next round's key.
        frmMain->MainPopupMenu->hide();
    }

    // F1: the help window, or the box that says where the document was looked for.
    ASSERT_TRUE(focusButton());
    QTest::keyClick(window, Qt::Key_F1);
    // Either outcome passes, since it depends on whether the help document is found where the test
    // runs.
    EXPECT_TRUE(HelpSystem::window() != nullptr || !shown.isEmpty());
    if (HelpSystem::window())
        HelpSystem::window()->window()->close();
}

// A new user learns where the configuration is from the window itself.
TEST_F(FormsFixture, TheWindowSaysHowToReachTheConfiguration)
{
    create();
    frmMain->StartTimerTimer();
    EXPECT_EQ(frmMain->MainPanel->toolTip(), QStringLiteral("Right-click or Ctrl+, for Configuration"));
    // Over a line without a cut text, the hint is what shows.
    ASSERT_GE(frmMain->LinePanels().size(), 1);
    // childAt() below passes over hidden children, so the window has to be on the screen first.
    frmMain->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmMain));
    TNumiraPanel *panel = frmMain->LinePanels().first();
    // The innermost widget under the middle of the line, where a mouse would rest; null if no
    // visible child covers that point.
    QWidget *line = panel->childAt(panel->rect().center());
    ASSERT_NE(line, nullptr);
    // Compared with the panel's own tip rather than a second copy of the text, which was checked
    // above.
    EXPECT_EQ(ToolTipProbe::toolTipOf(line), frmMain->MainPanel->toolTip());
}

// How many lines exist, where they sit and how high the title area is, driven
// through the Configuration dialog's controls.
#include "LinesFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QScrollBar>
#include <QWheelEvent>
#include <QToolButton>

namespace {

using LineLayoutTest = LinesFixture;

QRect lineRect(int left, int top, int width, int height)
{
    return {left, top, width, height};
}

TEST_F(LineLayoutTest, NoLinesLeaveMainPanelEmptyByArrowsAndByApplying)
{
    ASSERT_EQ(mainWindow()->LineCount(), 3);
    setLineCount(0);
    EXPECT_EQ(mainWindow()->LineCount(), 0);
    EXPECT_TRUE(mainWindow()->MainPanel->findChildren<TNumiraPanel *>().isEmpty());

    setLineCount(2);
    ASSERT_EQ(mainWindow()->MainPanel->findChildren<TNumiraPanel *>().size(), 2);
    mainWindow()->document().store().SetIntegerPropertyValue(QString(), QStringLiteral("NoOfLines"), 0);
    mainWindow()->ApplyConfiguration();
    EXPECT_EQ(mainWindow()->LineCount(), 0);
    EXPECT_TRUE(mainWindow()->MainPanel->findChildren<TNumiraPanel *>().isEmpty());
}

TEST_F(LineLayoutTest, RemovedLinesLoseTheirSectionsAndComeBackWithoutThem)
{
    TfrmMain *m = mainWindow();
    // Stored configurations for lines 4 and 5, as a loaded file would hold them.
    for (int n : {4, 5}) {
        TNumira stored;
        stored.setCaptionString(QStringLiteral("Stored%1").arg(n));
        stored.setTagName(QStringLiteral("tag%1").arg(n));
        stored.setBackgroundColor(clRed);
        const QString section = QStringLiteral("Numira%1").arg(n);
        m->document().store().AddSection(QString(), section);
        m->document().store().PutSectionXml(section, stored.ConfigXML());
    }

    setLineCount(5);
    ASSERT_EQ(m->LineCount(), 5);
    for (int n : {4, 5}) {
        EXPECT_EQ(line(n)->CaptionString(), QStringLiteral("Stored%1").arg(n));
        EXPECT_EQ(line(n)->TagName(), QStringLiteral("tag%1").arg(n));
        // The dialog's background wins over the line's own.
        EXPECT_EQ(line(n)->BackgroundColor(), dialog()->FPanel->backgroundColor());
    }

    setLineCount(3);
    EXPECT_EQ(m->LineCount(), 3);
    EXPECT_FALSE(m->document().store().SectionExists(QStringLiteral("Numira4")));
    EXPECT_FALSE(m->document().store().SectionExists(QStringLiteral("Numira5")));
    EXPECT_EQ(m->MainPanel->findChildren<TNumiraPanel *>().size(), 3);

    setLineCount(5);
    const TNumira fresh;
    for (int n : {4, 5}) {
        // The caption comes back from the line's row in the captions grid, made when it was first added.
        EXPECT_EQ(line(n)->CaptionString(), dialog()->CaptionsTabulon->KeyAt(n - 1));
        EXPECT_EQ(line(n)->TagName(), fresh.TagName());
        EXPECT_EQ(line(n)->BackgroundColor(), dialog()->FPanel->backgroundColor());
    }
}

TEST_F(LineLayoutTest, LinesStandAtTheirPitchInsideTheMargins)
{
    ASSERT_TRUE(showWithMainPanelWidth(400));
    dialog()->MargCaptionEdit->setText(QStringLiteral("10"));
    dialog()->PosFirstCaptionEdit->setText(QStringLiteral("5"));
    dialog()->LineDistanseEdit->setText(QStringLiteral("70"));
    dialog()->LineDistanceUpDown->applyTypedText();
    dialog()->PosCaptionsEdit->setText(QStringLiteral("30"));
    dialog()->PosValuesEdit->setText(QStringLiteral("200"));

    EXPECT_EQ(lineGeometries(),
              (QList<QRect>{lineRect(10, 5, 380, 66), lineRect(10, 75, 380, 66), lineRect(10, 145, 380, 66)}));
    for (const TNumira *nx : lines()) {
        EXPECT_EQ(nx->LeftMargin(), 30);
        EXPECT_EQ(nx->RightDivider(), 200);
        // The control fills its line.
        EXPECT_EQ(nx->geometry(), QRect(0, 0, 380, 66));
    }

    // A line added later lands at its place after the pass that follows it; four
    // lines need more height than the window has, and the scroll bar takes its width.
    setLineCount(4);
    ASSERT_TRUE(mainWindow()->LinesScrollBar->isVisible());
    EXPECT_EQ(lineGeometries().value(3), lineRect(10, 215, 380 - mainWindow()->LinesScrollBar->width(), 66));
}

TEST_F(LineLayoutTest, WideningTheWindowWidensEveryLineAndKeepsTopsAndHeights)
{
    ASSERT_TRUE(showWithMainPanelWidth(400));
    dialog()->MargCaptionEdit->setText(QStringLiteral("10"));
    const QList<QRect> before = lineGeometries();
    ASSERT_EQ(before.size(), 3);

    mainWindow()->resize(mainWindow()->width() + 100, mainWindow()->height());
    // The new size reaches the panel through the event loop, so the test waits for it before
    // reading the lines.
    ASSERT_TRUE(QTest::qWaitFor([this] { return frmMain->MainPanel->width() == 500; }, 5000));
    const QList<QRect> after = lineGeometries();
    ASSERT_EQ(after.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Moves the right edge alone by 100, so left, top and height have to be the same as
        // before.
        EXPECT_EQ(after[i], before[i].adjusted(0, 0, 100, 0)) << "line " << i + 1;
        EXPECT_EQ(after[i].width(), 480);
    }
}

TEST_F(LineLayoutTest, ALayoutPassTakesTheWidthOfAWindowResizedWhileHidden)
{
    // Qt holds back the resize event of a hidden window, so the lines cannot learn the new width
    // from it. The layout pass has to fetch it.
    ASSERT_FALSE(mainWindow()->isVisible());
    dialog()->MargCaptionEdit->setText(QStringLiteral("10"));
    const int before = mainWindow()->MainPanel->width();
    ASSERT_EQ(lineGeometries().value(0).width(), before - 20);

    mainWindow()->resize(mainWindow()->width() + 100, mainWindow()->height());
    // Any new number would do here, as the edit serves to start a layout pass.
    dialog()->PosFirstCaptionEdit->setText(QStringLiteral("7"));
    EXPECT_EQ(mainWindow()->MainPanel->width(), before + 100);
    // 100 wider, less the margin of 10 on each side: before + 100 - 20.
    for (const QRect &g : lineGeometries())
        EXPECT_EQ(g.width(), before + 80);
}

TEST_F(LineLayoutTest, TitleAreaCountsTheLabelAlsoWhileItIsHidden)
{
    ASSERT_TRUE(showWithMainPanelWidth(400));
    TfrmMain *m = mainWindow();
    TfrmConfiguration *d = dialog();
    ASSERT_TRUE(d->EnableTitleCheckBox->isChecked());
    d->MarginAboveTitleEdit->setText(QStringLiteral("10"));
    d->MarginBelowTitleEdit->setText(QStringLiteral("20"));

    // Read from the label and not written as a number, because it depends on the font in use.
    const int label = m->TitleLabel->height();
    ASSERT_GT(label, 0);
    EXPECT_EQ(label, m->TitleLabel->sizeHint().height());
    // Margins of 10 above and 20 below make the 30. The checks that follow stack the three parts:
    // margin, label from 10, margin from 10 + label.
    EXPECT_EQ(m->TitlePanel->height(), 30 + label);
    EXPECT_EQ(m->MargAboveTitlePanel->geometry(), QRect(0, 0, m->TitlePanel->width(), 10));
    EXPECT_EQ(m->TitleLabel->y(), 10);
    EXPECT_EQ(m->MargBelowTitlePanel->geometry(), QRect(0, 10 + label, m->TitlePanel->width(), 20));

    d->EnableTitleCheckBox->setChecked(false);
    EXPECT_FALSE(m->TitleLabel->isVisible());
    // Hiding the label leaves the two margins for now.
    EXPECT_EQ(m->TitlePanel->height(), 30);

    // The next layout pass gives the hidden label's height back to the area.
    d->PosValuesEdit->setText(QStringLiteral("251"));
    EXPECT_FALSE(m->TitleLabel->isVisible());
    EXPECT_EQ(m->TitlePanel->height(), 30 + label);

    d->EnableTitleCheckBox->setChecked(true);
    EXPECT_TRUE(m->TitleLabel->isVisible());
    // The label is already counted in the height, so showing it must not add it a second time.
    EXPECT_EQ(m->TitlePanel->height(), 30 + label);
    EXPECT_EQ(m->MargBelowTitlePanel->y(), 10 + label);
    // Lines sit inside MainPanel, right under the title area.
    EXPECT_EQ(m->MainPanel->y(), m->TitlePanel->height());
}

// Lines needing more height than the window has scroll inside the line area, by
// the scroll bar and the wheel; "Fit window to lines" makes the window as high as
// they need, and the scroll bar goes.
TEST_F(LineLayoutTest, LinesBeyondTheWindowScrollAndFitWindowShowsThemAll)
{
    TfrmMain *m = mainWindow();
    ASSERT_TRUE(showWithMainPanelWidth(400));
    m->resize(m->width(), m->height() - m->MainPanel->height() + 200);
    ASSERT_TRUE(QTest::qWaitFor([m] { return m->MainPanel->height() == 200; }, 5000));
    setLineCount(6);
    const int first = dialog()->PosFirstCaptionUpDown->PositionOrLast();
    const int lineHeight = dialog()->LineDistanceUpDown->PositionOrLast();
    EXPECT_EQ(m->LinesHeight(), first + 6 * lineHeight);

    QScrollBar *bar = m->LinesScrollBar;
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), m->LinesHeight() - 200);
    EXPECT_EQ(bar->geometry().right(), m->MainPanel->rect().right());
    // The lines stop short of the bar.
    const QRect firstLine = m->LinePanels()[0]->geometry().translated(m->LinesPanel->pos());
    EXPECT_LT(firstLine.right(), bar->geometry().left());

    const auto onScreen = [m](int i) {
        const QRect r = m->LinePanels()[i]->geometry().translated(m->LinesPanel->pos());
        return m->MainPanel->rect().contains(r);
    };
    EXPECT_FALSE(onScreen(5));
    bar->setValue(bar->maximum());
    EXPECT_TRUE(onScreen(5));
    EXPECT_FALSE(onScreen(0));

    // The wheel over the line area scrolls back up (over a line, the desktop's
    // wheel event reaches the area as the lines take none).
    const QPoint at(5, 5);
    QWheelEvent wheel(at, m->MainPanel->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(m->MainPanel, &wheel);
    EXPECT_LT(bar->value(), bar->maximum());

    m->PopUpFitWindow->trigger();
    ASSERT_TRUE(QTest::qWaitFor([m] { return m->MainPanel->height() == m->LinesHeight(); }, 5000));
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(m->LinesPanel->geometry(), m->MainPanel->rect());
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(onScreen(i)) << i;

    // Fewer lines: the window shrinks to them.
    setLineCount(2);
    m->PopUpFitWindow->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return m->MainPanel->height() == first + 2 * lineHeight; }, 5000))
        << m->MainPanel->height();
}

TEST_F(LineLayoutTest, TitleEditSetsTheLabelOnEveryChange)
{
    // Covers an emptied title, a letter outside ASCII and an ampersand, which must stay in the
    // text as typed.
    for (const QString &text : {QStringLiteral("Boiler 3"), QString(), QStringLiteral("Ölstand & Druck")}) {
        dialog()->TitleEdit->setText(text);
        EXPECT_EQ(mainWindow()->TitleLabel->text(), text);
    }
}

TEST_F(LineLayoutTest, TypedLineCountWaitsForAnArrow)
{
    dialog()->NoOfLinesEdit->setText(QStringLiteral("6"));
    EXPECT_EQ(mainWindow()->LineCount(), 3);
    EXPECT_EQ(mainWindow()->MainPanel->findChildren<TNumiraPanel *>().size(), 3);

    auto *up = dialog()->NoOfLinesUpDown->findChild<QToolButton *>(QStringLiteral("up"));
    ASSERT_NE(up, nullptr);
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(mainWindow()->LineCount(), 7);
    EXPECT_EQ(mainWindow()->MainPanel->findChildren<TNumiraPanel *>().size(), 7);
}

TEST_F(LineLayoutTest, EmptyOrNonNumericEditsKeepTheLastNumbers)
{
    ASSERT_TRUE(showWithMainPanelWidth(400));
    TfrmConfiguration *d = dialog();
    d->MarginAboveTitleEdit->setText(QStringLiteral("15"));
    d->MargCaptionEdit->setText(QStringLiteral("10"));
    d->PosFirstCaptionEdit->setText(QStringLiteral("5"));
    d->LineDistanseEdit->setText(QStringLiteral("70"));
    d->LineDistanceUpDown->applyTypedText();
    const QList<QRect> before = lineGeometries();

    // The margin above lays out even when emptied, with its last number.
    d->MarginAboveTitleEdit->clear();
    EXPECT_EQ(mainWindow()->MargAboveTitlePanel->height(), 15);

    d->MargCaptionEdit->clear();
    d->LineDistanseEdit->setText(QStringLiteral("seventy"));
    EXPECT_EQ(lineGeometries(), before);

    // Another edit's pass takes the last numbers of those that hold none.
    d->PosFirstCaptionEdit->setText(QStringLiteral("8"));
    EXPECT_EQ(lineGeometries(),
              (QList<QRect>{lineRect(10, 8, 380, 66), lineRect(10, 78, 380, 66), lineRect(10, 148, 380, 66)}));
}

TEST_F(LineLayoutTest, ExtremeNumbersGiveEmptyLinesAndNoFailure)
{
    ASSERT_TRUE(showWithMainPanelWidth(400));
    dialog()->MargCaptionEdit->setText(QStringLiteral("1000"));
    dialog()->LineDistanseEdit->setText(QStringLiteral("2"));
    for (const QRect &g : lineGeometries())
        EXPECT_EQ(g.width(), 0);
    EXPECT_TRUE(shown.isEmpty());
}

// The line height is taken as the other number fields take theirs: on Enter or
// on leaving the field, not at each key; and never below what the lines' text
// needs, so no value line vanishes.
TEST_F(LineLayoutTest, TheLineHeightAppliesOnEnterAndKeepsTheTextVisible)
{
    ASSERT_TRUE(showWithMainPanelWidth(400));
    TfrmConfiguration *d = dialog();
    d->show();
    QApplication::setActiveWindow(d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    const QList<QRect> before = lineGeometries();
    const int textHeight = line(1)->textHeight();

    d->LineDistanseEdit->setFocus();
    d->LineDistanseEdit->selectAll();
    QTest::keyClicks(d->LineDistanseEdit, QStringLiteral("30"));
    EXPECT_EQ(lineGeometries(), before) << "applied while typing";
    QTest::keyClick(d->LineDistanseEdit, Qt::Key_Return);
    ASSERT_GE(30 - 4, textHeight);
    EXPECT_EQ(lineGeometries().value(1).top() - lineGeometries().value(0).top(), 30);
    EXPECT_TRUE(shown.isEmpty());

    // Too low for the text: refused with the range it takes, the lines stay.
    const QList<QRect> at30 = lineGeometries();
    d->LineDistanseEdit->selectAll();
    QTest::keyClicks(d->LineDistanseEdit, QStringLiteral("3"));
    QTest::keyClick(d->LineDistanseEdit, Qt::Key_Return);
    ASSERT_EQ(shown.size(), 1);
    const int minimum = d->LineDistanceUpDown->inputMinimum();
    EXPECT_EQ(minimum, textHeight + 4);
    EXPECT_TRUE(shown[0].request.text.contains(QStringLiteral("from %1 to 1000").arg(minimum)))
        << shown[0].request.text.toStdString();
    EXPECT_EQ(d->LineDistanseEdit->text(), QStringLiteral("30"));
    EXPECT_EQ(lineGeometries(), at30);

    // The arrows stop there too.
    d->LineDistanceUpDown->setPosition(minimum + 1);
    press(d->LineDistanceUpDown, -3);
    EXPECT_EQ(d->LineDistanseEdit->text(), QString::number(minimum));

    // A file may hold less, and keeps it; its lines are still as high as their text.
    mainWindow()->document().store().SetIntegerPropertyValue(QString(), QStringLiteral("LineHeight"), 3);
    mainWindow()->ApplyConfiguration();
    EXPECT_EQ(d->FPanel->settings().LineHeight, 3);
    for (const QRect &g : lineGeometries())
        EXPECT_GE(g.height(), textHeight);
    for (TNumira *nx : lines())
        EXPECT_GE(nx->height(), textHeight);
}

TEST_F(LineLayoutTest, UnusableStoredLineSettingsAreReportedAndTheLineIsStillBuilt)
{
    TfrmMain *m = mainWindow();
    m->document().store().AddSection(QString(), QStringLiteral("Numira2"));
    m->document().store().AddSection(QStringLiteral("Numira2"), QStringLiteral("Numira"));
    m->document().store().AddTextProperty(QStringLiteral("Numira2.Numira"), QStringLiteral("FontSize"),
                                          QStringLiteral("huge"));
    m->document().store().AddSection(QString(), QStringLiteral("Numira3"));
    TNumira good;
    good.setCaptionString(QStringLiteral("Third"));
    m->document().store().PutSectionXml(QStringLiteral("Numira3"), good.ConfigXML());

    m->ApplyConfiguration();
    ASSERT_EQ(m->LineCount(), 3);
    EXPECT_EQ(line(3)->CaptionString(), QStringLiteral("Third"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !shown.isEmpty(); }, 5000));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].request.kind, MessageBoxes::Kind::Error);
    EXPECT_TRUE(shown[0].request.text.contains(QStringLiteral("Numira2"))) << shown[0].request.text.toStdString();
    EXPECT_FALSE(shown[0].request.text.contains(QStringLiteral("Numira3")));
}

} // namespace

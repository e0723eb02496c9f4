// The panel's readability aids, rendered offscreen: padded values lined up, cut
// texts with their tool tip, and a panel of more lines than the window shows,
// scrolled. With ORVANE_SCREENSHOT_DIR set, the pictures are written there (the
// documentation's screenshots are made this way).
#include "LinesFixture.h"

#include "TCommandButton.h"
#include "ToolTipProbe.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

namespace {

using ReadabilityScreenshot = LinesFixture;

// Writes the picture as a PNG when the environment variable names a directory. Without it the
// tests still run all their other checks and leave no file. QImage::save does not create
// directories, so the one named must exist. A failed save fails the test but lets it go on.
void saveShot(const QImage &image, const char *name)
{
    const QString dir = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(image.save(QDir(dir).filePath(QString::fromLatin1(name)), "PNG"));
    }
}

// The window with the tool tip that a rest on widget shows, drawn where it would appear.
QImage withToolTip(QWidget *window, QWidget *widget)
{
    // The tip is a top-level window of its own, so a grab of the window does not hold it. It is
    // grabbed by itself below and painted onto this image.
    QImage image = window->grab().toImage();
    // A tip still up from before would match in the loop below too and be painted as well.
    ToolTipProbe::hideTips();
    const QPoint at(widget->width() / 2, widget->height() / 2);
    QHelpEvent event(QEvent::ToolTip, at, widget->mapToGlobal(at));
    // sendEvent returns only after the widget has handled the event, so the loop can look for the
    // tip straight away.
    QApplication::sendEvent(widget, &event);
    for (QWidget *tip : QApplication::topLevelWidgets()) {
        // Qt names its tip label so. The label is reached by that name among the top-level
        // widgets, as QToolTip hands out no pointer to it.
        if (tip->objectName() == QLatin1String("qtooltip_label") && tip->isVisible()) {
            QPainter painter(&image);
            const QPoint inWindow = widget->mapTo(window, at) + QPoint(8, 12);
            // The tip stands a little right of and below the rest point, but is moved left where
            // it would run out of the picture: in a window 400 wide, a tip 250 wide starts at 150
            // at the latest. Only x is held back, y is not.
            painter.drawPixmap(QPoint(std::min(inWindow.x(), window->width() - tip->width()), inWindow.y()),
                               tip->grab());
        }
    }
    ToolTipProbe::hideTips();
    return image;
}

TEST_F(ReadabilityScreenshot, PaddedValuesOfOneFormatLineUp)
{
    setLineCount(4);
    replaceCaptions({{QStringLiteral("Flow"), QStringLiteral("l/min")},
                     {QStringLiteral("Level"), QStringLiteral("l/min")},
                     {QStringLiteral("Return"), QStringLiteral("l/min")},
                     {QStringLiteral("Leak"), QStringLiteral("l/min")}});
    const char *values[] = {"1", "1234.5", "-7.3", "42"};
    for (int n = 1; n <= 4; ++n) {
        // The value is set before its format, so the padded text expected below also shows that a
        // new format is applied to a value already there. The format is found by the line's
        // caption, which must therefore be in place first.
        line(n)->setStrValue(QString::fromLatin1(values[n - 1]));
        editFormat(line(n)->CaptionString(), QStringLiteral("%6.1f"));
    }
    // The figure space is as wide as a digit, which an ordinary space need not be. strValue keeps
    // the plain spaces of "%6.1f", and the shown text has figure spaces instead: three before
    // "1.0", two before "-7.3", six characters either way.
    const QChar figure(0x2007);
    EXPECT_EQ(line(1)->strValue(), QStringLiteral("   1.0"));
    EXPECT_EQ(line(1)->shownValue(), QString(3, figure) + QStringLiteral("1.0 l/min"));
    EXPECT_EQ(line(3)->shownValue(), QString(2, figure) + QStringLiteral("-7.3 l/min"));

    ASSERT_TRUE(showWithMainPanelWidth(420));
    mainWindow()->PopUpFitWindow->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !frmMain->LinesScrollBar->isVisible(); }, 5000));
    saveShot(mainWindow()->grab().toImage(), "values-lined-up.png");
}

TEST_F(ReadabilityScreenshot, CutTextsEndInAnEllipsisAndShowWholeInTheirToolTip)
{
    // Long enough to be cut in any font.
    const QString caption = QStringLiteral("Oil pressure in the main bearing of the left engine");
    replaceCaptions({{caption, QStringLiteral("bar")}, {QStringLiteral("Volume"), QStringLiteral("l")}});
    line(1)->setStrValue(QStringLiteral("-1234.57"));
    line(2)->setStrValue(QStringLiteral("123456789012345678901234.0"));
    dialog()->EnableTitleCheckBox->setChecked(true);
    dialog()->TitleEdit->setText(QStringLiteral("Test stand 3, hydraulic unit and cooling circuit"));
    dialog()->ShowBtnsCheckBox->setChecked(true);
    dialog()->ButtonsTabulon->setConfigXML(gridText({{QStringLiteral("Emergency stop all"), QStringLiteral("Stop")},
                                                     {QStringLiteral("Start"), QStringLiteral("Run")}}));
    Q_EMIT dialog()->ButtonsTabulon->OnItemChange();

    ASSERT_TRUE(showWithMainPanelWidth(380));
    const QChar ellipsis(0x2026);
    EXPECT_TRUE(line(1)->shownCaption().endsWith(ellipsis));
    EXPECT_TRUE(line(2)->shownValue().endsWith(ellipsis));
    EXPECT_EQ(ToolTipProbe::toolTipOf(line(1)), caption + QStringLiteral("\n-1234.57 bar"));
    // Cutting touches only what is drawn; the line still holds the whole value.
    EXPECT_EQ(line(2)->strValue(), QStringLiteral("123456789012345678901234.0"));
    saveShot(withToolTip(mainWindow(), line(1)), "cut-texts-tool-tip.png");
}

TEST_F(ReadabilityScreenshot, FortyLinesScrollInTheWindow)
{
    dialog()->LineDistanseEdit->setText(QStringLiteral("30"));
    dialog()->LineDistanceUpDown->applyTypedText();
    setLineCount(40);
    QList<std::pair<QString, QString>> items;
    for (int n = 1; n <= 40; ++n)
        items.append({QStringLiteral("Sensor %1").arg(n), QStringLiteral("°C")});
    replaceCaptions(items);
    for (int n = 1; n <= 40; ++n)
        line(n)->setStrValue(QString::number(20 + n * 0.25));
    Q_EMIT dialog()->FormatStringsTabulon->OnItemChange();

    ASSERT_TRUE(showWithMainPanelWidth(480));
    QScrollBar *bar = mainWindow()->LinesScrollBar;
    ASSERT_TRUE(bar->isVisible());
    bar->setValue(15 * 30);
    // Line 16 is now where line 1 stands unscrolled.
    EXPECT_EQ(line(16)->mapTo(mainWindow()->MainPanel, QPoint(0, 0)).y(),
              dialog()->PosFirstCaptionUpDown->PositionOrLast());
    saveShot(mainWindow()->grab().toImage(), "forty-lines-scrolled.png");
}

} // namespace

// The main window with the default settings and three captioned lines, rendered
// offscreen. With ORVANE_SCREENSHOT set to a file path the picture is written there
// (the documentation's screenshot is made this way).
#include "LinesFixture.h"

#include <QImage>
#include <QPixmap>

namespace {

using MainWindowScreenshot = LinesFixture;

TEST_F(MainWindowScreenshot, ThreeCaptionedLinesWithValuesAndUnits)
{
    replaceCaptions({{QStringLiteral("Speed"), QStringLiteral("km/h")},
                     {QStringLiteral("Torque"), QStringLiteral("Nm")},
                     {QStringLiteral("Temperature"), QStringLiteral("°C")}});
    line(1)->setStrValue(QStringLiteral("12.5"));
    line(2)->setStrValue(QStringLiteral("148.25"));
    line(3)->setStrValue(QStringLiteral("71.4"));
    Q_EMIT dialog()->FormatStringsTabulon->OnItemChange();
    EXPECT_EQ(line(1)->strValue(), QStringLiteral(" 12.50"));
    EXPECT_EQ(line(2)->strValue(), QStringLiteral("148.25"));
    EXPECT_EQ(line(3)->strValue(), QStringLiteral(" 71.40"));

    mainWindow()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mainWindow()));
    const QImage image = mainWindow()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size() / image.devicePixelRatio(), mainWindow()->size());
    // Every line is inside the window and below the title area.
    for (int n = 1; n <= 3; ++n) {
        const QRect inWindow(line(n)->mapTo(mainWindow(), QPoint(0, 0)), line(n)->size());
        EXPECT_TRUE(mainWindow()->rect().contains(inWindow)) << "line " << n;
        EXPECT_GE(inWindow.top(), mainWindow()->TitlePanel->height()) << "line " << n;
    }

    const QByteArray path = qgetenv("ORVANE_SCREENSHOT");
    if (!path.isEmpty()) {
        EXPECT_TRUE(image.save(QString::fromLocal8Bit(path), "PNG"));
    }
}

} // namespace

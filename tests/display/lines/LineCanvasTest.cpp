// The canvas over the main window's lines: what it shows is what the lines
// paint themselves, right after a change and once its frames are painted.

#include "LinesFixture.h"

#include "NumiraCanvas.h"
#include "TfrmConfiguration.h"
#include "TfrmMain.h"

#include <QScreen>

#include <functional>

namespace {

using LineCanvas = LinesFixture;

QImage rgb(const QPixmap &p)
{
    return p.toImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(LineCanvas, ShowsWhatTheLinesPaintThemselvesThroughFramesAndLayouts)
{
    setLineCount(6);
    ASSERT_TRUE(showWithMainPanelWidth(420));
    auto *canvas = mainWindow()->findChild<NumiraCanvas *>();
    ASSERT_NE(canvas, nullptr);
    QTest::qWait(50);
    EXPECT_EQ(canvas->paintedLineCount(), 6);
    // The lines, not the canvas, take the mouse and so their tool tips.
    const QPoint middle = line(2)->mapTo(mainWindow(), line(2)->rect().center());
    EXPECT_EQ(mainWindow()->childAt(middle), line(2));

    // The window as the lines paint it themselves, the canvas out of the way.
    const auto asLinesPaintIt = [&] {
        const bool shown = canvas->isVisible();
        canvas->hide();
        const QImage image = rgb(mainWindow()->grab());
        canvas->setVisible(shown);
        return image;
    };
    struct Step
    {
        const char *what;
        std::function<void()> change;
        int painted;
    };
    const Step steps[] = {
        {"values in every line",
         [&] {
             for (int n = 1; n <= 6; ++n)
                 line(n)->setStrValue(QString::number(n * 1234.5, 'f', 1));
         },
         6},
        {"a narrower window", [&] { ASSERT_TRUE(showWithMainPanelWidth(300)); }, 6},
        {"a wider one", [&] { ASSERT_TRUE(showWithMainPanelWidth(520)); }, 6},
        {"two lines fewer", [&] { setLineCount(4); }, 4},
        {"no background of the lines' own", [&] { dialog()->SetBackgroundColor(clDefault); }, 0},
        {"a colour again", [&] { dialog()->SetBackgroundColor(0x00FFFF); }, 4},
        {"a new value, narrower", [&] { line(1)->setStrValue(QStringLiteral("7")); }, 4},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // At once, before any frame: a grab right after a change must not find
        // the canvas covering where lines were.
        EXPECT_TRUE(rgb(mainWindow()->grab()) == asLinesPaintIt());
        QTest::qWait(4 * 16);
        EXPECT_EQ(canvas->paintedLineCount(), step.painted);
        const QImage onScreen = rgb(mainWindow()->screen()->grabWindow(mainWindow()->winId()));
        EXPECT_TRUE(onScreen == asLinesPaintIt());
    }
}

} // namespace

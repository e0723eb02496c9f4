/*
 * Checks that fonts, colours, titles and window flags set in the configuration dialog reach the
 * panel model, the dialog's own display fields and the main window's widgets. Most tests call a
 * setter or click a control, then compare all three places, and some also look at grabbed pixels
 * or the saved configuration. Modal dialogs are answered by a runner, which must be installed
 * before the click that opens the dialog. Colours are checked in two forms: a TColor holds red in
 * its lowest byte, a QColor takes red first.
 */
#include "ButtonsFixture.h"

#include "PanelSettings.h"
#include "ArxXInifile.h"
#include "ColorField.h"
#include "ColorText.h"
#include "ElidedLabel.h"
#include "FontText.h"
#include "TColorDialog.h"
#include "TFontDialog.h"
#include "TNumira.h"
#include "TNumiraPanel.h"
#include "TPanel.h"

#include <QApplication>
#include <QWindow>
#include <QCheckBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

// Reads what the palette holds, not what is painted; paintedAt and paintedCorner look at the
// pixels.
QColor windowColor(const QWidget *w)
{
    return w->palette().color(QPalette::Window);
}
// Labels and panels take their text colour from WindowText, push buttons from ButtonText, so for a
// button the role must be given.
QColor textColor(const QWidget *w, QPalette::ColorRole role = QPalette::WindowText)
{
    return w->palette().color(role);
}

// The colour painted at point of w.
QColor paintedAt(QWidget *w, QPoint point)
{
    return w->grab().toImage().pixelColor(point);
}

// A point near the top right corner, clear of titles, lines and buttons.
QColor paintedCorner(QWidget *w)
{
    return paintedAt(w, {w->width() - 2, 1});
}

// Whether w draws its text in c, whatever fonts the machine has. The palette role must
// hold c; grabbed again with the role in a colour that differs from c by half the range
// in every channel, the pixels that change are the text. Each must lean from that
// colour towards c in every channel, and some stroke must carry at least a quarter of
// it: how much of c a pixel gets depends on the font and its anti-aliasing, the
// direction does not. A widget painting with another role changes no pixel.
::testing::AssertionResult drawsTextIn(QWidget *w, QPalette::ColorRole role, const QColor &c)
{
    // Checked first, so a colour that was not set at all is told apart from one that is set but
    // not painted.
    if (w->palette().color(role) != c)
        return ::testing::AssertionFailure() << "the palette holds " << w->palette().color(role).name().toStdString();
    // Adding 128 modulo 256 moves every channel by exactly 128, up or down. Red (255, 0, 0) gives
    // (127, 128, 128).
    const QColor other((c.red() + 128) % 256, (c.green() + 128) % 256, (c.blue() + 128) % 256);
    // Both grabs are brought to the same format without transparency, so their pixels can be
    // compared as plain numbers.
    const QImage painted = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The widget's own palette is put back right after the second grab, so the check leaves the
    // widget with the colours it had.
    const QPalette own = w->palette();
    QPalette changed = own;
    changed.setColor(role, other);
    w->setPalette(changed);
    const QImage repainted = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    w->setPalette(own);

    // Each entry is 128 or -128 and never 0, so its sign always gives a direction. For red the
    // three are 128, -128 and -128.
    const int towards[3] = {c.red() - other.red(), c.green() - other.green(), c.blue() - other.blue()};
    int changedPixels = 0;
    int strongest = 0;
    for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x) {
            const QRgb a = painted.pixel(x, y);
            const QRgb b = repainted.pixel(x, y);
            if (a == b)
                continue;
            ++changedPixels;
            // A pixel that the text covers by half moves by about half of towards: for red about
            // 64, -64 and -64.
            const int delta[3] = {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)};
            // The channel that moved least speaks for the pixel, so a change in a single channel
            // does not count as a stroke in the colour.
            int weakest = 255;
            for (int i = 0; i < 3; ++i) {
                // A step or two either way is rounding at the faintest edge pixels.
                if (std::abs(delta[i]) > 2 && (delta[i] > 0) != (towards[i] > 0))
                    return ::testing::AssertionFailure()
                           << "pixel " << x << "," << y << " leans away from " << c.name().toStdString();
                weakest = std::min(weakest, std::abs(delta[i]));
            }
            // The best pixel of the whole widget decides; one well covered stroke is enough.
            strongest = std::max(strongest, weakest);
        }
    }
    if (changedPixels == 0)
        return ::testing::AssertionFailure() << "no pixel follows the text colour";
    // 32 is a quarter of the 128 by which the two colours differ in each channel.
    if (strongest < 32)
        return ::testing::AssertionFailure() << "no stroke carries the colour, at most " << strongest << " of 128";
    return ::testing::AssertionSuccess();
}

// What a user picks in the font dialog: name, size, colour (through the colour
// dialog the font dialog opens) and a style the program must ignore.
struct FontChoice
{
    QString name;
    int size;
    QColor color;
};

// Answers the font dialog with choice, and the colour dialog it opens with the colour.
ModalRunner::Runner choose(const FontChoice &choice, QString *presetName = nullptr, int *presetSize = nullptr,
                           bool *presetBold = nullptr)
{
    // The capture copies the choice, so a temporary may be passed. The preset pointers are copied
    // as pointers, and what they point to must live until the dialog has run. Returning true
    // accepts the dialog, false cancels it.
    return [=](QDialog *dialog) {
        // This branch serves the inner dialog: the click on the colour button below opens it, and
        // the same runner is called again while that click is still in progress.
        if (auto *colors = qobject_cast<TColorDialog *>(dialog)) {
            colors->setCurrentColor(choice.color);
            return true;
        }
        auto *font = qobject_cast<TFontDialog *>(dialog);
        if (!font)
            return false;
        // The presets are read before anything is filled in, otherwise they would give back the
        // choice.
        if (presetName)
            *presetName = font->FontName();
        if (presetSize)
            *presetSize = font->FontSize();
        if (presetBold)
            *presetBold = font->findChild<QLabel *>(QStringLiteral("SampleLabel"))->font().bold();
        // Set as edited text, so the name need not be in the list of installed fonts.
        font->findChild<QFontComboBox *>(QStringLiteral("FontNameComboBox"))->setEditText(choice.name);
        font->findChild<QSpinBox *>(QStringLiteral("FontSizeSpinBox"))->setValue(choice.size);
        font->findChild<QPushButton *>(QStringLiteral("FontColorButton"))->click();
        return true;
    };
}

} // namespace

// Shows the window before each test, so that it has a window handle and its parts have been laid
// out when their pixels and heights are looked at.
class Appearance : public ButtonsFixture
{
protected:
    void SetUp() override
    {
        ButtonsFixture::SetUp();
        m->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m));
    }

    // The parts expected to take the background colour. The title panel and the window itself are
    // left out on purpose: a test below checks that they keep their own.
    QList<QWidget *> colouredParts() const
    {
        return {m->TitleLabel, m->MargAboveTitlePanel, m->MargBelowTitlePanel, m->MainPanel, m->ButtonsPanel};
    }
};

TEST_F(Appearance, DefaultConfigurationShowsItsFontsAndColour)
{
    EXPECT_EQ(d->TitleFontEdit->text(), QStringLiteral("MS Sans Serif, Color: clRed, Size: 24"));
    EXPECT_EQ(d->LinesFontEdit->text(), QStringLiteral("Tahoma, Color: clBlack, Size: 16"));
    EXPECT_EQ(d->ButtonFontsEdit->text(), QStringLiteral("MS UI Gothic, Color: clBlack, Size: 10"));
    EXPECT_EQ(d->BackgroundColorEdit->text(), QStringLiteral("clSilver"));
    EXPECT_EQ(m->TitleLabel->font().pointSize(), 24);
    EXPECT_TRUE(m->TitleLabel->font().bold());
    EXPECT_TRUE(drawsTextIn(m->TitleLabel, QPalette::WindowText, QColor(Qt::red)));
    for (QWidget *w : colouredParts()) {
        SCOPED_TRACE(w->objectName().toStdString());
        // clSilver is 0xC0 in all three channels.
        EXPECT_EQ(paintedCorner(w), QColor(0xC0, 0xC0, 0xC0));
    }
    for (int i = 0; i < m->FButtons->count(); ++i) {
        // family() gives the name that was asked for, not the font the machine found for it, so
        // this holds where the font is not installed.
        EXPECT_EQ(button(i)->font().family(), QStringLiteral("MS UI Gothic"));
        EXPECT_EQ(button(i)->font().pointSize(), 10);
    }
}

// clDefault is no colour of the panel's own: the desktop's window colour shows,
// not the text colour clDefault stands for in fonts.
TEST_F(Appearance, ADefaultBackgroundIsTheWindowColourNotBlack)
{
    d->SetBackgroundColor(clDefault);
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // With a black desktop colour the test could not tell the right result from the wrong one.
    ASSERT_NE(window, QColor(Qt::black));
    for (QWidget *w : colouredParts()) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_EQ(paintedCorner(w), window);
    }
    // A line over a coloured panel shows the panel's colour.
    QWidget under;
    QPalette p = under.palette();
    p.setColor(QPalette::Window, QColor(0x12, 0x34, 0x56));
    under.setPalette(p);
    under.setAutoFillBackground(true);
    under.resize(300, 40);
    // The line is a child of the panel, which deletes it. It covers the panel completely, so the
    // pixel checked below lies within the line and the panel's colour has to come through it.
    auto *line = new TNumira(&under);
    line->resize(300, 40);
    line->setBackgroundColor(clDefault);
    EXPECT_EQ(paintedAt(&under, {298, 1}), QColor(0x12, 0x34, 0x56));
}

// The title and the window title show exactly what was typed.
TEST_F(Appearance, TitleAndWindowTitleArePlainText)
{
    d->TitleEdit->setText(QStringLiteral("<b>Stand</b> 3"));
    EXPECT_EQ(m->TitleLabel->text(), QStringLiteral("<b>Stand</b> 3"));
    // Qt's automatic format would take the tags for markup and show the title in bold without
    // them.
    EXPECT_EQ(m->TitleLabel->textFormat(), Qt::PlainText);

    // Qt treats "[*]" in a window title as the place of the modified mark and a doubled one as an
    // escaped one. All three titles would come out changed if they were passed on as typed.
    for (const QString &title : {QStringLiteral("Stand [*] 3"), QStringLiteral("[*][*]"), QStringLiteral("[*]")}) {
        SCOPED_TRACE(title.toStdString());
        d->WindowTitleEdit->setText(title);
        ASSERT_NE(m->windowHandle(), nullptr);
        // The window handle holds the title after Qt has replaced its placeholders, which is the
        // text the desktop gets. It must be the same with the modified mark on and off.
        EXPECT_EQ(m->windowHandle()->title(), title);
        m->setWindowModified(true);
        EXPECT_EQ(m->windowHandle()->title(), title);
        m->setWindowModified(false);
        m->CollectConfiguration();
        // The saved title is the typed one as well, without anything added to get it past Qt.
        EXPECT_EQ(PanelSettings::from(m->document().store()).WindowTitle, title);
    }
}

// A title wider than the window is cut with "…" and shows whole in its tool tip.
TEST_F(Appearance, ALongTitleIsCutVisiblyAndShownWholeInTheToolTip)
{
    d->EnableTitleCheckBox->setChecked(true);
    // Two hundred wide letters, meant to be more than the label has room for. The start and the
    // end differ from the middle, so it shows which part was cut.
    const QString title = QStringLiteral("Stand ") + QString(200, u'W') + QStringLiteral(" end");
    d->TitleEdit->setText(title);
    auto *label = qobject_cast<ElidedLabel *>(m->TitleLabel);
    ASSERT_NE(label, nullptr);
    const QString shown = label->shownText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Stand "))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // The width is measured with the ellipsis included, so the cut text fits as it is drawn.
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
    EXPECT_EQ(label->text(), title);
    EXPECT_EQ(toolTipOf(label), title);

    // A title that fits again must lose both the cut and the tool tip left from the long one.
    d->TitleEdit->setText(QStringLiteral("Short"));
    EXPECT_EQ(label->shownText(), QStringLiteral("Short"));
    EXPECT_EQ(toolTipOf(label), QString());
}

TEST_F(Appearance, BackgroundColourTexts)
{
    struct Case
    {
        TColor color;
        const char *text;
    };
    // A colour with a name is shown by the name, system colours with the high bit set included;
    // another one is shown as a dollar sign and eight hexadecimal digits.
    const Case cases[] = {
        {0x00123456, "$00123456"},
        {0x00C0C0C0, "clSilver"},
        {TColor(0x8000000F), "clBtnFace"},
        {clNone, "clNone"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        d->SetBackgroundColor(c.color);
        EXPECT_EQ(d->FPanel->backgroundColor(), c.color);
        EXPECT_EQ(d->BackgroundColorEdit->text(), QString::fromLatin1(c.text));
    }
}

TEST_F(Appearance, FontDisplays)
{
    // Pairs a setter with the field that must show its result, so one loop covers the three fonts.
    // A setter that wrote to another field would leave its own unchanged.
    struct Case
    {
        const char *name;
        std::function<void(TfrmConfiguration *)> set;
        std::function<QLineEdit *(TfrmConfiguration *)> display;
    };
    const Case cases[] = {
        {"title", [](TfrmConfiguration *c) { c->SetTitleFont(QStringLiteral("Tahoma"), 16, clBlack); },
         [](TfrmConfiguration *c) { return c->TitleFontEdit; }},
        {"lines", [](TfrmConfiguration *c) { c->SetLinesFont(QStringLiteral("Tahoma"), 16, clBlack); },
         [](TfrmConfiguration *c) { return c->LinesFontEdit; }},
        {"buttons", [](TfrmConfiguration *c) { c->SetButtonFont(QStringLiteral("Tahoma"), 16, clBlack); },
         [](TfrmConfiguration *c) { return c->ButtonFontsEdit; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.set(d);
        EXPECT_EQ(c.display(d)->text(), QStringLiteral("Tahoma, Color: clBlack, Size: 16"));
    }
}

TEST_F(Appearance, WithoutLinesOrButtonsOnlyTheNamedPartsChange)
{
    // With no lines and no buttons there is nothing for these fonts to be passed on to, so what
    // still changes is the panel itself, the model and the display fields.
    pressArrowTo(d->NoOfLinesUpDown, 0);
    pressArrowTo(d->NoOfButtonsUpDown, 0);
    ASSERT_EQ(m->LineCount(), 0);
    ASSERT_EQ(m->FButtons->count(), 0);

    // Taken after both counts are down to 0, so that the comparisons below see the effect of the
    // setters alone.
    const QFont titleFont = m->TitleLabel->font();
    const QFont buttonsPanelFont = m->ButtonsPanel->font();
    const QColor titlePanelColor = windowColor(m->TitlePanel);
    const QColor mainWindowColor = windowColor(m);
    const QString titleDisplay = d->TitleFontEdit->text();

    d->SetLinesFont(QStringLiteral("Courier"), 20, clRed);
    EXPECT_EQ(m->MainPanel->font().family(), QStringLiteral("Courier"));
    EXPECT_EQ(m->MainPanel->font().pointSize(), 20);
    EXPECT_EQ(textColor(m->MainPanel), QColor(Qt::red));
    EXPECT_EQ(d->FPanel->linesFont().Name, QStringLiteral("Courier"));
    EXPECT_EQ(d->FPanel->linesFont().Size, 20);
    EXPECT_EQ(d->FPanel->linesFont().Color, clRed);
    EXPECT_EQ(d->LinesFontEdit->text(), FontText(QStringLiteral("Courier"), 20, clRed));
    EXPECT_EQ(m->TitleLabel->font(), titleFont);
    EXPECT_EQ(m->ButtonsPanel->font(), buttonsPanelFont);
    EXPECT_EQ(d->TitleFontEdit->text(), titleDisplay);

    // Taken again after the lines font was set: from here on, the panel must keep Courier 20 while
    // the button font changes.
    const QFont mainPanelFont = m->MainPanel->font();
    const QString linesDisplay = d->LinesFontEdit->text();
    d->SetButtonFont(QStringLiteral("Courier"), 9, 0x00008000);
    EXPECT_EQ(d->FPanel->buttonFont().Name, QStringLiteral("Courier"));
    EXPECT_EQ(d->FPanel->buttonFont().Size, 9);
    EXPECT_EQ(d->FPanel->buttonFont().Color, 0x00008000);
    EXPECT_EQ(d->ButtonFontsEdit->text(), FontText(QStringLiteral("Courier"), 9, 0x00008000));
    EXPECT_EQ(m->MainPanel->font(), mainPanelFont);
    // The panel that holds the buttons does not take the button font, even when it has no buttons.
    EXPECT_EQ(m->ButtonsPanel->font(), buttonsPanelFont);
    EXPECT_EQ(d->LinesFontEdit->text(), linesDisplay);

    d->SetBackgroundColor(0x00123456);
    for (QWidget *w : colouredParts()) {
        SCOPED_TRACE(w->objectName().toStdString());
        // 0x00123456 has red in its lowest byte, so red is 0x56, green 0x34 and blue 0x12.
        EXPECT_EQ(paintedCorner(w), QColor(0x56, 0x34, 0x12));
    }
    EXPECT_EQ(windowColor(m->TitlePanel), titlePanelColor);
    EXPECT_EQ(windowColor(m), mainWindowColor);
    EXPECT_EQ(d->FPanel->backgroundColor(), 0x00123456);
    EXPECT_EQ(d->LinesFontEdit->text(), linesDisplay);
    EXPECT_EQ(d->TitleFontEdit->text(), titleDisplay);
}

TEST_F(Appearance, LinesTakeTheLinesFontAndTheBackground)
{
    if (m->LinePanels().isEmpty())
        GTEST_SKIP() << "no value lines are built";
    d->SetLinesFont(QStringLiteral("Courier"), 20, clRed);
    d->SetBackgroundColor(0x00123456);
    for (const TNumiraPanel *panel : m->LinePanels()) {
        // The list can have null entries, which are passed over.
        if (!panel)
            continue;
        EXPECT_EQ(panel->NX->FontName(), QStringLiteral("Courier"));
        EXPECT_EQ(panel->NX->FontSize(), 20);
        EXPECT_EQ(panel->NX->FontColor(), clRed);
        EXPECT_EQ(panel->NX->BackgroundColor(), 0x00123456);
    }
}

TEST_F(Appearance, TitleFontDialogStartsFromTheLabelAndKeepsItsStyle)
{
    // The presets start with values the dialog cannot be expected to give, so a runner that was
    // not called makes the test fail.
    QString presetName;
    int presetSize = 0;
    bool presetBold = false;
    // Installed first, because the click returns only after the dialog has been answered.
    ModalRunner::setRunner(
        choose({QStringLiteral("DejaVu Serif"), 30, QColor(0, 0x80, 0)}, &presetName, &presetSize, &presetBold));
    QTest::mouseClick(d->btnSetTitleFont, Qt::LeftButton);

    EXPECT_EQ(presetName, QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(presetSize, 24);
    EXPECT_TRUE(presetBold);
    const QFont f = m->TitleLabel->font();
    EXPECT_EQ(f.family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(f.pointSize(), 30);
    EXPECT_TRUE(f.bold()) << "the title stays bold as designed";
    EXPECT_FALSE(f.italic());
    EXPECT_TRUE(drawsTextIn(m->TitleLabel, QPalette::WindowText, QColor(0, 0x80, 0)));
    EXPECT_EQ(d->FPanel->titleFont().Name, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(d->FPanel->titleFont().Size, 30);
    // Green is the middle byte in both notations, so the value reads the same either way, and as
    // it has a name the field shows clGreen.
    EXPECT_EQ(d->FPanel->titleFont().Color, 0x00008000);
    EXPECT_EQ(d->TitleFontEdit->text(), QStringLiteral("DejaVu Serif, Color: clGreen, Size: 30"));
}

TEST_F(Appearance, TitleAreaFollowsTheTitleFont)
{
    ASSERT_TRUE(m->TitleLabel->isVisible());
    // One size below the default of 24 and one above it, so the title area has to shrink as well
    // as grow.
    for (int size : {10, 40}) {
        SCOPED_TRACE(size);
        d->SetTitleFont(QStringLiteral("DejaVu Sans"), size, clBlack);
        EXPECT_EQ(m->TitleLabel->height(), m->TitleLabel->sizeHint().height());
        // The panel's height is exactly the two margins and the label, with nothing left over from
        // the former font.
        EXPECT_EQ(m->TitlePanel->height(),
                  m->MargAboveTitlePanel->height() + m->TitleLabel->height() + m->MargBelowTitlePanel->height());
    }
}

TEST_F(Appearance, LinesAndButtonFontDialogsStartFromTheStoredFontsAndIgnoreStyles)
{
    // The button and the model's getter are pointers to members, so one loop serves both dialogs.
    // The targets are a function because the table is built before setItems is called; they are
    // looked up once the buttons are there and the dialog has closed.
    struct Case
    {
        const char *name;
        QPushButton *TfrmConfiguration::*button;
        const PanelFont &(PanelModel::*stored)() const;
        QString presetName;
        int presetSize;
        std::function<QList<QWidget *>()> targets;
        QPalette::ColorRole textRole;
    };
    const Case cases[] = {
        {"lines", &TfrmConfiguration::btnSetLinesFont, &PanelModel::linesFont, QStringLiteral("Tahoma"), 16,
         [this] { return QList<QWidget *>{m->MainPanel}; }, QPalette::WindowText},
        {"buttons", &TfrmConfiguration::btnSetButtonFonts, &PanelModel::buttonFont, QStringLiteral("MS UI Gothic"), 10,
         [this] {
             return QList<QWidget *>{button(0), button(1), button(2)};
         },
         QPalette::ButtonText},
    };
    // Three items, so that the button font is checked on more than the first button.
    setItems(
        {{QStringLiteral("One"), QString()}, {QStringLiteral("Two"), QString()}, {QStringLiteral("Three"), QString()}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString presetName;
        int presetSize = 0;
        ModalRunner::setRunner(choose({QStringLiteral("Courier"), 13, QColor(0, 0, 0x80)}, &presetName, &presetSize));
        QTest::mouseClick(d->*c.button, Qt::LeftButton);

        EXPECT_EQ(presetName, c.presetName);
        EXPECT_EQ(presetSize, c.presetSize);
        // Calls the getter named in the row on the panel model.
        const PanelFont &stored = (d->FPanel->*c.stored)();
        EXPECT_EQ(stored.Name, QStringLiteral("Courier"));
        EXPECT_EQ(stored.Size, 13);
        // Blue 0x80 goes to the third byte of a TColor, giving 0x00800000.
        EXPECT_EQ(stored.Color, 0x00800000);
        for (QWidget *w : c.targets()) {
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->font().family(), QStringLiteral("Courier"));
            EXPECT_EQ(w->font().pointSize(), 13);
            EXPECT_FALSE(w->font().bold());
            EXPECT_FALSE(w->font().italic());
            EXPECT_EQ(textColor(w, c.textRole), QColor(0, 0, 0x80));
            // The pixels are examined for buttons only, since they draw a caption themselves. For
            // the panel the palette is what is checked.
            if (qobject_cast<TCommandButton *>(w)) {
                EXPECT_TRUE(drawsTextIn(w, c.textRole, QColor(0, 0, 0x80)));
            }
        }
    }
}

TEST_F(Appearance, ColourDialogStartsFromTheStoredColour)
{
    // Filled in by the runner through a reference. It is read after the click, when the dialog has
    // closed.
    QColor preset;
    ModalRunner::setRunner([&preset](QDialog *dialog) {
        auto *colors = qobject_cast<TColorDialog *>(dialog);
        if (!colors)
            return false;
        preset = colors->currentColor();
        colors->setCurrentColor(QColor(0x12, 0x34, 0x56));
        return true;
    });
    QTest::mouseClick(d->btnSetBackgroundColor, Qt::LeftButton);

    EXPECT_EQ(preset, QColor(0xC0, 0xC0, 0xC0));
    // Red 0x12, green 0x34 and blue 0x56 turn round to 0x00563412. That colour has no name, so the
    // field shows its digits.
    EXPECT_EQ(d->FPanel->backgroundColor(), 0x00563412);
    EXPECT_EQ(d->BackgroundColorEdit->text(), QStringLiteral("$00563412"));
    EXPECT_EQ(windowColor(m->MainPanel), QColor(0x12, 0x34, 0x56));
}

TEST_F(Appearance, CancellingAnyDialogChangesNothing)
{
    for (QPushButton *b : {d->btnSetTitleFont, d->btnSetLinesFont, d->btnSetButtonFonts, d->btnSetBackgroundColor}) {
        SCOPED_TRACE(b->objectName().toStdString());
        // Everything the four dialogs can change is recorded anew in each round, so a dialog that
        // changes another one's value is found too.
        const QStringList displays{d->TitleFontEdit->text(), d->LinesFontEdit->text(), d->ButtonFontsEdit->text(),
                                   d->BackgroundColorEdit->text()};
        const QFont titleFont = m->TitleLabel->font();
        const QFont linesFont = m->MainPanel->font();
        const QFont buttonFont = button(0)->font();
        const QColor background = windowColor(m->MainPanel);
        ModalRunner::setRunner([](QDialog *dialog) {
            // The user changes everything, then cancels.
            if (auto *font = qobject_cast<TFontDialog *>(dialog)) {
                font->setFontName(QStringLiteral("Courier"));
                font->setFontSize(40);
            } else if (auto *colors = qobject_cast<TColorDialog *>(dialog)) {
                colors->setCurrentColor(Qt::blue);
            }
            return false;
        });
        QTest::mouseClick(b, Qt::LeftButton);
        // The inner parentheses keep the macro from taking the commas between the braces as
        // separators of its arguments.
        EXPECT_EQ((QStringList{d->TitleFontEdit->text(), d->LinesFontEdit->text(), d->ButtonFontsEdit->text(),
                               d->BackgroundColorEdit->text()}),
                  displays);
        EXPECT_EQ(m->TitleLabel->font(), titleFont);
        EXPECT_EQ(m->MainPanel->font(), linesFont);
        EXPECT_EQ(button(0)->font(), buttonFont);
        EXPECT_EQ(windowColor(m->MainPanel), background);
    }
}

TEST_F(Appearance, OutOfRangeFontSizesAreShownButNotDrawn)
{
    // The size drawn before the loop. Neither 0 nor -11 may change it, though the model and the
    // display field take both as given.
    const int drawn = m->TitleLabel->font().pointSize();
    for (int size : {0, -11}) {
        SCOPED_TRACE(size);
        d->SetTitleFont(QStringLiteral("Tahoma"), size, clBlack);
        EXPECT_EQ(d->FPanel->titleFont().Size, size);
        EXPECT_EQ(d->TitleFontEdit->text(), FontText(QStringLiteral("Tahoma"), size, clBlack));
        EXPECT_EQ(m->TitleLabel->font().pointSize(), drawn);
    }
    // At the other end the model keeps 2000000, while the button is drawn with 1000 points at
    // most.
    d->SetButtonFont(QStringLiteral("Tahoma"), 2000000, clBlack);
    EXPECT_EQ(d->FPanel->buttonFont().Size, 2000000);
    EXPECT_EQ(button(0)->font().pointSize(), 1000);
}

TEST_F(Appearance, TopmostOnActivatesTheMainWindowOffLeavesItInactive)
{
    m->show();
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m));
    const QRect geometry = m->geometry();
    // The dialog is made active first, so that the main window becoming active below is an effect
    // of the switch.
    QApplication::setActiveWindow(d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));

    d->TopmostCheckBox->setChecked(true);
    EXPECT_TRUE(m->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Qt hides a window when its flags change, so it has to be shown again, and at its former
    // place and size.
    EXPECT_TRUE(m->isVisible());
    EXPECT_EQ(m->geometry(), geometry);
    // A change of the active window may arrive later through the event loop, so it is waited for.
    EXPECT_TRUE(waitUntil([this] { return QApplication::activeWindow() == m; }));

    QApplication::setActiveWindow(d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    d->TopmostCheckBox->setChecked(false);
    EXPECT_FALSE(m->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(m->isVisible());
    EXPECT_EQ(m->geometry(), geometry);
    // The offscreen platform activates every window it shows, and new flags make
    // Qt show the window again; a desktop's window manager is asked not to.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        // The condition never holds, so the wait runs its full length and gives an unwanted
        // activation time to arrive before the check.
        waitUntil([] { return false; }, 200);
        EXPECT_EQ(QApplication::activeWindow(), d);
    }
}

TEST_F(Appearance, BorderSwitchKeepsPlaceSizeAndVisibility)
{
    m->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m));
    // The title bar must be on at the start, or the first step would set the state the box already
    // has and change nothing.
    ASSERT_TRUE(d->EnableWindowTitleCheckBox->isChecked());
    const QPoint place = m->pos();
    const QSize size = m->size();

    struct Step
    {
        bool titleBar;
    };
    // Off and then on again, so the way back is checked against the same place and size as the way
    // there.
    for (const Step s : {Step{false}, Step{true}}) {
        SCOPED_TRACE(s.titleBar);
        d->EnableWindowTitleCheckBox->setChecked(s.titleBar);
        EXPECT_EQ(m->windowFlags().testFlag(Qt::FramelessWindowHint), !s.titleBar);
        EXPECT_TRUE(m->isVisible());
        // pos() is the corner of the window with its frame, so the place must hold although the
        // frame goes and comes back.
        EXPECT_EQ(m->pos(), place);
        EXPECT_EQ(m->size(), size);
    }
}

TEST_F(Appearance, WindowTitleFollowsTheEditAndAnEmptyOneIsSavedEmpty)
{
    // The empty title comes last and is therefore the one collected and saved below; no other text
    // may take its place.
    for (const QString &title : {QStringLiteral("Boiler 3"), QString()}) {
        d->WindowTitleEdit->setText(title);
        EXPECT_EQ(m->windowTitle(), title);
    }
    m->CollectConfiguration();
    EXPECT_EQ(PanelSettings::from(m->document().store()).WindowTitle, QString());
}

// The colour fields show a swatch and a name a user reads, not a greyed
// identifier; what the file holds is the same as before.
TEST_F(Appearance, ColourFieldsShowASwatchAndAReadableNameAndSaveAsBefore)
{
    // findChild looks for the type as well as the name, so the result is null if a field of that
    // name is not a ColorField.
    auto *background = d->findChild<ColorField *>(QStringLiteral("BackgroundColorEdit"));
    auto *warning = d->findChild<ColorField *>(QStringLiteral("WarningColorEdit"));
    auto *alarm = d->findChild<ColorField *>(QStringLiteral("AlarmColorEdit"));
    ASSERT_NE(background, nullptr);
    ASSERT_NE(warning, nullptr);
    ASSERT_NE(alarm, nullptr);
    EXPECT_EQ(background->shownName(), QStringLiteral("Silver"));
    EXPECT_EQ(alarm->shownName(), QStringLiteral("Red"));

    ModalRunner::setRunner([](QDialog *dialog) {
        auto *colors = qobject_cast<TColorDialog *>(dialog);
        if (colors)
            colors->setCurrentColor(QColor(0xFF, 0xA5, 0x00));
        return colors != nullptr;
    });
    QTest::mouseClick(d->btnSetBackgroundColor, Qt::LeftButton);
    // Removes the runner, so it does not answer a later dialog.
    ModalRunner::setRunner(nullptr);
    // Red 0xFF, green 0xA5 and blue 0 give 0x0000A5FF, which is the 42495 expected in the saved
    // text. The readable name puts red first: #FFA500.
    EXPECT_EQ(d->FPanel->backgroundColor(), 0x0000A5FF);
    EXPECT_EQ(background->text(), QStringLiteral("$0000A5FF"));
    EXPECT_EQ(background->shownName(), QStringLiteral("#FFA500"));
    EXPECT_TRUE(background->isEnabled());

    m->BuildConfiguration();
    // Kept as a whole, to compare it with the text built after the field has been shown.
    const QString saved = m->document().store().ArxXml();
    EXPECT_TRUE(saved.contains(QStringLiteral("<NTP_INT name=\"BackgroundColor\" value=\"42495\"/>")));
    d->show();
    // The field lies on a page within a page. Both are brought to the front, so that it is laid
    // out before its swatch is looked up and grabbed.
    d->PageControl->setCurrentWidget(d->PanelTabSheet);
    d->PanelPageControl->setCurrentWidget(d->LinesPosTabSheet);
    const QImage shown = background->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixelColor(background->swatchRect().center()), QColor(0xFF, 0xA5, 0x00));
    // Built once more after the display: showing a swatch and a name must leave the saved text
    // exactly as it was.
    m->BuildConfiguration();
    EXPECT_EQ(m->document().store().ArxXml(), saved);
}

/*
 * Exercises the TNumira line display from outside: its settings and their XML text, the pixels it
 * renders, the columns that several lines share, and the pace of its paints under a flood of
 * changes. A test feeds a control through its setters, then compares getters, positions or a
 * grabbed image. Rendered counts pixels of one exact colour for the drawing tests. The frame tests
 * need an exposed window and a running event loop, and watch paint events through event filters
 * that let the events pass on.
 */
#include "Arx.h"
#include "NumiraColumns.h"
#include "NumiraFrameClock.h"
#include "QtPrinters.h"
#include "TNumira.h"
#include "ToolTipProbe.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>

namespace {

// The settings ConfigXML carries, applied through the setters.
struct Settings
{
    TColor tagColor;
    QString tagName;
    QString fontName;
    int fontSize;
    TColor fontColor;
    TColor backgroundColor;
    QString caption;
    QString dimension;
    QString format;
    int leftMargin;
    int rightDivider;
};

// Leaves the live value alone, so a caller that wants one sets it separately.
void apply(TNumira &n, const Settings &s)
{
    n.setTagColor(s.tagColor);
    n.setTagName(s.tagName);
    n.setFontName(s.fontName);
    n.setFontSize(s.fontSize);
    n.setFontColor(s.fontColor);
    n.setBackgroundColor(s.backgroundColor);
    n.setCaptionString(s.caption);
    n.setDimension(s.dimension);
    n.setFormatString(s.format);
    n.setLeftMargin(s.leftMargin);
    n.setRightDivider(s.rightDivider);
}

// Compares through the getters with EXPECT rather than ASSERT, so one wrong setting does not hide
// the others. A setting added to Settings has to be added to apply and here as well, or the round
// trips pass without covering it.
void expectSettings(const TNumira &n, const Settings &s)
{
    EXPECT_EQ(n.TagColor(), s.tagColor);
    EXPECT_EQ(n.TagName(), s.tagName);
    EXPECT_EQ(n.FontName(), s.fontName);
    EXPECT_EQ(n.FontSize(), s.fontSize);
    EXPECT_EQ(n.FontColor(), s.fontColor);
    EXPECT_EQ(n.BackgroundColor(), s.backgroundColor);
    EXPECT_EQ(n.CaptionString(), s.caption);
    EXPECT_EQ(n.Dimension(), s.dimension);
    EXPECT_EQ(n.FormatString(), s.format);
    EXPECT_EQ(n.LeftMargin(), s.leftMargin);
    EXPECT_EQ(n.RightDivider(), s.rightDivider);
}

// Runs each TEST_P below once per Settings row of the instantiation: two tests over four rows make
// eight runs.
class NumiraRoundTrip : public ::testing::TestWithParam<Settings>
{
};

TEST_P(NumiraRoundTrip, ConfigXmlRestoresTheSameSettingsOnAFreshControl)
{
    TNumira source;
    apply(source, GetParam());
    // A value is set on the source so that the check on the copy's empty strValue means something:
    // had the text carried it, the copy would answer 12.5.
    source.setStrValue(QStringLiteral("12.5"));
    const QString text = source.ConfigXML();

    TNumira copy;
    copy.setConfigXML(text);
    expectSettings(copy, GetParam());
    // The value is live data, not configuration.
    EXPECT_EQ(copy.strValue(), QString());
    // Writing the copy out again catches a loss that the getters might not show, since the two
    // texts have to agree character by character.
    EXPECT_EQ(copy.ConfigXML(), text);
}

TEST_P(NumiraRoundTrip, ConfigIsWhatTheTextHoldsAndSetsTheSameSettings)
{
    TNumira source;
    apply(source, GetParam());
    const NumiraConfig config = source.config();
    EXPECT_EQ(config.configXml(), source.ConfigXML());
    // Reading starts from a default-made config, so the result can equal the source's only if each
    // setting that differs from the default comes out of the text.
    EXPECT_EQ(NumiraConfig::fromConfigXml(source.ConfigXML(), NumiraConfig()), config);

    TNumira copy;
    // The same settings must arrive when the config is handed over directly, with no text in
    // between.
    copy.setConfig(config);
    expectSettings(copy, GetParam());
    EXPECT_EQ(copy.config(), config);
}

// The first row equals the control's defaults, the others move away from them. In the third row
// the smallest int is written as -2147483647 - 1 because the literal 2147483648 does not fit an
// int; together with 2147483647 it covers both ends of the range for the margin and the divider.
INSTANTIATE_TEST_SUITE_P(
    Settings, NumiraRoundTrip,
    ::testing::Values(
        Settings{clNone, {}, QStringLiteral("Tahoma"), 16, clBlack, clSilver, {}, {}, QStringLiteral("%6.2f"), 20, 236},
        Settings{clRed, QStringLiteral("T1"), QStringLiteral("DejaVu Sans"), 9, 0x00FF00, clBtnFace,
                 QStringLiteral("Pressure"), QStringLiteral("bar"), QStringLiteral("%8.3e"), 0, 0},
        // Texts that need escaping, non-Latin text, extreme integers and special colours.
        Settings{clDefault, QStringLiteral("a;b=c \"q\" <x> & 'y'"), QString(), -5, TColor(0x80000012), clNone,
                 QStringLiteral("Température ∆p Давление 温度"), QStringLiteral("m³/h"), QStringLiteral("%s;%%"),
                 -2147483647 - 1, 2147483647},
        Settings{0x00123456, QStringLiteral("  lead"), QStringLiteral("Nonexistent Face"), 1000, clNone, 0x00FFFFFF,
                 QStringLiteral("   "), QStringLiteral("\t"), QString(), 5, -10}));

TEST(Numira, DefaultsAreAGreyTahomaPanelAndConfigXmlNamesTheRoot)
{
    TNumira n;
    EXPECT_EQ(n.FontName(), QStringLiteral("Tahoma"));
    EXPECT_EQ(n.FontSize(), 16);
    EXPECT_EQ(n.BackgroundColor(), clSilver);
    EXPECT_EQ(n.TagColor(), clNone);

    // The text is read back with a plain TArx rather than with the control, so the names and kinds
    // of the properties are checked independently of the control's own reader.
    TArx bag;
    bag.SetArxXml(n.ConfigXML());
    EXPECT_EQ(bag.Name(), QStringLiteral("Numira"));
    for (const char *name : {"TagColor", "FontSize", "FontColor", "BackgroundColor", "LeftMargin", "RightDivider"})
        EXPECT_NO_THROW(bag.IntegerPropertyValue(QString(), QString::fromLatin1(name))) << name;
    for (const char *name : {"TagName", "FontName", "CaptionString", "Dimension", "FormatString"})
        EXPECT_EQ(bag.PropertyExists(QString(), QString::fromLatin1(name)), 1) << name;
    // Neither the live value nor the configuration text itself may appear as a property of the
    // bag.
    EXPECT_EQ(bag.PropertyExists(QString(), QStringLiteral("strValue")), 0);
    EXPECT_EQ(bag.PropertyExists(QString(), QStringLiteral("ConfigXML")), 0);
}

TEST(Numira, ConfigXmlOfTheDefaultsIsAHandEditableText)
{
    // The whole text is fixed here: order of the properties, indentation and CR LF line ends
    // included. Colours appear as decimal integers, so the silver background 0xC0C0C0 reads
    // 12632256. A change to a default or to the writer shows up as a difference in this string.
    const QString expected = QStringLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\r\n"
                                            "<ARX name=\"Numira\">\r\n"
                                            "  <NTP_INT name=\"TagColor\" value=\"536870911\"/>\r\n"
                                            "  <NTP_TXT name=\"TagName\" value=\"\"/>\r\n"
                                            "  <NTP_TXT name=\"FontName\" value=\"Tahoma\"/>\r\n"
                                            "  <NTP_INT name=\"FontSize\" value=\"16\"/>\r\n"
                                            "  <NTP_INT name=\"FontColor\" value=\"0\"/>\r\n"
                                            "  <NTP_INT name=\"BackgroundColor\" value=\"12632256\"/>\r\n"
                                            "  <NTP_TXT name=\"CaptionString\" value=\"\"/>\r\n"
                                            "  <NTP_TXT name=\"Dimension\" value=\"\"/>\r\n"
                                            "  <NTP_TXT name=\"FormatString\" value=\"%6.2f\"/>\r\n"
                                            "  <NTP_INT name=\"LeftMargin\" value=\"20\"/>\r\n"
                                            "  <NTP_INT name=\"RightDivider\" value=\"236\"/>\r\n"
                                            "</ARX>\r\n");
    TNumira n;
    // Set only to show that a live value leaves no trace in the text.
    n.setStrValue(QStringLiteral("7"));
    EXPECT_EQ(n.ConfigXML(), expected);
}

TEST(Numira, AHandWrittenBagChangesOnlyThePropertiesItHolds)
{
    TNumira n;
    // Caption and tag colour are moved off their defaults first. Otherwise a reader that reset
    // absent properties to the defaults would look the same as one that leaves them alone.
    n.setCaptionString(QStringLiteral("Flow"));
    n.setTagColor(clRed);
    // Typed by hand: other order, plain line ends.
    n.setConfigXML(QStringLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\n"
                                  "<ARX name=\"Numira\">\n"
                                  "  <NTP_TXT name=\"Dimension\" value=\"l/s\"/>\n"
                                  "  <NTP_INT name=\"FontSize\" value=\"24\"/>\n"
                                  "</ARX>\n"));
    EXPECT_EQ(n.FontSize(), 24);
    EXPECT_EQ(n.Dimension(), QStringLiteral("l/s"));
    EXPECT_EQ(n.CaptionString(), QStringLiteral("Flow"));
    EXPECT_EQ(n.TagColor(), clRed);
    // The font name was neither set nor in the bag, so it still has its default.
    EXPECT_EQ(n.FontName(), QStringLiteral("Tahoma"));
}

TEST(Numira, RejectedConfigurationsRaiseAndLeaveTheControlUnchanged)
{
    // A well-formed bag whose root carries another name; the name alone has to be enough to refuse
    // it.
    TArx wrongName;
    wrongName.SetName(QStringLiteral("Tabulon2X"));
    // A valid integer first, then a text where an integer belongs: nothing may stick.
    TArx wrongType;
    wrongType.SetName(QStringLiteral("Numira"));
    wrongType.AddIntegerProperty(QString(), QStringLiteral("TagColor"), 255);
    wrongType.AddTextProperty(QString(), QStringLiteral("FontSize"), QStringLiteral("big"));
    // From no text at all, through text that is no bag and a bag that lacks its closing tag, to
    // two bags that are well formed but do not fit the control.
    const QString texts[] = {
        QString(),
        QStringLiteral("not a bag"),
        QStringLiteral(
            "<?xml version=\"1.0\"?>\r\n<ARX name=\"Numira\">\r\n  <NTP_INT name=\"FontSize\" value=\"12\"/>\r\n"),
        wrongName.ArxXml(),
        wrongType.ArxXml(),
    };
    for (const QString &text : texts) {
        TNumira n;
        n.setCaptionString(QStringLiteral("Level"));
        // The snapshot covers the whole configuration, so a half-applied bag shows up: had
        // TagColor 255 been taken over before FontSize failed, the text would read 255 where it
        // read 536870911.
        const QString before = n.ConfigXML();
        EXPECT_THROW(n.setConfigXML(text), ArxError) << text.toStdString();
        EXPECT_EQ(n.ConfigXML(), before) << text.toStdString();
    }
}

// Pixels of a rendered line.
struct Rendered
{
    QImage image;
    // Counts exact matches only, so antialiased edge pixels, which are blends, do not count. Both
    // loops include the last row and column because QRect's bottom and right lie inside the
    // rectangle; an empty area gives 0. The area is in image pixels and has to lie within the
    // image.
    int countIn(const QRect &area, const QColor &color) const
    {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += image.pixelColor(x, y) == color ? 1 : 0;
        return count;
    }
};

// Grabbing paints the control into a pixmap, so it need not be on screen. Converting to one fixed
// format keeps the comparisons of pixels and whole images independent of the format the pixmap
// has.
Rendered render(TNumira &n)
{
    return {n.grab().toImage().convertToFormat(QImage::Format_RGB32)};
}

TEST(NumiraDrawing, BackgroundFillsTheLineAndTheTagSitsCentredInTheLeftMargin)
{
    struct Case
    {
        TColor background;
        TColor tag;
        int leftMargin;
    };
    // A TColor keeps red in its lowest byte, so 0x00FF0000 is blue and 0x0000FF00 green. Within
    // each row the tag differs from the background and from the text colour, which lets the counts
    // below tell the lamp apart.
    const Case cases[] = {
        {clSilver, clRed, 20},
        {0x00402010, 0x0000FF00, 40},
        {0x00FFFFFF, 0x00FF0000, 80},
    };
    for (const Case &c : cases) {
        TNumira n;
        n.resize(400, 56);
        n.setBackgroundColor(c.background);
        n.setTagColor(c.tag);
        n.setLeftMargin(c.leftMargin);
        n.setRightDivider(250);
        n.setCaptionString(QStringLiteral("Temperature"));
        n.setStrValue(QStringLiteral(" 21.50"));
        n.setDimension(QStringLiteral("°C"));
        const Rendered r = render(n);
        const QColor bg = ColorToQColor(c.background);
        const QColor tag = ColorToQColor(c.tag);
        SCOPED_TRACE(c.leftMargin);

        // The four outermost pixels of the 400 by 56 line: a fill that stops one pixel short on
        // some side misses at least one of them.
        for (const QPoint corner : {QPoint(0, 0), QPoint(399, 0), QPoint(0, 55), QPoint(399, 55)})
            EXPECT_EQ(r.image.pixelColor(corner), bg);
        // The lamp: inside the left margin, around the middle row, and nowhere else.
        const QRect margin(0, 0, c.leftMargin, 56);
        // The line is 56 high, so its middle falls between rows 27 and 28. The lamp must colour
        // one of these two rows and leave rows 0 to 17 and 38 to 55 free, which confines it to the
        // 20 rows around the middle.
        EXPECT_GE(r.countIn(margin, tag), 16);
        EXPECT_EQ(r.countIn(QRect(c.leftMargin, 0, 400 - c.leftMargin, 56), tag), 0);
        EXPECT_EQ(r.countIn(QRect(0, 0, c.leftMargin, 18), tag), 0);
        EXPECT_EQ(r.countIn(QRect(0, 38, c.leftMargin, 18), tag), 0);
        EXPECT_GT(r.countIn(QRect(0, 27, c.leftMargin, 2), tag), 0);
    }
}

TEST(NumiraDrawing, ClNoneShowsNoTagAndTextLandsOnEitherSideOfTheDivider)
{
    TNumira n;
    n.resize(400, 56);
    n.setBackgroundColor(0x00FFFFFF);
    n.setFontColor(clBlack);
    n.setTagColor(clNone);
    const Rendered empty = render(n);
    const QRect margin(0, 0, n.LeftMargin(), 56);
    // With no caption, value or tag, the margin has to be background down to the last pixel: 20 by
    // 56 makes 1120 white pixels at the default margin.
    EXPECT_EQ(empty.countIn(margin, Qt::white), margin.width() * margin.height());

    // Caption only left of the divider, value only right of it.
    n.setCaptionString(QStringLiteral("Caption"));
    Rendered r = render(n);
    // With the default margin of 20 and divider of 236, the left part covers columns 20 to 235 and
    // the right part 236 to 399. They share no column, so ink on the wrong side is counted in the
    // wrong part.
    const QRect left(n.LeftMargin(), 0, n.RightDivider() - n.LeftMargin(), 56);
    const QRect right(n.RightDivider(), 0, 400 - n.RightDivider(), 56);
    // Fewer white pixels than the area holds means that something was drawn there; an equal count
    // means the part is untouched.
    EXPECT_LT(r.countIn(left, Qt::white), left.width() * left.height());
    EXPECT_EQ(r.countIn(right, Qt::white), right.width() * right.height());
    EXPECT_EQ(r.countIn(margin, Qt::white), margin.width() * margin.height());

    // The caption is cleared so that ink left of the divider could only come from the value.
    n.setCaptionString(QString());
    n.setStrValue(QStringLiteral("42"));
    r = render(n);
    EXPECT_EQ(r.countIn(left, Qt::white), left.width() * left.height());
    EXPECT_LT(r.countIn(right, Qt::white), right.width() * right.height());

    // Leading blanks are kept: the first ink of "   42" starts further right than of "42".
    auto firstInkColumn = [&](const QString &value) {
        n.setStrValue(value);
        const Rendered v = render(n);
        for (int x = n.RightDivider(); x < 400; ++x)
            if (v.countIn(QRect(x, 0, 1, 56), Qt::white) < 56)
                return x;
        return -1;
    };
    EXPECT_GT(firstInkColumn(QStringLiteral("   42")), firstInkColumn(QStringLiteral("42")));
}

// Pad blanks of a formatted value are drawn in a digit's width, so that values of
// one format line up; the value text itself, which GetValue answers, stays as set.
TEST(NumiraDrawing, PadBlanksAreDrawnAsFigureSpaces)
{
    struct Case
    {
        const char *value;
        const char *dimension;
        const char *shown;
    };
    // Blanks before and after the value each become one figure space, and a value of blanks alone
    // is converted whole. A blank between digits stays as it is, and so does the ordinary blank
    // that joins value and unit; without a unit that joining blank is left out.
    const Case cases[] = {
        {"   1.0", "", "\u2007\u2007\u20071.0"},
        {"1234.5", "l", "1234.5 l"},
        {"  -7.3", "bar", "\u2007\u2007-7.3 bar"},
        {"-7.3  ", "bar", "-7.3\u2007\u2007 bar"},
        {"1 234,5", "", "1 234,5"},
        {"  ", "", "\u2007\u2007"},
        {"OK", "", "OK"},
    };
    TNumira n;
    // Wide enough for each case to fit, so the texts are compared uncut and the tool tip stays
    // empty.
    n.resize(600, 40);
    for (const Case &c : cases) {
        n.setStrValue(QString::fromUtf8(c.value));
        n.setDimension(QString::fromUtf8(c.dimension));
        EXPECT_EQ(n.shownValue(), QString::fromUtf8(c.shown)) << c.value;
        // Only the shown text is converted: strValue still answers with ordinary blanks.
        EXPECT_EQ(n.strValue(), QString::fromUtf8(c.value));
        EXPECT_EQ(n.cutTextTip(), QString()) << c.value;
    }
}

// The value is shaped once and drawn from its glyphs: the pixels are those a
// painter draws the same texts with at the line's positions, in the line's font
// as the widget's own font completes it, and the columns' widths are the
// advances of the value's halves.
TEST(NumiraDrawing, ShapedValuesDrawAsThePainterDrawsThem)
{
    struct Case
    {
        const char *caption;
        const char *value;
        const char *dimension;
        int fontSize;
        bool boldWidget;
        // The widget's direction is the layout's, not its texts'.
        Qt::LayoutDirection widgetDirection = Qt::LeftToRight;
    };
    // The cases vary what shapes the glyphs: padding on either side, a value without a separator,
    // one of blanks alone, units outside Latin, right-to-left letters at either end of the
    // caption, and a bold widget font.
    const Case cases[] = {
        {"Temperature", "  21.50", "°C", 16, false},
        {"Flow", "-1234.5  ", "m³/h", 11, false},
        {"Druck Kessel", "OK", "", 24, true},
        {"\u05dc\u05d7\u05e5 abc", "7.25", "bar", 16, false, Qt::RightToLeft},
        {"", "   ", "V", 16, false},
        {"abc \u05dc\u05d7\u05e5", "7.25", "\u05dc\u05d7", 16, false, Qt::RightToLeft},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        TNumira n;
        n.resize(520, 48);
        n.setLayoutDirection(c.widgetDirection);
        // Only the weight is changed on the widget's own font. Face and size still come from the
        // line's settings, so a bold result shows that the two fonts were combined.
        if (c.boldWidget) {
            QFont bold = n.font();
            bold.setBold(true);
            n.setFont(bold);
        }
        n.setBackgroundColor(0x00FFFFFF);
        n.setFontColor(clBlack);
        n.setFontSize(c.fontSize);
        n.setRightDivider(200);
        n.setCaptionString(QString::fromUtf8(c.caption));
        n.setStrValue(QString::fromUtf8(c.value));
        n.setDimension(QString::fromUtf8(c.dimension));
        const QImage drawn = render(n).image;

        // The expected image needs the very font the line paints with: the same face, style hint,
        // size and weight. A difference in one of them can move advances and pixels.
        QFont font(n.FontName());
        font.setStyleHint(QFont::SansSerif);
        font.setPointSize(c.fontSize);
        // A painter completes the line's font from the widget's: bold here.
        font.setBold(c.boldWidget);
        const QFontMetrics metrics(font);
        const QString shown = n.shownValue();
        // Cuts the unit and the blank before it off the shown text. For "  21.50" with "°C" the
        // shown text has 10 characters; less 2 for the unit and 1 for the blank, 7 remain for the
        // value.
        const QString value = shown.left(shown.size() - (n.Dimension().isEmpty() ? 0 : n.Dimension().size() + 1));
        // The separator starts the second half. In "  21.50" it is at index 4, so the integer half
        // is the two pads and "21", the other ".50". A value without a separator, such as "OK",
        // counts as integer half whole, and its second half has width 0.
        const qsizetype point = value.indexOf(QLocale().decimalPoint());
        const int integer = metrics.horizontalAdvance(point < 0 ? value : value.left(point));
        // decimalX is the left edge of the separator, so its distance from the value's left edge
        // is the width of the integer half.
        EXPECT_EQ(n.decimalX() - n.valueRect().left(), integer);
        EXPECT_EQ(n.valueRect().width(), integer + (point < 0 ? 0 : metrics.horizontalAdvance(value.mid(point))));

        QImage expected(drawn.size(), QImage::Format_RGB32);
        // The same device pixel ratio as the grabbed image makes the logical positions below land
        // on the same pixels.
        expected.setDevicePixelRatio(drawn.devicePixelRatio());
        expected.fill(Qt::white);
        {
            QPainter painter(&expected);
            // The line lays its texts out in the application's direction.
            painter.setLayoutDirection(QGuiApplication::layoutDirection());
            painter.setFont(font);
            painter.setPen(Qt::black);
            // Centres the text's height in the line and goes down by the ascent to the baseline.
            // With a height of 48, an ascent of 15 and a descent of 4 this is 29 / 2 + 15 = 29;
            // the integer division drops the half pixel, which matters for an exact match.
            const int baseline = (n.height() - metrics.ascent() - metrics.descent()) / 2 + metrics.ascent();
            painter.drawText(QPoint(n.LeftMargin(), baseline), n.shownCaption());
            // The positions are taken from the line itself, so this comparison covers how the
            // texts are drawn, while the checks above cover the widths.
            painter.drawText(QPoint(n.valueRect().left(), baseline), value);
            painter.drawText(QPoint(n.dimensionX(), baseline), n.Dimension());
        }
        EXPECT_TRUE(drawn == expected);
    }
}

// Text that does not fit is cut with "…" where it is cut, and the whole line's
// text is in the tool tip.
TEST(NumiraDrawing, CutTextEndsInAnEllipsisAndTheToolTipHoldsTheWhole)
{
    const QChar ellipsis(0x2026);
    const QString caption = QStringLiteral("Oil pressure in the main bearing of the left engine");
    const QString value = QStringLiteral("123456789012345678901234567890.0");
    TNumira n;
    n.resize(300, 40);
    // Margin and divider leave 100 pixels for the caption, too few for the long one, while the
    // short value has its part of the line to itself.
    n.setLeftMargin(20);
    n.setRightDivider(120);
    n.setCaptionString(caption);
    n.setStrValue(QStringLiteral("1.5"));
    n.setDimension(QStringLiteral("bar"));

    EXPECT_TRUE(n.shownCaption().endsWith(ellipsis));
    // Cutting takes away the end and keeps the start of the caption.
    EXPECT_TRUE(n.shownCaption().startsWith(u'O'));
    EXPECT_EQ(n.shownValue(), QStringLiteral("1.5 bar"));
    // Although only the caption is cut, the tip holds the value and its unit too, on a second
    // line.
    EXPECT_EQ(n.cutTextTip(), caption + QStringLiteral("\n1.5 bar"));

    n.setCaptionString(QStringLiteral("Oil"));
    // The roles are swapped: the caption fits now and the value does not.
    n.setStrValue(QStringLiteral(" ") + value);
    n.setDimension(QStringLiteral("l"));
    EXPECT_EQ(n.shownCaption(), QStringLiteral("Oil"));
    EXPECT_TRUE(n.shownValue().endsWith(ellipsis));
    EXPECT_TRUE(n.shownValue().startsWith(QChar(0x2007)));
    // The tip drops the leading pad blank that the shown text keeps as a figure space, and gives
    // the digits whole with their unit.
    EXPECT_EQ(n.cutTextTip(), QStringLiteral("Oil\n") + value + QStringLiteral(" l"));

    // The tool tip shows on the line, and nothing shows once everything fits.
    n.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&n));
    const auto tipShown = [&n] { return ToolTipProbe::toolTipOf(&n); };
    EXPECT_EQ(tipShown(), n.cutTextTip());
    // Widening the line is enough to empty the tip; no text is set again in between.
    n.resize(2000, 40);
    EXPECT_EQ(n.cutTextTip(), QString());
    EXPECT_EQ(tipShown(), QString());
}

TEST(NumiraDrawing, OutOfRangeFontSizesStillDrawTheValue)
{
    // Qt accepts only point sizes above zero, so 0 and -5 cannot go to a QFont as they are. 1 and
    // 100000 are accepted, but are far smaller and far larger than the line.
    for (int size : {0, -5, 1, 100000}) {
        TNumira n;
        n.resize(400, 56);
        n.setBackgroundColor(0x00FFFFFF);
        n.setFontSize(size);
        n.setStrValue(QStringLiteral("8"));
        // The setting answers the number as it was set, even where the drawing has to make do with
        // another size.
        EXPECT_EQ(n.FontSize(), size);
        const Rendered r = render(n);
        const QRect right(n.RightDivider(), 0, 400 - n.RightDivider(), 56);
        // It is enough that some ink appears right of the divider; how large the digit comes out
        // is left open.
        EXPECT_LT(r.countIn(right, Qt::white), right.width() * right.height()) << size;
    }
}

// A stale value is grey; a limit colour it has stays as a bar of that colour
// under it, so a stale alarm still reads as an alarm.
TEST(NumiraDrawing, AStaleValueIsGreyAndKeepsItsLimitColourAsAMark)
{
    const QColor orange(255, 165, 0);
    const QColor grey(128, 128, 128);
    struct Case
    {
        TColor valueColor;
        bool stale;
        bool orangeShows;
        bool greyShows;
    };
    // 0x0000A5FF is the orange above, with red 255 in the lowest byte and green 165 in the next.
    // Stale with a limit colour is the one row that shows both colours; fresh without a limit
    // colour shows neither, as the text keeps the font colour.
    const Case cases[] = {
        {0x0000A5FF, false, true, false},
        {0x0000A5FF, true, true, true},
        {clNone, true, false, true},
        {clNone, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.valueColor << (c.stale ? " stale" : " fresh"));
        TNumira n;
        n.resize(400, 40);
        n.setBackgroundColor(0x00FFFFFF);
        n.setStrValue(QStringLiteral(" 81.25"));
        n.setDimension(QStringLiteral("bar"));
        n.setValueColor(c.valueColor);
        n.setStale(c.stale);
        const Rendered r = render(n);
        const QRect right(n.RightDivider(), 0, 400 - n.RightDivider(), 40);
        // Orange has to reach 12 exact pixels to count as shown. For a fresh value they come from
        // the digits, for a stale one from the bar.
        EXPECT_EQ(r.countIn(right, orange) >= 12, c.orangeShows) << r.countIn(right, orange);
        EXPECT_EQ(r.countIn(right, grey) > 0, c.greyShows);
    }
}

// The plot has a column of its own; a line with too few points for a line, or
// points all at its right edge, draws none of it rather than a sliver.
TEST(NumiraDrawing, ASparklineNeedsTwoPointsApartToDraw)
{
    struct Case
    {
        const char *what;
        QList<QPointF> points;
        bool draws;
    };
    // A point's x runs from 0 at the plot's left edge to 1 at its right edge. The points at 0.995
    // and 1.0 are 0.005 of the width apart, which is 0.4 pixels on a plot 80 wide, so they count
    // as too close to draw.
    const Case cases[] = {
        {"none", {}, false},
        {"one", {QPointF(1.0, 5)}, false},
        {"two at the same instant", {QPointF(1.0, 5), QPointF(1.0, 6)}, false},
        {"two a sliver apart", {QPointF(0.995, 5), QPointF(1.0, 6)}, false},
        {"two across", {QPointF(0.0, 5), QPointF(1.0, 6)}, true},
        {"three", {QPointF(0.5, 5), QPointF(0.75, 7), QPointF(1.0, 6)}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TNumira n;
        n.resize(500, 40);
        n.setBackgroundColor(0x00FFFFFF);
        n.setStrValue(QStringLiteral("12.5"));
        const QList<QPointF> points = c.points;
        // The source keeps its own copy of the points, so each call during painting answers the
        // same list.
        n.setSparklineSource([points] { return points; });
        const QRect area = n.sparklineRect();
        // The rectangle is there even when no plot is drawn. The test stops if it is empty,
        // because a count of pixels in it would then tell nothing.
        ASSERT_FALSE(area.isEmpty());
        EXPECT_GE(area.width(), 80);
        const Rendered r = render(n);
        const int blank = r.countIn(area, Qt::white);
        EXPECT_EQ(blank < area.width() * area.height(), c.draws) << blank;
    }
}

// Lines of one panel with their own captions, formats and units.
class NumiraColumnsTest : public ::testing::Test
{
protected:
    // Puts the new line under the earlier ones, 40 pixels each, so the third one starts at y 80.
    // The window is its parent and deletes it; the vector only remembers it. Attaching the columns
    // before the texts means that caption, value and unit are set on a line that already shares
    // them.
    TNumira *addLine(const char *caption, const char *value, const char *dimension)
    {
        auto *n = new TNumira(&window);
        n->setGeometry(0, 40 * int(lines.size()), 700, 40);
        n->setBackgroundColor(0x00FFFFFF);
        n->setColumns(columns.get());
        n->setCaptionString(QString::fromUtf8(caption));
        n->setStrValue(QString::fromUtf8(value));
        n->setDimension(QString::fromUtf8(dimension));
        n->setSparklineSource([] { return QList<QPointF>{QPointF(0, 1), QPointF(1, 2)}; });
        lines.push_back(n);
        return n;
    }

    // Members are destroyed from the last to the first: the vector of plain pointers, then the
    // columns, then the window with its lines. The columns therefore go while lines are still
    // attached, so the lines have to cope with that at the end of each test.
    QWidget window;
    std::unique_ptr<NumiraColumns> columns = std::make_unique<NumiraColumns>();
    std::vector<TNumira *> lines;
};

TEST_F(NumiraColumnsTest, ValuesLineUpOnTheDecimalSeparatorWithUnitsAndSparklinesInColumns)
{
    // The locale decides which character splits a value at the decimal column, so it is fixed
    // before the first value is set.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TNumira *oneDecimal = addLine("Speed", "  12.3", "km/h");                 // %6.1f
    TNumira *twoDecimals = addLine("Pressure in the tank", "  12.34", "bar"); // %7.2f
    TNumira *widest = addLine("T", "1234.56", "°C");                          // %7.2f
    TNumira *noValue = addLine("Level", "-", "m³");
    TNumira *word = addLine("State", "OK", "");
    window.resize(700, 40 * int(lines.size()));

    for (TNumira *n : lines) {
        SCOPED_TRACE(n->CaptionString().toStdString());
        // The separator sits at the same x in each line, also in those whose value has none: "-"
        // and "OK" get the shared position too.
        EXPECT_EQ(n->decimalX(), widest->decimalX());
        EXPECT_GE(n->valueRect().left(), n->RightDivider());
        EXPECT_LE(n->valueRect().right(), widest->valueRect().right());
        EXPECT_EQ(n->sparklineRect().left(), widest->sparklineRect().left());
        EXPECT_GE(n->sparklineRect().width(), 80);
        // The plot's column begins to the right of where the units begin.
        EXPECT_GT(n->sparklineRect().left(), widest->dimensionX());
        if (!n->Dimension().isEmpty()) {
            EXPECT_EQ(n->dimensionX(), widest->dimensionX());
        }
    }
    // The widest integer part starts at the divider; the decimals right-align.
    EXPECT_EQ(widest->valueRect().left(), widest->RightDivider());
    EXPECT_EQ(twoDecimals->valueRect().right(), widest->valueRect().right());
    EXPECT_LT(oneDecimal->valueRect().right(), twoDecimals->valueRect().right());
    // Texts without a separator end where the integer parts end.
    EXPECT_EQ(noValue->valueRect().right() + 1, widest->decimalX());
    EXPECT_EQ(word->valueRect().right() + 1, widest->decimalX());

    // What is painted is where the line says: a line without a dimension has
    // its value's ink inside the value's rectangle, the plot inside its own.
    const Rendered r = render(*word);
    const QRect value = word->valueRect();
    const QRect plot = word->sparklineRect();
    int inkOutside = 0;
    // Walks the columns right of the divider, skips the value's and the plot's with one pixel to
    // spare on either side for soft edges, and adds up what is not white in the others. Each
    // column has 40 pixels, so 40 less the white ones is its ink.
    for (int x = word->RightDivider(); x < word->width(); ++x) {
        if (x >= value.left() - 1 && x <= value.right() + 1)
            continue;
        if (x >= plot.left() - 1 && x <= plot.right() + 1)
            continue;
        inkOutside += 40 - r.countIn(QRect(x, 0, 1, 40), Qt::white);
    }
    EXPECT_EQ(inkOutside, 0);
    EXPECT_LT(r.countIn(value, Qt::white), value.width() * value.height());
    // Makes the C locale the default again for the tests that run after this one.
    QLocale::setDefault(QLocale::c());
}

TEST_F(NumiraColumnsTest, ColumnsFollowTheWidestLineAndOutliveOrPredeceaseTheirLines)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TNumira *a = addLine("A", "  12.3", "l");
    TNumira *b = addLine("B", "  12.3", "l/min");
    EXPECT_EQ(columns->lineCount(), 2);
    // The positions with two equally wide values are the reference that later steps must return
    // to.
    const int decimal = a->decimalX();
    const int dimension = a->dimensionX();
    EXPECT_EQ(b->decimalX(), decimal);

    // Six integer digits in b push the shared separator to the right, and a has to follow although
    // nothing was set on it. With the old value back in b, a must return to exactly the old place,
    // so a past maximum is not kept.
    b->setStrValue(QStringLiteral("123456.7"));
    EXPECT_GT(a->decimalX(), decimal);
    EXPECT_EQ(a->decimalX(), b->decimalX());
    b->setStrValue(QStringLiteral("  12.3"));
    EXPECT_EQ(a->decimalX(), decimal);

    // A value far too wide for the line moves the others only as far as they still fit.
    b->setStrValue(QStringLiteral("1234567890123456789012345678901234567890.5"));
    // The 40 integer digits of b would push a's value out of the line if the columns simply
    // followed the widest. Instead a still shows its value and unit in full, and b alone is cut,
    // starting at the divider.
    EXPECT_EQ(a->shownValue(), QStringLiteral("\u2007\u200712.3 l"));
    EXPECT_EQ(a->cutTextTip(), QString());
    EXPECT_TRUE(b->shownValue().endsWith(QChar(0x2026)));
    EXPECT_EQ(b->valueRect().left(), b->RightDivider());
    b->setStrValue(QStringLiteral("  12.3"));

    // A line that goes takes its widths with it.
    b->setStrValue(QStringLiteral("123456.7"));
    // b is at its wide value when it goes, so a can be back at the recorded position only if the
    // columns dropped b's widths.
    delete b;
    EXPECT_EQ(columns->lineCount(), 1);
    EXPECT_EQ(a->decimalX(), decimal);
    EXPECT_LT(a->sparklineRect().left(), dimension + 200);

    // Columns destroyed first leave the line with columns of its own.
    columns.reset();
    // The line must have let go of the destroyed columns: it answers null and keeps its position,
    // and a later value is measured alone, so that it starts at the divider.
    EXPECT_EQ(a->columns(), nullptr);
    EXPECT_EQ(a->decimalX(), decimal);
    a->setStrValue(QStringLiteral(" 1.5"));
    EXPECT_EQ(a->valueRect().left(), a->RightDivider());
    QLocale::setDefault(QLocale::c());
}

// Counts the paints of a widget and records the value each one showed.
class PaintWatcher : public QObject
{
public:
    explicit PaintWatcher(TNumira *line)
        : FLine(line)
    {
        // The filter sees an event before the line handles it, so the value recorded is the one
        // the line has as the paint arrives.
        line->installEventFilter(this);
    }
    int paints = 0;
    QString lastPainted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == FLine && event->type() == QEvent::Paint) {
            ++paints;
            lastPainted = FLine->strValue();
        }
        // False lets the event go on to the line; true would swallow the paint that is being
        // counted.
        return false;
    }

private:
    TNumira *FLine;
};

TEST(NumiraFrames, AFloodPaintsAtFrameRateAndEndsOnTheNewestValue)
{
    QWidget window;
    window.resize(400, 120);
    auto *a = new TNumira(&window);
    auto *b = new TNumira(&window);
    a->setGeometry(0, 0, 400, 56);
    b->setGeometry(0, 60, 400, 56);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Lets the paints that come with showing the window pass before the watchers are attached, so
    // they do not count.
    QTest::qWait(50);
    PaintWatcher wa(a), wb(b);

    // Values change on every pass of the event loop for a while.
    int counter = 0;
    QTimer flood;
    // A timer with interval 0 fires each time the event loop has dealt with its pending events, so
    // changes come far faster than frames.
    flood.setInterval(0);
    QObject::connect(&flood, &QTimer::timeout, &window, [&] {
        // Twenty changes per pass, of which the line can show only the last.
        for (int i = 0; i < 20; ++i) {
            ++counter;
            a->setStrValue(QString::number(counter));
            b->setStrValue(QString::number(-counter));
        }
    });
    QElapsedTimer clock;
    clock.start();
    flood.start();
    QTest::qWait(300);
    flood.stop();
    const qint64 elapsed = clock.elapsed();
    const QString newest = QString::number(counter);

    // At most one paint per 16 ms frame, plus the first and the last one.
    const int cap = int(elapsed / 16) + 3;
    // The counter grows by 20 a pass, so a count above 20 means at least two passes ran and the
    // cap was really put to the test.
    EXPECT_GT(counter, 20);
    EXPECT_LE(wa.paints, cap) << "changes " << counter << " in " << elapsed << " ms";
    EXPECT_LE(wb.paints, cap);
    (void)QTest::qWaitFor([&] { return wa.lastPainted == newest; }, 5000);
    // The last change may still wait for its frame when the flood stops. The wait above runs the
    // event loop until it is painted, for 5 seconds at most, and this check reports what was
    // painted if it was not.
    EXPECT_EQ(wa.lastPainted, newest);
    (void)QTest::qWaitFor([&] { return wb.lastPainted == QString::number(-counter); }, 5000);
    EXPECT_EQ(wb.lastPainted, QString::number(-counter));
}

// A line with a value source reads it about once a frame however often it
// changes, ends on its newest value, and raises no ContentChanged for it.
TEST(NumiraFrames, AValueSourceIsReadOncePerFrame)
{
    QWidget window;
    window.resize(400, 60);
    auto *line = new TNumira(&window);
    line->setGeometry(0, 0, 400, 56);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);
    int reads = 0;
    int current = 0;
    // Counts each call, which makes the number of reads visible separately from the number of
    // changes.
    line->setValueSource([&] {
        ++reads;
        return QString::number(current);
    });
    // Attached after the source is set, so the count covers only the changes reported from here
    // on.
    QSignalSpy content(line, &TNumira::ContentChanged);
    PaintWatcher watch(line);

    QTimer flood;
    flood.setInterval(0);
    QObject::connect(&flood, &QTimer::timeout, &window, [&] {
        for (int i = 0; i < 20; ++i) {
            ++current;
            // Only tells the line that there is something new; the text itself is fetched by the
            // line through the source.
            line->valueSourceChanged();
        }
    });
    QElapsedTimer clock;
    clock.start();
    flood.start();
    QTest::qWait(300);
    flood.stop();
    const int cap = int(clock.elapsed() / 16) + 3;
    EXPECT_GT(current, 20);
    EXPECT_GE(reads, 1);
    // Reads are held to the cap that the flood test sets for paints: one per 16 ms, and three to
    // spare.
    EXPECT_LE(reads, cap) << "changes " << current;
    (void)QTest::qWaitFor([&] { return watch.lastPainted == QString::number(current); }, 5000);
    EXPECT_EQ(watch.lastPainted, QString::number(current));
    EXPECT_EQ(content.count(), 0);

    // A value set outright still counts as the line's own change.
    line->setStrValue(QStringLiteral("set"));
    // Exactly one signal for the direct change, and strValue answers the text just set rather than
    // the number the source would give.
    EXPECT_EQ(content.count(), 1);
    EXPECT_EQ(line->strValue(), QStringLiteral("set"));
}

TEST(NumiraFrames, SettingTheCurrentValueSchedulesNoPaint)
{
    QWidget window;
    auto *line = new TNumira(&window);
    line->resize(300, 40);
    line->setStrValue(QStringLiteral("1.00"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    PaintWatcher watch(line);
    QTest::qWait(100);
    // Paints from showing the window are over by now, so this number must not move while the same
    // settings are set again.
    const int settled = watch.paints;

    line->setStrValue(QStringLiteral("1.00"));
    // Each setter gets back what its own getter answers, so the calls differ from real changes
    // only in that nothing is new.
    line->setCaptionString(line->CaptionString());
    line->setBackgroundColor(line->BackgroundColor());
    line->setFontName(line->FontName());
    line->setTagColor(line->TagColor());
    QTest::qWait(100);
    EXPECT_EQ(watch.paints, settled);

    // A real change still has to paint, which shows that the watcher works and that the unchanged
    // count above was no accident.
    line->setStrValue(QStringLiteral("2.00"));
    (void)QTest::qWaitFor([&] { return watch.lastPainted == QStringLiteral("2.00"); }, 5000);
    EXPECT_EQ(watch.lastPainted, QStringLiteral("2.00"));
}

// Lines take turns within a frame: a flood over many lines never has the
// window paint them all in one go, which would hold up its event loop.
TEST(NumiraFrames, AFloodOverManyLinesPaintsThemInTurnsWithinTheFrame)
{
    constexpr int Lines = 32;
    QWidget window;
    window.resize(300, Lines * 20);
    std::vector<TNumira *> lines;
    for (int i = 0; i < Lines; ++i) {
        auto *n = new TNumira(&window);
        n->setGeometry(0, 20 * i, 300, 20);
        lines.push_back(n);
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);

    // Paints of lines counted per update request of the window.
    struct Batches : QObject
    {
        QWidget *window = nullptr;
        int current = 0;
        int largest = 0;
        int requests = 0;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (watched == window && event->type() == QEvent::UpdateRequest) {
                largest = std::max(largest, current);
                current = 0;
                ++requests;
            } else if (watched != window && event->type() == QEvent::Paint) {
                ++current;
            }
            // False passes both kinds of event on, so the window still paints.
            return false;
        }
    } batches;
    batches.window = &window;
    window.installEventFilter(&batches);
    for (TNumira *n : lines)
        n->installEventFilter(&batches);

    int counter = 0;
    QTimer flood;
    flood.setInterval(0);
    QObject::connect(&flood, &QTimer::timeout, &window, [&] {
        // Each pass changes all 32 lines at once, so without turns they would all be due together.
        ++counter;
        for (TNumira *n : lines)
            n->setStrValue(QString::number(counter));
    });
    flood.start();
    QTest::qWait(300);
    flood.stop();
    QTest::qWait(4 * NumiraFrameClock::FrameIntervalMs);
    // A batch is closed by the next request, and the last one has none after it, so it is taken
    // into account here.
    batches.largest = std::max(batches.largest, batches.current);

    EXPECT_GT(batches.requests, 10);
    // At most 16 of the 32 lines in one request; a window that painted them all in one go would
    // reach 32.
    EXPECT_LE(batches.largest, Lines / 2) << batches.requests << " requests";
    for (TNumira *n : lines)
        EXPECT_EQ(n->strValue(), QString::number(counter));
}

// A turn of the frame paints the lines of one band of the window: what one
// update request paints lies within an eighth of the window's height.
TEST(NumiraFrames, ATurnPaintsTheLinesOfOneBandOfTheWindow)
{
    // 32 lines of 20 pixels make a window 640 high, and the tops of the lines are multiples of 20.
    constexpr int Lines = 32;
    constexpr int Step = 20;
    QWidget window;
    window.resize(300, Lines * Step);
    std::vector<TNumira *> lines;
    for (int i = 0; i < Lines; ++i) {
        auto *n = new TNumira(&window);
        n->setGeometry(0, Step * i, 300, Step);
        lines.push_back(n);
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);

    struct Spans : QObject
    {
        QWidget *window = nullptr;
        // Top starts at the largest int and bottom at the smallest, so the first paint replaces
        // both. Until then top is greater than bottom, which marks a request without line paints.
        int top = INT_MAX;
        int bottom = INT_MIN;
        int widest = 0;
        int turns = 0;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (watched == window && event->type() == QEvent::UpdateRequest) {
                // Skips requests that painted no line; the subtraction on the initial values would
                // overflow.
                if (top <= bottom) {
                    widest = std::max(widest, bottom - top);
                    ++turns;
                }
                top = INT_MAX;
                bottom = INT_MIN;
            } else if (watched != window && event->type() == QEvent::Paint) {
                // A line is a direct child of the window, so y is its top within the window. Tops
                // are compared rather than whole lines, as the band is chosen by where a line
                // begins.
                const int y = static_cast<QWidget *>(watched)->y();
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
            return false;
        }
    } spans;
    spans.window = &window;
    window.installEventFilter(&spans);
    for (TNumira *n : lines)
        n->installEventFilter(&spans);

    int counter = 0;
    QTimer flood;
    flood.setInterval(0);
    QObject::connect(&flood, &QTimer::timeout, &window, [&] {
        ++counter;
        for (TNumira *n : lines)
            n->setStrValue(QString::number(counter));
    });
    flood.start();
    QTest::qWait(300);
    flood.stop();
    QTest::qWait(4 * NumiraFrameClock::FrameIntervalMs);

    EXPECT_GT(spans.turns, 10);
    // The lines whose tops lie in one band: at most a band's height apart.
    EXPECT_LT(spans.widest, window.height() / NumiraFrameClock::Slices) << spans.turns << " turns";
}

// A frame of a new value repaints the value's part of the line alone, and what
// stays on screen is what a whole repaint would draw, through values that widen
// and narrow the shared columns, a stale value, a limit colour and the plot.
TEST(NumiraFrames, AValueFrameRepaintsTheValueAloneAndLeavesTheScreenAsAWholePaint)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QWidget window;
    window.resize(520, 160);
    // Declared after the window, so the columns are destroyed first, while the lines still belong
    // to the window.
    NumiraColumns columns;
    QList<QPointF> points{QPointF(0, 1), QPointF(1, 2)};
    std::vector<TNumira *> lines;
    for (int i = 0; i < 4; ++i) {
        auto *n = new TNumira(&window);
        n->setGeometry(0, 40 * i, 520, 40);
        n->setBackgroundColor(0x00FFFFFF);
        n->setTagColor(0x0000FF00);
        n->setColumns(&columns);
        n->setCaptionString(QStringLiteral("Caption of line %1").arg(i + 1));
        // The second line has no unit, so a shared column without text in one line is covered as
        // well.
        n->setDimension(i == 1 ? QString() : QStringLiteral("km/h"));
        n->setStrValue(QStringLiteral("  1.5"));
        if (i == 2)
            n->setSparklineSource([&points] { return points; });
        lines.push_back(n);
    }
    // A divider left of the margin: the caption may reach into the value.
    lines[3]->setRightDivider(10);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);

    // Gathers the areas that paint events ask for, in the line's own coordinates. It is attached
    // to the first line only, as the check at the end concerns that line.
    struct Dirty : QObject
    {
        QRegion region;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                region += static_cast<QPaintEvent *>(event)->region();
            return false;
        }
    } dirty;
    lines[0]->installEventFilter(&dirty);

    struct Step
    {
        const char *what;
        std::function<void()> change;
    };
    // The steps run in this order on the same lines, and each starts from the state the one before
    // left behind: "it narrows again" makes sense only after the wider value.
    const Step steps[] = {
        {"a wider value widens the columns", [&] { lines[0]->setStrValue(QStringLiteral("12345.25")); }},
        {"it narrows again", [&] { lines[0]->setStrValue(QStringLiteral("  2.5")); }},
        {"a value in another line", [&] { lines[1]->setStrValue(QStringLiteral("-7.125")); }},
        {"stale with a limit colour",
         [&] {
             lines[0]->setValueColor(0x000000FF);
             lines[0]->setStale(true);
         }},
        {"fresh again",
         [&] {
             lines[0]->setStale(false);
             lines[0]->setValueColor(clNone);
         }},
        {"the plot moves",
         [&] {
             points = {QPointF(0, 3), QPointF(0.5, 1), QPointF(1, 2)};
             lines[2]->sparklineChanged();
         }},
        {"a value too long for the line",
         [&] { lines[2]->setStrValue(QStringLiteral("123456789012345678901234567890.5")); }},
        {"and short again", [&] { lines[2]->setStrValue(QStringLiteral("3.5")); }},
        {"under a caption that reaches in", [&] { lines[3]->setStrValue(QStringLiteral("99.5")); }},
    };
    for (const Step &step : steps) {
        dirty.region = {};
        step.change();
        // Two frames: a change waits for one at most, and columns moved by it for the next.
        QTest::qWait(4 * NumiraFrameClock::FrameIntervalMs);
        // The screen holds what the partial repaints left there, while grabbing the window paints
        // everything afresh. Pixels that a value frame forgot to clear or to draw appear as a
        // difference between the two.
        const QImage onScreen =
            window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage whole = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(onScreen == whole) << step.what;
    }

    // The first line's value frames reached neither its lamp, its caption nor its unit.
    dirty.region = {};
    // The grabs in the loop painted the first line whole and passed through the filter, so the
    // region has to be empty before these changes. There are two of them, so that both a paint at
    // once and one that waits for the frame are covered.
    lines[0]->setStrValue(QStringLiteral("  3.5"));
    lines[0]->setStrValue(QStringLiteral("  4.5"));
    QTest::qWait(4 * NumiraFrameClock::FrameIntervalMs);
    // An empty region would meet no rectangle and let both checks below pass without a paint.
    ASSERT_FALSE(dirty.region.isEmpty());
    const int h = lines[0]->height();
    // Reaches from the left edge to 20 pixels before the divider. At the default divider of 236
    // this is columns 0 to 215, with lamp and caption; the 20 pixels leave room for a repaint that
    // begins a little before the value.
    EXPECT_FALSE(dirty.region.intersects(QRect(0, 0, lines[0]->RightDivider() - 20, h)))
        << dirty.region.boundingRect().left();
    // A strip 10 pixels wide inside the unit. It starts 8 pixels in, since the repaint of the
    // value may reach slightly past where the unit begins.
    EXPECT_FALSE(dirty.region.intersects(QRect(lines[0]->dimensionX() + 8, 0, 10, h)))
        << dirty.region.boundingRect().right() << " " << lines[0]->dimensionX();
}

TEST(NumiraFrames, ALineDestroyedWhileWaitingForAFrameIsForgotten)
{
    QWidget window;
    auto *keep = new TNumira(&window);
    // The guarded pointer turns null when the line is deleted, so nothing is left dangling in the
    // test itself.
    QPointer<TNumira> doomed = new TNumira(&window);
    keep->setGeometry(0, 0, 300, 40);
    doomed->setGeometry(0, 40, 300, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    PaintWatcher watch(keep);
    // The first change of each pair paints at once, the second waits for the frame.
    keep->setStrValue(QStringLiteral("a"));
    keep->setStrValue(QStringLiteral("b"));
    doomed->setStrValue(QStringLiteral("a"));
    doomed->setStrValue(QStringLiteral("b"));
    // Deleted while its second change still waits. The event loop has not run since, so the frame
    // comes due only after the line is gone and must neither touch it nor hold up the paint of the
    // other line.
    delete doomed;
    (void)QTest::qWaitFor([&] { return watch.lastPainted == QStringLiteral("b"); }, 5000);
    EXPECT_EQ(watch.lastPainted, QStringLiteral("b"));
}

TEST(Numira, PressingTheLineEmitsOnActivate)
{
    TNumira n;
    n.resize(200, 40);
    QSignalSpy spy(&n, &TNumira::OnActivate);
    // A click is a press followed by a release, so a count of exactly one also shows that the
    // release does not emit the signal a second time.
    QTest::mouseClick(&n, Qt::LeftButton);
    EXPECT_EQ(spy.count(), 1);
}

} // namespace

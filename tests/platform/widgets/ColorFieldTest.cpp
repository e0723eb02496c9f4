#include "ColorField.h"

#include "QtPrinters.h"
#include "TColor.h"

#include <QImage>
#include <QPalette>
#include <QTest>
#include <gtest/gtest.h>

namespace {

int pixelsOf(const QImage &image, const QRect &area, const QColor &color)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixelColor(x, y) == color ? 1 : 0;
    return count;
}

// A colour shows as a swatch of it and its readable name in the normal text
// colour; the field's text stays in the configuration file's notation.
TEST(ColorField, ShowsASwatchAndTheReadableNameAndKeepsTheFileText)
{
    const struct
    {
        TColor color;
        const char *text;
        const char *name;
    } cases[] = {
        {TColor(0x00C0C0C0), "clSilver", "Silver"},
        {TColor(0x0000A5FF), "$0000A5FF", "#FFA500"},
        {clRed, "clRed", "Red"},
    };
    ColorField field;
    field.resize(240, field.sizeHint().height());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        field.setColor(c.color);
        EXPECT_EQ(field.color(), c.color);
        EXPECT_EQ(field.text(), QString::fromLatin1(c.text));
        EXPECT_EQ(field.shownName(), QString::fromLatin1(c.name));
        EXPECT_TRUE(field.toolTip().contains(QString::fromLatin1(c.text)));
        EXPECT_TRUE(field.isEnabled());

        const QImage image = field.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect swatch = field.swatchRect();
        ASSERT_FALSE(swatch.isEmpty());
        EXPECT_GE(pixelsOf(image, swatch, ColorToQColor(c.color)), swatch.width() * swatch.height() / 2);
        // The name right of the swatch, in the palette's normal text colour.
        const QRect nameArea(swatch.right() + 1, 0, field.width() - swatch.right() - 1, field.height());
        EXPECT_GT(pixelsOf(image, nameArea, field.palette().color(QPalette::Active, QPalette::Text)), 0);
    }
}

TEST(ColorField, NoColourShowsAnEmptySwatch)
{
    ColorField field;
    field.resize(200, field.sizeHint().height());
    field.setColor(clNone);
    EXPECT_EQ(field.shownName(), QStringLiteral("None"));
    EXPECT_EQ(field.text(), QStringLiteral("clNone"));
    const QImage image = field.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect inside = field.swatchRect().adjusted(3, 3, -3, -3);
    // Its inside is the field's background, crossed by a line.
    EXPECT_GT(pixelsOf(image, inside, field.palette().color(QPalette::Base)), inside.width() * inside.height() / 2);
}

} // namespace

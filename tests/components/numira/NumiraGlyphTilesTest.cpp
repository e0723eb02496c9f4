// Glyphs copied from tiles leave exactly the pixels the painter leaves.

#include "NumiraGlyphTiles.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char *what;
    const char *text;
    bool italic;
    int pointSize;
    double x; // the value's origin, not always on a whole pixel
    QRgb pen;
    QRgb background;
};

// Shapes the text as a single line. Glyph positions count from the top of that line, so the caller
// needs the ascent handed back here to put the baseline where it wants it.
QList<QGlyphRun> shaped(const QFont &font, const QString &text, qreal &ascent)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    ascent = line.ascent();
    return line.glyphRuns();
}

TEST(NumiraGlyphTiles, CopiesLeaveThePaintersPixels)
{
    const Case cases[] = {
        {"digits", "-1234.57", false, 16, 10, 0xFF000000, 0xFFC0C0C0},
        {"digits off the pixel", "98765.1", false, 16, 10.25, 0xFF000000, 0xFFC0C0C0},
        {"digits half a pixel off", "98765.1", false, 16, 10.5, 0xFF000000, 0xFFC0C0C0},
        {"a limit colour on white", "42.0", false, 12, 3, 0xFFFF0000, 0xFFFFFFFF},
        {"pale on dark", "0.001", false, 20, 7, 0xFFE0E0E0, 0xFF102030},
        {"leaning glyphs that meet", "WAVY 1717", true, 28, 4, 0xFF000080, 0xFFFFFFC0},
        {"figure spaces", "\u2007\u20071.5\u2007", false, 16, 10, 0xFF000000, 0xFFC0C0C0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(c.pointSize);
        font.setItalic(c.italic);
        qreal ascent = 0;
        const QList<QGlyphRun> runs = shaped(font, QString::fromUtf8(c.text), ascent);
        // Both tests draw through the same instance, so the suffix keeps this font's key apart
        // from the one the bound test uses.
        const quint64 id = NumiraGlyphTiles::fontId(font.key() + QStringLiteral("/test"));
        const QSize size(400, 60);
        // Taking off the ascent puts the baseline on y 30 whatever the font. The fraction in c.x
        // goes through untouched, so 10.25 starts the glyphs a quarter of a pixel in.
        const QPointF origin(c.x, 30 - ascent);
        const QRect filled(QPoint(), size);
        // Paints the case on a fresh image in one of the two ways, with the same background, pen
        // and shift, so that a differing pixel comes from how the glyphs were drawn.
        const auto drawn = [&](bool byTiles) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(QColor::fromRgba(c.background));
            QPainter painter(&image);
            // Moved by whole pixels, as a widget's painter on its window.
            painter.translate(5, 3);
            painter.setPen(QColor::fromRgba(c.pen));
            if (byTiles) {
                // The filled area is given in the painter's shifted coordinates: moved by (-5,
                // -3), it covers the image exactly once the painter adds (5, 3).
                NumiraGlyphTiles::instance().draw(painter, runs, origin, id, QColor::fromRgba(c.background),
                                                  filled.translated(-5, -3));
            } else {
                for (const QGlyphRun &run : runs)
                    painter.drawGlyphRun(origin, run);
            }
            return image;
        };
        const QImage reference = drawn(false);
        // The first draw takes the tiles, the next ones copy them.
        for (int pass = 0; pass < 3; ++pass)
            EXPECT_TRUE(drawn(true) == reference) << "pass " << pass;
    }
    // Bytes above zero show that tiles are held after the passes above.
    EXPECT_GT(NumiraGlyphTiles::instance().bytes(), 0);
}

TEST(NumiraGlyphTiles, KeepWithinTheirBound)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(40);
    qreal ascent = 0;
    const QList<QGlyphRun> runs = shaped(font, QStringLiteral("0123456789"), ascent);
    const quint64 id = NumiraGlyphTiles::fontId(font.key() + QStringLiteral("/bound"));
    QImage image(600, 80, QImage::Format_RGB32);
    // A new pen colour each time: new tiles each time.
    for (int k = 0; k < 400; ++k) {
        image.fill(Qt::white);
        QPainter painter(&image);
        // Red takes the low eight bits of k and green the rest, so the 400 pens all differ: k =
        // 300 gives red 44 and green 1.
        painter.setPen(QColor(k % 256, k / 256, 0));
        NumiraGlyphTiles::instance().draw(painter, runs, QPointF(2, 40 - ascent), id, QColor(Qt::white), image.rect());
        ASSERT_LE(NumiraGlyphTiles::instance().bytes(), NumiraGlyphTiles::MaxBytes);
    }
}

} // namespace

#pragma once
// Glyphs of the values, blended once by the painter and copied after. The
// pixels a glyph leaves on a background of one colour depend only on the
// glyph, its font, where it falls within a pixel, the pen and the background
// colours and the device's format, so the first time a glyph is drawn its
// pixels are taken from the device and kept (a tile), and later the tile is
// copied in place of blending the glyph again. A tile is taken and used only
// where the result is exactly what the painter draws: the glyphs' boxes do not
// meet, lie inside the area filled with the background, nothing else is drawn
// there first, and the tile's edge is all background; otherwise the glyphs are
// drawn by the painter. At most MaxBytes of tiles are kept.

#include <QColor>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>

class QPainter;

class NumiraGlyphTiles
{
public:
    static constexpr qsizetype MaxBytes = 2 * 1024 * 1024;

    // The tiles of this application.
    static NumiraGlyphTiles &instance();

    // A number naming a font as drawn at a resolution, for the tiles' keys.
    static quint64 fontId(const QString &fontKey);

    // Draws runs at origin (the painter's coordinates) in the painter's pen, as
    // QPainter::drawGlyphRun draws them. filled: where only the background
    // (opaque) lies now, in the painter's coordinates; empty: none known.
    void draw(QPainter &painter, const QList<QGlyphRun> &runs, const QPointF &origin, quint64 font,
              const QColor &background, const QRect &filled);

    qsizetype bytes() const { return FBytes; }

private:
    struct Key
    {
        quint64 Font = 0;
        quint32 Glyph = 0;
        int X64 = 0; // where the glyph falls within a pixel, in 64ths
        int Y64 = 0;
        QRgb Pen = 0;
        QRgb Background = 0;
        int Format = 0;
        friend bool operator==(const Key &, const Key &) = default;
        friend size_t qHash(const Key &k, size_t seed = 0)
        {
            return qHashMulti(seed, k.Font, k.Glyph, k.X64, k.Y64, k.Pen, k.Background, k.Format);
        }
    };
    struct Tile
    {
        QImage Image;  // null: the glyph leaves no ink
        QPoint Offset; // of the image from the glyph's whole pixel
    };
    struct Placed
    {
        Key K;
        QPoint Pixel; // the glyph's whole pixel on the device
        QPointF At;   // its position on the device
        const QGlyphRun *Run = nullptr;
        quint32 Index = 0;
        const Tile *Kept = nullptr;
    };

    void keep(const Key &key, Tile tile);

    QHash<Key, Tile> FTiles;
    qsizetype FBytes = 0;
    std::vector<Placed> FPlaced;
    std::vector<QRect> FBoxes;
};

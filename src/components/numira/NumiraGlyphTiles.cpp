#include "NumiraGlyphTiles.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>

#include <cmath>
#include <limits>

namespace {

// Every box inside filled, and no two meeting.
bool apart(const std::vector<QRect> &boxes, const QRect &filled)
{
    // Boxes left to right, each starting right of the one before, are apart;
    // otherwise each pair is compared.
    int right = std::numeric_limits<int>::min();
    bool inOrder = true;
    for (const QRect &box : boxes) {
        if (box.isNull())
            continue;
        if (!filled.contains(box))
            return false;
        inOrder = inOrder && box.left() > right;
        right = box.right();
    }
    if (inOrder)
        return true;
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (!boxes[i].isNull() && !boxes[j].isNull() && boxes[j].intersects(boxes[i]))
                return false;
        }
    }
    return true;
}

} // namespace

NumiraGlyphTiles &NumiraGlyphTiles::instance()
{
    static NumiraGlyphTiles tiles;
    return tiles;
}

quint64 NumiraGlyphTiles::fontId(const QString &fontKey)
{
    // A few fonts in a panel; past this many, new fonts are drawn by the painter (id 0).
    constexpr qsizetype MaxFonts = 256;
    static QHash<QString, quint64> ids;
    const auto it = ids.constFind(fontKey);
    if (it != ids.constEnd())
        return *it;
    if (ids.size() >= MaxFonts)
        return 0;
    const quint64 id = quint64(ids.size()) + 1;
    ids.insert(fontKey, id);
    return id;
}

void NumiraGlyphTiles::keep(const Key &key, Tile tile)
{
    const qsizetype size = tile.Image.sizeInBytes() + qsizetype(sizeof(Key) + sizeof(Tile));
    if (FBytes + size > MaxBytes) {
        FTiles.clear();
        FBytes = 0;
    }
    FBytes += size;
    FTiles.insert(key, std::move(tile));
}

void NumiraGlyphTiles::draw(QPainter &painter, const QList<QGlyphRun> &runs, const QPointF &origin, quint64 font,
                            const QColor &background, const QRect &filled)
{
    const auto byPainter = [&] {
        for (const QGlyphRun &run : runs)
            painter.drawGlyphRun(origin, run);
    };
    // Copies equal the painter's blending only on a raster image, moved by whole
    // pixels, in a plain opaque pen over an opaque background.
    QPaintEngine *engine = painter.paintEngine();
    const QTransform &t = painter.deviceTransform();
    const QPen &pen = painter.pen();
    if (font == 0 || filled.isEmpty() || !background.isValid() || background.alpha() != 255 || !engine
        || engine->type() != QPaintEngine::Raster || !engine->paintDevice()
        || engine->paintDevice()->devType() != QInternal::Image || t.type() > QTransform::TxTranslate
        || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()) || pen.style() != Qt::SolidLine
        || pen.brush().style() != Qt::SolidPattern || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || painter.opacity() != 1.0) {
        byPainter();
        return;
    }
    const auto *device = static_cast<const QImage *>(engine->paintDevice());
    if (device->devicePixelRatio() != 1.0 || device->depth() != 32) {
        byPainter();
        return;
    }
    const QPoint shift(int(t.dx()), int(t.dy()));
    const QRect area = filled.translated(shift) & device->rect();
    const QRgb penRgb = pen.color().rgba();
    const QRgb backgroundRgb = background.rgba();

    FPlaced.clear();
    bool allKept = true;
    for (const QGlyphRun &run : runs) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            Placed p;
            p.At = origin + positions[i] + QPointF(shift);
            p.Pixel = QPoint(int(std::floor(p.At.x())), int(std::floor(p.At.y())));
            p.K = {font,
                   glyphs[i],
                   qRound((p.At.x() - p.Pixel.x()) * 64),
                   qRound((p.At.y() - p.Pixel.y()) * 64),
                   penRgb,
                   backgroundRgb,
                   int(device->format())};
            p.Run = &run;
            p.Index = glyphs[i];
            if (allKept) {
                const auto kept = FTiles.constFind(p.K);
                if (kept == FTiles.constEnd())
                    allKept = false;
                else
                    p.Kept = &*kept;
            }
            FPlaced.push_back(p);
        }
    }

    FBoxes.clear();
    if (allKept) {
        for (const Placed &p : FPlaced) {
            const Tile &tile = *p.Kept;
            FBoxes.push_back(tile.Image.isNull() ? QRect() : QRect(p.Pixel + tile.Offset, tile.Image.size()));
        }
        if (!apart(FBoxes, area)) {
            byPainter();
            return;
        }
        for (size_t i = 0; i < FPlaced.size(); ++i) {
            if (!FBoxes[i].isNull())
                painter.drawImage(FBoxes[i].topLeft() - shift, FPlaced[i].Kept->Image);
        }
        return;
    }

    byPainter();
    // Each glyph drawn alone on the background shows where its ink lies; the
    // tile is then taken from the device, and kept only when it is what the
    // glyph drew alone (the device drew the same glyph image).
    QImage one(1, 1, device->format());
    one.fill(background);
    const QRgb backgroundPixel = one.pixel(0, 0);
    std::vector<QImage> alone;
    for (const Placed &p : FPlaced) {
        const QRectF ink = p.Run->rawFont().boundingRect(p.Index);
        // Room for the ink and a margin of a few pixels for its shading and hinting.
        const int margin = 4;
        const QRect room(QPoint(int(std::floor(ink.left())) - margin, int(std::floor(ink.top())) - margin),
                         QPoint(int(std::ceil(ink.right())) + margin, int(std::ceil(ink.bottom())) + margin));
        QImage scratch(room.size().expandedTo(QSize(1, 1)), device->format());
        scratch.fill(background);
        {
            QPainter q(&scratch);
            q.setPen(pen);
            QGlyphRun single;
            single.setRawFont(p.Run->rawFont());
            single.setGlyphIndexes({p.Index});
            single.setPositions({QPointF(0, 0)});
            q.drawGlyphRun(QPointF(-room.left(), -room.top()) + (p.At - QPointF(p.Pixel)), single);
        }
        QRect inked;
        for (int y = 0; y < scratch.height(); ++y) {
            for (int x = 0; x < scratch.width(); ++x) {
                if (scratch.pixel(x, y) != backgroundPixel)
                    inked |= QRect(x, y, 1, 1);
            }
        }
        // Ink on the room's edge may reach past it: such a glyph is not kept.
        if (!inked.isNull()
            && (inked.left() == 0 || inked.top() == 0 || inked.right() == scratch.width() - 1
                || inked.bottom() == scratch.height() - 1))
            return;
        FBoxes.push_back(inked.isNull() ? QRect() : inked.translated(room.topLeft() + p.Pixel));
        alone.push_back(inked.isNull() ? QImage() : scratch.copy(inked));
    }
    if (!apart(FBoxes, area))
        return;
    for (size_t i = 0; i < FPlaced.size(); ++i) {
        const Placed &p = FPlaced[i];
        if (FTiles.contains(p.K))
            continue;
        if (FBoxes[i].isNull()) {
            keep(p.K, Tile());
            continue;
        }
        QImage image = device->copy(FBoxes[i]);
        if (image == alone[i])
            keep(p.K, Tile{std::move(image), FBoxes[i].topLeft() - p.Pixel});
    }
}

#include "TNumira.h"

#include "NumiraCanvas.h"
#include "NumiraFrameClock.h"
#include "NumiraGlyphTiles.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QHelpEvent>
#include <QLocale>
#include <QPainter>
#include <QPolygonF>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace {

// A fresh line's configuration; its font size is also what a size below 1 draws at.
const NumiraConfig Defaults;
constexpr int MaxFontSize = 1000;

const QChar FigureSpace(0x2007);
// A stale value's grey: readable on the light and the dark backgrounds panels use.
const QColor StaleColor(128, 128, 128);

// Pad blanks of a formatted number drawn in a digit's width: a proportional
// blank is narrower than a digit, and padded values would not line up.
QString withFigureSpaces(const QString &value)
{
    // Just the blanks at the two ends are replaced: "  3.14" gets two figure spaces in front,
    // while a blank between words stays as it is. In a text made of blanks alone the first loop
    // replaces them all and the second stops at once.
    QString out = value;
    for (qsizetype i = 0; i < out.size() && out.at(i) == QLatin1Char(' '); ++i)
        out[i] = FigureSpace;
    for (qsizetype i = out.size() - 1; i >= 0 && out.at(i) == QLatin1Char(' '); --i)
        out[i] = FigureSpace;
    return out;
}

// width may be negative, for instance when the divider lies beyond the right edge of a narrow
// line; it is raised to 0 before eliding.
QString elided(const QFontMetrics &metrics, const QString &text, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    return metrics.elidedText(text, Qt::ElideRight, std::max(0, width));
}

// The plot's column: wide enough to read a trend in, wider with a large font.
constexpr int MinSparklineWidth = 80;
int sparklineWidth(const QFontMetrics &metrics)
{
    return std::max(MinSparklineWidth, metrics.height() * 3);
}
// With less room than this the plot is left out rather than squeezed.
constexpr int MinUsableSparklineWidth = 40;
// Points closer together than this, in pixels, are not yet a trend.
constexpr double MinSparklineSpan = 2.0;

// Whole pixels of ink left of a text's start and right of its advance, one more
// each for the edges' shading, from the bounding box of all its glyphs.
std::pair<int, int> overhangOf(const QFontMetrics &metrics, const QString &text, int advance)
{
    if (text.isEmpty())
        return {0, 0};
    const QRect ink = metrics.boundingRect(text);
    return {std::max(0, -ink.left()) + 1, std::max(0, ink.right() + 1 - advance) + 1};
}

QFont makeFont(const QString &name, int points)
{
    QFont font(name);
    // Faces missing on this desktop fall back to a sans serif, not to a serif.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(points < 1 ? Defaults.FontSize : std::min(points, MaxFontSize));
    return font;
}

} // namespace

TNumira::TNumira(QWidget *parent)
    : QWidget(parent)
    , FTagColor(Defaults.TagColor)
    , FFontName(Defaults.FontName)
    , FFontSize(Defaults.FontSize)
    , FFontColor(Defaults.FontColor)
    , FBackgroundColor(Defaults.BackgroundColor)
    , FFormatString(Defaults.FormatString)
    , FCaptionString(Defaults.CaptionString)
    , FDimension(Defaults.Dimension)
    , FLeftMargin(Defaults.LeftMargin)
    , FRightDivider(Defaults.RightDivider)
    , FTagName(Defaults.TagName)
    , FFont(makeFont(FFontName, FFontSize))
    , FMetrics(FFont)
{
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    FSpaceWidth = FMetrics.horizontalAdvance(QLatin1Char(' '));
    refreshColors();
    layoutFontChanged();
}

TNumira::~TNumira()
{
    if (FColumns)
        FColumns->remove(this);
    if (FCanvas)
        FCanvas->remove(this);
    if (FFramePending) {
        if (NumiraFrameClock *clock = NumiraFrameClock::existing())
            clock->cancel(this);
    }
}

void TNumira::requestFrame(bool whole)
{
    FWholeFrame = FWholeFrame || whole;
    if (isVisible())
        NumiraFrameClock::instance()->schedule(this);
}

int TNumira::textHeightFor(const QString &name, int points)
{
    return QFontMetrics(makeFont(name, points)).height();
}

void TNumira::paintFrame()
{
    if (FWholeFrame) {
        FWholeFrame = false;
        updatePart(rect());
        return;
    }
    // Only the value changed: its old and new room, and the dimension's and the
    // plot's where they moved or may have; the caption and the lamp stay.
    const Parts now = parts(placement());
    QRegion dirty = QRegion(now.Value) + FPainted.Value;
    if (now.Dimension != FPainted.Dimension)
        dirty += QRegion(now.Dimension) + FPainted.Dimension;
    if (now.Sparkline != FPainted.Sparkline || FSparkline)
        dirty += QRegion(now.Sparkline) + FPainted.Sparkline;
    updatePart(dirty);
}

void TNumira::updatePart(const QRegion &part)
{
    if (FCanvasPaints)
        FCanvas->updateLine(this, part);
    else
        update(part);
}

void TNumira::setCanvas(NumiraCanvas *canvas)
{
    if (canvas == FCanvas)
        return;
    if (FCanvas)
        FCanvas->remove(this);
    FCanvas = canvas;
    if (FCanvas)
        FCanvas->add(this);
    update();
}

TNumira::Parts TNumira::parts(const Placement &at) const
{
    const int h = height();
    const auto span = [h](int left, int advance, const Overhang &ink) {
        return QRect(left - ink.Left, 0, std::max(0, advance) + ink.Left + ink.Right, h);
    };
    Parts p;
    if (FTagQColor.isValid()) {
        const QRect lamp = tagRect();
        if (!lamp.isEmpty())
            p.Lamp = lamp.adjusted(-1, -1, 1, 1);
    }
    if (!FCaptionString.isEmpty()) {
        cutCaption();
        p.Caption = span(FLeftMargin, FShownCaptionWidth, FCaptionInk);
    }
    if (at.Cut) {
        // Cut texts end in an ellipsis anywhere up to their right end: all of it.
        const int right = at.Sparkline.isEmpty() ? width() : at.Sparkline.left() - FSpaceWidth;
        p.Value = span(at.ValueX, right - at.ValueX, {FValueInk.Left, FSpaceWidth});
    } else {
        p.Value = span(at.ValueX, FOwnWidths.Integer + FOwnWidths.Fraction, FValueInk);
        if (!FDimension.isEmpty())
            p.Dimension = span(at.DimensionX, FOwnWidths.Dimension, FDimensionInk);
    }
    if (!at.Sparkline.isEmpty())
        p.Sparkline = QRect(at.Sparkline.left() - 1, 0, at.Sparkline.width() + 2, h);
    return p;
}

void TNumira::fontChanged()
{
    FFont = makeFont(FFontName, FFontSize);
    FMetrics = QFontMetrics(FFont);
    FSpaceWidth = FMetrics.horizontalAdvance(QLatin1Char(' '));
    layoutFontChanged();
    updateGeometry();
    requestFrame();
}

void TNumira::layoutFontChanged()
{
    // What QPainter::setFont makes of the font on this widget, made once here.
    FDrawnFont = QFont(FFont.resolve(font()), this);
    FTextOption.setWrapMode(QTextOption::NoWrap);
    FTextOption.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    // Texts are laid out in the application's direction, as the painter did.
    FTextOption.setTextDirection(QGuiApplication::layoutDirection());
    FTileFont = NumiraGlyphTiles::fontId(FDrawnFont.key() + QLatin1Char('/') + QString::number(logicalDpiY()));
    FDimensionWidth = -1;
    FShownCaptionValid = false;
    measure();
}

QTextLine TNumira::shape(QList<QGlyphRun> &glyphs, const QString &text) const
{
    // One layout for all lines: a line keeps only its glyphs. Never destroyed,
    // as its font must not outlive the application's font database.
    static QTextLayout *const scratch = new QTextLayout;
    scratch->setCacheEnabled(true);
    scratch->setFont(FDrawnFont);
    scratch->setTextOption(FTextOption);
    scratch->setText(text);
    scratch->beginLayout();
    const QTextLine line = scratch->createLine();
    scratch->endLayout();
    FGlyphAscent = line.ascent();
    glyphs = text.isEmpty() ? QList<QGlyphRun>() : line.glyphRuns();
    return line;
}

void TNumira::refreshColors()
{
    FTagQColor = ColorToQColor(FTagColor);
    FFontQColor = ColorToQColor(FFontColor);
    FBackgroundQColor = ColorToQColor(FBackgroundColor);
    // clDefault asks for no colour of the line's own, like clNone.
    if (FBackgroundColor == clDefault)
        FBackgroundQColor = QColor();
    // Without a background of its own the parent must show through.
    const bool opaque = FBackgroundQColor.isValid() && FBackgroundQColor.alpha() == 255;
    if (opaque != testAttribute(Qt::WA_OpaquePaintEvent)) {
        setAttribute(Qt::WA_OpaquePaintEvent, opaque);
        if (FCanvas)
            FCanvas->placesChanged();
    }
}

// Setting the present colour again returns early, so it causes neither a frame nor a signal. The
// other setters with this comparison work the same way.
void TNumira::setTagColor(TColor color)
{
    if (color == FTagColor)
        return;
    FTagColor = color;
    FTagQColor = ColorToQColor(color);
    requestFrame();
    Q_EMIT ContentChanged();
}

void TNumira::setFontName(const QString &name)
{
    if (name == FFontName)
        return;
    FFontName = name;
    fontChanged();
}

void TNumira::setFontSize(int points)
{
    if (points == FFontSize)
        return;
    FFontSize = points;
    fontChanged();
}

void TNumira::setFontColor(TColor color)
{
    if (color == FFontColor)
        return;
    FFontColor = color;
    FFontQColor = ColorToQColor(color);
    requestFrame();
}

void TNumira::setBackgroundColor(TColor color)
{
    if (color == FBackgroundColor)
        return;
    FBackgroundColor = color;
    // Goes through refreshColors() instead of converting the one colour, because whether the
    // widget counts as opaque depends on the background.
    refreshColors();
    requestFrame();
}

QString TNumira::strValue() const
{
    return value();
}

const QString &TNumira::value() const
{
    if (FValueOutOfDate) {
        FValueOutOfDate = false;
        storeValue(FValueSource());
    }
    return FStrValue;
}

void TNumira::storeValue(const QString &value) const
{
    const bool same = value == FStrValue;
    FStrValue = value;
    if (!same)
        measure();
}

void TNumira::measure() const
{
    FShownValue = withFigureSpaces(FStrValue);
    // The separator the format routine writes.
    FPointAt = FShownValue.indexOf(QLocale().decimalPoint());
    // One shaping for the widths and the paints: the separator's x as drawn.
    const QTextLine line = shape(FValueGlyphs, FShownValue);
    NumiraColumnWidths now;
    if (!FShownValue.isEmpty()) {
        const qreal whole = line.horizontalAdvance();
        if (FPointAt < 0) {
            now.Integer = qRound(whole);
        } else {
            const qreal point = line.cursorToX(int(FPointAt));
            now.Integer = qRound(point);
            now.Fraction = qRound(whole - point);
        }
    }
    // The dimension changes seldom; the value at every frame.
    if (FDimensionWidth < 0) {
        FDimensionWidth = FMetrics.horizontalAdvance(FDimension);
        const auto [left, right] = overhangOf(FMetrics, FDimension, FDimensionWidth);
        FDimensionInk = {left, right};
    }
    now.Dimension = FDimensionWidth;
    // A number's ink reaches no further out than its first and last glyphs'.
    FValueInk = {};
    if (!FShownValue.isEmpty()) {
        FValueInk.Left = std::max(0, -FMetrics.leftBearing(FShownValue.front())) + 1;
        FValueInk.Right = std::max(0, -FMetrics.rightBearing(FShownValue.back())) + 1;
    }
    const NumiraColumnWidths before = FOwnWidths;
    FOwnWidths = now;
    if (FColumns && !(before == now))
        FColumns->changed(this, before, now);
}

// The new source is not asked yet. The text shown stays until valueSourceChanged() reports a
// change.
void TNumira::setValueSource(std::function<QString()> source)
{
    FValueSource = std::move(source);
    FValueOutOfDate = false;
}

void TNumira::valueSourceChanged()
{
    if (!FValueSource || FValueOutOfDate)
        return;
    FValueOutOfDate = true;
    requestFrame(false);
}

void TNumira::setStrValue(const QString &value)
{
    if (value == this->value())
        return;
    storeValue(value);
    requestFrame(false);
    Q_EMIT ContentChanged();
}

// Neither sizing nor painting reads the format, so no frame is needed; listeners are told because
// it is part of the configuration.
void TNumira::setFormatString(const QString &format)
{
    if (format == FFormatString)
        return;
    FFormatString = format;
    Q_EMIT ContentChanged();
}

void TNumira::setCaptionString(const QString &caption)
{
    if (caption == FCaptionString)
        return;
    FCaptionString = caption;
    FShownCaptionValid = false;
    requestFrame();
    Q_EMIT ContentChanged();
}

void TNumira::setDimension(const QString &dimension)
{
    if (dimension == FDimension)
        return;
    FDimension = dimension;
    FDimensionWidth = -1;
    measure();
    requestFrame();
    Q_EMIT ContentChanged();
}

void TNumira::setLeftMargin(int pixels)
{
    if (pixels == FLeftMargin)
        return;
    FLeftMargin = pixels;
    updateGeometry();
    requestFrame();
}

void TNumira::setRightDivider(int pixels)
{
    if (pixels == FRightDivider)
        return;
    FRightDivider = pixels;
    updateGeometry();
    requestFrame();
}

// The tag's name is not painted, so no frame is asked for.
void TNumira::setTagName(const QString &name)
{
    FTagName = name;
}

void TNumira::setValueColor(TColor color)
{
    if (color == FValueColor)
        return;
    FValueColor = color;
    // An invalid colour makes paintEvent() fall back to the font colour.
    FValueQColor = color == clNone ? QColor() : ColorToQColor(color);
    // The dimension is drawn in the value's colour too.
    requestFrame();
}

void TNumira::setStale(bool stale)
{
    if (stale == FStale)
        return;
    FStale = stale;
    requestFrame();
}

void TNumira::setAlarmMarked(bool marked)
{
    if (marked == FAlarmMarked)
        return;
    FAlarmMarked = marked;
    requestFrame(true);
}

void TNumira::setExtraTip(const QString &tip)
{
    FExtraTip = tip;
}

void TNumira::setSparklineSource(SparklineSource source)
{
    const bool had = bool(FSparkline);
    FSparkline = std::move(source);
    // The plot adds to the size hint, so the layout is told when a plot appears or vanishes, but
    // not when one source replaces another.
    if (had != bool(FSparkline))
        updateGeometry();
    requestFrame();
}

void TNumira::sparklineChanged()
{
    if (FSparkline)
        requestFrame(false);
}

NumiraConfig TNumira::config() const
{
    NumiraConfig c;
    c.TagColor = FTagColor;
    c.TagName = FTagName;
    c.FontName = FFontName;
    c.FontSize = FFontSize;
    c.FontColor = FFontColor;
    c.BackgroundColor = FBackgroundColor;
    c.CaptionString = FCaptionString;
    c.Dimension = FDimension;
    c.FormatString = FFormatString;
    c.LeftMargin = FLeftMargin;
    c.RightDivider = FRightDivider;
    return c;
}

void TNumira::setConfig(const NumiraConfig &config)
{
    setTagColor(config.TagColor);
    setTagName(config.TagName);
    setFontName(config.FontName);
    setFontSize(config.FontSize);
    setFontColor(config.FontColor);
    setBackgroundColor(config.BackgroundColor);
    setCaptionString(config.CaptionString);
    setDimension(config.Dimension);
    setFormatString(config.FormatString);
    setLeftMargin(config.LeftMargin);
    setRightDivider(config.RightDivider);
}

QString TNumira::ConfigXML() const
{
    return config().configXml();
}

void TNumira::setConfigXML(const QString &text)
{
    // Read whole before anything is set, so a bad property changes nothing.
    setConfig(NumiraConfig::fromConfigXml(text, config()));
}

QSize TNumira::sizeHint() const
{
    const NumiraColumnWidths w = FColumns ? FColumns->widths() : FOwnWidths;
    int valueWidth = std::max(FMetrics.horizontalAdvance(QStringLiteral("0000.00")), w.Integer + w.Fraction)
                     + FSpaceWidth + w.Dimension;
    if (FSparkline)
        valueWidth += 2 * FSpaceWidth + sparklineWidth(FMetrics);
    return {std::max(0, FRightDivider) + valueWidth + FLeftMargin, FMetrics.height() + 12};
}

// Leaves room for little more than the lamp, so a layout may squeeze the line; caption and value
// are then elided.
QSize TNumira::minimumSizeHint() const
{
    return {std::max(0, FLeftMargin), FMetrics.height()};
}

// With the default margin and divider and a blank of 5 pixels this gives 236 - 5 - 20 = 211,
// however wide the line is.
int TNumira::captionWidth() const
{
    // A caption stops a blank short of the value; with the divider left of the
    // margin the caption may take the whole line.
    if (FRightDivider > FLeftMargin)
        return FRightDivider - FSpaceWidth - FLeftMargin;
    return width() - FLeftMargin;
}

QString TNumira::fullValue() const
{
    value();
    if (FDimension.isEmpty())
        return FShownValue;
    return FShownValue + QLatin1Char(' ') + FDimension;
}

void TNumira::setColumns(NumiraColumns *columns)
{
    if (columns == FColumns)
        return;
    if (FColumns)
        FColumns->remove(this);
    FColumns = columns;
    value();
    if (FColumns)
        FColumns->add(this);
    requestFrame();
}

TNumira::Placement TNumira::placement() const
{
    value();
    const NumiraColumnWidths own = FOwnWidths;
    const NumiraColumnWidths shared = FColumns ? FColumns->widths() : own;
    const int dimensionRoom = FDimension.isEmpty() && shared.Dimension == 0 ? 0 : FSpaceWidth + shared.Dimension;
    // The shared decimal x, kept far enough left for the columns to fit the line:
    // one value far wider than the others must not push them all out of sight.
    const int anchor = std::max(FRightDivider,
                                std::min(FRightDivider + shared.Integer, width() - shared.Fraction - dimensionRoom));
    Placement at;
    at.ValueX = std::max(FRightDivider, anchor - own.Integer);
    at.DecimalX = at.ValueX + own.Integer;
    const int valueEnd = at.DecimalX + own.Fraction;
    const int columnRight = std::max(anchor + shared.Fraction, valueEnd);
    at.DimensionX = columnRight + FSpaceWidth;
    const int end = FDimension.isEmpty() ? valueEnd : at.DimensionX + own.Dimension;

    int textRight = width();
    if (FSparkline) {
        // One x for every line of the columns, right of the widest dimension.
        const int left = anchor + shared.Fraction + dimensionRoom + 2 * FSpaceWidth;
        const int w = std::min(sparklineWidth(FMetrics), width() - left - 2);
        const int h = std::min(FMetrics.height(), height() - 4);
        if (w >= MinUsableSparklineWidth && h >= 4) {
            at.Sparkline = QRect(left, (height() - h) / 2, w, h);
            textRight = left - FSpaceWidth;
        }
    }
    at.Cut = end > textRight;
    if (at.Cut && end > width())
        at.Sparkline = QRect();
    return at;
}

QRect TNumira::valueRect() const
{
    const Placement at = placement();
    return {at.ValueX, 0, FOwnWidths.Integer + FOwnWidths.Fraction, height()};
}

int TNumira::decimalX() const
{
    return placement().DecimalX;
}

int TNumira::dimensionX() const
{
    return placement().DimensionX;
}

QString TNumira::shownCaption() const
{
    return cutCaption();
}

const QString &TNumira::cutCaption() const
{
    const int room = captionWidth();
    if (!FShownCaptionValid || room != FShownCaptionFor) {
        FShownCaptionValid = true;
        FShownCaptionFor = room;
        FShownCaption = elided(FMetrics, FCaptionString, room);
        FShownCaptionWidth = FMetrics.horizontalAdvance(FShownCaption);
        const auto [left, right] = overhangOf(FMetrics, FShownCaption, FShownCaptionWidth);
        FCaptionInk = {left, right};
    }
    return FShownCaption;
}

QString TNumira::shownValue() const
{
    const Placement at = placement();
    const QString full = fullValue();
    if (!at.Cut)
        return full;
    const int right = at.Sparkline.isEmpty() ? width() : at.Sparkline.left() - FSpaceWidth;
    return elided(FMetrics, full, right - at.ValueX);
}

// Repeats the line's text in the tip only when some of it is cut off; otherwise the tip is the
// extra text alone. With the caption "Pressure" cut, the value 3.20 and the dimension bar, the tip
// reads "Pressure", then "3.20 bar", then the extra tip, each on its own line.
QString TNumira::cutTextTip() const
{
    const bool captionCut = shownCaption() != FCaptionString;
    const bool valueCut = shownValue() != fullValue();
    if (!captionCut && !valueCut)
        return FExtraTip;
    QStringList parts;
    if (!FCaptionString.isEmpty())
        parts.append(FCaptionString);
    QString shown = value().trimmed();
    if (!FDimension.isEmpty())
        shown += (shown.isEmpty() ? QString() : QStringLiteral(" ")) + FDimension;
    if (!shown.isEmpty())
        parts.append(shown);
    if (!FExtraTip.isEmpty())
        parts.append(FExtraTip);
    return parts.join(QLatin1Char('\n'));
}

QRect TNumira::sparklineRect() const
{
    if (!FSparkline)
        return {};
    return placement().Sparkline;
}

void TNumira::paintSparkline(QPainter &painter, const QRect &area)
{
    if (area.isEmpty())
        return;
    const QList<QPointF> points = FSparkline();
    if (points.size() < 2)
        return;
    const auto [first, last] = std::minmax_element(points.begin(), points.end(),
                                                   [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); });
    if ((last->x() - first->x()) * area.width() < MinSparklineSpan)
        return;
    double low = points.first().y();
    double high = low;
    for (const QPointF &p : points) {
        low = std::min(low, p.y());
        high = std::max(high, p.y());
    }
    const double span = high > low ? high - low : 1.0;
    QPolygonF line;
    line.reserve(points.size());
    for (const QPointF &p : points) {
        const double y = high > low ? (p.y() - low) / span : 0.5;
        line.append(QPointF(area.left() + p.x() * area.width(), area.bottom() - y * area.height()));
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(FStale ? StaleColor : FFontQColor, 1));
    painter.drawPolyline(line);
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void TNumira::paintStaleMark(QPainter &painter, const Placement &at, int baseline)
{
    // The value's own characters, without its pad blanks.
    qsizetype from = 0;
    while (from < FShownValue.size() && FShownValue.at(from) == FigureSpace)
        ++from;
    qsizetype to = FShownValue.size();
    while (to > from && FShownValue.at(to - 1) == FigureSpace)
        --to;
    if (from == to)
        return;
    const int left = at.ValueX + FMetrics.horizontalAdvance(FShownValue.left(from));
    // A cut value is marked as far as it is drawn.
    const int drawnRight = at.ValueX + FMetrics.horizontalAdvance(at.Cut ? shownValue() : FShownValue);
    const int right = std::min({at.ValueX + FMetrics.horizontalAdvance(FShownValue.left(to)), drawnRight, width()});
    if (right <= left)
        return;
    const int thickness = std::max(2, FMetrics.ascent() / 8);
    const int top = std::min(baseline + std::max(1, FMetrics.descent() / 2), height() - thickness);
    painter.fillRect(QRect(left, top, right - left, thickness), FValueQColor);
}

QRect TNumira::tagRect() const
{
    // Sized from the font so the lamp matches the text, kept inside the margin.
    const int wanted = std::clamp(FMetrics.ascent() * 11 / 20, 6, 16);
    // An ascent of 20 wants 11 pixels, which fit a margin of 20; the gap is 5, so the lamp starts
    // at 20 - 11 - 5 = 4. A margin below 8 leaves under 4 pixels and no lamp is drawn.
    const int side = std::min(wanted, FLeftMargin - 4);
    if (side < 4)
        return {};
    const int gap = std::max(2, side / 2);
    const int x = std::max(2, FLeftMargin - side - gap);
    return {x, (height() - side) / 2, side, side};
}

void TNumira::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    paintLine(painter, event->region());
}

void TNumira::paintLine(QPainter &painter, const QRegion &dirty)
{
    const int h = height();
    if (FBackgroundQColor.isValid())
        painter.fillRect(dirty.boundingRect(), FBackgroundQColor);
    const Placement at = placement();
    // A frame of a new value reaches only the value's parts: the others keep their pixels.
    const Parts reached = parts(at);
    FPainted = reached;

    // What is drawn before the value, where the value's glyphs may not be copied over it.
    QRect drawnFirst;
    if (FTagQColor.isValid() && dirty.intersects(reached.Lamp)) {
        drawnFirst = reached.Lamp;
        const QRect lamp = tagRect();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(FTagQColor.darker(170), 1));
        painter.setBrush(FTagQColor);
        painter.drawRoundedRect(QRectF(lamp).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }

    if (!FFontQColor.isValid())
        return;
    painter.setPen(FFontQColor);
    // Set only for the texts drawn from their characters: it builds a font.
    bool fontSet = false;
    const auto setFont = [&] {
        if (!std::exchange(fontSet, true))
            painter.setFont(FFont);
    };
    const int baseline = (h - FMetrics.ascent() - FMetrics.descent()) / 2 + FMetrics.ascent();

    if (!FCaptionString.isEmpty() && dirty.intersects(reached.Caption)) {
        drawnFirst |= reached.Caption;
        setFont();
        painter.drawText(QPoint(FLeftMargin, baseline), cutCaption());
    }
    if (!FStrValue.isEmpty() || !FDimension.isEmpty()) {
        if (FStale)
            painter.setPen(StaleColor);
        else if (FValueQColor.isValid())
            painter.setPen(FValueQColor);
        if (at.Cut) {
            if (dirty.intersects(reached.Value)) {
                setFont();
                painter.drawText(QPoint(at.ValueX, baseline), shownValue());
            }
        } else {
            if (dirty.intersects(reached.Value)) {
                // Only the background lies under a dirty rectangle just filled.
                const QRect filled = dirty.rectCount() == 1 && !drawnFirst.intersects(dirty.boundingRect())
                                         ? dirty.boundingRect()
                                         : QRect();
                NumiraGlyphTiles::instance().draw(painter, FValueGlyphs, QPointF(at.ValueX, baseline - FGlyphAscent),
                                                  FTileFont, FBackgroundQColor, filled);
            }
            if (!FDimension.isEmpty() && dirty.intersects(reached.Dimension)) {
                setFont();
                painter.drawText(QPoint(at.DimensionX, baseline), FDimension);
            }
        }
        if (FStale && FValueQColor.isValid() && dirty.intersects(reached.Value))
            paintStaleMark(painter, at, baseline);
    }
    if (FAlarmMarked) {
        const QRect frame = valueRect().adjusted(1, 1, -1, -1) & rect().adjusted(1, 1, -1, -1);
        if (frame.isValid() && dirty.intersects(frame.adjusted(-1, -1, 1, 1))) {
            painter.setPen(QPen(FValueQColor.isValid() ? FValueQColor : FFontQColor, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(frame);
        }
    }
    if (FSparkline && dirty.intersects(reached.Sparkline))
        paintSparkline(painter, at.Sparkline);
}

// QWidget's handler passes a double click on to mousePressEvent(), so OnActivate is emitted once
// more just before OnDoubleClick.
void TNumira::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    Q_EMIT OnDoubleClick();
}

void TNumira::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    Q_EMIT OnActivate();
}

bool TNumira::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // Worked out when the tip is asked for, so it matches the present width and value without
        // being kept up to date. An empty tip also hides one still on screen.
        const QString tip = cutTextTip();
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), tip, this);
        }
        return true;
    }
    return QWidget::event(event);
}

void TNumira::changeEvent(QEvent *event)
{
    // System colours follow the palette, so a new palette may change them.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        refreshColors();
        updatePart(rect());
    }
    // The layouts draw in what the widget's font and the application's direction
    // make of the line's font.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationLayoutDirectionChange) {
        layoutFontChanged();
        updatePart(rect());
    }
    QWidget::changeEvent(event);
}

#pragma once
// The value display control: one line of an instrument panel showing a tag
// lamp, a caption, the value text and its dimension.
//
// Every setter ignores a value equal to the current one. Visual changes are
// painted through a frame clock shared by all lines, so a line paints at most
// about 60 times a second however often its value changes, and the newest
// value is on screen one frame after the changes stop.

#include "NumiraColumns.h"
#include "NumiraConfig.h"
#include "TColor.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QString>
#include <QTextLine>
#include <QTextOption>
#include <QWidget>

#include <functional>

class NumiraCanvas;
class NumiraFrameClock;

class TNumira : public QWidget
{
    Q_OBJECT
public:
    explicit TNumira(QWidget *parent = nullptr);
    ~TNumira() override;

    // Colour of the lamp left of the caption, inside the left margin; clNone shows no lamp.
    TColor TagColor() const { return FTagColor; }
    void setTagColor(TColor color);

    // Font of the whole line. A missing face falls back to the closest sans
    // serif; a size below 1 point draws at the default 16, above 1000 at 1000.
    QString FontName() const { return FFontName; }
    void setFontName(const QString &name);
    int FontSize() const { return FFontSize; }
    void setFontSize(int points);
    TColor FontColor() const { return FFontColor; }
    void setFontColor(TColor color);
    // The height of one line of text in the line's font, and in the font a line
    // of that name and size draws with.
    int textHeight() const { return FMetrics.height(); }
    static int textHeightFor(const QString &name, int points);

    // clNone and clDefault leave the parent's background showing.
    TColor BackgroundColor() const { return FBackgroundColor; }
    void setBackgroundColor(TColor color);

    // Drawn right of RightDivider with its leading and trailing blanks as figure
    // spaces (the width of a digit), its decimal separator (the default locale's)
    // at the value column's decimal x; a value without one ends there.
    QString strValue() const;
    void setStrValue(const QString &value);
    // For values that change faster than they can be seen: once a source is set,
    // valueSourceChanged() marks the value out of date and asks for a frame, and
    // the source is read once, when the line next paints or its value is asked
    // for. A value read so raises no ContentChanged (it is the source's own);
    // setStrValue still sets the value outright.
    void setValueSource(std::function<QString()> source);
    void valueSourceChanged();

    // Kept for the program's formatting; the control only stores it.
    QString FormatString() const { return FFormatString; }
    void setFormatString(const QString &format);

    // Drawn from x = LeftMargin, cut with "…" before RightDivider.
    QString CaptionString() const { return FCaptionString; }
    void setCaptionString(const QString &caption);

    // Drawn one space right of the value column. Value and dimension are cut
    // with "…" at the right edge, and then drawn as one text from the value's x.
    QString Dimension() const { return FDimension; }
    void setDimension(const QString &dimension);

    int LeftMargin() const { return FLeftMargin; }
    void setLeftMargin(int pixels);
    int RightDivider() const { return FRightDivider; }
    void setRightDivider(int pixels);

    QString TagName() const { return FTagName; }
    void setTagName(const QString &name);

    // Colour of the value text alone; clNone draws it in the font colour.
    TColor ValueColor() const { return FValueColor; }
    void setValueColor(TColor color);
    // A stale value is drawn greyed; a value colour it has then shows as a bar
    // under the value.
    bool Stale() const { return FStale; }
    void setStale(bool stale);
    // A frame around the value, in the value's colour: the line's alarm waits for
    // an acknowledgement. A view that blinks it sets and clears it in turn.
    bool AlarmMarked() const { return FAlarmMarked; }
    void setAlarmMarked(bool marked);
    // A line added to the tool tip (the age of a stale value); empty adds nothing.
    QString ExtraTip() const { return FExtraTip; }
    void setExtraTip(const QString &tip);

    // A small plot in its own column right of the dimensions, at least 80 pixels
    // wide. The source gives the points to draw, x from 0 (oldest) to 1 (now), y
    // as the values; it is asked at each paint, and fewer than two points draw
    // nothing. No source, no plot, and the line draws as before.
    using SparklineSource = std::function<QList<QPointF>()>;
    void setSparklineSource(SparklineSource source);
    bool hasSparkline() const { return bool(FSparkline); }
    // The source has new points: the line paints at the next frame.
    void sparklineChanged();
    // Where the plot is drawn now; empty when there is none or no room.
    QRect sparklineRect() const;

    // Lines that share columns line up their values on the decimal separator, and
    // their dimensions and sparklines; without, the line has columns of its own.
    // The columns must outlive the line or be destroyed first.
    void setColumns(NumiraColumns *columns);
    NumiraColumns *columns() const { return FColumns; }
    // A line over a canvas is painted on screen by it while the canvas can (see
    // NumiraCanvas); a grab or a render still paints the line itself. The canvas
    // must outlive the line or be destroyed first.
    void setCanvas(NumiraCanvas *canvas);
    NumiraCanvas *canvas() const { return FCanvas; }
    // Where the value text is drawn now (pad blanks included), the x of its
    // decimal separator (of its end when it has none) and where the dimension starts.
    QRect valueRect() const;
    int decimalX() const;
    int dimensionX() const;

    // The line's configuration: the eleven properties above that a
    // configuration file keeps. setConfig applies it through the setters.
    NumiraConfig config() const;
    void setConfig(const NumiraConfig &config);

    // The configuration as a property bag named "Numira" (NumiraConfig::configXml).
    QString ConfigXML() const;
    // Applies a bag as ConfigXML() writes it; properties it lacks keep their
    // values. Raises ArxError, leaving the control unchanged, for a text that
    // is no bag, a bag with another root name or a property of the wrong type.
    void setConfigXML(const QString &text);

    // The caption and the value with its dimension as the line draws them now.
    QString shownCaption() const;
    QString shownValue() const;
    // The whole caption and value when the line cuts either, one to a line; empty
    // when everything fits. The line's tool tip shows it.
    QString cutTextTip() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The user pressed on the line.
    void OnActivate();
    // The user double-clicked the line.
    void OnDoubleClick();
    // The caption, dimension, value text, format string or tag colour changed.
    void ContentChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    friend class NumiraColumns;
    friend class NumiraFrameClock;
    friend class NumiraCanvas;

    // Where the parts of the line go, from the columns' widths and the line's own.
    struct Placement
    {
        int ValueX = 0;
        int DecimalX = 0;
        int DimensionX = 0;
        // The value and dimension do not fit and are drawn cut, as one text.
        bool Cut = false;
        QRect Sparkline;
    };
    Placement placement() const;
    // Measures the value and the dimension and tells the columns.
    void measure() const;
    void storeValue(const QString &value) const;
    void paintStaleMark(QPainter &painter, const Placement &at, int baseline);
    // Paints the parts of the line that dirty reaches, in the line's coordinates,
    // on a painter whose clip keeps it within the line.
    void paintLine(QPainter &painter, const QRegion &dirty);
    // Repaints part of the line on screen: through the canvas when it paints the line.
    void updatePart(const QRegion &part);

    // Asks the frame clock for a paint; whole = false when only the value's
    // part of the line (its text, dimension, stale mark and plot) changed.
    void requestFrame(bool whole = true);
    // The frame has come: repaints what changed since the last one.
    void paintFrame();
    // Where each part of the line may leave ink: its text's room widened by the
    // font's largest overhang (and the plot's by its pen), the line's height.
    // A paint draws every part it reaches, so a part's pixels are only ever
    // replaced whole.
    struct Parts
    {
        QRect Lamp;
        QRect Caption;
        QRect Value; // the cut value and dimension, when cut
        QRect Dimension;
        QRect Sparkline;
    };
    Parts parts(const Placement &at) const;
    const QString &cutCaption() const;
    // The value is shaped once per value and font, and its glyphs drawn (or
    // copied, NumiraGlyphTiles) at every paint; the caption and the dimension,
    // painted seldom, keep no glyphs. The line shaped is valid until the next
    // shaping.
    QTextLine shape(QList<QGlyphRun> &glyphs, const QString &text) const;
    // The font the glyphs are shaped in: the line's, as a painter on the line has it.
    void layoutFontChanged();
    void fontChanged();
    void refreshColors();
    QRect tagRect() const;
    int captionWidth() const;
    QString fullValue() const;
    // The value, read from its source first when that changed.
    const QString &value() const;
    void paintSparkline(QPainter &painter, const QRect &area);

    TColor FTagColor;
    QString FFontName;
    int FFontSize;
    TColor FFontColor;
    TColor FBackgroundColor;
    mutable QString FStrValue;
    std::function<QString()> FValueSource;
    mutable bool FValueOutOfDate = false;
    QString FFormatString;
    QString FCaptionString;
    QString FDimension;
    int FLeftMargin;
    int FRightDivider;
    QString FTagName;

    // Drawing state derived from the properties, kept so a paint does no lookups.
    QFont FFont;
    QFontMetrics FMetrics;
    QFont FDrawnFont;
    QTextOption FTextOption;
    mutable qreal FGlyphAscent = 0;
    mutable QList<QGlyphRun> FValueGlyphs; // the value as drawn, pad blanks included
    quint64 FTileFont = 0;                 // the drawn font, as the glyph tiles know it
    int FSpaceWidth = 0;
    QColor FTagQColor;
    QColor FFontQColor;
    QColor FBackgroundQColor;
    bool FFramePending = false;
    int FFrameSlot = -1; // the frame clock's slice for this line
    bool FWholeFrame = true;
    // The value's parts as last painted: a new value clears them with its own.
    Parts FPainted;
    // How far a text's ink reaches left of its start and right of its advance.
    struct Overhang
    {
        int Left = 0;
        int Right = 0;
    };
    mutable Overhang FValueInk;
    mutable Overhang FDimensionInk;
    // The caption as cut for a width, its advance and its ink.
    mutable bool FShownCaptionValid = false;
    mutable int FShownCaptionFor = 0;
    mutable QString FShownCaption;
    mutable int FShownCaptionWidth = 0;
    mutable Overhang FCaptionInk;
    mutable int FDimensionWidth = -1;

    TColor FValueColor = clNone;
    QColor FValueQColor;
    bool FStale = false;
    bool FAlarmMarked = false;
    QString FExtraTip;
    SparklineSource FSparkline;

    NumiraColumns *FColumns = nullptr;
    NumiraCanvas *FCanvas = nullptr;
    bool FCanvasPaints = false; // the canvas paints the line on screen now
    // The value as drawn (pad blanks as figure spaces), where its decimal
    // separator is (-1: none), and this line's own widths.
    mutable QString FShownValue;
    mutable qsizetype FPointAt = -1;
    mutable NumiraColumnWidths FOwnWidths;
};

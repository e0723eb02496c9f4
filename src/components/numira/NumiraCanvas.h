#pragma once
// One widget that paints many value lines in one paint event. It lies over the
// lines, as large as their parent, and covers exactly the lines it paints (its
// mask); the lines stay the widgets that layout, tool tips and the mouse reach
// (the canvas lets every mouse event through), but no longer paint on screen
// themselves: a frame of theirs asks the canvas for their dirty parts, and one
// paint draws every dirty line with the line's own painting code.
//
// A line is painted by the canvas while it is visible, opaque (a background
// colour of its own) and in the canvas's font; any other line paints itself
// beneath, as without a canvas. Lines and canvas may be destroyed in any order.

#include <QRegion>
#include <QWidget>

#include <vector>

class TNumira;

class NumiraCanvas : public QWidget
{
    Q_OBJECT
public:
    // Covers parent, whose descendants the lines must be, and stays its size.
    explicit NumiraCanvas(QWidget *parent);
    ~NumiraCanvas() override;

    // How many lines it paints now.
    int paintedLineCount() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TNumira;

    void add(TNumira *line);
    void remove(TNumira *line);
    // Repaints part of line (in the line's coordinates).
    void updateLine(const TNumira *line, const QRegion &part);
    // Something that decides where lines are or which it paints changed: the
    // mask and the lines' places are taken again before the next paint.
    void placesChanged();
    void takePlaces();

    struct Place
    {
        QRect Rect;    // in the canvas's coordinates
        QPoint Origin; // the line's top left there
        TNumira *Line = nullptr;
    };
    std::vector<TNumira *> FLines;
    std::vector<Place> FPlaces; // the lines painted, by their top
    int FTallest = 0;
    bool FPlacesValid = false;
    bool FPlacesPosted = false;
    // The region's rectangles each line reached in one paint, kept for the next.
    std::vector<std::pair<size_t, QRect>> FReached;
};

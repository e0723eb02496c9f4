#pragma once
// The columns that the value lines of one panel share, so that their values line
// up on the decimal separator, their dimensions start at one x and their
// sparklines stand in one column, whatever the captions, formats and units.
//
// Each line reports the widths it needs: its value's part before the decimal
// separator, the part from the separator on, and its dimension. The columns are
// as wide as the widest of each; when one of them changes, the other lines paint
// again at their next frame. Lines and columns may be destroyed in any order.

#include <QObject>

#include <vector>

class TNumira;

struct NumiraColumnWidths
{
    int Integer = 0;
    int Fraction = 0;
    int Dimension = 0;

    friend bool operator==(const NumiraColumnWidths &, const NumiraColumnWidths &) = default;
};

class NumiraColumns : public QObject
{
    Q_OBJECT
public:
    explicit NumiraColumns(QObject *parent = nullptr);
    ~NumiraColumns() override;

    // The widest of each part over the lines that share the columns.
    NumiraColumnWidths widths() const { return FWidths; }
    int lineCount() const { return int(FLines.size()); }

private:
    friend class TNumira;

    void add(TNumira *line);
    void remove(TNumira *line);
    // A line's own widths changed from before to now.
    void changed(const TNumira *line, const NumiraColumnWidths &before, const NumiraColumnWidths &now);
    // The widest parts taken again from every line; the lines but changedLine
    // paint again when they moved.
    void recompute(const TNumira *changedLine = nullptr);
    void repaintAllBut(const TNumira *line);

    std::vector<TNumira *> FLines;
    NumiraColumnWidths FWidths;
};

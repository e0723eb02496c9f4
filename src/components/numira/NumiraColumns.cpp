/*
 * Keeps running maxima over the widths its lines report, so growth costs one comparison and only
 * the loss of a widest part costs a pass over the lines. Lines enter through add(), report through
 * changed() and leave through remove(). Whenever the maxima move, the lines affected are asked for
 * a new frame.
 */
#include "NumiraColumns.h"

#include "TNumira.h"

#include <algorithm>

namespace {

NumiraColumnWidths widest(const NumiraColumnWidths &a, const NumiraColumnWidths &b)
{
    return {std::max(a.Integer, b.Integer), std::max(a.Fraction, b.Fraction), std::max(a.Dimension, b.Dimension)};
}

} // namespace

NumiraColumns::NumiraColumns(QObject *parent)
    : QObject(parent)
{
}

NumiraColumns::~NumiraColumns()
{
    for (TNumira *line : FLines) {
        // Cleared before the request, so that whatever the frame leads to no longer finds these
        // columns.
        line->FColumns = nullptr;
        line->requestFrame();
    }
}

void NumiraColumns::add(TNumira *line)
{
    FLines.push_back(line);
    const NumiraColumnWidths now = widest(FWidths, line->FOwnWidths);
    if (now == FWidths)
        return;
    FWidths = now;
    repaintAllBut(line);
}

void NumiraColumns::remove(TNumira *line)
{
    std::erase(FLines, line);
    const NumiraColumnWidths &gone = line->FOwnWidths;
    // A line that merely ties for a widest part also gets here; if the widths come out the same,
    // nothing repaints.
    if (gone.Integer == FWidths.Integer || gone.Fraction == FWidths.Fraction || gone.Dimension == FWidths.Dimension)
        recompute();
}

void NumiraColumns::changed(const TNumira *line, const NumiraColumnWidths &before, const NumiraColumnWidths &now)
{
    // Only a line that held a widest part and got narrower needs a look at all lines.
    const bool shrank = (before.Integer == FWidths.Integer && now.Integer < before.Integer)
                        || (before.Fraction == FWidths.Fraction && now.Fraction < before.Fraction)
                        || (before.Dimension == FWidths.Dimension && now.Dimension < before.Dimension);
    if (shrank) {
        // This reads FOwnWidths, not now, so the line must have stored its new widths before
        // reporting them. With Integer parts 40 and 35, a drop from 40 to 30 leaves 35.
        recompute(line);
        return;
    }
    const NumiraColumnWidths grown = widest(FWidths, now);
    if (grown == FWidths)
        return;
    FWidths = grown;
    repaintAllBut(line);
}

void NumiraColumns::recompute(const TNumira *changedLine)
{
    const NumiraColumnWidths old = FWidths;
    FWidths = {};
    for (const TNumira *l : FLines)
        FWidths = widest(FWidths, l->FOwnWidths);
    if (!(FWidths == old))
        repaintAllBut(changedLine);
}

void NumiraColumns::repaintAllBut(const TNumira *line)
{
    for (TNumira *l : FLines) {
        if (l != line)
            l->requestFrame(false);
    }
}

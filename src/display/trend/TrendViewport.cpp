/*
 * Keeps a span and, while paused, a right edge; every move of the view goes through place, which
 * also ends following.
 */
#include "TrendViewport.h"

#include <algorithm>

void TrendViewport::setFullSpan(double ms)
{
    ms = std::max(ms, MinSpanMs);
    // A view of the whole trend time stays whole: 1000 of 1000 grows to 5000, while 400 of 1000
    // stays 400.
    if (FSpan == FFull || FSpan > ms)
        FSpan = ms;
    FFull = ms;
}

TimeRange TrendViewport::range(double now) const
{
    const double right = FFollowing ? now : FRight;
    return {right - FSpan, right};
}

void TrendViewport::zoom(double factor, double anchor, double now)
{
    const TimeRange r = range(now);
    const double span = std::clamp(r.span() * factor, MinSpanMs, FFull);
    // With 0 to 1000 shown, factor 0.5 at anchor 250 gives share 0.25 and span 500, so the view
    // becomes 125 to 625.
    const double share = r.span() > 0 ? std::clamp((anchor - r.Left) / r.span(), 0.0, 1.0) : 1.0;
    place(anchor - share * span, span, now);
}

void TrendViewport::pan(double ms, double now)
{
    const TimeRange r = range(now);
    place(r.Left + ms, r.span(), now);
}

void TrendViewport::pause(double now)
{
    FRight = range(now).Right;
    FFollowing = false;
}

void TrendViewport::follow()
{
    FFollowing = true;
}

void TrendViewport::reset()
{
    FSpan = FFull;
    FFollowing = true;
}

void TrendViewport::show(TimeRange range, double now)
{
    place(range.Left, std::clamp(range.span(), MinSpanMs, FFull), now);
}

void TrendViewport::place(double left, double span, double now)
{
    FSpan = span;
    // Within the trend time before now: [now - full, now].
    FRight = std::clamp(left + span, now - FFull + span, now);
    FFollowing = false;
}

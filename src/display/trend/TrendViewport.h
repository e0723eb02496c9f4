#pragma once
// The part of the time axis a trend plot shows, in milliseconds of wall time.
//
// It follows at first: the newest time is the right edge and the span is the
// whole trend time. Zooming and panning pause following, so the view stays where
// the user put it while time goes on; follow() brings the right edge back to now
// at the span chosen, reset() the whole trend time, following. The span stays
// between MinSpanMs and the trend time, and a zoom or pan keeps the view within
// the trend time before now.

#include <QtGlobal>

struct TimeRange
{
    double Left = 0;
    double Right = 0;
    double span() const { return Right - Left; }

    friend bool operator==(const TimeRange &, const TimeRange &) = default;
};

class TrendViewport
{
public:
    static constexpr double MinSpanMs = 200;

    // The trend time; a span wider than it, or the whole of the one before, takes it.
    void setFullSpan(double ms);
    double fullSpan() const { return FFull; }
    bool following() const { return FFollowing; }

    TimeRange range(double now) const;

    // factor < 1 zooms in, > 1 out; the time at anchor stays where it is on screen.
    void zoom(double factor, double anchor, double now);
    // Moves the view by ms (positive: to later times).
    void pan(double ms, double now);
    // Stops following where the view is now.
    void pause(double now);
    void follow();
    void reset();
    // Shows range (within the trend time before now), not following.
    void show(TimeRange range, double now);

private:
    void place(double left, double span, double now);

    double FFull = 1000;
    double FSpan = 1000;
    double FRight = 0; // while paused
    bool FFollowing = true;
};

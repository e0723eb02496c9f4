#pragma once
// The axes of a trend plot: round ticks for the value axis, the values a view
// of the time axis shows, and the time format that suits a span.

#include "LineLimits.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

// Ticks from Low to High, Step apart: Step is 1, 2 or 5 times a power of ten,
// Low and High are whole multiples of it. Step 0: the range was too wide to
// divide (two ticks, at Low and High).
struct AxisTicks
{
    double Low = 0;
    double High = 1;
    double Step = 0;
    // The digits after the decimal point that every tick needs.
    int Decimals = 0;

    friend bool operator==(const AxisTicks &, const AxisTicks &) = default;
};

// The fewest round ticks, at most MaxIntervals + 1, that cover low to high. A
// single value gets a small range around it; a non-finite bound gives 0 to 1.
inline constexpr int MaxTickIntervals = 6;
AxisTicks NiceTicks(double low, double high);

struct ValueRange
{
    double Low = 0;
    double High = 0;

    friend bool operator==(const ValueRange &, const ValueRange &) = default;
};

// The values of points (x ascending) drawn between left and right: those inside
// and the one still holding at left. None when nothing is drawn there.
std::optional<ValueRange> ShownValues(const QList<QPointF> &points, double left, double right);

// The value range to plot: the values, widened to the nearest limit on either
// side when it is no further from them than their own spread (at a single value,
// a tenth of it), so that a value nearing a limit shows the limit too. Without
// values, the limits; with neither, 0 to 1.
ValueRange PlotRange(const std::optional<ValueRange> &values, const LineLimits &limits);

// "HH:mm:ss", or with milliseconds for spans under ten seconds.
QString TimeAxisFormat(double spanMs);

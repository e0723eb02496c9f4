/*
 * Works out what the axes of a trend plot show. ShownValues finds the values in a time window,
 * PlotRange widens them towards close limits, and NiceTicks rounds a range outward to tick marks.
 * Each result depends on the arguments alone; no state is kept between calls.
 */
#include "TrendAxis.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Against 0.30000000000000004 / 0.1 landing just above 3.
constexpr double Slack = 1e-9;

// A limit equal to value counts, so a range that already ends on a limit is not widened to the
// next one.
std::optional<double> nearestAbove(const LineLimits &l, double value)
{
    std::optional<double> best;
    for (const std::optional<double> &limit : {l.LowAlarm, l.LowWarning, l.HighWarning, l.HighAlarm})
        if (limit && *limit >= value && (!best || *limit < *best))
            best = limit;
    return best;
}

std::optional<double> nearestBelow(const LineLimits &l, double value)
{
    std::optional<double> best;
    for (const std::optional<double> &limit : {l.LowAlarm, l.LowWarning, l.HighWarning, l.HighAlarm})
        if (limit && *limit <= value && (!best || *limit > *best))
            best = limit;
    return best;
}

} // namespace

AxisTicks NiceTicks(double low, double high)
{
    if (!std::isfinite(low) || !std::isfinite(high))
        return AxisTicks();
    if (low > high)
        std::swap(low, high);
    if (low == high) {
        const double half = low == 0 ? 0.5 : std::abs(low) * 0.01;
        low -= half;
        high += half;
    }
    const double span = high - low;
    if (!std::isfinite(span) || span <= std::numeric_limits<double>::min())
        return {low, high, 0, 0};
    // For 0 to 10 the magnitude is 1: step 1 needs ten intervals, step 2 only five, so 2 is taken.
    const double magnitude = std::pow(10.0, std::floor(std::log10(span / MaxTickIntervals)));
    // Rounding both ends outward can add an interval, hence factors above 10: 5 to 64 at step 10
    // runs from 0 to 70, seven intervals, so step 20 is taken.
    for (const double factor : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0}) {
        const double step = factor * magnitude;
        const double first = std::floor(low / step + Slack);
        const double last = std::ceil(high / step - Slack);
        if (last - first > MaxTickIntervals)
            continue;
        // Step 0.2 has a logarithm of about -0.7, floored to -1, so one decimal; steps of 1 and
        // more clamp to 0.
        const int decimals = std::clamp(int(-std::floor(std::log10(step) + Slack)), 0, 17);
        const AxisTicks t{first * step, last * step, step, decimals};
        if (!std::isfinite(t.Low) || !std::isfinite(t.High))
            break;
        return t;
    }
    return {low, high, 0, 0};
}

std::optional<ValueRange> ShownValues(const QList<QPointF> &points, double left, double right)
{
    std::optional<ValueRange> r;
    const auto take = [&r](double y) {
        r = r ? ValueRange{std::min(r->Low, y), std::max(r->High, y)} : ValueRange{y, y};
    };
    // The first point at or after left; the one before it still holds at left.
    const auto from = std::lower_bound(points.begin(), points.end(), left,
                                       [](const QPointF &p, double x) { return p.x() < x; });
    // A point exactly at left takes over there, so the one before it no longer counts.
    if (from != points.begin() && (from == points.end() || from->x() > left))
        take(std::prev(from)->y());
    for (auto p = from; p != points.end() && p->x() <= right; ++p)
        take(p->y());
    return r;
}

ValueRange PlotRange(const std::optional<ValueRange> &values, const LineLimits &limits)
{
    if (!values) {
        std::optional<ValueRange> r;
        for (const std::optional<double> &limit :
             {limits.LowAlarm, limits.LowWarning, limits.HighWarning, limits.HighAlarm})
            if (limit)
                r = r ? ValueRange{std::min(r->Low, *limit), std::max(r->High, *limit)} : ValueRange{*limit, *limit};
        return r.value_or(ValueRange{0, 1});
    }
    ValueRange r = *values;
    // Values 40 to 50 have a spread of 10: a limit at 58 is taken in, one at 61 is not.
    const double spread = r.High > r.Low ? r.High - r.Low : std::abs(r.High) * 0.1;
    if (const std::optional<double> above = nearestAbove(limits, r.High); above && *above - r.High <= spread)
        r.High = *above;
    if (const std::optional<double> below = nearestBelow(limits, r.Low); below && r.Low - *below <= spread)
        r.Low = *below;
    return r;
}

QString TimeAxisFormat(double spanMs)
{
    return spanMs < 10'000 ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss");
}

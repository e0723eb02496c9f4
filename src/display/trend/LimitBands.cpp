/*
 * Turns the optional limits into bands through one clipping helper; where an alarm limit is unset,
 * the warning band runs to the edge of the view.
 */
#include "LimitBands.h"

#include <algorithm>
#include <optional>

std::vector<LimitBand> LimitBands(const LineLimits &limits, double low, double high)
{
    std::vector<LimitBand> bands;
    const auto add = [&](bool alarm, double from, double to) {
        from = std::max(from, low);
        to = std::min(to, high);
        // A limit exactly on the edge leaves from equal to to, hence no band.
        if (from < to)
            bands.push_back({alarm, from, to});
    };
    if (limits.LowAlarm)
        add(true, low, *limits.LowAlarm);
    if (limits.LowWarning)
        add(false, limits.LowAlarm.value_or(low), *limits.LowWarning);
    if (limits.HighWarning)
        add(false, *limits.HighWarning, limits.HighAlarm.value_or(high));
    if (limits.HighAlarm)
        add(true, *limits.HighAlarm, high);
    return bands;
}

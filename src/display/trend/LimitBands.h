#pragma once
// What a trend plot shows of a line's limits: a band beyond each warning limit up
// to its alarm limit, a band beyond each alarm limit, both cut to the values the
// value axis shows.

#include "LineLimits.h"

#include <vector>

struct LimitBand
{
    bool Alarm = false;
    double Low = 0;
    double High = 0;

    friend bool operator==(const LimitBand &, const LimitBand &) = default;
};

// The most bands LimitBands gives: one beyond each of the four limits.
inline constexpr int MaxLimitBands = 4;

// The bands of limits between low and high, bottom up; a band that would be
// empty there is left out.
std::vector<LimitBand> LimitBands(const LineLimits &limits, double low, double high);

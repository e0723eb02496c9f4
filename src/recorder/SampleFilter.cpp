/*
 * Compares each value with the last one kept, not the last one received, so a slow drift still
 * gets through once it adds up.
 */
#include "SampleFilter.h"

#include <cmath>

bool SampleFilter::keep(const LineMode &mode, qint64 time, const std::optional<double> &number, const QString &value)
{
    bool kept = !FHas;
    if (!kept) {
        switch (mode.kind) {
        case LineMode::Kind::All:
            kept = true;
            break;
        case LineMode::Kind::Deadband:
            // With a deadband of 0.5 and 10.0 kept, 10.4 is dropped and 10.6 kept. Without two
            // numbers to compare, any change of text counts.
            if (number && FNumber)
                kept = std::fabs(*number - *FNumber) > mode.deadband;
            else
                kept = number.has_value() != FNumber.has_value() || value != FValue;
            break;
        case LineMode::Kind::Interval:
            // A clock set back starts a new interval rather than silencing the line.
            kept = time - FTime >= mode.intervalMs * 1000 || time < FTime;
            break;
        }
    }
    if (kept) {
        FHas = true;
        FTime = time;
        FNumber = number;
        if (mode.kind == LineMode::Kind::Deadband)
            FValue = value;
    }
    return kept;
}

#pragma once
// The per-line compression: which received values a line's mode keeps. Runs on
// the GUI thread before a value is queued, so what a mode drops costs no queue
// room and no disk.

#include "RecorderSettings.h"

#include <QString>

#include <optional>

class SampleFilter
{
public:
    // Whether the value at time (µs) is kept under mode; a kept value becomes
    // the one the next is compared with. number: the value read as a number
    // (only Deadband looks at it).
    bool keep(const LineMode &mode, qint64 time, const std::optional<double> &number, const QString &value);
    // Forgets the last kept value: the next is kept whatever it is.
    void reset() { FHas = false; }

private:
    bool FHas = false;
    qint64 FTime = 0;
    std::optional<double> FNumber;
    QString FValue;
};

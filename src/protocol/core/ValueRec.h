#pragma once
// One received command parameter, exactly as it arrived (no trimming, case kept).

#include <QString>

struct ValueRec
{
    QString Name;
    QString Value;

    friend bool operator==(const ValueRec &, const ValueRec &) = default;
};

#pragma once
// The number conventions of the default QLocale, read once and kept until the
// default locale changes. Formatting and reading run per received value, and
// QLocale hands its separators out as freshly built strings.

#include <QLocale>
#include <QString>

struct NumberLocale
{
    QLocale Locale;
    QString DecimalPoint;
    QString GroupSeparator;
    QString CurrencySymbol;
    int CurrencyDigits = 2; // decimals of the currency format
};

// The conventions of QLocale() as it is now (per thread; cheap when unchanged).
const NumberLocale &CurrentNumberLocale();

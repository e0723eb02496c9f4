#pragma once
// Decimal separators between the wire, which always uses ".", and the value
// lines, which use the default QLocale's separator.

#include <QString>

// For answers: every occurrence of the locale's decimal separator becomes ".".
// Where the locale's group separator is ".", group separators are left out first
// ("1.234.567,89" answers "1234567.89"); other group separators stay.
QString DecimalToWire(QString text);

// For received values: every "." and then every "," becomes the locale's
// decimal separator, so both "3.5" and "3,5" read as a number in any locale.
QString DecimalFromWire(QStringView text);
// The same written into into, whose room is used again when it holds it alone.
void DecimalFromWire(QStringView text, QString &into);

#pragma once
// Decimal separators between the wire, which always uses ".", and the value
// lines, which use the default QLocale's separator.

#include <QString>

// For answers: every occurrence of the locale's decimal separator becomes ".".
QString DecimalToWire(QString text);

// For received values: every "." and then every "," becomes the locale's
// decimal separator, so both "3.5" and "3,5" read as a number in any locale.
QString DecimalFromWire(QString text);

#pragma once
// Decimal separators between the wire, which always uses ".", and the value
// lines, which use the default QLocale's separator. Only a value that reads as
// a number has its separators turned; any other text is kept as sent.

#include <QString>

// Whether text reads as a number: optional blanks (spaces, tabs), an optional
// sign, ASCII digits with at most one decimal separator ("." or "," or the
// locale's; digits before or after it, at least one in all), an optional
// exponent ("E" or "e", optional sign, at least one digit), optional blanks.
// The form ReadNumber reads once the separator is the locale's, whatever the
// magnitude.
bool ReadsAsDecimalNumber(QStringView text);

// For the text of a number as a line shows it (answers): every occurrence of
// the locale's decimal separator becomes ".". Where the locale's group separator
// is ".", group separators are left out first ("1.234.567,89" answers
// "1234567.89"); other group separators stay.
QString DecimalToWire(QString text);

// For received values: a text that reads as a number has every "." and "," made
// the locale's decimal separator, so both "3.5" and "3,5" read as a number in
// any locale; any other text is the same text.
QString DecimalFromWire(QStringView text);
// The same written into into, whose room is used again when it holds it alone;
// true when text reads as a number.
bool DecimalFromWire(QStringView text, QString &into);

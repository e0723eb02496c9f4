#pragma once
// The format routine of the value lines: one format string applied to one
// argument, a number or a text.
//
// Syntax. Characters other than "%" are copied; "%%" gives "%". A specifier is
//   "%" [index ":"] ["-"] [width] ["." precision] type
// index, width and precision are decimal digits (at most 1000); a "." needs at
// least one digit after it. The width pads with blanks on the left, on the
// right with "-". Type letters are read in either case.
//
// Arguments. There is one argument, index 0. A specifier without an index takes
// the argument after the one the previous specifier took, so "%f%f" and "%1:f"
// fail while "%0:f/%0:f" prints the number twice.
//
// Number types (FormatFloat), separators and currency from the default QLocale:
//   e  scientific: a mantissa of `precision` significant digits (default 15; 0
//      counts as 1), one digit before the decimal separator, then "E", the sign
//      ("+" or "-") and at least three exponent digits: 1234.5 with "%.3e" gives
//      "1.23E+003".
//   f  fixed, `precision` decimals (default 2): 3.14159 with "%6.2f" gives
//      "  3.14" (or "  3,14").
//   g  general, `precision` significant digits (default 15; 0 counts as 1):
//      fixed when the decimal exponent X after rounding satisfies -4 <= X <
//      precision, otherwise the e form; trailing zeros of the fraction and a bare
//      decimal separator are removed: "3.14159", "1E+020", "1.5E-005".
//   n  like f with thousands separators every three integer digits.
//   m  the locale's currency form (symbol, its placement, the negative pattern
//      and the group separators as QLocale::toCurrencyString gives them);
//      `precision` decimals, by default the currency's own number of decimals:
//      en_US "$1,234.50" and "($1,234.50)", de_DE "1.234,50 €" (no-break space).
//   d, i  the number rounded to an integer (as "%.0f" rounds it), signed 64
//      bits; u the same, unsigned 64 bits; x hexadecimal of the unsigned
//      integer, its digits in the letter's case ("%x" gives "ff", "%X" "FF").
//      `precision` is the least number of digits, zeros in front ("%.3d" of 7
//      gives "007"); no separators, no sign on zero. A rounded number beyond the
//      type (2^63 for d, a negative one for u and x, INF, NAN) is ValueOutOfRange.
// Rounding works on the shortest decimal form that reads back as the same
// double, half away from zero: 2.675 with "%.2f" gives "2.68", 2.5 with "%.0f"
// gives "3", like the value that was sent; digits beyond those 17 are zeros.
// Money rounds the same way. Infinite and NaN values give "INF", "-INF", "NAN".
// A negative value that rounds to zero keeps its sign ("-0.00").
//
// Text type (FormatText): s copies the text, at most `precision` characters (a
// surrogate pair is never split).
//
// Every other type letter for the argument given (p, or s on a number; e f g n
// m d i u x on a text) is ArgumentType; any other character is Malformed.
// Nothing is thrown.

#include "FormatResult.h"

#include <QString>
#include <QStringView>

FormatResult FormatFloat(QStringView format, double value);
FormatResult FormatText(QStringView format, QStringView value);

#pragma once
// Reading a value text as a number.

#include <QStringView>

#include <optional>

// The number in text, or nothing when text is not one. Accepted: optional
// blanks (spaces, tabs), an optional sign, ASCII digits with at most one decimal
// separator of the default QLocale (digits before or after it, at least one in
// all), an optional exponent ("E" or "e", optional sign, at least one digit),
// optional blanks. No group separators. A magnitude beyond the double range is
// not a number; one too small for it reads as zero. So "  3.14", the "%6.2f"
// form of 3.14159, reads back as 3.14 and formats to the same text again.
std::optional<double> ReadNumber(QStringView text);

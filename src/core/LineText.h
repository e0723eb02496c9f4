#pragma once
// The text a line shows for a received value (already in the locale's decimal
// separator): the number through the line's format, else the text through it,
// else the text as it came.

#include <QString>

#include <optional>

QString LineText(const QString &format, const QString &value);
// As above, with the value already read as a number (nothing: it is none).
QString LineText(const QString &format, const QString &value, const std::optional<double> &number);

/*
 * Picks the displayed text by falling back step by step: a format that rejects the number is still
 * tried on the text, and an empty format skips number parsing.
 */
#include "LineText.h"

#include "ReadNumber.h"
#include "ValueFormat.h"

QString LineText(const QString &format, const QString &value)
{
    return format.isEmpty() ? value : LineText(format, value, ReadNumber(value));
}

QString LineText(const QString &format, const QString &value, const std::optional<double> &number)
{
    if (format.isEmpty())
        return value;
    if (number) {
        if (FormatResult r = FormatFloat(format, *number))
            return r.Text;
    }
    if (FormatResult r = FormatText(format, value))
        return r.Text;
    return value;
}

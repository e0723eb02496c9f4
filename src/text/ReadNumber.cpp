#include "ReadNumber.h"

#include "NumberLocale.h"

#include <QVarLengthArray>

#include <charconv>
#include <system_error>

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}
bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

} // namespace

std::optional<double> ReadNumber(QStringView text)
{
    const QString &decimal = CurrentNumberLocale().DecimalPoint;
    const qsizetype n = text.size();
    // The ASCII spelling std::from_chars reads: [-]digits[.digits][e[-]digits].
    QVarLengthArray<char, 64> ascii;
    qsizetype i = 0;
    while (i < n && isBlank(text[i]))
        ++i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        if (text[i] == QLatin1Char('-'))
            ascii.append('-');
        ++i;
    }
    qsizetype mantissaDigits = 0;
    // Where the first significant digit stands relative to the decimal separator;
    // it tells an underflow from an overflow below.
    qsizetype leadingExponent = 0;
    bool seenSeparator = false;
    bool seenSignificant = false;
    while (i < n) {
        if (isDigit(text[i])) {
            const char c = char(text[i].unicode());
            ascii.append(c);
            ++mantissaDigits;
            if (c != '0')
                seenSignificant = true;
            if (!seenSeparator && seenSignificant)
                ++leadingExponent;
            else if (seenSeparator && !seenSignificant)
                --leadingExponent;
            ++i;
        } else if (!seenSeparator && text.sliced(i).startsWith(decimal)) {
            ascii.append('.');
            seenSeparator = true;
            i += decimal.size();
        } else {
            break;
        }
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    qsizetype exponentValue = 0;
    bool negativeExponent = false;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ascii.append('e');
        ++i;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
            negativeExponent = text[i] == QLatin1Char('-');
            if (negativeExponent)
                ascii.append('-');
            ++i;
        }
        const qsizetype start = i;
        for (; i < n && isDigit(text[i]); ++i) {
            ascii.append(char(text[i].unicode()));
            if (exponentValue < 100000)
                exponentValue = exponentValue * 10 + (text[i].unicode() - u'0');
        }
        if (i == start)
            return std::nullopt;
    }
    while (i < n && isBlank(text[i]))
        ++i;
    if (i != n)
        return std::nullopt;

    double value = 0;
    const auto [end, ec] = std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), value);
    if (ec == std::errc::result_out_of_range) {
        const qsizetype magnitude = leadingExponent + (negativeExponent ? -exponentValue : exponentValue);
        if (magnitude > 0)
            return std::nullopt;
        return ascii[0] == '-' ? -0.0 : 0.0;
    }
    if (ec != std::errc() || end != ascii.constData() + ascii.size())
        return std::nullopt;
    return value;
}

#include "ValueFormat.h"

#include "NumberLocale.h"

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kMaxField = 1000;
// Fixed notation of the largest double (309 digits) with kMaxField decimals.
constexpr int kNumberBuffer = 1400;

struct Specifier
{
    int index = -1;
    bool left = false;
    int width = 0;
    int precision = -1;
    char16_t type = 0;  // lower case
    bool upper = false; // the letter was upper case: "%X" writes upper-case hex digits
};

// An argument is either a number or a text.
struct Argument
{
    const double *number;
    QStringView text;
};

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Reads a run of digits at pos. -1: none; -2: above kMaxField.
int readField(QStringView f, qsizetype &pos)
{
    if (pos >= f.size() || !isDigit(f[pos]))
        return -1;
    int value = 0;
    bool tooLarge = false;
    for (; pos < f.size() && isDigit(f[pos]); ++pos) {
        if (!tooLarge)
            value = value * 10 + (f[pos].unicode() - u'0');
        if (value > kMaxField)
            tooLarge = true;
    }
    return tooLarge ? -2 : value;
}

// Parses the specifier after its "%"; pos ends past the type letter.
FormatError parseSpecifier(QStringView f, qsizetype &pos, Specifier &specifier)
{
    int n = readField(f, pos);
    if (n == -2)
        return FormatError::OutOfRange;
    if (n >= 0 && pos < f.size() && f[pos] == QLatin1Char(':')) {
        specifier.index = n;
        ++pos;
        n = -1;
    }
    if (n < 0) {
        if (pos < f.size() && f[pos] == QLatin1Char('-')) {
            specifier.left = true;
            ++pos;
        }
        n = readField(f, pos);
        if (n == -2)
            return FormatError::OutOfRange;
    }
    specifier.width = std::max(n, 0);
    if (pos < f.size() && f[pos] == QLatin1Char('.')) {
        ++pos;
        specifier.precision = readField(f, pos);
        if (specifier.precision == -2)
            return FormatError::OutOfRange;
        if (specifier.precision < 0)
            return FormatError::Malformed;
    }
    if (pos >= f.size())
        return FormatError::Malformed;
    specifier.type = QChar::toLower(f[pos].unicode());
    specifier.upper = specifier.type != f[pos].unicode();
    ++pos;
    return FormatError::None;
}

bool isIntegerType(char16_t t)
{
    return t == u'd' || t == u'i' || t == u'u' || t == u'x';
}
bool isNumberType(char16_t t)
{
    return t == u'e' || t == u'f' || t == u'g' || t == u'n' || t == u'm' || isIntegerType(t);
}
bool isOtherKnownType(char16_t t)
{
    return t == u'p' || t == u's';
}

// A finite double as its shortest round-trip decimal digits: the value is
// Digits[0] "." Digits[1..Count) times ten to Exponent. Zero has Count 0.
// Rounding works on these digits, half away from zero, so a value shows as the
// decimal that was typed (2.675 with two decimals gives 2.68, 2.5 with none 3),
// not as the nearest binary fraction's expansion.
struct Decimal
{
    bool Negative = false;
    int Count = 0;
    int Exponent = 0;
    char Digits[24] = {};
};

Decimal toDecimal(double v)
{
    Decimal d;
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const char *p = buf;
    if (*p == '-') {
        d.Negative = true;
        ++p;
    }
    for (; p != r.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            d.Digits[d.Count++] = *p;
    }
    if (p != r.ptr)
        std::from_chars(p + (p[1] == '+' ? 2 : 1), r.ptr, d.Exponent);
    while (d.Count > 0 && d.Digits[d.Count - 1] == '0')
        --d.Count;
    if (d.Count == 0)
        d.Exponent = 0;
    return d;
}

// Keeps the first `keep` significant digits, rounding half away from zero.
void roundTo(Decimal &d, int keep)
{
    if (keep >= d.Count)
        return;
    const bool up = keep >= 0 && d.Digits[keep] >= '5';
    d.Count = std::max(keep, 0);
    if (up) {
        int i = d.Count - 1;
        while (i >= 0 && d.Digits[i] == '9')
            --i;
        if (i < 0) {
            d.Digits[0] = '1';
            d.Count = 1;
            ++d.Exponent;
        } else {
            ++d.Digits[i];
            d.Count = i + 1;
        }
    }
    while (d.Count > 0 && d.Digits[d.Count - 1] == '0')
        --d.Count;
    if (d.Count == 0)
        d.Exponent = 0;
}

char digitAt(const Decimal &d, int i)
{
    return i >= 0 && i < d.Count ? d.Digits[i] : '0';
}

// [-]digits[.digits] with exactly `decimals` decimals; d already rounded to them.
char *writeFixed(char *out, const Decimal &d, int decimals)
{
    if (d.Negative)
        *out++ = '-';
    const int intDigits = d.Exponent >= 0 && d.Count > 0 ? d.Exponent + 1 : 1;
    // Position i counts from the first integer digit; digit i of the number is
    // significant digit i - (intDigits - 1 - Exponent).
    const int shift = intDigits - 1 - d.Exponent;
    for (int i = 0; i < intDigits + decimals; ++i) {
        if (i == intDigits)
            *out++ = '.';
        *out++ = digitAt(d, i - shift);
    }
    return out;
}

// [-]d[.ddd]E(+|-)ddd with `significant` mantissa digits.
char *writeScientific(char *out, const Decimal &d, int significant)
{
    if (d.Negative)
        *out++ = '-';
    for (int i = 0; i < significant; ++i) {
        if (i == 1)
            *out++ = '.';
        *out++ = digitAt(d, i);
    }
    *out++ = 'E';
    *out++ = d.Exponent < 0 ? '-' : '+';
    char exponent[8];
    const auto r = std::to_chars(exponent, exponent + sizeof exponent, std::abs(d.Exponent));
    for (auto n = r.ptr - exponent; n < 3; ++n)
        *out++ = '0';
    return std::copy(exponent, r.ptr, out);
}

// The ASCII form of a finite number: [-]digits[.digits][E(+|-)ddd].
char *numberChars(char *buf, double v, char16_t type, int precision)
{
    Decimal d = toDecimal(v);
    switch (type) {
    case u'e': {
        const int p = precision < 0 ? 15 : std::max(precision, 1);
        roundTo(d, p);
        return writeScientific(buf, d, p);
    }
    case u'g': {
        const int p = precision < 0 ? 15 : std::max(precision, 1);
        roundTo(d, p);
        // Trailing zeros are dropped, so only the digits left are written.
        if (d.Exponent >= -4 && d.Exponent < p)
            return writeFixed(buf, d, std::max(d.Count - 1 - d.Exponent, 0));
        return writeScientific(buf, d, std::max(d.Count, 1));
    }
    default: { // f, n
        const int decimals = precision < 0 ? 2 : precision;
        roundTo(d, d.Exponent + 1 + decimals);
        return writeFixed(buf, d, decimals);
    }
    }
}

// v rounded to `decimals` decimals by the rule above, as the nearest double.
double roundedValue(double v, int decimals)
{
    Decimal d = toDecimal(v);
    roundTo(d, d.Exponent + 1 + decimals);
    char buf[kNumberBuffer];
    char *end = writeFixed(buf, d, std::min(decimals, 400));
    double r = 0;
    std::from_chars(buf, end, r);
    return r;
}

// Appends the ASCII number with the locale's decimal separator and, when asked,
// its group separator between thousands; gathered in a buffer and appended at
// once, as this runs for every value shown.
void appendLocalized(QString &out, const char *s, const char *end, bool group, const NumberLocale &loc)
{
    QVarLengthArray<QChar, 64> text;
    if (s != end && *s == '-')
        text.append(QLatin1Char(*s++));
    const char *intEnd = std::find_if(s, end, [](char c) { return c < '0' || c > '9'; });
    const auto intDigits = intEnd - s;
    for (auto k = 0; k < intDigits; ++k) {
        if (group && k > 0 && (intDigits - k) % 3 == 0)
            text.append(loc.GroupSeparator.constData(), loc.GroupSeparator.size());
        text.append(QLatin1Char(s[k]));
    }
    for (const char *p = intEnd; p != end; ++p) {
        if (*p == '.')
            text.append(loc.DecimalPoint.constData(), loc.DecimalPoint.size());
        else
            text.append(QLatin1Char(*p));
    }
    out.append(text.constData(), text.size());
}

// 2^63 and 2^64, exactly.
constexpr double kSignedEnd = 9223372036854775808.0;
constexpr double kUnsignedEnd = 18446744073709551616.0;

// d, i: signed 64 bits; u, x: unsigned 64 bits. v is rounded to an integer as
// "%.0f" rounds it; false when that does not fit the type (NaN and INF never do).
bool appendInteger(QString &out, double v, const Specifier &specifier)
{
    const bool isSigned = specifier.type == u'd' || specifier.type == u'i';
    // Anything this large is out of range however it rounds; the check spares
    // rounding a number of hundreds of digits.
    if (!(std::abs(v) < kUnsignedEnd))
        return false;
    const double r = roundedValue(v, 0);
    if (isSigned ? !(r >= -kSignedEnd && r < kSignedEnd) : !(r > -1 && r < kUnsignedEnd))
        return false;
    char digits[24];
    const bool negative = r < 0;
    const unsigned long long magnitude = negative ? 0ULL - (unsigned long long)(long long)r : (unsigned long long)r;
    const int base = specifier.type == u'x' ? 16 : 10;
    char *end = std::to_chars(digits, digits + sizeof digits, magnitude, base).ptr;
    if (specifier.upper)
        std::transform(digits, end, digits, [](char c) { return c >= 'a' && c <= 'f' ? char(c - 'a' + 'A') : c; });
    if (negative)
        out.append(QLatin1Char('-'));
    for (auto n = end - digits; n < specifier.precision; ++n)
        out.append(QLatin1Char('0'));
    out.append(QLatin1StringView(digits, end - digits));
    return true;
}

void appendNumber(QString &out, double v, const Specifier &specifier)
{
    if (!std::isfinite(v)) {
        out.append(std::isnan(v) ? QLatin1String("NAN") : v < 0 ? QLatin1String("-INF") : QLatin1String("INF"));
        return;
    }
    const NumberLocale &loc = CurrentNumberLocale();
    if (specifier.type == u'm') {
        // Rounded here first so money rounds like the other types.
        const int decimals = specifier.precision < 0 ? loc.CurrencyDigits : specifier.precision;
        out.append(loc.Locale.toCurrencyString(roundedValue(v, decimals), loc.CurrencySymbol, decimals));
        return;
    }
    char buf[kNumberBuffer];
    const char *end = numberChars(buf, v, specifier.type, specifier.precision);
    appendLocalized(out, buf, end, specifier.type == u'n', loc);
}

void appendText(QString &out, QStringView text, int precision)
{
    if (precision >= 0 && text.size() > precision) {
        qsizetype n = precision;
        if (n > 0 && text[n - 1].isHighSurrogate() && text[n].isLowSurrogate())
            --n;
        text = text.first(n);
    }
    out.append(text);
}

// Pads [start, end of out) to the width, on the side the specifier asks for.
void pad(QString &out, qsizetype start, const Specifier &specifier)
{
    const qsizetype missing = specifier.width - (out.size() - start);
    if (missing <= 0)
        return;
    const qsizetype bodyEnd = out.size();
    out.resize(bodyEnd + missing, QLatin1Char(' '));
    if (!specifier.left)
        std::rotate(out.begin() + start, out.begin() + bodyEnd, out.end());
}

FormatResult apply(QStringView format, Argument arg)
{
    FormatResult result;
    QString &out = result.Text;
    out.reserve(format.size() + 24);
    int nextArgument = 0;
    qsizetype pos = 0;
    const qsizetype n = format.size();
    while (pos < n) {
        const qsizetype percent = format.indexOf(QLatin1Char('%'), pos);
        if (percent < 0) {
            out.append(format.sliced(pos));
            break;
        }
        out.append(format.sliced(pos, percent - pos));
        pos = percent + 1;
        if (pos < n && format[pos] == QLatin1Char('%')) {
            out.append(QLatin1Char('%'));
            ++pos;
            continue;
        }
        Specifier specifier;
        FormatError error = parseSpecifier(format, pos, specifier);
        if (error == FormatError::None) {
            const int index = specifier.index >= 0 ? specifier.index : nextArgument;
            nextArgument = index + 1;
            const bool isNumber = arg.number != nullptr;
            if (index != 0)
                error = FormatError::MissingArgument;
            else if (isNumber ? isNumberType(specifier.type) : specifier.type == u's')
                error = FormatError::None;
            else if (isNumberType(specifier.type) || isOtherKnownType(specifier.type))
                error = FormatError::ArgumentType;
            else
                error = FormatError::Malformed;
        }
        const qsizetype start = out.size();
        if (error == FormatError::None) {
            if (!arg.number)
                appendText(out, arg.text, specifier.precision);
            else if (!isIntegerType(specifier.type))
                appendNumber(out, *arg.number, specifier);
            else if (!appendInteger(out, *arg.number, specifier))
                error = FormatError::ValueOutOfRange;
        }
        if (error != FormatError::None) {
            result.Text.clear();
            result.Error = error;
            result.Position = percent;
            return result;
        }
        pad(out, start, specifier);
    }
    return result;
}

} // namespace

FormatResult FormatFloat(QStringView format, double value)
{
    return apply(format, {&value, {}});
}

FormatResult FormatText(QStringView format, QStringView value)
{
    return apply(format, {nullptr, value});
}

/*
 * Formats one number or one text through a format string of literal text and percent specifiers.
 * Both entry points wrap their value in an Argument and hand it to apply, which copies the literal
 * stretches, has parseSpec read each specifier, checks it against the argument, appends the
 * converted value and pads it. Finite numbers other than currency are first written as ASCII into
 * a stack buffer and then given the current locale's separators. The first bad specifier ends the
 * run with an error and its position, and the text gathered so far is dropped.
 */
#include "ValueFormat.h"

#include "NumberLocale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr int kMaxField = 1000;
// Fixed notation of the largest double (309 digits) with kMaxField decimals.
constexpr int kNumberBuffer = 1400;

// In index and precision, -1 means the format gave none, which differs from an explicit 0; a
// missing width is simply 0.
struct Spec {
    int index = -1;
    bool left = false;
    int width = 0;
    int precision = -1;
    char16_t type = 0;
};

// An argument is either a number or a text.
struct Argument {
    // Null marks a text. Otherwise it points at FormatFloat's own parameter, so an Argument must
    // not outlive that call.
    const double *number;
    QStringView text;
};

bool isDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// Reads a run of digits at pos. -1: none; -2: above kMaxField.
int readField(QStringView f, qsizetype &pos)
{
    if (pos >= f.size() || !isDigit(f[pos]))
        return -1;
    int value = 0;
    bool tooLarge = false;
    for (; pos < f.size() && isDigit(f[pos]); ++pos) {
        // Past the limit, digits are still consumed but no longer added, so a long run cannot
        // overflow: value peaks at 10009, from 1000 and one more 9.
        if (!tooLarge)
            value = value * 10 + (f[pos].unicode() - u'0');
        if (value > kMaxField)
            tooLarge = true;
    }
    return tooLarge ? -2 : value;
}

// Parses the specifier after its "%"; pos ends past the type letter.
FormatError parseSpec(QStringView f, qsizetype &pos, Spec &spec)
{
    // Leading digits may be an index or a width, and only a following ':' tells which: "%0:8.2f"
    // has index 0 and width 8, "%8.2f" just width 8.
    int n = readField(f, pos);
    if (n == -2)
        return FormatError::OutOfRange;
    if (n >= 0 && pos < f.size() && f[pos] == QLatin1Char(':')) {
        spec.index = n;
        ++pos;
        n = -1;
    }
    if (n < 0) {
        if (pos < f.size() && f[pos] == QLatin1Char('-')) {
            spec.left = true;
            ++pos;
        }
        n = readField(f, pos);
        if (n == -2)
            return FormatError::OutOfRange;
    }
    spec.width = std::max(n, 0);
    if (pos < f.size() && f[pos] == QLatin1Char('.')) {
        ++pos;
        spec.precision = readField(f, pos);
        if (spec.precision == -2)
            return FormatError::OutOfRange;
        if (spec.precision < 0)
            return FormatError::Malformed;
    }
    if (pos >= f.size())
        return FormatError::Malformed;
    spec.type = QChar::toLower(f[pos].unicode());
    ++pos;
    return FormatError::None;
}

bool isNumberType(char16_t t) { return t == u'e' || t == u'f' || t == u'g' || t == u'n' || t == u'm'; }
bool isOtherKnownType(char16_t t) { return t == u'd' || t == u'u' || t == u'x' || t == u'p' || t == u's'; }

// Rewrites to_chars' exponent ("e+05") as "E+005" in place; returns the new end.
char *widenExponent(char *begin, char *end)
{
    char *e = std::find(begin, end, 'e');
    if (e == end)
        return end;
    *e = 'E';
    char *digits = e + 2; // past the sign, which to_chars always writes
    const auto count = end - digits;
    if (count >= 3)
        return end;
    // For "1e+05" count is 2, so the digits move one place and a zero fills the gap, giving
    // "1E+005". The ranges can overlap, hence memmove.
    const auto shift = 3 - count;
    std::memmove(digits + shift, digits, size_t(count));
    std::fill(digits, digits + shift, '0');
    return end + shift;
}

// Drops trailing zeros of a fraction in [begin, end), and a bare '.'.
char *stripFraction(char *begin, char *end)
{
    // Without a '.', trailing zeros belong to the integer, so "100" must stay whole. With one, the
    // '.' itself stops the loop below.
    if (std::find(begin, end, '.') == end)
        return end;
    while (end[-1] == '0')
        --end;
    if (end[-1] == '.')
        --end;
    return end;
}

// to_chars' end, or begin when the text did not fit (the buffer is sized so it
// always does).
char *written(char *begin, std::to_chars_result r)
{
    return r.ec == std::errc() ? r.ptr : begin;
}

// The ASCII form of a finite number: [-]digits[.digits][E(+|-)ddd].
char *numberChars(char *buf, double v, char16_t type, int precision)
{
    char *const limit = buf + kNumberBuffer;
    switch (type) {
    case u'e': {
        // Precision counts significant digits here, while to_chars wants those after the point,
        // hence p - 1; 0 is treated as 1.
        const int p = precision < 0 ? 15 : std::max(precision, 1);
        char *end = written(buf, std::to_chars(buf, limit, v, std::chars_format::scientific, p - 1));
        return widenExponent(buf, end);
    }
    case u'g': {
        const int p = precision < 0 ? 15 : std::max(precision, 1);
        // The scientific form comes first because its exponent is that of the rounded value: 99.96
        // with 3 digits gives 1.00e+02, so fixed notation with 3 - 1 - 2 = 0 decimals yields
        // "100".
        char *end = written(buf, std::to_chars(buf, limit, v, std::chars_format::scientific, p - 1));
        char *e = std::find(buf, end, 'e');
        if (e == end)
            return end;
        int exponent = 0;
        std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
        if (exponent >= -4 && exponent < p) {
            end = written(buf, std::to_chars(buf, limit, v, std::chars_format::fixed, p - 1 - exponent));
            return stripFraction(buf, end);
        }
        // Only the mantissa loses its zeros, then the exponent closes up behind it: 1000 with 3
        // digits goes from 1.00e+03 to 1e+03 to 1E+003.
        char *mantissaEnd = stripFraction(buf, e);
        end = std::copy(e, end, mantissaEnd);
        return widenExponent(buf, end);
    }
    default: // f, n
        return written(buf, std::to_chars(buf, limit, v, std::chars_format::fixed, precision < 0 ? 2 : precision));
    }
}

// Appends the ASCII number with the locale's decimal separator and, when asked,
// its group separator between thousands.
void appendLocalized(QString &out, const char *s, const char *end, bool group, const NumberLocale &loc)
{
    if (s != end && *s == '-')
        out.append(QLatin1Char(*s++));
    const char *intEnd = std::find_if(s, end, [](char c) { return c < '0' || c > '9'; });
    const auto intDigits = intEnd - s;
    for (auto k = 0; k < intDigits; ++k) {
        // A separator falls where a multiple of three digits remains: 1234567 gets one before k =
        // 1 and one before k = 4.
        if (group && k > 0 && (intDigits - k) % 3 == 0)
            out.append(loc.GroupSeparator);
        out.append(QLatin1Char(s[k]));
    }
    for (const char *p = intEnd; p != end; ++p) {
        if (*p == '.')
            out.append(loc.DecimalPoint);
        else
            out.append(QLatin1Char(*p));
    }
}

void appendNumber(QString &out, double v, const Spec &spec)
{
    // Non-finite values skip locale and precision, but apply still pads them to the width.
    if (!std::isfinite(v)) {
        out.append(std::isnan(v) ? QLatin1String("NAN") : v < 0 ? QLatin1String("-INF") : QLatin1String("INF"));
        return;
    }
    const NumberLocale &loc = CurrentNumberLocale();
    if (spec.type == u'm') {
        out.append(loc.Locale.toCurrencyString(v, loc.CurrencySymbol, spec.precision));
        return;
    }
    char buf[kNumberBuffer];
    const char *end = numberChars(buf, v, spec.type, spec.precision);
    appendLocalized(out, buf, end, spec.type == u'n', loc);
}

void appendText(QString &out, QStringView text, int precision)
{
    if (precision >= 0 && text.size() > precision) {
        qsizetype n = precision;
        // A cut between the halves of a surrogate pair drops the whole character, so the result
        // can be one unit shorter than the precision.
        if (n > 0 && text[n - 1].isHighSurrogate() && text[n].isLowSurrogate())
            --n;
        text = text.first(n);
    }
    out.append(text);
}

// Pads [start, end of out) to the width, on the side the spec asks for.
void pad(QString &out, qsizetype start, const Spec &spec)
{
    const qsizetype missing = spec.width - (out.size() - start);
    if (missing <= 0)
        return;
    const qsizetype bodyEnd = out.size();
    out.resize(bodyEnd + missing, QLatin1Char(' '));
    // Rotating brings the blanks from the end to before this specifier's text and leaves
    // everything ahead of start alone: "42" in width 5 gets three blanks in front.
    if (!spec.left)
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
        Spec spec;
        FormatError error = parseSpec(format, pos, spec);
        if (error == FormatError::None) {
            const int index = spec.index >= 0 ? spec.index : nextArgument;
            // An explicit index also moves the running count, and with a single argument only
            // index 0 exists: "%f %f" fails with MissingArgument, while "%f %0:f" shows the number
            // twice.
            nextArgument = index + 1;
            const bool isNumber = arg.number != nullptr;
            if (index != 0)
                error = FormatError::MissingArgument;
            else if (isNumber ? isNumberType(spec.type) : spec.type == u's')
                error = FormatError::None;
            else if (isNumberType(spec.type) || isOtherKnownType(spec.type))
                error = FormatError::ArgumentType;
            else
                error = FormatError::Malformed;
        }
        if (error != FormatError::None) {
            result.Text.clear();
            result.Error = error;
            result.Position = percent;
            return result;
        }
        const qsizetype start = out.size();
        if (arg.number)
            appendNumber(out, *arg.number, spec);
        else
            appendText(out, arg.text, spec.precision);
        pad(out, start, spec);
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

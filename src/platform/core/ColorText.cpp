/*
 * Converts colour values to text and back through one constant table of names. Writing looks the
 * value up first and falls back to hexadecimal digits; reading tries the names first and then
 * parses an integer. Colours are signed, but digits are written and parsed as the unsigned 32-bit
 * pattern, so system colours, which have the top bit set, survive the round trip. Nothing here
 * changes after start-up, and the views handed out point into static data.
 */
#include "ColorText.h"

#include <array>

namespace {

// The sum is made unsigned and then converted, which gives a negative TColor: sys(15) is
// 0x8000000F, the same value as clBtnFace.
constexpr TColor sys(int index)
{
    return TColor(SystemColorBase + quint32(index));
}

// The size must equal the number of entries. A spare element would be value 0 with an empty name,
// and ReadColorText would then match an empty text as black. Each name must begin with "cl", since
// two functions below cut two characters without looking. Index 25 has no name.
constexpr std::array<ColorIdent, 52> kColors{{
    {0x000000, u"clBlack"},
    {0x000080, u"clMaroon"},
    {0x008000, u"clGreen"},
    {0x008080, u"clOlive"},
    {0x800000, u"clNavy"},
    {0x800080, u"clPurple"},
    {0x808000, u"clTeal"},
    {0x808080, u"clGray"},
    {0xC0C0C0, u"clSilver"},
    {0x0000FF, u"clRed"},
    {0x00FF00, u"clLime"},
    {0x00FFFF, u"clYellow"},
    {0xFF0000, u"clBlue"},
    {0xFF00FF, u"clFuchsia"},
    {0xFFFF00, u"clAqua"},
    {0xFFFFFF, u"clWhite"},
    {0xC0DCC0, u"clMoneyGreen"},
    {0xF0CAA6, u"clSkyBlue"},
    {0xF0FBFF, u"clCream"},
    {0xA4A0A0, u"clMedGray"},
    {sys(0), u"clScrollBar"},
    {sys(1), u"clBackground"},
    {sys(2), u"clActiveCaption"},
    {sys(3), u"clInactiveCaption"},
    {sys(4), u"clMenu"},
    {sys(5), u"clWindow"},
    {sys(6), u"clWindowFrame"},
    {sys(7), u"clMenuText"},
    {sys(8), u"clWindowText"},
    {sys(9), u"clCaptionText"},
    {sys(10), u"clActiveBorder"},
    {sys(11), u"clInactiveBorder"},
    {sys(12), u"clAppWorkSpace"},
    {sys(13), u"clHighlight"},
    {sys(14), u"clHighlightText"},
    {sys(15), u"clBtnFace"},
    {sys(16), u"clBtnShadow"},
    {sys(17), u"clGrayText"},
    {sys(18), u"clBtnText"},
    {sys(19), u"clInactiveCaptionText"},
    {sys(20), u"clBtnHighlight"},
    {sys(21), u"cl3DDkShadow"},
    {sys(22), u"cl3DLight"},
    {sys(23), u"clInfoText"},
    {sys(24), u"clInfoBk"},
    {sys(26), u"clHotLight"},
    {sys(27), u"clGradientActiveCaption"},
    {sys(28), u"clGradientInactiveCaption"},
    {sys(29), u"clMenuHighlight"},
    {sys(30), u"clMenuBar"},
    {clNone, u"clNone"},
    {clDefault, u"clDefault"},
}};

// Compares all 32 bits and returns a pointer into the static table, or null when the value has no
// name; callers then write digits.
const ColorIdent *findByValue(TColor color)
{
    for (const ColorIdent &c : kColors) {
        if (c.Value == color)
            return &c;
    }
    return nullptr;
}

QString hexText(TColor color)
{
    // The unsigned cast gives the bit pattern instead of a signed number: the unnamed system index
    // 25 is written as "$80000019".
    return QLatin1Char('$') + QString::number(quint32(color), 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Also serves decimal input; the caller refuses digits that are not below its base.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

std::optional<TColor> readInteger(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    bool negative = false;
    // The sign comes before the prefix, so "-$1" is read and "$-1" is not. No blank may follow it.
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0')
               && (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    } else if (i < n && (text[i] == QLatin1Char('x') || text[i] == QLatin1Char('X'))) {
        base = 16;
        ++i;
    }
    // Refuses a text with no digits, such as an empty one, "-", "$" or "0x". A lone "0" has a
    // digit left and reads as zero.
    if (i == n)
        return std::nullopt;
    // One above the largest magnitude each form accepts; accumulating stops there,
    // so no run of digits can overflow.
    const quint64 limit = base == 16 ? 0x100000000ull : (negative ? 0x80000001ull : 0x80000000ull);
    quint64 magnitude = 0;
    for (; i < n; ++i) {
        const int d = hexDigit(text[i]);
        if (d < 0 || d >= base)
            return std::nullopt;
        magnitude = magnitude * quint64(base) + quint64(d);
        if (magnitude >= limit)
            return std::nullopt;
    }
    const quint32 bits = quint32(magnitude);
    // Negating in unsigned arithmetic wraps instead of overflowing: "-2147483648" has the
    // magnitude 0x80000000 and keeps that pattern, and "-$1" gives 0xFFFFFFFF, which is -1.
    return TColor(negative ? quint32(0u - bits) : bits);
}

} // namespace

std::span<const ColorIdent> ColorIdents()
{
    return kColors;
}

QString ColorText(TColor color)
{
    if (const ColorIdent *c = findByValue(color))
        return c->Name.toString();
    return hexText(color);
}

QString TagColorText(TColor color)
{
    if (const ColorIdent *c = findByValue(color))
        return c->Name.mid(2).toString();
    return hexText(color);
}

QString ReadableColorName(TColor color)
{
    if (const ColorIdent *c = findByValue(color))
        return c->Name.mid(2).toString();
    const quint32 bits = quint32(color);
    // A value with anything in its top byte is no plain red, green and blue mix, and six digits
    // would hide that byte.
    if ((bits & 0xFF000000u) != 0)
        return hexText(color);
    // The value holds blue, green, red from its high byte down.
    const quint32 rgb = ((bits & 0xFFu) << 16) | (bits & 0xFF00u) | ((bits >> 16) & 0xFFu);
    return QLatin1Char('#') + QString::number(rgb, 16).toUpper().rightJustified(6, QLatin1Char('0'));
}

std::optional<TColor> ReadColorText(QStringView text)
{
    for (const ColorIdent &c : kColors) {
        // The whole text must match, blanks included: " clRed" fails here and then in readInteger,
        // where "c" is no decimal digit.
        if (text.compare(c.Name, Qt::CaseInsensitive) == 0)
            return c.Value;
    }
    return readInteger(text);
}

/*
 * Checks FormatFloat and FormatText against tables that pair a format and an input with the
 * expected text or error. The number table and a read-back test, which sends formatted text
 * through ReadNumber and formats it again, run once under each of two locales. The remaining tests
 * run once: one switches the default locale between calls, one covers text arguments, and one
 * drives width and precision to 1000 with the largest and smallest doubles.
 */
#include "LocaleFixture.h"
#include "QtPrinters.h"
#include "ReadNumber.h"
#include "ValueFormat.h"

#include <limits>

namespace {

// One row of the number table. A null english text marks a row that must fail, and only then are
// error and position compared. A null german text means both locales give the same result, as for
// "%d", which writes neither a decimal nor a thousands separator.
struct NumberCase
{
    const char *format;
    double value;
    const char *english; // expected text, or nullptr for an error
    const char *german;  // nullptr: same as english
    FormatError error = FormatError::None;
    // Offset of the failing "%" in the format: 3 for "%f %f", whose second specifier finds no
    // argument left.
    qsizetype position = -1;
};

// Gives the table and the read-back test a suite that runs under both locales.
class FormatFloatTest : public LocaleTest
{
};
ORVANE_BOTH_LOCALES(FormatFloatTest);

TEST_P(FormatFloatTest, Table)
{
    // Infinity is written as INF by "f" but is out of range for the integer specifiers.
    const double inf = std::numeric_limits<double>::infinity();
    // Some results follow from rounding first. "%.3g" turns 99.96 into 100, which fits three
    // digits and stays fixed, while 1234.5 needs four and goes scientific. "%u" takes -0.4, which
    // rounds to 0, but refuses -0.5, which rounds away from zero to -1. The integer limits are
    // probed with neighbouring doubles: 18446744073709549568 is the last one below 2^64 and
    // passes, 2^64 itself fails. 9007199254740993 has no double of its own, so the literal already
    // holds ...992. An index such as "%0:" lets a format use the one argument again.
    const NumberCase cases[] = {
        // f: fixed decimals, width, left alignment, literals around it
        {"%6.2f", 3.14159, "  3.14", "  3,14"},
        {"%f", 3.14159, "3.14", "3,14"},
        {"%F", 1.5, "1.50", "1,50"},
        {"%.0f", 2.5, "3", nullptr}, // half away from zero
        {"%.0f", -2.5, "-3", nullptr},
        {"%.2f", 2.675, "2.68", "2,68"}, // the decimal sent, not its binary neighbour
        {"%.2f", 0.125, "0.13", "0,13"},
        {"%.2f", 0.005, "0.01", "0,01"},
        {"%.2f", 0.0049, "0.00", "0,00"},
        {"%.1f", 9.96, "10.0", "10,0"},
        {"%.0f", 999.5, "1000", nullptr},
        {"%.2f", 1e21, "1000000000000000000000.00", "1000000000000000000000,00"},
        {"%f", 1e-300, "0.00", "0,00"},
        {"%.3f", -0.0004, "-0.000", "-0,000"},
        {"%3.1f", 1234.5, "1234.5", "1234,5"}, // width is a minimum
        {"%-8.1f|", 2.75, "2.8     |", "2,8     |"},
        {"Value: %6.2f V", 12.5, "Value:  12.50 V", "Value:  12,50 V"},
        {"%0:6.2f", 3.14159, "  3.14", "  3,14"},
        {"%0:f/%0:.1f", 2.5, "2.50/2.5", "2,50/2,5"},
        {"%.20f", 0.1, "0.10000000000000000000", "0,10000000000000000000"},
        {"%.17f", 1.0 / 3, "0.33333333333333330", "0,33333333333333330"}, // 16 digits read back
        {"%6.2f", inf, "   INF", nullptr},
        {"%-5f|", -inf, "-INF |", nullptr},
        {"%g", std::numeric_limits<double>::quiet_NaN(), "NAN", nullptr},
        // e: significant digits, "E", sign, three exponent digits
        {"%e", 1234.5, "1.23450000000000E+003", "1,23450000000000E+003"},
        {"%.3e", -0.000123456, "-1.23E-004", "-1,23E-004"},
        {"%.2e", 1e100, "1.0E+100", "1,0E+100"},
        {"%.1e", 1e100, "1E+100", nullptr},
        {"%.0e", 5, "5E+000", nullptr},
        {"%.3e", 9.999, "1.00E+001", "1,00E+001"},
        {"%12.3E", 0, "   0.00E+000", "   0,00E+000"},
        {"%.4e", 1.5e-300, "1.500E-300", "1,500E-300"},
        // g: fixed within the exponent range, else scientific; no trailing zeros
        {"%g", 3.14159, "3.14159", "3,14159"},
        {"%g", 100, "100", nullptr},
        {"%g", 0, "0", nullptr},
        {"%g", 0.0001, "0.0001", "0,0001"},
        {"%g", 0.000015, "1.5E-005", "1,5E-005"},
        {"%g", 1e20, "1E+020", nullptr},
        {"%g", 123456789012345678.0, "1.23456789012346E+017", "1,23456789012346E+017"},
        {"%.3g", 1234.5, "1.23E+003", "1,23E+003"},
        {"%.3g", 99.96, "100", nullptr},
        {"%.0g", 2.5, "3", nullptr},
        {"%.2g", 0.000123456, "0.00012", "0,00012"},
        {"%.2g", 0.0000123456, "1.2E-005", "1,2E-005"},
        {"%g", -1.5e-10, "-1.5E-010", "-1,5E-010"},
        {"%g", 1e15, "1E+015", nullptr},
        {"%g", 1e14, "100000000000000", nullptr},
        // n: thousands separators
        {"%n", 1234567.891, "1,234,567.89", "1.234.567,89"},
        {"%.0n", -1234, "-1,234", "-1.234"},
        {"%n", 999.5, "999.50", "999,50"},
        {"%12.1n", 1234.5, "     1,234.5", "     1.234,5"},
        {"%n", 0.25, "0.25", "0,25"},
        // m: the locale's currency form
        {"%m", 1234.5, "$1,234.50", "1.234,50\u00a0\u20ac"},
        {"%m", -1234.5, "($1,234.50)", "-1.234,50\u00a0\u20ac"},
        {"%.0m", 1234.4, "$1,234", "1.234\u00a0\u20ac"},
        {"%m", 2.675, "$2.68", "2,68\u00a0\u20ac"}, // rounds like "f"
        {"%.1m", 0.25, "$0.3", "0,3\u00a0\u20ac"},
        {"%12m|", 5, "       $5.00|", "      5,00\u00a0\u20ac|"},
        // d, i, u, x: the number rounded half away from zero to an integer;
        // precision: at least that many digits, zeros in front
        {"%d", 3.5, "4", nullptr},
        {"%d", -2.5, "-3", nullptr},
        {"%i", 2.675, "3", nullptr},
        {"%D", 1e3, "1000", nullptr},
        {"%5d|", 42, "   42|", nullptr},
        {"%-5d|", -42, "-42  |", nullptr},
        {"%.3d", 7, "007", nullptr},
        {"%6.3d", -7, "  -007", nullptr},
        {"%d", -0.4, "0", nullptr},          // no sign on a zero
        {"%d", 1234567, "1234567", nullptr}, // no thousands separators
        {"%d", 9007199254740993.0, "9007199254740992", nullptr},
        {"%d", -9223372036854775808.0, "-9223372036854775808", nullptr},
        {"%u", 4294967295.4, "4294967295", nullptr},
        {"%u", 18446744073709549568.0, "18446744073709549568", nullptr},
        {"%u", -0.4, "0", nullptr},
        {"%x", 255, "ff", nullptr},
        {"%X", 255, "FF", nullptr},
        {"%.4X", 254.5, "00FF", nullptr},
        {"0x%08x", 48879, "0x    beef", nullptr}, // the 0 is read as part of the width
        {"%x", 18446744073709549568.0, "fffffffffffff800", nullptr},
        {"%d dB", 3.49, "3 dB", nullptr},
        // beyond the integer types: an error, so the line shows the value as received
        {"%d", 9223372036854775808.0, nullptr, nullptr, FormatError::ValueOutOfRange, 0},
        {"%i", -9223372036854777856.0, nullptr, nullptr, FormatError::ValueOutOfRange, 0},
        {"%u", -0.5, nullptr, nullptr, FormatError::ValueOutOfRange, 0},
        {"%u", 18446744073709551616.0, nullptr, nullptr, FormatError::ValueOutOfRange, 0},
        {"ab %x", -1, nullptr, nullptr, FormatError::ValueOutOfRange, 3},
        {"%d", 1e300, nullptr, nullptr, FormatError::ValueOutOfRange, 0},
        {"%d", inf, nullptr, nullptr, FormatError::ValueOutOfRange, 0},
        {"%X", std::numeric_limits<double>::quiet_NaN(), nullptr, nullptr, FormatError::ValueOutOfRange, 0},
        // literals
        {"%%", 1, "%", nullptr},
        {"%5.1f%%", 12.34, " 12.3%", " 12,3%"},
        {"plain text", 3.5, "plain text", nullptr},
        {"", 3.5, "", nullptr},
        // errors, with the offset of the failing "%"
        {"%p", 3.5, nullptr, nullptr, FormatError::ArgumentType, 0},
        {"%6.2s", 3.5, nullptr, nullptr, FormatError::ArgumentType, 0},
        {"%", 3.5, nullptr, nullptr, FormatError::Malformed, 0},
        {"ab%", 3.5, nullptr, nullptr, FormatError::Malformed, 2},
        {"%6.", 3.5, nullptr, nullptr, FormatError::Malformed, 0},
        {"%6.f", 3.5, nullptr, nullptr, FormatError::Malformed, 0},
        {"%-", 3.5, nullptr, nullptr, FormatError::Malformed, 0},
        {"%:f", 3.5, nullptr, nullptr, FormatError::Malformed, 0},
        {"%-0:f", 3.5, nullptr, nullptr, FormatError::Malformed, 0},
        {"%*.2f", 3.5, nullptr, nullptr, FormatError::Malformed, 0},
        {"%q", 3.5, nullptr, nullptr, FormatError::Malformed, 0},
        {"%1:f", 3.5, nullptr, nullptr, FormatError::MissingArgument, 0},
        {"%f %f", 3.5, nullptr, nullptr, FormatError::MissingArgument, 3},
        {"%0:f%f", 3.5, nullptr, nullptr, FormatError::MissingArgument, 4},
        {"%f %d", 3.5, nullptr, nullptr, FormatError::MissingArgument, 3},
        {"%1001f", 3.5, nullptr, nullptr, FormatError::OutOfRange, 0},
        {"x%.99999999999999999999f", 3.5, nullptr, nullptr, FormatError::OutOfRange, 1},
    };
    for (const NumberCase &c : cases) {
        SCOPED_TRACE(c.format);
        const FormatResult r = FormatFloat(QString::fromUtf8(c.format), c.value);
        if (!c.english) {
            EXPECT_FALSE(r.ok());
            EXPECT_EQ(r.Error, c.error);
            EXPECT_EQ(r.Position, c.position);
            // Nothing of a partial result may remain: in "%f %d" the first specifier could be
            // filled, yet the text must be empty.
            EXPECT_TRUE(r.Text.isEmpty());
            EXPECT_FALSE(r.errorText().isEmpty());
            // The checks below are for rows that succeed; the ASSERT there would end the whole
            // table at the first error row.
            continue;
        }
        ASSERT_TRUE(r.ok()) << r.errorText().toStdString();
        // Decoded as UTF-8 because the currency rows contain a no-break space and a euro sign.
        EXPECT_EQ(r.Text, QString::fromUtf8(pick(c.english, c.german ? c.german : c.english)));
    }
}

// Compares texts and not values, since formatting drops digits: 3.14159 becomes "  3.14" under
// "%6.2f", is read as 3.14 and must give "  3.14" again.
TEST_P(FormatFloatTest, FormattedValuesReadBackToTheSameText)
{
    // No "n" or "m" here: ReadNumber refuses thousands separators and currency signs. The widths
    // are here on purpose, as their padding has to be accepted in front of and behind the number.
    const char *formats[] = {"%6.2f", "%-8.1f", "%.3e", "%g", "%.10g", "%e", "%12.4f"};
    // With "%-8.1f", -0.005 becomes a zero with a minus sign. The second text matches only if
    // ReadNumber keeps that sign.
    const double values[] = {3.14159, -0.005, 1234.5678, 1e-7, 0, -98765.4321, 6.02214076e23};
    for (const char *format : formats) {
        for (double v : values) {
            SCOPED_TRACE(::testing::Message() << format << " " << v);
            const QString f = QString::fromLatin1(format);
            const FormatResult first = FormatFloat(f, v);
            ASSERT_TRUE(first.ok());
            const auto read = ReadNumber(first.Text);
            ASSERT_TRUE(read.has_value()) << first.Text.toStdString();
            EXPECT_EQ(FormatFloat(f, *read).Text, first.Text);
        }
    }
}

// Fails if separators or currency were remembered from an earlier call, because the same format
// and value must follow each setDefault.
TEST(FormatFloat, FollowsAChangeOfTheDefaultLocale)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(FormatFloat(u"%n", 1234.5).Text, QStringLiteral("1,234.50"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatFloat(u"%n", 1234.5).Text, QStringLiteral("1.234,50"));
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // French groups thousands with a narrow no-break space, U+202F.
    EXPECT_EQ(FormatFloat(u"%n", 1234.5).Text, QStringLiteral("1\u202f234,50"));
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan)); // a currency without decimals
    // Without a precision the currency decides the decimals, so 1234.5 is rounded to 1,235; the
    // ".1" below overrides that.
    EXPECT_EQ(FormatFloat(u"%m", 1234.5).Text, QStringLiteral("\uffe51,235"));
    EXPECT_EQ(FormatFloat(u"%.1m", 1234.5).Text, QStringLiteral("\uffe51,234.5"));
    // The default locale is shared by the whole process, so later tests would otherwise run under
    // the Japanese one.
    QLocale::setDefault(saved);
}

// One row of the text table. It has no second spelling because the argument is inserted as it
// stands: "3,5" keeps its comma in any locale.
struct TextCase
{
    const char *format;
    const char *value;
    const char *expected; // nullptr for an error
    FormatError error = FormatError::None;
};

TEST(FormatText, Table)
{
    // Precision cuts first and width pads what is left, so "%5.3s" makes "abcdef" into "  abc".
    // Precision counts UTF-16 units: the emoji takes two, so ".1" yields nothing and ".2" the
    // whole character. Number specifiers are refused even when the text looks like a number, as
    // "3.5" does under "%6.2f".
    const TextCase cases[] = {
        {"%s", "abc", "abc"},
        {"%S", "abc", "abc"},
        {"%.2s", "abcdef", "ab"},
        {"%.0s", "abc", ""},
        {"%.10s", "abc", "abc"},
        {"%5.3s", "abcdef", "  abc"},
        {"%-5s|", "ab", "ab   |"},
        {"[%0:s]", "", "[]"},
        {"%.1s", "\xf0\x9f\x98\x80x", ""}, // never half a surrogate pair
        {"%.2s", "\xf0\x9f\x98\x80x", "\xf0\x9f\x98\x80"},
        {"%s %%", "3,5", "3,5 %"},
        {"no specifier", "abc", "no specifier"},
        {"%6.2f", "3.5", nullptr, FormatError::ArgumentType},
        {"%e", "x", nullptr, FormatError::ArgumentType},
        {"%m", "x", nullptr, FormatError::ArgumentType},
        {"%d", "x", nullptr, FormatError::ArgumentType},
        {"%i", "x", nullptr, FormatError::ArgumentType},
        {"%X", "x", nullptr, FormatError::ArgumentType},
        {"%s%s", "x", nullptr, FormatError::MissingArgument},
        {"%1:s", "x", nullptr, FormatError::MissingArgument},
        {"%.s", "x", nullptr, FormatError::Malformed},
        {"%z", "x", nullptr, FormatError::Malformed},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.format);
        const FormatResult r = FormatText(QString::fromUtf8(c.format), QString::fromUtf8(c.value));
        if (!c.expected) {
            // Only the kind of error is compared here; offsets are covered by the number table.
            EXPECT_EQ(r.Error, c.error);
            continue;
        }
        ASSERT_TRUE(r.ok()) << r.errorText().toStdString();
        EXPECT_EQ(r.Text, QString::fromUtf8(c.expected));
    }
}

} // namespace

namespace {

// The widest inputs the syntax allows stay within the routine's buffers.
TEST(FormatFloat, ExtremeWidthsAndPrecisions)
{
    // The largest double has 309 digits before the decimal separator, the smallest has its first
    // digit far behind it; together they stretch both sides of the number.
    const double values[] = {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::denorm_min(), -1e-300, 0};
    // Each format has a width or a precision of 1000, and 1001 is already refused in the table
    // above. That is why every result has at least 1000 characters.
    const char *formats[] = {"%1000.1000f", "%-1000.1000e", "%1000.1000g", "%.1000n", "%.1000m", "%1000.1000f%%"};
    for (const char *format : formats) {
        for (double v : values) {
            SCOPED_TRACE(::testing::Message() << format << " " << v);
            const FormatResult r = FormatFloat(QString::fromLatin1(format), v);
            ASSERT_TRUE(r.ok());
            EXPECT_GE(r.Text.size(), 1000);
            // Leaves room for the longest case: the negative maximum under "%.1000n" takes a sign,
            // 309 digits, 102 separators when grouped in threes, the decimal separator and 1000
            // decimals, 1413 characters in all.
            EXPECT_LT(r.Text.size(), 1500);
        }
    }
    const FormatResult r = FormatFloat(u"%.1000f", -std::numeric_limits<double>::max());
    // These 17 digits are enough to identify the largest double.
    EXPECT_TRUE(r.Text.startsWith(QLatin1String("-17976931348623157")));
    // The value is a whole number, so all 1000 decimals must be zeros.
    EXPECT_TRUE(r.Text.endsWith(QString(1000, QLatin1Char('0'))));
}

} // namespace

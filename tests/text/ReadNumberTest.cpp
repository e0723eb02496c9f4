/*
 * Runs ReadNumber over a table of texts and over very long digit runs, under a decimal-point and a
 * decimal-comma locale. Each table row holds the spelling for both locales and one expected
 * result, and LocaleTest's pick() chooses the spelling that fits the locale in force.
 */
#include "LocaleFixture.h"
#include "QtPrinters.h"
#include "ReadNumber.h"

#include <cmath>

namespace {

struct ReadCase
{
    const char *english; // the text under a decimal point
    const char *german;  // the same under a decimal comma; nullptr: as english
    // Empty when the text must be refused.
    std::optional<double> expected;
};

// A suite name of its own, which the macro below needs to run these tests once per locale.
class ReadNumberTest : public LocaleTest
{
};
ORVANE_BOTH_LOCALES(ReadNumberTest);

TEST_P(ReadNumberTest, Table)
{
    // Too large and too small are treated differently: "1e400" is refused, while "-1e-400" is read
    // as zero and keeps its minus sign. Results below the normal range still count, as with
    // 1e-321.
    const ReadCase cases[] = {
        {"3.14", "3,14", 3.14},
        {"  3.14", "  3,14", 3.14},
        {"\t-2.5e3 ", "\t-2,5e3 ", -2500},
        {"+1E-2", nullptr, 0.01},
        {"1e+2", nullptr, 100},
        {" 7 ", nullptr, 7},
        {".5", ",5", 0.5},
        {"5.", "5,", 5},
        {"-0", nullptr, -0.0},
        {"007", nullptr, 7},
        {"0.000000000000000000001e-300", "0,000000000000000000001e-300", 1e-321},
        {"1e400", nullptr, std::nullopt},
        {"-123456789.5e301", "-123456789,5e301", std::nullopt},
        {"1e-400", nullptr, 0.0},
        {"-1e-400", nullptr, -0.0},
        {"1e999999999999999999999", nullptr, std::nullopt},
        {"1e-999999999999999999999", nullptr, 0.0},
        // not numbers
        {"", nullptr, std::nullopt},
        {"   ", nullptr, std::nullopt},
        {".", ",", std::nullopt},
        {"-", nullptr, std::nullopt},
        {"+.", "+,", std::nullopt},
        {"--1", nullptr, std::nullopt},
        {"1e", nullptr, std::nullopt},
        {"1e+", nullptr, std::nullopt},
        {"1 e5", nullptr, std::nullopt},
        {"e5", nullptr, std::nullopt},
        {"1.2.3", "1,2,3", std::nullopt},
        {"1,234.5", "1.234,5", std::nullopt}, // no group separators
        {"3,14", "3.14", std::nullopt},       // the other locale's separator
        {"1 2", nullptr, std::nullopt},
        {"12abc", nullptr, std::nullopt},
        {"0x10", nullptr, std::nullopt},
        {"inf", nullptr, std::nullopt},
        {"nan", nullptr, std::nullopt},
        {"\n12", nullptr, std::nullopt},
        {"-", nullptr, std::nullopt},
        {"\xd9\xa1\xd9\xa2", nullptr, std::nullopt}, // non-Latin digits
        {"OK", nullptr, std::nullopt},
    };
    for (const ReadCase &c : cases) {
        const char *text = pick(c.english, c.german ? c.german : c.english);
        SCOPED_TRACE(text);
        const auto value = ReadNumber(QString::fromUtf8(text));
        // Ends the test on a mismatch, so both optionals hold a value when they are dereferenced
        // below.
        ASSERT_EQ(value.has_value(), c.expected.has_value());
        if (value) {
            EXPECT_EQ(*value, *c.expected);
            // Needed beside the comparison above because -0.0 == 0.0 holds.
            EXPECT_EQ(std::signbit(*value), std::signbit(*c.expected));
        }
    }
}

TEST_P(ReadNumberTest, LongDigitRunsAreRead)
{
    const QString digits = QString(500, QLatin1Char('9'));
    const auto value = ReadNumber(QStringLiteral("0") + QLatin1Char(pick('.', ',')) + digits);
    ASSERT_TRUE(value.has_value());
    // 0.999... with 500 nines lies closer to 1 than to any other double.
    EXPECT_EQ(*value, 1.0);
    EXPECT_FALSE(ReadNumber(QStringLiteral("1") + digits).has_value()); // 10^500
}

} // namespace

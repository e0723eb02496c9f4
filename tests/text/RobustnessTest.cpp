// Random inputs from a fixed seed: whatever the text, the routines answer with
// a value or a clear error, and what they accept is consistent.
#include "QtPrinters.h"
#include "ReadNumber.h"
#include "ValueFormat.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <random>

namespace {

// Lengths run from 0 to maxLength inclusive, so empty texts occur. A character repeated in the
// alphabet is drawn more often; the alphabet must not be empty.
QString randomText(std::mt19937 &rng, QStringView alphabet, int maxLength)
{
    std::uniform_int_distribution<int> length(0, maxLength);
    std::uniform_int_distribution<qsizetype> pick(0, alphabet.size() - 1);
    QString s;
    for (int n = length(rng); n > 0; --n)
        s.append(alphabet[pick(rng)]);
    return s;
}

TEST(Robustness, RandomFormatStrings)
{
    std::mt19937 rng(20261215);
    // Three of the 24 characters are "%", so about one in eight drawn starts a specifier.
    const QStringView alphabet = u"%%%-0129.:efgnmsdxpE* a\u00e9";
    const double values[] = {0, -1.5, 3.14159, 1e300, -1e-300};
    for (int i = 0; i < 20000; ++i) {
        const QString format = randomText(rng, alphabet, 10);
        SCOPED_TRACE(format.toStdString());
        for (const FormatResult &r : {FormatFloat(format, values[i % 5]), FormatText(format, u"text")}) {
            if (r.ok()) {
                EXPECT_EQ(r.Position, -1);
            } else {
                // A failure must point at the "%" of the failing specifier. The range checks are
                // ASSERTs because the position is used as an index right after.
                ASSERT_GE(r.Position, 0);
                ASSERT_LT(r.Position, format.size());
                EXPECT_EQ(format[r.Position], QLatin1Char('%'));
                EXPECT_TRUE(r.Text.isEmpty());
            }
        }
    }
}

TEST(Robustness, EverythingReadFormatsAndReadsBackExactly)
{
    const QLocale saved;
    std::mt19937 rng(1215);
    // Holds both separators, so each locale finds numbers as well as texts it must refuse.
    const QStringView alphabet = u"0123456789.,eE+- \t";
    for (const QLocale &locale :
         {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)}) {
        // ReadNumber and FormatFloat both follow the default locale, so the round trip stays
        // within one notation.
        QLocale::setDefault(locale);
        int numbers = 0;
        for (int i = 0; i < 50000; ++i) {
            const QString text = randomText(rng, alphabet, 12);
            const auto value = ReadNumber(text);
            if (!value)
                continue;
            ++numbers;
            SCOPED_TRACE(text.toStdString());
            // Seventeen significant digits always identify the double.
            const FormatResult r = FormatFloat(u"%.17g", *value);
            ASSERT_TRUE(r.ok());
            // Compared without tolerance: the text has to lead back to the very same double.
            EXPECT_EQ(ReadNumber(r.Text), *value) << r.Text.toStdString();
        }
        // Counted per locale; if nearly everything were refused, the loop would prove nothing.
        EXPECT_GT(numbers, 100); // the alphabet does produce numbers
    }
    QLocale::setDefault(saved);
}

} // namespace

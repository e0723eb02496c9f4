#include "DefaultLocale.h"

#include <gtest/gtest.h>

namespace {

// Restores the default locale a test changed.
struct LocaleTest : ::testing::Test
{
    void TearDown() override { QLocale::setDefault(FSaved); }
    QLocale FSaved;
};

TEST_F(LocaleTest, OutsideATurnEveryChangeIsSeenAtOnce)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const quint64 english = DefaultLocale::serial();
    EXPECT_NE(english, 0u);
    EXPECT_EQ(DefaultLocale::serial(), english); // unchanged, unchanged serial
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_NE(DefaultLocale::serial(), english);
    EXPECT_EQ(DefaultLocale::current().language(), QLocale::German);
    // Back to the first: a new serial all the same, as derived values are of German now.
    const quint64 german = DefaultLocale::serial();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_NE(DefaultLocale::serial(), german);
}

TEST_F(LocaleTest, WithinATurnTheFirstLookHoldsUntilTheOutermostTurnEnds)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    {
        const DefaultLocale::Turn turn;
        const quint64 seen = DefaultLocale::serial();
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        EXPECT_EQ(DefaultLocale::serial(), seen);
        {
            const DefaultLocale::Turn inner;
            EXPECT_EQ(DefaultLocale::serial(), seen);
        }
        EXPECT_EQ(DefaultLocale::serial(), seen); // the inner turn's end is not the turn's
        EXPECT_EQ(DefaultLocale::current().language(), QLocale::English);
    }
    EXPECT_EQ(DefaultLocale::current().language(), QLocale::Turkish);
    // A turn that never looked before the change sees it.
    const DefaultLocale::Turn turn;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(DefaultLocale::current().language(), QLocale::French);
}

} // namespace

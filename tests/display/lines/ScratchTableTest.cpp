// The scratch table of remembered line values: the newest value per caption,
// letter case ignored by the default locale's rules.
#include "QtPrinters.h"
#include "TValueListEditor.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

class RestoreLocale : public ::testing::Test
{
protected:
    void TearDown() override { QLocale::setDefault(FSaved); }

private:
    QLocale FSaved;
};

using ScratchTableTest = RestoreLocale;

TEST_F(ScratchTableTest, NewestValueWinsIgnoringCaseAndCaptionsWithEqualsSignsKeepTheirOwn)
{
    TValueListEditor table(nullptr);
    table.InsertPair(QStringLiteral("Temp"), QStringLiteral("7"));
    table.InsertPair(QStringLiteral("TEMP"), QStringLiteral("8"));
    table.InsertPair(QStringLiteral("a=b"), QStringLiteral("1"));
    table.InsertPair(QStringLiteral("a"), QStringLiteral("2"));

    EXPECT_EQ(table.Lookup(QStringLiteral("temp")), std::optional<QString>(QStringLiteral("8")));
    EXPECT_EQ(table.Lookup(QStringLiteral("A=B")), std::optional<QString>(QStringLiteral("1")));
    EXPECT_EQ(table.Lookup(QStringLiteral("a")), std::optional<QString>(QStringLiteral("2")));
    EXPECT_EQ(table.Lookup(QStringLiteral("Temp ")), std::nullopt);
    // Remembering the same captions again does not grow the table.
    for (int i = 0; i < 100; ++i)
        table.InsertPair(QStringLiteral("Temp"), QString::number(i));
    EXPECT_EQ(table.Count(), 3);
}

} // namespace

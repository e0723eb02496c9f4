/*
 * Checks that FontText joins name, colour and size, naming black but giving 0x00123456 in hex.
 */
#include "FontText.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

TEST(FontText, JoinsNameColourAndSize)
{
    EXPECT_EQ(FontText(QStringLiteral("Tahoma"), 16, 0x000000), QStringLiteral("Tahoma, Color: clBlack, Size: 16"));
    EXPECT_EQ(FontText(QString(), 0, 0x00123456), QStringLiteral(", Color: $00123456, Size: 0"));
}

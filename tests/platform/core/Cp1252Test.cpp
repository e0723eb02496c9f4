/*
 * Checks the cp1252 functions that convert between Windows-1252 bytes and QString, with an encode
 * that does not fail but puts '?' for what the code page lacks. The first test compares single
 * bytes with their expected characters, the whole range 0x80 to 0x9F included. The second sends
 * all 256 byte values there and back, and the third covers text that cannot be kept.
 */
#include "Cp1252.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp1252, DecodesEachByteAsOneCharacter)
{
    struct Case {
        unsigned char byte;
        char16_t expected;
    };
    const Case cases[] = {
        {0x00, 0x0000}, {0x41, u'A'},   {0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A},
        {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020}, {0x87, 0x2021}, {0x88, 0x02C6},
        {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152}, {0x8D, 0x008D}, {0x8E, 0x017D},
        {0x8F, 0x008F}, {0x90, 0x0090}, {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D},
        {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161},
        {0x9B, 0x203A}, {0x9C, 0x0153}, {0x9D, 0x009D}, {0x9E, 0x017E}, {0x9F, 0x0178}, {0xA0, 0x00A0},
        {0xD6, 0x00D6}, {0xFF, 0x00FF},
    };
    for (const Case &c : cases) {
        const char byte = char(c.byte);
        // The length is passed explicitly so that byte 0x00 counts as data and not as the end of a
        // string.
        const QString text = cp1252::decode(QByteArrayView(&byte, 1));
        ASSERT_EQ(text.size(), 1) << int(c.byte);
        EXPECT_EQ(text[0].unicode(), c.expected) << std::hex << int(c.byte);
    }
}

TEST(Cp1252, EveryByteSurvivesDecodeThenEncode)
{
    // Starting uninitialized is fine because the loop writes all 256 elements before the array is
    // read.
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    EXPECT_EQ(cp1252::encode(cp1252::decode(all)), all);
}

TEST(Cp1252, EncodesWhatTheCodePageHoldsAndQuestionMarksTheRest)
{
    struct Case {
        const char16_t *text;
        QByteArray expected;
    };
    const Case cases[] = {
        {u"\u00D6ltemp=5", "\xD6ltemp=5"},
        {u"\u20AC \u201Cq\u201D \u2122", "\x80 \x93q\x94 \x99"},
        {u"\u0394x", "?x"},            // Greek is not in the code page
        {u"\u0080", "?"},              // a C1 control the code page replaced with the euro
        {u"a\U0001F600b", "a?b"},      // one character outside the basic plane: one '?'
        {u"\xD800z", "?z"},            // a lone surrogate
        {u"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cp1252::encode(QStringView(c.text)), c.expected) << QString::fromUtf16(c.text).toStdString();
}

} // namespace

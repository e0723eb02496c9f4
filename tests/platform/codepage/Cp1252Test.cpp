/*
 * Checks the conversion between bytes of Windows code page 1252 and QString in both directions.
 * Bytes the code page leaves unassigned decode to the control character of the same number, which
 * makes every byte reversible. Strict encoding gives nothing once a character has no byte, while
 * the lossy form puts a question mark in its place.
 */
#include "Cp1252.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct ByteRow
{
    quint8 byte;
    char16_t character;
};

// The typographic block, its unassigned bytes and the edges around it.
constexpr ByteRow Rows[] = {
    {0x41, u'A'},   {0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0x0081}, {0x85, 0x2026}, {0x89, 0x2030},
    {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x93, 0x201C}, {0x94, 0x201D}, {0x96, 0x2013},
    {0x97, 0x2014}, {0x9D, 0x009D}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE4, 0x00E4}, {0xFF, 0x00FF},
};

TEST(Cp1252, BytesDecodeToTheirCharactersAndBack)
{
    for (const ByteRow &row : Rows) {
        // The cast makes the trace show a number; a quint8 would be printed as a raw character.
        SCOPED_TRACE(int(row.byte));
        const QByteArray byte(1, char(row.byte));
        EXPECT_EQ(Cp1252::decode(byte), QString(QChar(row.character)));
        EXPECT_EQ(Cp1252::encode(QString(QChar(row.character))), std::optional<QByteArray>(byte));
    }
    EXPECT_EQ(Cp1252::decode("Preis\x80"), QStringLiteral("Preis\u20AC"));
}

TEST(Cp1252, EveryByteSurvivesDecodeAndEncode)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = Cp1252::decode(all);
    // One character for each byte, the zero byte included, which must not end the text.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(Cp1252::encode(text), std::optional<QByteArray>(all));
}

TEST(Cp1252, CharactersOutsideTheCodePageDoNotEncode)
{
    // U+0100 is the first character past Latin-1, and 0xD800 is half of a surrogate pair standing
    // alone.
    for (const char16_t c : {char16_t(0x0100), char16_t(0x4E2D), char16_t(0x2028), char16_t(0xD800)})
        EXPECT_FALSE(Cp1252::encode(QString(QChar(c))).has_value()) << int(c);
}

TEST(Cp1252, LossyEncodingQuestionMarksWhatTheCodePageLacks)
{
    struct Case
    {
        const char16_t *text;
        QByteArray expected;
    };
    // A hexadecimal escape in a literal runs on through all hexadecimal digits that follow.
    // "\xD6ltemp" works because 'l' is none; a text going on with a letter from a to f would need
    // splitting.
    const Case cases[] = {
        {u"\u00D6ltemp=5", "\xD6ltemp=5"},
        {u"\u20AC \u201Cq\u201D \u2122", "\x80 \x93q\x94 \x99"},
        {u"\u0394x", "?x"},       // Greek is not in the code page
        {u"\u0080", "?"},         // a C1 control the code page replaced with the euro
        {u"a\U0001F600b", "a?b"}, // one character outside the basic plane: one '?'
        {u"\xD800z", "?z"},       // a lone surrogate
        {u"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Cp1252::encodeLossy(QStringView(c.text)), c.expected) << QString::fromUtf16(c.text).toStdString();
}

} // namespace

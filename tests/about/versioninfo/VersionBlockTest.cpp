// The writer and the reader against one block of the published layout, written out
// byte by byte below.

#include "ElfFixture.h"
#include "QtPrinters.h"
#include "TVersionInfo.h"
#include "VersionBlockWriter.h"
#include "VersionDescription.h"
#include "VersionLibrary.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// File and product version 1.0.6.7, flags mask 0x3F, one string "Date" = "D" in
// table 040904E4, translation 0x0409 / 0x04E4. 240 bytes.
QByteArray handWrittenBlock()
{
    const char *hex =
        // VS_VERSIONINFO: wLength 240, wValueLength 52, wType 0, "VS_VERSION_INFO", pad
        "F000 3400 0000"
        "5600 5300 5F00 5600 4500 5200 5300 4900 4F00 4E00 5F00 4900 4E00 4600 4F00 0000"
        "0000"
        // VS_FIXEDFILEINFO at 40: signature, struct version, file MS/LS, product MS/LS,
        // flags mask, flags, OS, type, subtype, date MS/LS
        "BD04EFFE 00000100 00000100 07000600 00000100 07000600"
        "3F000000 00000000 00000000 00000000 00000000 00000000 00000000"
        // StringFileInfo at 92: wLength 80, 0, wType 1, "StringFileInfo"
        "5000 0000 0100"
        "5300 7400 7200 6900 6E00 6700 4600 6900 6C00 6500 4900 6E00 6600 6F00 0000"
        // StringTable at 128: wLength 44, 0, 1, "040904E4"
        "2C00 0000 0100"
        "3000 3400 3000 3900 3000 3400 4500 3400 0000"
        // String at 152: wLength 20, 2 characters, 1, "Date", "D"
        "1400 0200 0100"
        "4400 6100 7400 6500 0000"
        "4400 0000"
        // VarFileInfo at 172: wLength 68, 0, 1, "VarFileInfo", pad
        "4400 0000 0100"
        "5600 6100 7200 4600 6900 6C00 6500 4900 6E00 6600 6F00 0000"
        "0000"
        // Var at 204: wLength 36, 4 bytes, 0, "Translation", pad, 0x0409 0x04E4
        "2400 0400 0000"
        "5400 7200 6100 6E00 7300 6C00 6100 7400 6900 6F00 6E00 0000"
        "0000"
        "0904 E404";
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// The raw string begins with a line break, so the parser also has to pass over an empty line and a
// comment line here.
const char *handWrittenDescription = R"(
# the block above
file-version = 1.0.6.7
product-version = 1.0.6.7
translation = 0409 04E4
string 040904E4 Date = D
)";

TEST(VersionBlock, WriterProducesTheHandWrittenBytes)
{
    const QByteArray expected = handWrittenBlock();
    // Guards the hand-typed hex: a digit lost there would otherwise look like an error in the
    // writer.
    ASSERT_EQ(expected.size(), 240);

    const auto parsed = VersionDescription::parse(QString::fromUtf8(handWrittenDescription));
    ASSERT_TRUE(parsed.description) << parsed.error.toStdString();
    const auto block = VersionBlockWriter::write(*parsed.description);
    ASSERT_TRUE(block);
    // Compared as spaced hex, so a failure prints both blocks in a form that can be read byte by
    // byte.
    EXPECT_EQ(block->toHex(' '), expected.toHex(' '));
}

TEST(VersionBlock, ReaderUnderstandsTheHandWrittenBytes)
{
    const QByteArray block = handWrittenBlock();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The block is wrapped in an ELF file, so this covers finding the section as well as decoding
    // it.
    const QString file = writeFixtureFile(dir.path(), QStringLiteral("hand.so"), ElfFixture::withVersionBlock(block));

    EXPECT_EQ(VersionLibrary::fileVersionInfoSize(file), 240u);
    const TVersionInfo info(file);
    // The reader must hand back the section's bytes unchanged, without padding or neighbouring
    // data.
    EXPECT_EQ(info.Data(), block);
    for (int part = 0; part < 4; ++part) {
        EXPECT_EQ(info.GetFileVersion(part), (std::array<quint16, 4>{1, 0, 6, 7}[size_t(part)]));
        EXPECT_EQ(info.GetProductVersion(part), (std::array<quint16, 4>{1, 0, 6, 7}[size_t(part)]));
    }
    EXPECT_EQ(info.GetTranslationCount(), 1);
    EXPECT_EQ(info.GetLocaleID(0), 0x0409);
    EXPECT_EQ(info.GetCharSet(0x0409), 0x04E4);
    EXPECT_EQ(info.GetCustomString(0, 0x0409), QStringLiteral("D"));

    const auto root = VersionLibrary::queryValue(block, QStringLiteral("\\"));
    ASSERT_TRUE(root);
    // The root's value is just the 52-byte fixed part, not the whole 240-byte node.
    EXPECT_EQ(root->bytes.size(), 52);
    // The path is in lower case while the block has "040904E4" and "Date", so keys have to match
    // regardless of case.
    const auto date = VersionLibrary::queryValue(block, QStringLiteral("\\StringFileInfo\\040904e4\\date"));
    ASSERT_TRUE(date);
    EXPECT_TRUE(date->text);
    // A key that is only the beginning of a stored one must not match.
    EXPECT_FALSE(VersionLibrary::queryValue(block, QStringLiteral("\\StringFileInfo\\040904E4\\Dat")));
}

TEST(VersionBlock, TextsSurviveTheRoundTrip)
{
    // Non-Latin text, a value of one character and a long one.
    VersionDescription d;
    d.translations = {{0x0414, 0x04B0}};
    // 3000 characters take 6000 bytes, large for a text but well within a 16-bit length.
    const QString long_(3000, QLatin1Char('x'));
    d.addString(QStringLiteral("041404B0"), QStringLiteral("FileDescription"), QStringLiteral("Måleverdi – ½ ✓"));
    d.addString(QStringLiteral("041404B0"), QStringLiteral("Comments"), long_);
    d.addString(QStringLiteral("041404B0"), QStringLiteral("Date"), QStringLiteral("7"));
    const auto block = VersionBlockWriter::write(d);
    ASSERT_TRUE(block);
    // Nodes start on 4-byte boundaries, so the block as a whole must come out as a multiple of 4
    // too, whatever the text lengths.
    EXPECT_EQ(block->size() % 4, 0);

    QTemporaryDir dir;
    const TVersionInfo info(writeFixtureFile(dir.path(), QStringLiteral("t.so"), ElfFixture::withVersionBlock(*block)));
    EXPECT_EQ(info.GetStandardString(1, 0x0414), QStringLiteral("Måleverdi – ½ ✓"));
    // The number selects the text by position in the reader's list of standard names: 1 is
    // FileDescription and 8 is Comments. "Date" is not among them and is asked for as custom
    // string 0.
    EXPECT_EQ(info.GetStandardString(8, 0x0414), long_);
    EXPECT_EQ(info.GetCustomString(0, 0x0414), QStringLiteral("7"));
}

TEST(VersionBlock, BlocksBeyondSixteenBitLengthsAreRefused)
{
    VersionDescription d;
    // 40000 characters need 80000 bytes, more than the 65535 a node length can hold. The writer
    // has to refuse, because a truncated length would give a block that looks valid but is read
    // wrongly.
    d.addString(QStringLiteral("040904E4"), QStringLiteral("Comments"), QString(40000, QLatin1Char('x')));
    EXPECT_FALSE(VersionBlockWriter::write(d));
}

TEST(VersionDescriptionText, BadLinesNameTheLine)
{
    struct Case
    {
        const char *text;
        const char *error;
    };
    const Case cases[] = {
        {"file-version = 1.0.70000.0", "line 1: \"1.0.70000.0\" is no version of up to four numbers 0 to 65535"},
        {"file-version = 1.2.3.4.5", "line 1: \"1.2.3.4.5\" is no version of up to four numbers 0 to 65535"},
        {"\n\nflags = twelve", "line 3: \"twelve\" is no 32-bit number"},
        {"translation = 0409", "line 1: a translation is a language and a code page in hexadecimal"},
        {"translation = 10409 04E4", "line 1: a translation is a language and a code page in hexadecimal"},
        {"string 0409 Date = x", "line 1: string table \"0409\" is not eight hexadecimal digits"},
        {"# fine\nproduct = 1", "line 2: unknown setting \"product\""},
        {"just words", "line 1: expected \"name = value\""},
    };
    for (const Case &c : cases) {
        const auto parsed = VersionDescription::parse(QString::fromUtf8(c.text));
        EXPECT_FALSE(parsed.description) << c.text;
        // The full message is compared, so a change of wording in the parser has to be made here
        // as well.
        EXPECT_EQ(parsed.error, QString::fromUtf8(c.error)) << c.text;
    }
}

} // namespace

// Damaged and hostile files: the reader must answer "no version block" or read what
// is intact, and never read outside what it was given, hang or crash.

#include "EIntOverflow.h"
#include "ElfFixture.h"
#include "FileUtil.h"
#include "QtPrinters.h"
#include "TVersionInfo.h"
#include "VersionBlockWriter.h"
#include "VersionDescription.h"
#include "VersionLibrary.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <random>

namespace {

// Builds a block with two translations and their strings. Both results are dereferenced directly,
// so the text has to stay valid. The tests below write at fixed offsets in it: a 6-byte header,
// the 32-byte UTF-16 key "VS_VERSION_INFO" and 2 bytes of padding put the fixed part at 40, and
// its 52 bytes put the first child at 92.
QByteArray sampleBlock()
{
    const auto parsed = VersionDescription::parse(QStringLiteral(
        "file-version = 1.0.6.7\nproduct-version = 1.0.6.7\nflags = 2\ntranslation = 0409 04E4\n"
        "translation = 0414 04E4\nstring 040904E4 FileDescription = Orvane\nstring 040904E4 Date = 2026\n"
        "string 041404E4 FileDescription = Orvane NO\n"));
    return *VersionBlockWriter::write(*parsed.description);
}

// Asks every question; returns the number of answers that were not "nothing".
int exercise(const TVersionInfo &info)
{
    int answers = info.HasVersionInfo() ? 1 : 0;
    for (int part = 0; part < 4; ++part)
        answers += (info.GetFileVersion(part) != 0) + (info.GetProductVersion(part) != 0);
    for (int flag = 0; flag < 6; ++flag)
        answers += info.GetFileFlag(flag);
    const int count = info.GetTranslationCount();
    // Goes one index past the table so that the overflow error is raised too, and stops at 64 so
    // that a damaged, huge count cannot make the loop long. A count of 2 asks for 0, 1 and 2.
    for (int i = 0; i <= std::min(count, 64); ++i) {
        try {
            answers += info.GetLocaleID(quint16(i)) != 0;
        } catch (const EIntOverflow &) {
        }
    }
    for (const quint16 lang : {quint16(0x0409), quint16(0x0414), quint16(0)}) {
        answers += info.HasTranslation(lang) + (info.GetCharSet(lang) != 0);
        for (int which = 0; which < 11; ++which)
            answers += !info.GetStandardString(which, lang).isEmpty();
        for (int which = 0; which < 4; ++which)
            answers += !info.GetCustomString(which, lang).isEmpty();
    }
    return answers;
}

// The put helpers overwrite bytes in place, so at plus the value's size must lie within the array.
// They write little-endian on any machine and so fit only little-endian files.
void putU16(QByteArray &bytes, qsizetype at, quint16 v)
{
    qToLittleEndian(v, bytes.data() + at);
}
void putU32(QByteArray &bytes, qsizetype at, quint32 v)
{
    qToLittleEndian(v, bytes.data() + at);
}
void putU64(QByteArray &bytes, qsizetype at, quint64 v)
{
    qToLittleEndian(v, bytes.data() + at);
}

class HostileFiles : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
    // Uses a new name on each call: f0.so, f1.so and so on. Afterwards FCount - 1 is the number of
    // the file just written, which RandomDamageIsSurvived relies on to delete it.
    TVersionInfo readBytes(const QByteArray &bytes)
    {
        return TVersionInfo(writeFixtureFile(FDir.path(), QStringLiteral("f%1.so").arg(FCount++), bytes));
    }
    QTemporaryDir FDir;
    int FCount = 0;
};

TEST_F(HostileFiles, EveryTruncationGivesNoBlock)
{
    for (const bool is64 : {true, false}) {
        for (const bool little : {true, false}) {
            const QByteArray whole = ElfFixture::withVersionBlock(sampleBlock(), is64, little);
            const QString path = writeFixtureFile(FDir.path(), QStringLiteral("cut.so"), whole);
            ASSERT_TRUE(TVersionInfo(path).HasVersionInfo());
            // The header table comes last, so every cut damages it.
            for (qsizetype size = whole.size() - 1; size >= 0; --size) {
                // The file shrinks in place from one size to the next, down to 0. Growing sizes
                // would not work, since resize would fill the regained part with zeros and not
                // with the original bytes.
                ASSERT_TRUE(QFile::resize(path, size));
                const TVersionInfo info(path);
                EXPECT_FALSE(info.HasVersionInfo()) << "64-bit " << is64 << " little " << little << " size " << size;
                EXPECT_EQ(exercise(info), 0);
            }
        }
    }
}

TEST_F(HostileFiles, DamagedElfHeadersGiveNoBlock)
{
    // Offsets in a 64-bit little-endian file.
    constexpr qsizetype ShOff = 40, ShEntSize = 58, ShNum = 60, ShStrNdx = 62;
    ElfFixture fixture;
    fixture.sections = {{".text", "code"}, {".orvane_version", sampleBlock()}};
    const ElfFixture::Built good = fixture.build();
    // Entry 0 of an ELF section table is the null entry, so .text is 1, the version section 2 and
    // the name table 3. At 64 bytes an entry, the last two lie 128 and 192 bytes into the table.
    // Adding a section to the fixture shifts them.
    const qsizetype versionEntry = good.tableOffset + 2 * good.entrySize;
    const qsizetype namesEntry = good.tableOffset + 3 * good.entrySize;

    struct Case
    {
        const char *what;
        std::function<void(QByteArray &)> damage;
    };
    // In a 64-bit entry the name offset is at 0, the data offset at 24, the size at 32 and the
    // link at 40. The wrapping cases overflow 64 bits when a length is added: a table offset of
    // 2^64 - 9 plus one 64-byte entry gives 55, which would pass a plain "end within the file"
    // test. Where the section points at the ELF header, the magic bytes 7F 45 read as a block
    // length of 0x457F, more than the section holds.
    const Case cases[] = {
        {"table beyond the end", [&](QByteArray &b) { putU64(b, ShOff, quint64(b.size()) - 10); }},
        {"table offset wraps around", [&](QByteArray &b) { putU64(b, ShOff, ~quint64(0) - 8); }},
        {"table offset zero", [&](QByteArray &b) { putU64(b, ShOff, 0); }},
        {"entries too small", [&](QByteArray &b) { putU16(b, ShEntSize, 8); }},
        {"more entries than the file holds", [&](QByteArray &b) { putU16(b, ShNum, 0xFEFF); }},
        {"huge extended count",
         [&](QByteArray &b) {
             // A section count of 0 means that the real count is in the size field of entry 0,
             // here 2^64 - 1, which overflows when multiplied by the entry size.
             putU16(b, ShNum, 0);
             putU64(b, good.tableOffset + 32, ~quint64(0));
         }},
        {"extended count zero", [&](QByteArray &b) { putU16(b, ShNum, 0); }},
        {"name table index beyond the table", [&](QByteArray &b) { putU16(b, ShStrNdx, 9); }},
        {"extended name table index beyond",
         [&](QByteArray &b) {
             // Index 0xFFFF means that the real index is in the link field of entry 0, so both
             // places must be set to reach that path.
             putU16(b, ShStrNdx, 0xFFFF);
             putU32(b, good.tableOffset + 40, 0xFFFFFFFF);
         }},
        {"name offset beyond the name table", [&](QByteArray &b) { putU32(b, versionEntry, 0xFFFFFFF0); }},
        {"name table size wraps", [&](QByteArray &b) { putU64(b, namesEntry + 32, ~quint64(0)); }},
        {"name table beyond the end", [&](QByteArray &b) { putU64(b, namesEntry + 24, quint64(b.size()) + 1); }},
        {"section data beyond the end", [&](QByteArray &b) { putU64(b, versionEntry + 24, quint64(b.size()) - 4); }},
        {"section data offset wraps", [&](QByteArray &b) { putU64(b, versionEntry + 24, ~quint64(0) - 2); }},
        {"section size wraps", [&](QByteArray &b) { putU64(b, versionEntry + 32, ~quint64(0)); }},
        {"section points at the ELF header", [&](QByteArray &b) { putU64(b, versionEntry + 24, 0); }},
        {"unknown class", [&](QByteArray &b) { b[4] = 7; }},
        {"unknown byte order", [&](QByteArray &b) { b[5] = 0; }},
        {"bad magic", [&](QByteArray &b) { b[1] = 'X'; }},
    };
    for (const Case &c : cases) {
        QByteArray bytes = good.bytes;
        c.damage(bytes);
        const TVersionInfo info = readBytes(bytes);
        EXPECT_FALSE(info.HasVersionInfo()) << c.what;
        EXPECT_EQ(exercise(info), 0) << c.what;
    }
}

TEST_F(HostileFiles, DamagedBlocksNeverReadPastTheirEnd)
{
    const QByteArray good = sampleBlock();
    struct Case
    {
        const char *what;
        std::function<QByteArray()> block;
        bool hasBlock;
    };
    // Turns a damage function into one that returns a damaged copy of the sample. f refers to a
    // temporary that is gone by the time the case runs, so it is captured by value.
    const auto damaged = [&](const std::function<void(QByteArray &)> &f) {
        return [f, good] {
            QByteArray b = good;
            f(b);
            return b;
        };
    };
    // A root node whose total length or key is unusable means no block; damage further in leaves
    // HasVersionInfo true. In the hand-written bytes, 0600 is a length of 6 with no key after it,
    // and 0A00 a length of 10 whose key "AB" runs to the end without a null.
    const Case cases[] = {
        {"root length zero", damaged([](QByteArray &b) { putU16(b, 0, 0); }), false},
        {"root length below a header", damaged([](QByteArray &b) { putU16(b, 0, 5); }), false},
        {"root length beyond the section", damaged([](QByteArray &b) { putU16(b, 0, quint16(b.size() + 4)); }), false},
        {"only a header", [] { return QByteArray::fromHex("060000000000"); }, false},
        {"key without its end", [] { return QByteArray::fromHex("0A000000000041004200"); }, false},
        {"root value longer than the block", damaged([](QByteArray &b) { putU16(b, 2, 0xFFFF); }), true},
        {"first child of length zero", damaged([](QByteArray &b) { putU16(b, 92, 0); }), true},
        {"first child longer than its parent", damaged([](QByteArray &b) { putU16(b, 92, 0xFFF0); }), true},
        {"string value longer than its node", damaged([](QByteArray &b) {
             // The key follows three 16-bit fields, length, value length and type, so at - 4 is
             // the value length. 0x7FFF claims 32767 characters for the text 2026. The search
             // needs the Date string in sampleBlock.
             const qsizetype at = b.indexOf(QByteArray::fromHex("4400610074006500")); // "Date"
             putU16(b, at - 4, 0x7FFF);
         }),
         true},
        {"wrong signature", damaged([](QByteArray &b) { b[40] = 0; }), true},
        {"single byte", [] { return QByteArray(1, '\x06'); }, false},
    };
    for (const Case &c : cases) {
        const QByteArray block = c.block();
        const TVersionInfo info = readBytes(ElfFixture::withVersionBlock(block));
        EXPECT_EQ(info.HasVersionInfo(), c.hasBlock) << c.what;
        exercise(info);
        // The block in memory alone, exactly its size, so ASan sees any overread.
        const std::unique_ptr<char[]> exact(new char[size_t(std::max<qsizetype>(block.size(), 1))]);
        // QByteArray keeps a null byte after its data, so reading one byte too far there would go
        // unnoticed.
        std::memcpy(exact.get(), block.constData(), size_t(block.size()));
        for (const char *path : {"\\", "\\VarFileInfo\\Translation", "\\StringFileInfo\\040904E4\\Date"})
            VersionLibrary::queryValue(QByteArrayView(exact.get(), block.size()), QString::fromLatin1(path));
    }

    // What is intact stays readable around a damaged fixed part.
    const TVersionInfo unsigned_ = readBytes(ElfFixture::withVersionBlock(damaged([](QByteArray &b) { b[40] = 0; })()));
    // The sample's file version starts with 1, so 0 shows that the fixed part is ignored once its
    // signature is wrong, while the string below is still found.
    EXPECT_EQ(unsigned_.GetFileVersion(0), 0);
    EXPECT_FALSE(unsigned_.GetFileFlag(3));
    EXPECT_EQ(unsigned_.GetStandardString(1, 0x0414), QStringLiteral("Orvane NO"));
}

TEST_F(HostileFiles, PipesAndDevicesAreNotRead)
{
    // Reading either would block or never end.
    const QString fifo = FDir.filePath(QStringLiteral("pipe.so"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &path : {fifo, QStringLiteral("/dev/zero")}) {
        const TVersionInfo info(path);
        EXPECT_FALSE(info.HasVersionInfo()) << path.toStdString();
        EXPECT_EQ(FileUtil::GetInprocServerPath(QStringLiteral("{029024D7-7753-4ACB-97BA-F5E63435ED78}"), path),
                  std::nullopt);
    }
}

TEST_F(HostileFiles, RandomDamageIsSurvived)
{
    // The fixed seed, with a generator whose output the C++ standard defines, repeats the same
    // damage on every run.
    std::mt19937 random(20261215);
    const QByteArray block = sampleBlock();
    const ElfFixture::Built good = [&] {
        ElfFixture f;
        f.sections = {{".orvane_version", block}};
        return f.build();
    }();
    const qsizetype blockAt = good.dataOffsets.at(0);
    int readable = 0;
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes = good.bytes;
        const int flips = 1 + int(random() % 4);
        // Rounds 0, 5, 10 and so on, 400 of the 2000, may hit any byte of the file, headers
        // included; the others stay within the block.
        for (int i = 0; i < flips; ++i) {
            // Mostly inside the block, sometimes anywhere.
            const qsizetype at = round % 5 == 0 ? qsizetype(random() % quint32(bytes.size()))
                                                : blockAt + qsizetype(random() % quint32(block.size()));
            bytes[at] = char(random());
        }
        readable += readBytes(bytes).HasVersionInfo();
        QFile::remove(FDir.filePath(QStringLiteral("f%1.so").arg(FCount - 1)));
    }
    EXPECT_GT(readable, 0); // the damage did not simply hide every block
}

} // namespace

/*
 * Assembles ELF images in memory from a list of sections, in either word size and byte order, and
 * writes test bytes to disk. A small byte writer applies the chosen order to every number. The
 * build lays out the body first behind a blank header, noting offsets as it goes, and fills the
 * header in last, when the table's position is known.
 */
#include "ElfFixture.h"

#include "VersionLibrary.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

class Out
{
public:
    explicit Out(bool little)
        : FLittle(little)
    {
    }
    void u8(quint8 v) { FBytes.append(char(v)); }
    void u16(quint16 v) { put(v); }
    void u32(quint32 v) { put(v); }
    void u64(quint64 v) { put(v); }
    // Fields that widen with the file class: 8 bytes in a 64-bit file, otherwise cut to the low 32
    // bits.
    void word(bool is64, quint64 v) { is64 ? u64(v) : u32(quint32(v)); }
    void raw(const QByteArray &b) { FBytes.append(b); }
    void align(int n)
    {
        while (FBytes.size() % n)
            FBytes.append('\0');
    }
    QByteArray &bytes() { return FBytes; }

private:
    template<typename T>
    void put(T v)
    {
        char raw[sizeof(T)];
        FLittle ? qToLittleEndian(v, raw) : qToBigEndian(v, raw);
        FBytes.append(raw, sizeof(T));
    }
    bool FLittle;
    QByteArray FBytes;
};

} // namespace

ElfFixture::Built ElfFixture::build() const
{
    const int headerSize = is64 ? 64 : 52;
    const int entrySize = is64 ? 64 : 40;
    Out out(littleEndian);
    // Room for the header, so that every offset taken from the buffer's size already counts from
    // the start of the file.
    out.bytes().resize(headerSize, '\0');

    Built built;
    // The leading zero byte makes offset 0 the empty name, which entry 0 uses. A first section
    // ".text" gets offset 1 and the next name 7.
    QByteArray names(1, '\0');
    QList<quint32> nameOffsets;
    for (const Section &s : sections) {
        out.align(8);
        built.dataOffsets.append(out.bytes().size());
        out.raw(s.data);
        nameOffsets.append(quint32(names.size()));
        names.append(s.name).append('\0');
    }
    const quint32 namesName = quint32(names.size());
    names.append(".shstrtab").append('\0');
    const qsizetype namesOffset = out.bytes().size();
    out.raw(names);
    out.align(8);
    built.tableOffset = out.bytes().size();
    built.entrySize = entrySize;

    // Four fixed fields and six words: 16 + 6 * 8 = 64 bytes, or 16 + 6 * 4 = 40, which must agree
    // with entrySize.
    const auto entry = [&](quint32 name, quint32 type, quint64 offset, quint64 size) {
        out.u32(name);
        out.u32(type);
        out.word(is64, 0); // flags
        out.word(is64, 0); // address
        out.word(is64, offset);
        out.word(is64, size);
        out.u32(0); // link
        out.u32(0); // info
        out.word(is64, 1);
        out.word(is64, 0);
    };
    entry(0, 0, 0, 0);
    for (qsizetype i = 0; i < sections.size(); ++i)
        entry(nameOffsets.at(i), sections.at(i).type, quint64(built.dataOffsets.at(i)),
              quint64(sections.at(i).data.size()));
    entry(namesName, 3, quint64(namesOffset), quint64(names.size()));

    Out header(littleEndian);
    header.raw(QByteArray("\x7f"
                          "ELF",
                          4));
    header.u8(is64 ? 2 : 1);
    header.u8(littleEndian ? 1 : 2);
    header.u8(1);
    header.bytes().resize(16, '\0');
    header.u16(3);  // shared object
    header.u16(62); // machine
    header.u32(1);
    header.word(is64, 0); // entry
    header.word(is64, 0); // program headers
    header.word(is64, quint64(built.tableOffset));
    header.u32(0);
    header.u16(quint16(headerSize));
    header.u16(0);
    header.u16(0);
    header.u16(quint16(entrySize));
    // Three sections give 5 entries, counting the empty one and the name table, whose index is 4.
    header.u16(quint16(sections.size() + 2));
    header.u16(quint16(sections.size() + 1));
    built.bytes = out.bytes();
    // The header written above is exactly 64 or 52 bytes long, so the replacement shifts nothing
    // and the recorded offsets stay valid.
    built.bytes.replace(0, headerSize, header.bytes());
    return built;
}

QByteArray ElfFixture::withVersionBlock(const QByteArray &block, bool is64, bool littleEndian)
{
    ElfFixture f;
    f.is64 = is64;
    f.littleEndian = littleEndian;
    // Neighbours on both sides show a reader that runs past the block. In a 64-bit file the block
    // starts at 64 + 24 = 88.
    f.sections = {{".text", QByteArray(24, '\x90')}, {VersionLibrary::SectionName, block}, {".data", "xyz"}};
    return f.build().bytes;
}

QString writeFixtureFile(const QString &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir + QLatin1Char('/') + name;
    QFile file(path);
    // A failed open is reported but does not stop the function, so the path is returned either
    // way.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
}

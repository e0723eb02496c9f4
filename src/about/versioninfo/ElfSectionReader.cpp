/*
 * Finds a section of an ELF file by name and returns its leading bytes, for 32-bit and 64-bit
 * files of either byte order. The identification bytes choose a Decoder, which then reads the
 * header, the section table and each entry. The names table is located next, and the entries are
 * compared against it in order until one matches. Sizes and offsets from the file are checked
 * against its real length before use, and a failed check ends in an empty optional or a skipped
 * entry.
 */
#include "ElfSectionReader.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>

namespace {

// Layout constants of the ELF header and section header table.
constexpr int IdentSize = 16;
constexpr int ClassIndex = 4;
constexpr int DataIndex = 5;
constexpr quint8 Class32 = 1;
constexpr quint8 Class64 = 2;
constexpr quint8 DataLittle = 1;
constexpr quint8 DataBig = 2;
constexpr quint32 SectionNoBits = 8;
constexpr quint32 SectionIndexEscape = 0xFFFF;
// Section header tables above this size come only from hostile files.
constexpr quint64 MaxTableBytes = 16u * 1024u * 1024u;

// The few entry fields the search needs, widened to 64 bits where the two ELF classes differ, so
// later code handles one type.
struct Section
{
    quint32 name = 0;
    quint32 type = 0;
    quint64 offset = 0;
    quint64 size = 0;
    quint32 link = 0;
};

// Fixes byte order and class once for the whole file. It sees bare pointers and checks no lengths,
// so callers must have read enough bytes first.
class Decoder
{
public:
    Decoder(bool is64, bool little)
        : FIs64(is64)
        , FLittle(little)
    {
    }

    quint16 u16(const uchar *p) const { return FLittle ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p); }
    quint32 u32(const uchar *p) const { return FLittle ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p); }
    quint64 u64(const uchar *p) const { return FLittle ? qFromLittleEndian<quint64>(p) : qFromBigEndian<quint64>(p); }
    quint64 word(const uchar *p) const { return FIs64 ? u64(p) : u32(p); }

    int headerSize() const { return FIs64 ? 64 : 52; }
    quint32 sectionEntrySize() const { return FIs64 ? 64 : 40; }

    // Needs sectionEntrySize() bytes at p. The positions differ because flags, address, offset and
    // size take 8 bytes each in 64-bit entries and 4 in 32-bit ones.
    Section section(const uchar *p) const
    {
        Section s;
        s.name = u32(p);
        s.type = u32(p + 4);
        if (FIs64) {
            s.offset = u64(p + 24);
            s.size = u64(p + 32);
            s.link = u32(p + 40);
        } else {
            s.offset = u32(p + 16);
            s.size = u32(p + 20);
            s.link = u32(p + 24);
        }
        return s;
    }

private:
    bool FIs64;
    bool FLittle;
};

// Reads exactly `size` bytes at `offset`, or nothing.
std::optional<QByteArray> readAt(QFile &file, quint64 offset, quint64 size)
{
    const quint64 fileSize = quint64(file.size());
    // Compares by subtraction because offset + size could wrap around. In a 100 byte file, offset
    // 90 with size 20 is refused, as 20 exceeds the 10 bytes left.
    if (offset > fileSize || size > fileSize - offset)
        return std::nullopt;
    if (!file.seek(qint64(offset)))
        return std::nullopt;
    QByteArray bytes = file.read(qint64(size));
    if (quint64(bytes.size()) != size)
        return std::nullopt;
    return bytes;
}

} // namespace

std::optional<QByteArray> ElfSectionReader::readSection(const QString &fileName, const QByteArray &name, qint64 maxSize)
{
    // Only regular files: opening a pipe or a device could block or never end.
    if (!QFileInfo(fileName).isFile())
        return std::nullopt;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;

    const auto ident = readAt(file, 0, IdentSize);
    if (!ident
        || !ident->startsWith("\x7f"
                              "ELF"))
        return std::nullopt;
    const auto elfClass = quint8(ident->at(ClassIndex));
    const auto elfData = quint8(ident->at(DataIndex));
    if ((elfClass != Class32 && elfClass != Class64) || (elfData != DataLittle && elfData != DataBig))
        return std::nullopt;
    const Decoder d(elfClass == Class64, elfData == DataLittle);

    const auto header = readAt(file, 0, quint64(d.headerSize()));
    if (!header)
        return std::nullopt;
    const auto *h = reinterpret_cast<const uchar *>(header->constData());
    const bool is64 = elfClass == Class64;
    const quint64 tableOffset = is64 ? d.u64(h + 40) : d.u32(h + 32);
    // The file's own entry size is the stride through the table. A larger one is accepted and the
    // extra bytes ignored; a smaller one is refused below, since decoding would run past the
    // entry.
    const quint32 entrySize = d.u16(h + (is64 ? 58 : 46));
    quint64 count = d.u16(h + (is64 ? 60 : 48));
    quint32 namesIndex = d.u16(h + (is64 ? 62 : 50));
    if (tableOffset == 0 || entrySize < d.sectionEntrySize())
        return std::nullopt;

    // Files with many sections keep the real count and name table index in entry 0.
    if (count == 0 || namesIndex == SectionIndexEscape) {
        const auto first = readAt(file, tableOffset, entrySize);
        if (!first)
            return std::nullopt;
        const Section zero = d.section(reinterpret_cast<const uchar *>(first->constData()));
        if (count == 0)
            count = zero.size;
        if (namesIndex == SectionIndexEscape)
            namesIndex = zero.link;
    }
    // Dividing the limit keeps count * entrySize from overflowing: with 64 byte entries at most
    // 262144 pass. The names index must also lie inside the table, as it is used to address it.
    if (count == 0 || count > MaxTableBytes / entrySize || namesIndex >= count)
        return std::nullopt;

    const auto table = readAt(file, tableOffset, count * entrySize);
    if (!table)
        return std::nullopt;
    const auto *t = reinterpret_cast<const uchar *>(table->constData());
    const quint64 fileSize = quint64(file.size());
    const auto inFile = [fileSize](const Section &s) { return s.offset <= fileSize && s.size <= fileSize - s.offset; };
    const Section names = d.section(t + quint64(namesIndex) * entrySize);
    if (names.type == SectionNoBits || !inFile(names))
        return std::nullopt;

    // The closing zero byte is compared too, so a search for ".abc" reads 5 bytes and does not
    // match ".abcd".
    const qint64 wanted = name.size() + 1;
    for (quint64 i = 0; i < count; ++i) {
        const Section s = d.section(t + i * entrySize);
        // Entries without bytes in the file are passed over, so an empty section with the wanted
        // name counts as not found.
        if (s.type == SectionNoBits || s.size == 0 || s.name >= names.size || !inFile(s))
            continue;
        // Near the end of the names table fewer bytes may remain than wanted; the shorter read
        // then fails the size test and cannot match.
        const quint64 nameLength = std::min<quint64>(names.size - s.name, quint64(wanted));
        const auto candidate = readAt(file, names.offset + s.name, nameLength);
        if (!candidate || candidate->size() != wanted
            || std::memcmp(candidate->constData(), name.constData(), size_t(wanted)) != 0)
            continue;
        // The first match decides. A 500 byte section with maxSize 100 yields its first 100 bytes,
        // and a negative maxSize counts as 0 and yields an empty array.
        return readAt(file, s.offset, std::min<quint64>(s.size, quint64(std::max<qint64>(maxSize, 0))));
    }
    return std::nullopt;
}

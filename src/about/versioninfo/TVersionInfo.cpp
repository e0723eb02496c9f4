#include "TVersionInfo.h"

#include "EIntOverflow.h"
#include "VersionLibrary.h"

#include <QtEndian>

#include <array>

namespace {

// Offsets of the fields in the fixed file information.
constexpr int FileVersionMS = 8;
constexpr int FileVersionLS = 12;
constexpr int ProductVersionMS = 16;
constexpr int ProductVersionLS = 20;
constexpr int FileFlags = 28;

// Indexed by the Flag argument, which does not follow the order of the bits: Flag 1 tests 0x10 and
// Flag 2 tests 0x04.
constexpr std::array<quint32, 6> FlagBits = {0x01, 0x10, 0x04, 0x02, 0x08, 0x20};

const std::array<QString, 11> &standardNames()
{
    static const std::array<QString, 11> names = {
        QStringLiteral("CompanyName"),  QStringLiteral("FileDescription"), QStringLiteral("FileVersion"),
        QStringLiteral("InternalName"), QStringLiteral("LegalCopyright"),  QStringLiteral("OriginalFilename"),
        QStringLiteral("ProductName"),  QStringLiteral("ProductVersion"),  QStringLiteral("Comments"),
        QStringLiteral("PrivateBuild"), QStringLiteral("SpecialBuild"),
    };
    return names;
}

const std::array<QString, 4> &customNames()
{
    static const std::array<QString, 4> names = {
        QStringLiteral("Date"),
        QStringLiteral("Project"),
        QStringLiteral("WebAddress"),
        QStringLiteral("EMail"),
    };
    return names;
}

quint16 versionPart(quint32 ms, quint32 ls, int part)
{
    switch (part) {
    case 0:
        return quint16(ms >> 16);
    case 1:
        return quint16(ms & 0xFFFF);
    case 2:
        return quint16(ls >> 16);
    case 3:
        return quint16(ls & 0xFFFF);
    default:
        return 0;
    }
}

} // namespace

TVersionInfo::TVersionInfo(const QString &FileName)
    : FFileName(FileName)
{
    // A size of 0 means there is no block. The data then stays empty, and the other methods take
    // FSize as their sign to answer with defaults.
    FSize = VersionLibrary::fileVersionInfoSize(FFileName);
    if (FSize != 0) {
        FData = VersionLibrary::fileVersionInfo(FFileName, FSize);
        // The file may have changed between the two reads; keep size and data in step.
        FSize = quint32(FData.size());
    }
}

bool TVersionInfo::HasVersionInfo() const
{
    return FSize != 0;
}

quint32 TVersionInfo::fixedWord(int offset) const
{
    if (!HasVersionInfo())
        return 0;
    // The path "\" names the root, whose value is the fixed information that the offsets above
    // index into.
    const auto root = VersionLibrary::queryValue(FData, QStringLiteral("\\"));
    if (!root)
        return 0;
    return qFromLittleEndian<quint32>(root->bytes.data() + offset);
}

quint16 TVersionInfo::GetFileVersion(int Part) const
{
    return versionPart(fixedWord(FileVersionMS), fixedWord(FileVersionLS), Part);
}

quint16 TVersionInfo::GetProductVersion(int Part) const
{
    return versionPart(fixedWord(ProductVersionMS), fixedWord(ProductVersionLS), Part);
}

bool TVersionInfo::GetFileFlag(int Flag) const
{
    if (Flag < 0 || Flag >= int(FlagBits.size()))
        return false;
    return (fixedWord(FileFlags) & FlagBits[size_t(Flag)]) != 0;
}

QByteArray TVersionInfo::translationTable() const
{
    if (!HasVersionInfo())
        return {};
    const auto table = VersionLibrary::queryValue(FData, QStringLiteral("\\VarFileInfo\\Translation"));
    if (!table)
        return {};
    // Only whole entries count.
    return table->bytes.first(table->bytes.size() / 4 * 4).toByteArray();
}

int TVersionInfo::GetTranslationCount() const
{
    return int(translationTable().size() / 4);
}

quint16 TVersionInfo::GetLocaleID(quint16 Index) const
{
    // This test must come before the range check, because a file without a block answers 0 instead
    // of throwing.
    if (!HasVersionInfo())
        return 0;
    const QByteArray table = translationTable();
    // Each entry takes four bytes, so a table of 8 bytes has valid indexes 0 and 1, and Index 2
    // throws.
    if (Index >= table.size() / 4)
        throw EIntOverflow(QStringLiteral("TVersionInfo.GetLocaleID - index overflow"));
    // An entry holds the language in its first two bytes and the code page in the next two.
    return qFromLittleEndian<quint16>(table.constData() + Index * 4);
}

bool TVersionInfo::HasTranslation(quint16 LangID) const
{
    const QByteArray table = translationTable();
    for (qsizetype at = 0; at < table.size(); at += 4) {
        if (qFromLittleEndian<quint16>(table.constData() + at) == LangID)
            return true;
    }
    return false;
}

quint16 TVersionInfo::GetCharSet(quint16 LangID) const
{
    const QByteArray table = translationTable();
    quint16 codePage = 0;
    // The loop runs on after a match, so that a language listed twice yields the code page of its
    // last entry.
    for (qsizetype at = 0; at < table.size(); at += 4) {
        if (qFromLittleEndian<quint16>(table.constData() + at) == LangID)
            codePage = qFromLittleEndian<quint16>(table.constData() + at + 2);
    }
    return codePage;
}

QString TVersionInfo::stringValue(const QString &name, quint16 LangID) const
{
    // An unlisted language stops here. Otherwise its code page of 0 would go into the name of a
    // string table.
    if (!HasVersionInfo() || !HasTranslation(LangID))
        return {};
    // String tables are named by language and code page, each as four hex digits: 0x0409 with
    // 0x04B0 gives "040904B0". The zero padding keeps the name at eight digits.
    const QString table = QStringLiteral("%1%2")
                              .arg(LangID, 4, 16, QLatin1Char('0'))
                              .arg(GetCharSet(LangID), 4, 16, QLatin1Char('0'))
                              .toUpper();
    const QString path = QStringLiteral("\\StringFileInfo\\") + table + QLatin1Char('\\') + name;
    const auto value = VersionLibrary::queryValue(FData, path);
    if (!value)
        return {};
    return VersionLibrary::textOf(value->bytes);
}

QString TVersionInfo::GetStandardString(int Which, quint16 LangID) const
{
    // An index outside the list gives an empty text, the same answer as for a string the block
    // does not hold.
    if (Which < 0 || Which >= int(standardNames().size()))
        return {};
    return stringValue(standardNames()[size_t(Which)], LangID);
}

QString TVersionInfo::GetCustomString(int Which, quint16 LangID) const
{
    if (Which < 0 || Which >= int(customNames().size()))
        return {};
    return stringValue(customNames()[size_t(Which)], LangID);
}

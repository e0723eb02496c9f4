#include "VersionBlockWriter.h"

#include "VersionLibrary.h"

#include <QList>
#include <QtEndian>

namespace {

constexpr quint16 BinaryType = 0;
constexpr quint16 TextType = 1;
constexpr quint32 StructVersion = 0x00010000;

void pad4(QByteArray &bytes)
{
    while (bytes.size() % 4 != 0)
        bytes.append('\0');
}

void appendU16(QByteArray &bytes, quint16 value)
{
    char raw[2];
    qToLittleEndian(value, raw);
    bytes.append(raw, 2);
}

void appendU32(QByteArray &bytes, quint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

QByteArray utf16z(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text)
        appendU16(bytes, c.unicode());
    appendU16(bytes, 0);
    return bytes;
}

// One node, or nothing when its length does not fit 16 bits.
std::optional<QByteArray> node(const QString &key, quint16 type, const QByteArray &value, quint16 valueLength,
                               const QList<QByteArray> &children)
{
    QByteArray bytes(6, '\0');
    bytes.append(utf16z(key));
    pad4(bytes);
    bytes.append(value);
    for (const QByteArray &child : children) {
        pad4(bytes);
        bytes.append(child);
    }
    if (bytes.size() > 0xFFFF)
        return std::nullopt;
    qToLittleEndian(quint16(bytes.size()), bytes.data());
    qToLittleEndian(valueLength, bytes.data() + 2);
    qToLittleEndian(type, bytes.data() + 4);
    return bytes;
}

QByteArray fixedFileInfo(const VersionDescription &d)
{
    const auto ms = [](const std::array<quint16, 4> &v) { return quint32(v[0]) << 16 | v[1]; };
    const auto ls = [](const std::array<quint16, 4> &v) { return quint32(v[2]) << 16 | v[3]; };
    QByteArray bytes;
    appendU32(bytes, VersionLibrary::FixedFileInfoSignature);
    appendU32(bytes, StructVersion);
    appendU32(bytes, ms(d.fileVersion));
    appendU32(bytes, ls(d.fileVersion));
    appendU32(bytes, ms(d.productVersion));
    appendU32(bytes, ls(d.productVersion));
    appendU32(bytes, d.fileFlagsMask);
    appendU32(bytes, d.fileFlags);
    appendU32(bytes, d.fileOS);
    appendU32(bytes, d.fileType);
    appendU32(bytes, d.fileSubtype);
    appendU32(bytes, 0); // no file date: builds stay reproducible
    appendU32(bytes, 0);
    return bytes;
}

} // namespace

std::optional<QByteArray> VersionBlockWriter::write(const VersionDescription &d)
{
    QList<QByteArray> top;

    if (!d.stringTables.isEmpty()) {
        QList<QByteArray> tables;
        for (const auto &table : d.stringTables) {
            QList<QByteArray> strings;
            for (const auto &[key, value] : table.strings) {
                const QByteArray text = utf16z(value);
                const auto s = node(key, TextType, text, quint16(std::min<qsizetype>(text.size() / 2, 0xFFFF)), {});
                if (!s)
                    return std::nullopt;
                strings.append(*s);
            }
            const auto t = node(table.key, TextType, {}, 0, strings);
            if (!t)
                return std::nullopt;
            tables.append(*t);
        }
        const auto info = node(QStringLiteral("StringFileInfo"), TextType, {}, 0, tables);
        if (!info)
            return std::nullopt;
        top.append(*info);
    }

    if (!d.translations.isEmpty()) {
        QByteArray entries;
        for (const auto &t : d.translations) {
            appendU16(entries, t.language);
            appendU16(entries, t.codePage);
        }
        if (entries.size() > 0xFFFF)
            return std::nullopt;
        const auto var = node(QStringLiteral("Translation"), BinaryType, entries, quint16(entries.size()), {});
        if (!var)
            return std::nullopt;
        const auto info = node(QStringLiteral("VarFileInfo"), TextType, {}, 0, {*var});
        if (!info)
            return std::nullopt;
        top.append(*info);
    }

    const QByteArray fixed = fixedFileInfo(d);
    return node(QStringLiteral("VS_VERSION_INFO"), BinaryType, fixed, quint16(fixed.size()), top);
}

QString VersionBlockWriter::source(const QByteArray &block, const QString &symbol)
{
    QString out;
    out += QStringLiteral("// Generated at build time: the version block of this module. Do not edit.\n");
    // The declaration keeps the symbol local to the module; "used" keeps the
    // otherwise unreferenced bytes in the object file.
    out += QStringLiteral("__attribute__((visibility(\"hidden\"))) extern const unsigned char %1[%2];\n")
               .arg(symbol)
               .arg(block.size());
    out += QStringLiteral("__attribute__((section(\"%1\"), used, aligned(4)))\n")
               .arg(QLatin1String(VersionLibrary::SectionName));
    out += QStringLiteral("const unsigned char %1[%2] = {").arg(symbol).arg(block.size());
    for (qsizetype i = 0; i < block.size(); ++i) {
        if (i % 16 == 0)
            out += QStringLiteral("\n   ");
        out += QStringLiteral(" 0x%1,").arg(uchar(block.at(i)), 2, 16, QLatin1Char('0'));
    }
    out += QStringLiteral("\n};\n");
    return out;
}

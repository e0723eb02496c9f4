#pragma once
// Finds one named section in an ELF file (executable, shared library or object),
// 32- or 64-bit, either byte order. Reads only the headers and the section itself.

#include <QByteArray>
#include <QString>
#include <optional>

class ElfSectionReader
{
public:
    // The contents of the first section called `name`, at most `maxSize` bytes of it.
    // Empty optional when the file cannot be read, is no ELF file, is damaged in any
    // way that matters for the lookup, or has no such section with data in the file.
    static std::optional<QByteArray> readSection(const QString &fileName, const QByteArray &name, qint64 maxSize);
};

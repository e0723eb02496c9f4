#pragma once
// Writes a version block (see VersionLibrary.h for its layout) from a description,
// and the C++ source that places it in a program's or library's version section.

#include "VersionDescription.h"

#include <QByteArray>
#include <QString>
#include <optional>

class VersionBlockWriter
{
public:
    // The block, or nothing when it would exceed the format's 16-bit lengths.
    // Strings are stored with their NUL; nodes start on 32-bit boundaries and a
    // node's length covers no padding after its last child.
    static std::optional<QByteArray> write(const VersionDescription &description);

    // A translation unit defining `symbol` as the block's bytes in the version section.
    static QString source(const QByteArray &block, const QString &symbol);
};

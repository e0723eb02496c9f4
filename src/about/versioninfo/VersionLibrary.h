#pragma once
// Our version library: the version block of a file and lookups in it.
//
// A version block is a VS_VERSIONINFO tree: each node is a 16-bit length, a 16-bit
// value length, a 16-bit type (0 binary, 1 text), a NUL-terminated UTF-16LE key,
// padding to 32 bits, the value, padding, then the child nodes. The root's key is
// "VS_VERSION_INFO" and its value the 52-byte fixed file information. Programs and
// libraries carry the block in the ELF section named by SectionName.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace VersionLibrary {

inline constexpr char SectionName[] = ".orvane_version";
inline constexpr quint32 FixedFileInfoSignature = 0xFEEF04BD;
inline constexpr int FixedFileInfoSize = 52;

// Size in bytes of the file's version block; 0 when the file cannot be read, has no
// block, or its block is damaged at the root.
quint32 fileVersionInfoSize(const QString &fileName);

// The first `size` bytes of the file's version block (as sized by
// fileVersionInfoSize); empty when there is none.
QByteArray fileVersionInfo(const QString &fileName, quint32 size);

struct Value
{
    QByteArrayView bytes; // points into the block passed to queryValue
    bool text = false;    // UTF-16LE text rather than binary data
};

// The value at `subBlock` in `block`. "\" is the root (its fixed file information,
// which must carry the signature); "\A\B" walks child keys A then B, compared
// ignoring ASCII case. Empty optional when the path does not exist or the block is
// damaged on the way; never reads outside `block`.
std::optional<Value> queryValue(QByteArrayView block, const QString &subBlock);

// A text value up to its first NUL.
QString textOf(QByteArrayView utf16le);

} // namespace VersionLibrary

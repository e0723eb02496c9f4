#include "VersionLibrary.h"

#include "ElfSectionReader.h"

#include <QStringList>
#include <QtEndian>

namespace VersionLibrary {

namespace {

constexpr qsizetype NodeHeaderSize = 6;
constexpr quint16 TextType = 1;
constexpr qint64 MaxBlockSize = 0xFFFF; // the root's length is a 16-bit count

qsizetype align4(qsizetype offset)
{
    return (offset + 3) & ~qsizetype(3);
}

// Does no range check; the caller makes sure that two bytes remain at the offset.
quint16 u16At(QByteArrayView bytes, qsizetype offset)
{
    return qFromLittleEndian<quint16>(bytes.data() + offset);
}

// One node of the tree, already checked to lie inside its parent.
struct Node
{
    qsizetype begin = 0;
    qsizetype end = 0; // begin + wLength
    QString key;
    Value value;
    qsizetype childrenBegin = 0;
};

// The node starting at `begin`, which must end by `limit`.
std::optional<Node> nodeAt(QByteArrayView block, qsizetype begin, qsizetype limit)
{
    if (begin < 0 || limit > block.size() || begin + NodeHeaderSize > limit)
        return std::nullopt;
    const quint16 length = u16At(block, begin);
    const quint16 valueLength = u16At(block, begin + 2);
    const quint16 type = u16At(block, begin + 4);
    // A length below the header size would also keep childNamed from moving forward.
    if (length < NodeHeaderSize || begin + length > limit)
        return std::nullopt;

    Node node;
    node.begin = begin;
    node.end = begin + length;
    qsizetype at = begin + NodeHeaderSize;
    for (;; at += 2) {
        if (at + 2 > node.end)
            return std::nullopt; // key without its NUL
        const char16_t c = u16At(block, at);
        if (c == 0)
            break;
        node.key.append(QChar(c));
    }
    // For the root, the 15-character key ends with its NUL at 36, so the value starts at
    // align4(38) = 40. The limit matters for a node without a value, which may end right after the
    // NUL, before any padding.
    const qsizetype valueBegin = std::min(align4(at + 2), node.end);
    node.value.text = type == TextType;
    // A text value's length counts 16-bit units, a binary one's counts bytes.
    const qsizetype valueBytes = node.value.text ? qsizetype(valueLength) * 2 : qsizetype(valueLength);
    const qsizetype valueEnd = std::min(valueBegin + valueBytes, node.end);
    node.value.bytes = block.sliced(valueBegin, valueEnd - valueBegin);
    node.childrenBegin = std::min(align4(valueEnd), node.end);
    return node;
}

// The first match wins. A damaged sibling ahead of it ends the search, because without its length
// the next node cannot be found.
std::optional<Node> childNamed(QByteArrayView block, const Node &parent, const QString &key)
{
    qsizetype at = parent.childrenBegin;
    while (at + NodeHeaderSize <= parent.end) {
        const auto child = nodeAt(block, at, parent.end);
        if (!child)
            return std::nullopt;
        if (child->key.compare(key, Qt::CaseInsensitive) == 0)
            return child;
        at = align4(child->end); // lengths are at least the header, so this advances
    }
    return std::nullopt;
}

} // namespace

quint32 fileVersionInfoSize(const QString &fileName)
{
    const auto section = ElfSectionReader::readSection(fileName, QByteArray(SectionName), MaxBlockSize);
    if (!section)
        return 0;
    const auto root = nodeAt(*section, 0, section->size());
    if (!root)
        return 0;
    // The root begins at 0, so its end is the block's length, without any bytes that follow it in
    // the section.
    return quint32(root->end);
}

QByteArray fileVersionInfo(const QString &fileName, quint32 size)
{
    const auto section = ElfSectionReader::readSection(fileName, QByteArray(SectionName), MaxBlockSize);
    if (!section)
        return {};
    return section->first(std::min<qsizetype>(section->size(), size));
}

std::optional<Value> queryValue(QByteArrayView block, const QString &subBlock)
{
    auto node = nodeAt(block, 0, block.size());
    if (!node)
        return std::nullopt;
    const QStringList parts = subBlock.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        // The root's value is only usable as fixed file information.
        const QByteArrayView fixed = node->value.bytes;
        if (fixed.size() < FixedFileInfoSize || qFromLittleEndian<quint32>(fixed.data()) != FixedFileInfoSignature)
            return std::nullopt;
        return node->value;
    }
    for (const QString &part : parts) {
        node = childNamed(block, *node, part);
        if (!node)
            return std::nullopt;
    }
    return node->value;
}

QString textOf(QByteArrayView utf16le)
{
    QString text;
    // An odd last byte is ignored, and text without a NUL runs to the end of the view.
    for (qsizetype at = 0; at + 2 <= utf16le.size(); at += 2) {
        const char16_t c = qFromLittleEndian<quint16>(utf16le.data() + at);
        if (c == 0)
            break;
        text.append(QChar(c));
    }
    return text;
}

} // namespace VersionLibrary

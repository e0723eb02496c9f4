#pragma once
// The Western Windows code page (1252). Bytes 0x80-0x9F hold typographic
// characters (the euro sign, dashes, curly quotes); the five bytes it leaves
// unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the characters of the same
// number, as in Latin-1, so every byte decodes and every decoded text encodes back
// to the same bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace Cp1252 {

// Never fails: every byte has a character.
QString decode(QByteArrayView bytes);

// Nothing when a character has no byte in the code page (for example U+4E2D).
std::optional<QByteArray> encode(QStringView text);

// For answers to an 8-bit sender: a character the code page lacks becomes '?'
// (one '?' for a character outside the basic plane, two UTF-16 units).
QByteArray encodeLossy(QStringView text);

} // namespace Cp1252

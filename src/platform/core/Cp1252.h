#pragma once
// Windows-1252, the 8-bit text of older clients and files. Qt has no codec for
// it. 0x80-0x9F follow the Windows table; the five bytes it leaves unassigned
// (0x81 0x8D 0x8F 0x90 0x9D) are read as the Latin-1 control characters of the
// same value, so every byte decodes and decoding then encoding gives it back.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace cp1252 {

// Every byte is one character; never fails.
QString decode(QByteArrayView bytes);
// One byte per character; a character the code page lacks becomes '?' (a
// character outside the basic plane, two UTF-16 units, becomes one '?').
QByteArray encode(QStringView text);

} // namespace cp1252

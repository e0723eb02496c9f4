#pragma once
// Colour texts: the named colours and the text forms of a colour value.
// Every function here reads the one table of colour identifiers, so the names
// written and the names read can never drift apart.

#include "ColorValue.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <span>

struct ColorIdent
{
    TColor Value;
    QStringView Name; // with its "cl" prefix, e.g. "clBtnFace"
};

// The 52 named colours: the 20 fixed colours, the 30 system colours and the two
// special values, in that order.
std::span<const ColorIdent> ColorIdents();

// The identifier of a named colour, with its "cl" prefix; otherwise "$" and the
// value as eight upper-case hexadecimal digits ("$00123456").
QString ColorText(TColor color);

// The identifier without its "cl" prefix ("Red", "BtnFace"); a colour without an
// identifier gives "$" and eight upper-case hexadecimal digits, which
// ReadColorText reads back to the same value.
QString TagColorText(TColor color);

// The name a user reads beside a swatch: the identifier without its prefix
// ("Silver"), a colour of red, green and blue alone as "#RRGGBB" ("#FFA500" for
// $0000A5FF), any other value as ColorText gives it. For display only: nothing
// reads it back.
QString ReadableColorName(TColor color);

// Reads a colour text: an identifier of the table ("clRed", any letter case, the
// whole text), or an integer: optional leading blanks (spaces, tabs), an optional
// sign, then decimal digits, or hexadecimal digits after "$", "0x" or "x" (either
// case), with nothing after the digits. Decimal values must fit a signed 32-bit
// integer; hexadecimal ones give the 32-bit pattern (at most FFFFFFFF), negated
// when a "-" precedes the prefix. Anything else gives no value.
std::optional<TColor> ReadColorText(QStringView text);

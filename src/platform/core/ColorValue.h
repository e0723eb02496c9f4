#pragma once
// The program's colour value: a signed 32-bit number. 0x00BBGGRR is an explicit
// colour (red in the low byte); 0x80000000 + index names a system colour, drawn
// with the matching role of the application palette; clNone draws nothing.
// Plain data: drawing it (TColor.h) is the only part that needs Qt Gui.

#include <QtGlobal>

using TColor = qint32;

inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clBtnFace = TColor(0x8000000F);
inline constexpr quint32 SystemColorBase = 0x80000000u;

inline constexpr bool IsSystemColor(TColor c)
{
    return (quint32(c) & 0xFF000000u) == SystemColorBase;
}

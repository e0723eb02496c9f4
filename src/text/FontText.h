#pragma once
// The text a font display shows.

#include "ColorValue.h"

#include <QString>

// Name, ", Color: ", ColorText(color), ", Size: ", size in decimal; the two words
// are translatable (context "Orvane"). "Tahoma, Color: clBlack, Size: 16".
QString FontText(const QString &name, int size, TColor color);

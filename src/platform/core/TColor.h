#pragma once
// Drawing the program's colour value (ColorValue.h).

#include "ColorValue.h"

#include <QColor>

// The colour to draw with. clNone gives an invalid QColor (draw nothing); clDefault
// and unknown system indexes give the palette's window text colour.
QColor ColorToQColor(TColor c);
// An explicit colour from an RGB value (alpha dropped).
TColor ColorFromQColor(const QColor &c);

#pragma once
// Writes a section tree in the bag's text form.

#include "Bag.h"

namespace arborix {

class Writer
{
public:
    // The declaration line, then section as the root ARX element. Every line ends
    // in CR LF. The result holds only Latin-1 characters: anything else, and every
    // control character, is written as a numeric character reference.
    static QString write(const Section &section);

    static void appendEscaped(QString &out, QStringView value);
};

} // namespace arborix

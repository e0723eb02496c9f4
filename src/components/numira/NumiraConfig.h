#pragma once
// A value line's own configuration as plain data, and its text: a property bag
// named "Numira" with integers TagColor, FontSize, FontColor, BackgroundColor,
// LeftMargin, RightDivider and texts TagName, FontName, CaptionString,
// Dimension, FormatString. The value line control shows one; a panel without
// widgets reads and writes the same text.

#include "ColorValue.h"

#include <QString>

struct NumiraConfig
{
    // A fresh line: a grey Tahoma line with no lamp, its value column at x = 236.
    TColor TagColor = clNone;
    QString TagName;
    QString FontName = QStringLiteral("Tahoma");
    int FontSize = 16;
    TColor FontColor = clBlack;
    TColor BackgroundColor = clSilver;
    QString CaptionString;
    QString Dimension;
    QString FormatString = QStringLiteral("%6.2f");
    int LeftMargin = 20;
    int RightDivider = 236;

    // The bag text, the properties in the order above, as the configuration
    // file holds it.
    QString configXml() const;
    // The configuration a bag as configXml() writes it describes; properties it
    // lacks keep base's values, and properties it has beyond these are ignored.
    // Raises ArxError (its message beginning "Numira configuration: ") for a
    // text that is no bag, a bag with another root name or an integer property
    // that holds no integer.
    static NumiraConfig fromConfigXml(const QString &text, const NumiraConfig &base);

    bool operator==(const NumiraConfig &) const = default;
};

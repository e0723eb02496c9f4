/*
 * Turns a NumiraConfig into property bag text and back, with TArx doing the XML. Both directions
 * spell out the same property names, so a name changed in only one of them makes the reader miss
 * the stored value and silently keep base's. A new field needs a line in each function.
 */
#include "NumiraConfig.h"

#include "Arx.h"

namespace {

const QString RootName = QStringLiteral("Numira");

} // namespace

QString NumiraConfig::configXml() const
{
    // Every field is written, even one still at its default, so the text read back does not depend
    // on the base it is read over.
    TArx bag;
    bag.SetName(RootName);
    const QString root;
    bag.AddIntegerProperty(root, QStringLiteral("TagColor"), TagColor);
    bag.AddTextProperty(root, QStringLiteral("TagName"), TagName);
    bag.AddTextProperty(root, QStringLiteral("FontName"), FontName);
    bag.AddIntegerProperty(root, QStringLiteral("FontSize"), FontSize);
    bag.AddIntegerProperty(root, QStringLiteral("FontColor"), FontColor);
    bag.AddIntegerProperty(root, QStringLiteral("BackgroundColor"), BackgroundColor);
    bag.AddTextProperty(root, QStringLiteral("CaptionString"), CaptionString);
    bag.AddTextProperty(root, QStringLiteral("Dimension"), Dimension);
    bag.AddTextProperty(root, QStringLiteral("FormatString"), FormatString);
    bag.AddIntegerProperty(root, QStringLiteral("LeftMargin"), LeftMargin);
    bag.AddIntegerProperty(root, QStringLiteral("RightDivider"), RightDivider);
    return bag.ArxXml();
}

NumiraConfig NumiraConfig::fromConfigXml(const QString &text, const NumiraConfig &base)
{
    TArx bag;
    bag.SetConfigurationXml(text, RootName);
    const QString where = RootName + QStringLiteral(" configuration: ");

    const QString root;
    // Absence is no error: a bag holding only FontSize 20, read over a fresh line, gives 20 and
    // keeps RightDivider at 236.
    auto integerOf = [&](const QString &name, int current) -> int {
        if (!bag.PropertyExists(root, name))
            return current;
        try {
            return bag.IntegerPropertyValue(root, name);
        } catch (const ArxError &e) {
            // Names the property at fault, as in "Numira configuration: FontSize must be an
            // integer (...)". Both arguments go into one arg() call, so a %1 or %2 inside the
            // bag's message stays plain text.
            throw ArxError(where + QStringLiteral("%1 must be an integer (%2)").arg(name, e.message()));
        }
    };
    auto textOf = [&](const QString &name, const QString &current) -> QString {
        // The test is for presence, not content, so an empty text in the bag can still clear a
        // caption that base has.
        return bag.PropertyExists(root, name) ? bag.TextPropertyValue(root, name) : current;
    };
    // Built apart from base, so a bad property leaves the caller nothing half read.
    NumiraConfig read;
    read.TagColor = integerOf(QStringLiteral("TagColor"), base.TagColor);
    read.TagName = textOf(QStringLiteral("TagName"), base.TagName);
    read.FontName = textOf(QStringLiteral("FontName"), base.FontName);
    read.FontSize = integerOf(QStringLiteral("FontSize"), base.FontSize);
    read.FontColor = integerOf(QStringLiteral("FontColor"), base.FontColor);
    read.BackgroundColor = integerOf(QStringLiteral("BackgroundColor"), base.BackgroundColor);
    read.CaptionString = textOf(QStringLiteral("CaptionString"), base.CaptionString);
    read.Dimension = textOf(QStringLiteral("Dimension"), base.Dimension);
    read.FormatString = textOf(QStringLiteral("FormatString"), base.FormatString);
    read.LeftMargin = integerOf(QStringLiteral("LeftMargin"), base.LeftMargin);
    read.RightDivider = integerOf(QStringLiteral("RightDivider"), base.RightDivider);
    return read;
}

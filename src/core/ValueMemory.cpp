/*
 * Entries are keyed by the caption lower-cased in the default locale, so storing and both lookups
 * must fold alike: "Temp" and "TEMP" share one.
 */
#include "ValueMemory.h"

#include "DefaultLocale.h"

#include <QLocale>

void ValueMemory::remember(const QString &caption, const QString &value, bool number)
{
    FNewest.insert(DefaultLocale::current().toLower(caption), {value, number});
}

std::optional<QString> ValueMemory::recall(const QString &caption) const
{
    const auto it = FNewest.constFind(DefaultLocale::current().toLower(caption));
    if (it == FNewest.constEnd())
        return std::nullopt;
    return it->Value;
}

bool ValueMemory::recallsNumber(const QString &caption) const
{
    const auto it = FNewest.constFind(DefaultLocale::current().toLower(caption));
    // The end check comes first, since an absent caption has no entry to read.
    return it != FNewest.constEnd() && it->Number;
}

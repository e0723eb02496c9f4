/*
 * Both methods lower the caption with the default locale before touching the hash, so storing and
 * finding agree.
 */
#include "ValueMemory.h"

#include <QLocale>

void ValueMemory::remember(const QString &caption, const QString &value)
{
    FNewest.insert(QLocale().toLower(caption), value);
}

std::optional<QString> ValueMemory::recall(const QString &caption) const
{
    const auto it = FNewest.constFind(QLocale().toLower(caption));
    if (it == FNewest.constEnd())
        return std::nullopt;
    return it.value();
}

#include "ValueMemory.h"

#include "DefaultLocale.h"

#include <QLocale>

void ValueMemory::remember(const QString &caption, const QString &value)
{
    FNewest.insert(DefaultLocale::current().toLower(caption), value);
}

std::optional<QString> ValueMemory::recall(const QString &caption) const
{
    const auto it = FNewest.constFind(DefaultLocale::current().toLower(caption));
    if (it == FNewest.constEnd())
        return std::nullopt;
    return it.value();
}

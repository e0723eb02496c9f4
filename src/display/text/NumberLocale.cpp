/*
 * Keeps one NumberLocale per thread and rebuilds it only when the default QLocale differs from the
 * cached one.
 */
#include "NumberLocale.h"

namespace {

NumberLocale fromLocale(const QLocale &locale)
{
    return {locale, locale.decimalPoint(), locale.groupSeparator(), locale.currencySymbol()};
}

} // namespace

const NumberLocale &CurrentNumberLocale()
{
    thread_local NumberLocale cache = fromLocale(QLocale());
    const QLocale now;
    if (!(now == cache.Locale))
        cache = fromLocale(now);
    return cache;
}

#include "NumberLocale.h"

#include "DefaultLocale.h"

namespace {

// QLocale keeps the currency's number of decimals to itself; its currency form
// of zero shows them.
int currencyDigits(const QLocale &locale, const QString &decimalPoint)
{
    const QString zero = locale.toCurrencyString(0.0);
    const qsizetype at = zero.indexOf(decimalPoint);
    if (at < 0)
        return 0;
    int digits = 0;
    for (qsizetype i = at + decimalPoint.size(); i < zero.size() && zero[i].isDigit(); ++i)
        ++digits;
    return digits;
}

NumberLocale fromLocale(const QLocale &locale)
{
    const QString decimalPoint = locale.decimalPoint();
    return {locale, decimalPoint, locale.groupSeparator(), locale.currencySymbol(),
            currencyDigits(locale, decimalPoint)};
}

} // namespace

const NumberLocale &CurrentNumberLocale()
{
    thread_local quint64 serial = 0;
    thread_local NumberLocale cache;
    if (const quint64 now = DefaultLocale::serial(); now != serial) {
        cache = fromLocale(DefaultLocale::current());
        serial = now;
    }
    return cache;
}

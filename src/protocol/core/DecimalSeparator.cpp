#include "DecimalSeparator.h"

#include <QLocale>

QString DecimalToWire(QString text)
{
    const QString separator = QLocale().decimalPoint();
    if (separator != QLatin1String("."))
        text.replace(separator, QLatin1String("."));
    return text;
}

QString DecimalFromWire(QString text)
{
    const QString separator = QLocale().decimalPoint();
    text.replace(QLatin1Char('.'), separator);
    text.replace(QLatin1Char(','), separator);
    return text;
}

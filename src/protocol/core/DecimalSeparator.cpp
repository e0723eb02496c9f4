#include "DecimalSeparator.h"

#include <QLocale>
#include <QRegularExpression>

QString DecimalToWire(QString text)
{
    const QLocale locale;
    // Where the locale groups digits with a point, its group separators would read
    // as decimal points on the wire: "1.234.567,89" goes out as "1234567.89". Only
    // a point between a digit and exactly three digits is a group separator.
    if (locale.groupSeparator() == QLatin1String(".")) {
        static const QRegularExpression groupPoint(QStringLiteral("(?<=\\d)\\.(?=\\d{3}(?!\\d))"));
        text.remove(groupPoint);
    }
    const QString separator = locale.decimalPoint();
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

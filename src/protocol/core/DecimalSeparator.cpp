#include "DecimalSeparator.h"

#include "DefaultLocale.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The default locale's separators, asked of it again only when it changed:
// asking costs more than the rest of a command.
struct Separators
{
    quint64 localeSerial = 0;
    QString decimal;
    bool pointGroups = false;
};

const Separators &separators()
{
    thread_local Separators cached;
    const quint64 serial = DefaultLocale::serial();
    if (cached.localeSerial != serial) {
        const QLocale &now = DefaultLocale::current();
        cached.localeSerial = serial;
        cached.decimal = now.decimalPoint();
        cached.pointGroups = now.groupSeparator() == QLatin1String(".");
    }
    return cached;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

bool ReadsAsDecimalNumber(QStringView text)
{
    const QString &decimal = separators().decimal;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && isBlank(text[i]))
        ++i;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    bool seenSeparator = false;
    while (i < n) {
        if (isDigit(text[i])) {
            ++digits;
            ++i;
        } else if (seenSeparator) {
            break;
        } else if (text[i] == u'.' || text[i] == u',') {
            seenSeparator = true;
            ++i;
        } else if (!decimal.isEmpty() && text.sliced(i).startsWith(decimal)) {
            seenSeparator = true;
            i += decimal.size();
        } else {
            break;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        const qsizetype start = i;
        while (i < n && isDigit(text[i]))
            ++i;
        if (i == start)
            return false;
    }
    while (i < n && isBlank(text[i]))
        ++i;
    return i == n;
}

QString DecimalToWire(QString text)
{
    const Separators &locale = separators();
    // Where the locale groups digits with a point, its group separators would read
    // as decimal points on the wire: "1.234.567,89" goes out as "1234567.89". Only
    // a point between a digit and exactly three digits is a group separator.
    if (locale.pointGroups && text.contains(QLatin1Char('.'))) {
        static const QRegularExpression groupPoint(QStringLiteral("(?<=\\d)\\.(?=\\d{3}(?!\\d))"));
        text.remove(groupPoint);
    }
    const QString &separator = locale.decimal;
    if (separator != QLatin1String("."))
        text.replace(separator, QLatin1String("."));
    return text;
}

QString DecimalFromWire(QStringView text)
{
    QString result;
    DecimalFromWire(text, result);
    return result;
}

bool DecimalFromWire(QStringView text, QString &into)
{
    const bool number = ReadsAsDecimalNumber(text);
    const QString &separator = separators().decimal;
    if (!number) {
        into.resize(text.size());
        std::copy(text.begin(), text.end(), into.data());
        return false;
    }
    if (separator.size() != 1) {
        into = text.toString();
        into.replace(QLatin1Char('.'), separator);
        into.replace(QLatin1Char(','), separator);
        return number;
    }
    // The common case, copied once with the separators replaced on the way.
    const QChar decimal = separator.front();
    into.resize(text.size());
    std::transform(text.begin(), text.end(), into.data(),
                   [decimal](QChar c) { return c == u'.' || c == u',' ? decimal : c; });
    return number;
}

/*
 * Writes a line's history as CSV, one row per point in the order given, and makes the file name
 * from the caption and a date.
 */
#include "TrendCsv.h"

#include <QDateTime>
#include <QLocale>

QString LimitStateWord(LimitState state)
{
    if (IsAlarm(state))
        return QStringLiteral("alarm");
    if (IsWarning(state))
        return QStringLiteral("warning");
    return QStringLiteral("normal");
}

QString CsvField(const QString &text)
{
    const bool quote = text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r');
    if (!quote)
        return text;
    // Inner quotes are doubled before the outer ones go on: a"b becomes "a""b".
    QString out = text;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

QString CsvFileName(const QString &caption, QDate date)
{
    static constexpr QStringView Refused = u"/\\:*?\"<>|";
    QString name = caption;
    for (QChar &c : name)
        if (c.category() == QChar::Other_Control || Refused.contains(c))
            c = u'_';
    // Trimming follows the replacing, so a tab at an end has become "_" and stays, while a space
    // there is dropped.
    qsizetype from = 0;
    qsizetype to = name.size();
    const auto trimmed = [](QChar c) { return c == u'.' || c.isSpace(); };
    while (from < to && trimmed(name[from]))
        ++from;
    while (to > from && trimmed(name[to - 1]))
        --to;
    name = name.mid(from, to - from);
    if (name.isEmpty())
        name = QStringLiteral("trend");
    return name + u'-' + date.toString(Qt::ISODate) + QStringLiteral(".csv");
}

QString CsvTime(qint64 wallMs, const QTimeZone &zone)
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(wallMs, zone);
    // No offset is UTC, written as such.
    return (t.offsetFromUtc() == 0 ? t.toUTC() : t).toString(Qt::ISODateWithMs);
}

QByteArray TrendCsvText(const QString &caption, const QString &unit, const LineLimits &limits,
                        const std::vector<CsvPoint> &points, const QTimeZone &zone)
{
    // Caption and unit are the same in every row, so they are quoted once, ahead of the loop.
    const QString fixed = u',' + CsvField(caption) + u',';
    const QString unitField = u',' + CsvField(unit) + u',';
    QString text = QStringLiteral("time,caption,value,unit,state\r\n");
    // Carried from row to row because EvaluateLimits also takes the state before; the points must
    // therefore come in time order.
    LimitState state = LimitState::Normal;
    for (const CsvPoint &p : points) {
        state = EvaluateLimits(limits, p.Value, state);
        text += CsvTime(p.WallMs, zone) + fixed + QString::number(p.Value, 'g', QLocale::FloatingPointShortest)
                + unitField + LimitStateWord(state) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

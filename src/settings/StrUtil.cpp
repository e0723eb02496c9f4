/*
 * Splits text by counting delimiters from the left, with DelimiterPos as the base of both field
 * functions.
 */
#include "StrUtil.h"

int FieldCount(const QString &text, QChar delim)
{
    return text.isEmpty() ? 0 : int(text.count(delim)) + 1;
}

int DelimiterPos(const QString &text, int n, QChar delim)
{
    if (n < 1)
        return 0;
    qsizetype at = -1;
    for (int i = 0; i < n; ++i) {
        at = text.indexOf(delim, at + 1);
        if (at < 0)
            return 0;
    }
    return int(at) + 1;
}

QString FieldAt(const QString &text, int n, QChar delim)
{
    if (n < 1 || FieldCount(text, delim) < n)
        return QString();
    // A position counted from 1 is also the index, counted from 0, just after the delimiter: field
    // 2 of "a.b.c" has from 2, to 4 and length 1.
    const qsizetype from = n == 1 ? 0 : DelimiterPos(text, n - 1, delim);
    const qsizetype to = DelimiterPos(text, n, delim);
    return to == 0 ? text.mid(from) : text.mid(from, to - 1 - from);
}

QString FieldsExcept(const QString &text, int n, QChar delim)
{
    const int count = FieldCount(text, delim);
    if (n < 1 || n > count)
        return text;
    if (count == 1)
        return QString();
    if (n == 1)
        return text.mid(DelimiterPos(text, 1, delim));
    const int before = DelimiterPos(text, n - 1, delim); // the delimiter ahead of field n
    const int after = DelimiterPos(text, n, delim);
    // The tail keeps its leading delimiter as the joint: "a.b.c" without field 2 is "a" + ".c".
    return after == 0 ? text.left(before - 1) : text.left(before - 1) + text.mid(after - 1);
}

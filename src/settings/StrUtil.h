#pragma once
// Texts divided into fields by a one-character delimiter. Positions and field
// numbers count from 1.

#include <QChar>
#include <QString>

// 0 for an empty text, else the number of delimiters plus 1.
int FieldCount(const QString &text, QChar delim);
// Position of the n-th delimiter; 0 when the text has fewer than n (or n < 1).
int DelimiterPos(const QString &text, int n, QChar delim);
// The n-th field; empty when there is none.
QString FieldAt(const QString &text, int n, QChar delim);
// Every field but the n-th, in order, joined with delim; empty when none is left.
QString FieldsExcept(const QString &text, int n, QChar delim);

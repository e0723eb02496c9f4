/*
 * Splits dotted paths at the last dot for the bag's two-part section calls, and keeps a point as
 * two integers in a section named by the ident, which reading creates when it is missing.
 */
#include "ArxXInifile.h"

#include "StrUtil.h"

namespace {
const QChar Dot = u'.';
}

TArxXInifile::PathParts TArxXInifile::SplitPath(const QString &path)
{
    const int n = FieldCount(path, Dot);
    return {FieldsExcept(path, n, Dot), FieldAt(path, n, Dot)};
}

bool TArxXInifile::SectionExists(const QString &path) const
{
    const PathParts parts = SplitPath(path);
    return TArx::SectionExists(parts.parent, parts.last) != 0;
}

bool TArxXInifile::EraseSection(const QString &path)
{
    const PathParts parts = SplitPath(path);
    if (TArx::SectionExists(parts.parent, parts.last) != 1)
        return false;
    DeleteSection(parts.parent, parts.last);
    return true;
}

QPoint TArxXInifile::ReadPoint(const QString &section, const QString &ident, const QPoint &defaultPoint)
{
    const QString path = section + Dot + ident;
    // Separate statements fix the order, since a read may add: with only X = 5 stored and the
    // default (10, 20), the result is (5, 20) and Y = 20 is added.
    const int x = ReadInteger(path, QStringLiteral("X"), defaultPoint.x());
    const int y = ReadInteger(path, QStringLiteral("Y"), defaultPoint.y());
    return QPoint(x, y);
}

void TArxXInifile::WritePoint(const QString &section, const QString &ident, const QPoint &point)
{
    const QString path = section + Dot + ident;
    WriteInteger(path, QStringLiteral("X"), point.x());
    WriteInteger(path, QStringLiteral("Y"), point.y());
}

/*
 * Resolves dotted section paths one name at a time and gives property types printable names.
 */
#include "Bag.h"

namespace arborix {

QString typeName(PropertyType type)
{
    switch (type) {
    case PropertyType::Boolean:
        return QStringLiteral("Boolean");
    case PropertyType::Integer:
        return QStringLiteral("Integer");
    case PropertyType::Text:
        break;
    }
    return QStringLiteral("Text");
}

Section *Bag::find(QStringView path)
{
    Section *current = &root;
    if (path.isEmpty())
        return current;
    qsizetype start = 0;
    // A missing section sets current to null, which ends the walk and becomes the result.
    while (current) {
        const qsizetype dot = path.indexOf(u'.', start);
        const QStringView name = dot < 0 ? path.mid(start) : path.mid(start, dot - start);
        current = current->section(name);
        if (dot < 0)
            break;
        start = dot + 1;
    }
    return current;
}

int Bag::pathDepth(QStringView path)
{
    // Counts separators, so "a.b" has one dot and depth 2.
    return path.isEmpty() ? 0 : int(path.count(u'.')) + 1;
}

} // namespace arborix

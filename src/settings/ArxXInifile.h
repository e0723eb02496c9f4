#pragma once
// Section operations addressed by one dotted path, and points stored as X and Y.

#include "XArx.h"

#include <QPoint>

class TArxXInifile : public TXArx
{
public:
    struct PathParts
    {
        QString parent; // the path without its last name; empty for the root
        QString last;
    };

    using TXArx::TXArx;
    virtual ~TArxXInifile() = default;

    // "a.b.c" gives "a.b" and "c"; "a" gives the root and "a".
    static PathParts SplitPath(const QString &path);

    using TArx::SectionExists;
    bool SectionExists(const QString &path) const;
    // Deletes the section path names with all its content; false when it is
    // not there (nothing changes then).
    bool EraseSection(const QString &path);

    // X and Y read with ReadInteger at section + "." + ident, in that order.
    virtual QPoint ReadPoint(const QString &section, const QString &ident, const QPoint &defaultPoint);
    virtual void WritePoint(const QString &section, const QString &ident, const QPoint &point);
};

#pragma once
// Finds the first line, top down, whose caption equals a text ignoring letter case
// by the default locale's rules, without scanning the lines: lower-cased captions
// map to the first line bearing each. The map is built on the first lookup after
// invalidate(), after the number of lines changed or after the default locale
// changed; a lookup then costs one lower-casing of the wanted text and one hash
// probe, however many lines there are. Captions of plain ASCII, the common case,
// are lower-cased without the locale's case tables where its rules for ASCII are
// the plain ones, into a buffer kept between lookups.

#include <QHash>
#include <QLocale>
#include <QString>

#include <optional>

class LineCaptionIndex
{
public:
    // Captions or lines changed: the next lookup rebuilds.
    void invalidate() noexcept { FValid = false; }

    // The first of lines 0..count-1 whose caption (captionAt(i), a
    // std::optional<QString>; nothing for a line that does not exist) equals
    // caption ignoring case, compared whole; nothing when none does. captionAt is
    // called only while rebuilding.
    template<class CaptionAt>
    std::optional<int> find(QStringView caption, int count, CaptionAt &&captionAt)
    {
        if (!isFresh(count)) {
            begin(count);
            for (int i = 0; i < count; ++i) {
                if (const std::optional<QString> c = captionAt(i))
                    add(*c, i);
            }
        }
        return lookup(caption);
    }

    bool isFresh(int count) const;

private:
    void begin(int count);
    void add(const QString &caption, int line);
    std::optional<int> lookup(QStringView caption) const;

    // The caption lower-cased by the locale's rules (into FProbe when it can).
    const QString &folded(QStringView caption) const;

    QHash<QString, int> FFirst;
    QLocale FLocale;
    bool FPlainAscii = false; // the locale lower-cases ASCII letters as ASCII
    mutable QString FProbe;
    int FCount = 0;
    bool FValid = false;
};

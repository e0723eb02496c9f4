#pragma once
// Finds the first line, top down, whose caption equals a text ignoring letter case
// by the default locale's rules, without scanning the lines: lower-cased captions
// map to the first line bearing each. The map is built on the first lookup after
// invalidate(), after the number of lines changed or after the default locale
// changed; a lookup then costs one pass over the wanted text and one probe,
// however many lines there are. A text of plain ASCII, the common case, is
// lower-cased and hashed in that one pass, without a copy and without the
// locale's case tables, where the locale's rules for ASCII are the plain ones.

#include <QLocale>
#include <QString>

#include <optional>
#include <vector>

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
    // The map: open addressing over a power-of-two number of slots, at most half
    // of them taken, each holding a lower-cased caption, its hash and its line.
    struct Slot
    {
        QString Folded;
        quint32 Hash = 0;
        int Line = -1; // -1: free
    };

    void begin(int count);
    void add(const QString &caption, int line);
    std::optional<int> lookup(QStringView caption) const;
    // The first line of the slot chain for hash whose caption equals(Folded).
    template<class Equals>
    std::optional<int> probe(quint32 hash, Equals &&equals) const;

    std::vector<Slot> FSlots;
    size_t FMask = 0;
    QLocale FLocale;
    quint64 FLocaleSerial = 0; // DefaultLocale::serial() of FLocale
    bool FPlainAscii = false;  // the locale lower-cases ASCII letters as ASCII
    int FCount = 0;
    bool FValid = false;
};

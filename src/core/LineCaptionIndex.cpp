/*
 * A hash table with linear probing that maps each lower-cased caption to its first line. begin()
 * empties and sizes the table and records what isFresh() compares, add() fills it, and lookup()
 * hashes the wanted text and hands it to probe(). Both routes through lookup() must fold and hash
 * exactly as add() does, or a stored caption would be missed.
 */
#include "LineCaptionIndex.h"

#include "DefaultLocale.h"

namespace {

// FNV-1a over UTF-16 code units.
constexpr quint32 HashStart = 2166136261u;

constexpr quint32 mix(quint32 hash, char16_t c)
{
    return (hash ^ c) * 16777619u;
}

quint32 hashOf(QStringView text)
{
    quint32 hash = HashStart;
    for (const QChar c : text)
        hash = mix(hash, c.unicode());
    return hash;
}

constexpr char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

} // namespace

bool LineCaptionIndex::isFresh(int count) const
{
    // The serial catches a change of default locale that leaves the number of lines as it was.
    return FValid && FCount == count && FLocaleSerial == DefaultLocale::serial();
}

void LineCaptionIndex::begin(int count)
{
    size_t size = 8;
    while (size < 2 * size_t(count) + 1)
        size *= 2;
    FSlots.assign(size, Slot{});
    // With a power-of-two size, masking equals taking the remainder: 16 slots give mask 15, and
    // slot 15 is followed by slot 0.
    FMask = size - 1;
    FLocaleSerial = DefaultLocale::serial();
    FLocale = DefaultLocale::current();
    // Turkish and Azerbaijani lower a capital I to a dotless i.
    FPlainAscii = FLocale.language() != QLocale::Turkish && FLocale.language() != QLocale::Azerbaijani;
    FCount = count;
    FValid = true;
}

void LineCaptionIndex::add(const QString &caption, int line)
{
    QString folded = FLocale.toLower(caption);
    const quint32 hash = hashOf(folded);
    for (size_t i = hash & FMask;; i = (i + 1) & FMask) {
        Slot &slot = FSlots[i];
        if (slot.Line < 0) {
            slot = Slot{std::move(folded), hash, line};
            return;
        }
        if (slot.Hash == hash && slot.Folded == folded)
            return; // only the first line with a caption is ever found
    }
}

template<class Equals>
std::optional<int> LineCaptionIndex::probe(quint32 hash, Equals &&equals) const
{
    for (size_t i = hash & FMask;; i = (i + 1) & FMask) {
        const Slot &slot = FSlots[i];
        // Entries are never removed singly, so a free slot proves that the caption is not further
        // along.
        if (slot.Line < 0)
            return std::nullopt;
        if (slot.Hash == hash && equals(slot.Folded))
            return slot.Line;
    }
}

std::optional<int> LineCaptionIndex::lookup(QStringView caption) const
{
    if (FPlainAscii) {
        // Lower-cased and hashed on the way; compared the same way.
        quint32 hash = HashStart;
        bool ascii = true;
        for (const QChar c : caption) {
            // The hash so far is dropped here, and the whole text takes the locale's route below.
            if (c.unicode() >= 0x80) {
                ascii = false;
                break;
            }
            hash = mix(hash, asciiLower(c.unicode()));
        }
        if (ascii) {
            return probe(hash, [caption](const QString &folded) {
                // Equal sizes are checked first so that f cannot run past the end of folded.
                if (folded.size() != caption.size())
                    return false;
                const QChar *f = folded.constData();
                for (const QChar c : caption) {
                    if (f++->unicode() != asciiLower(c.unicode()))
                        return false;
                }
                return true;
            });
        }
    }
    const QString folded = FLocale.toLower(caption.toString());
    return probe(hashOf(folded), [&folded](const QString &f) { return f == folded; });
}

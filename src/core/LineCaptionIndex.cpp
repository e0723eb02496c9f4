#include "LineCaptionIndex.h"

bool LineCaptionIndex::isFresh(int count) const
{
    return FValid && FCount == count && FLocale == QLocale();
}

void LineCaptionIndex::begin(int count)
{
    FFirst.clear();
    FFirst.reserve(count);
    FLocale = QLocale();
    // Turkish and Azerbaijani lower a capital I to a dotless i.
    FPlainAscii = FLocale.language() != QLocale::Turkish && FLocale.language() != QLocale::Azerbaijani;
    FCount = count;
    FValid = true;
}

void LineCaptionIndex::add(const QString &caption, int line)
{
    // Only the first line with a caption is ever found.
    QString key = FLocale.toLower(caption);
    if (!FFirst.contains(key))
        FFirst.insert(std::move(key), line);
}

const QString &LineCaptionIndex::folded(QStringView caption) const
{
    if (!FPlainAscii)
        return FProbe = FLocale.toLower(caption.toString());
    const qsizetype n = caption.size();
    FProbe.resize(n);
    const char16_t *from = reinterpret_cast<const char16_t *>(caption.utf16());
    char16_t *to = reinterpret_cast<char16_t *>(FProbe.data());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = from[i];
        if (c >= 0x80)
            return FProbe = FLocale.toLower(caption.toString());
        to[i] = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
    }
    return FProbe;
}

std::optional<int> LineCaptionIndex::lookup(QStringView caption) const
{
    const auto it = FFirst.constFind(folded(caption));
    if (it == FFirst.constEnd())
        return std::nullopt;
    return it.value();
}

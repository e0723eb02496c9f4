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

std::optional<int> LineCaptionIndex::lookup(const QString &caption) const
{
    const auto it = FFirst.constFind(FLocale.toLower(caption));
    if (it == FFirst.constEnd())
        return std::nullopt;
    return it.value();
}

#include "Bag.h"

namespace arborix {

namespace {
// Below this size a linear scan beats hashing.
constexpr qsizetype IndexThreshold = 12;
}

qsizetype Section::sectionIndex(QStringView name) const
{
    const auto count = qsizetype(FSections.size());
    if (count < IndexThreshold) {
        for (qsizetype i = 0; i < count; ++i)
            if (FSections[size_t(i)]->name == name)
                return i;
        return -1;
    }
    if (!FSectionIndexValid) {
        FSectionIndex.clear();
        FSectionIndex.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            FSectionIndex.insert(FSections[size_t(i)]->name, i);
        FSectionIndexValid = true;
    }
    return FSectionIndex.value(name.toString(), -1);
}

qsizetype Section::propertyIndex(QStringView name) const
{
    const auto count = qsizetype(FProperties.size());
    if (count < IndexThreshold) {
        for (qsizetype i = 0; i < count; ++i)
            if (FProperties[size_t(i)].name == name)
                return i;
        return -1;
    }
    if (!FPropertyIndexValid) {
        FPropertyIndex.clear();
        FPropertyIndex.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            FPropertyIndex.insert(FProperties[size_t(i)].name, i);
        FPropertyIndexValid = true;
    }
    return FPropertyIndex.value(name.toString(), -1);
}

Section *Section::section(QStringView name) const
{
    const qsizetype i = sectionIndex(name);
    return i < 0 ? nullptr : FSections[size_t(i)].get();
}

Property *Section::property(QStringView name)
{
    const qsizetype i = propertyIndex(name);
    return i < 0 ? nullptr : &FProperties[size_t(i)];
}

const Property *Section::property(QStringView name) const
{
    const qsizetype i = propertyIndex(name);
    return i < 0 ? nullptr : &FProperties[size_t(i)];
}

Section &Section::appendSection(std::unique_ptr<Section> section)
{
    if (FSectionIndexValid)
        FSectionIndex.insert(section->name, qsizetype(FSections.size()));
    FSections.push_back(std::move(section));
    return *FSections.back();
}

void Section::replaceSection(std::unique_ptr<Section> section)
{
    const qsizetype i = sectionIndex(section->name);
    if (i < 0)
        appendSection(std::move(section));
    else
        FSections[size_t(i)] = std::move(section);
}

bool Section::removeSection(QStringView name)
{
    const qsizetype i = sectionIndex(name);
    if (i < 0)
        return false;
    FSections.erase(FSections.begin() + i);
    FSectionIndexValid = false;
    FSectionIndex.clear();
    return true;
}

Property &Section::appendProperty(Property property)
{
    if (FPropertyIndexValid)
        FPropertyIndex.insert(property.name, qsizetype(FProperties.size()));
    FProperties.push_back(std::move(property));
    return FProperties.back();
}

bool Section::removeProperty(QStringView name)
{
    const qsizetype i = propertyIndex(name);
    if (i < 0)
        return false;
    FProperties.erase(FProperties.begin() + i);
    FPropertyIndexValid = false;
    FPropertyIndex.clear();
    return true;
}

void Section::clear()
{
    FSections.clear();
    FProperties.clear();
    FSectionIndex.clear();
    FPropertyIndex.clear();
    FSectionIndexValid = false;
    FPropertyIndexValid = false;
}

std::unique_ptr<Section> Section::clone() const
{
    auto copy = std::make_unique<Section>(name);
    copy->FProperties = FProperties;
    copy->FSections.reserve(FSections.size());
    for (const auto &s : FSections)
        copy->FSections.push_back(s->clone());
    return copy;
}

int Section::depth() const
{
    int below = 0;
    for (const auto &s : FSections)
        below = std::max(below, s->depth());
    return below + 1;
}

} // namespace arborix

#pragma once
// The tree behind TArx: sections holding sections and typed properties, each kind
// kept in insertion order with a name index once a section grows large.

#include <QHash>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

namespace arborix {

// Limits that keep a hostile text from exhausting memory or the stack.
inline constexpr int MaxDepth = 256;                         // ARX levels, the root included
inline constexpr qsizetype MaxTextLength = 64 * 1024 * 1024; // characters of one text
inline constexpr qsizetype MaxValueLength = 1024 * 1024;     // characters of one attribute value
inline constexpr int MaxAttributes = 8;                      // attributes of one element

enum class PropertyType { Boolean, Integer, Text };

QString typeName(PropertyType type);

struct Property
{
    QString name;
    PropertyType type = PropertyType::Text;
    qint32 integer = 0; // a Boolean holds 0 or 1
    QString text;
    // Where the value stood in the text it was read from (1-based); 0 for a
    // property made in code.
    qint64 line = 0;
    qint64 column = 0;
};

class Section
{
public:
    explicit Section(QString name = QString())
        : name(std::move(name))
    {
    }

    QString name;

    const std::vector<std::unique_ptr<Section>> &sections() const { return FSections; }
    const std::vector<Property> &properties() const { return FProperties; }

    Section *section(QStringView name) const;
    Property *property(QStringView name);
    const Property *property(QStringView name) const;

    Section &appendSection(std::unique_ptr<Section> section);
    // Puts section in place of the one of the same name, or appends it.
    void replaceSection(std::unique_ptr<Section> section);
    bool removeSection(QStringView name);

    Property &appendProperty(Property property);
    bool removeProperty(QStringView name);

    void clear();
    std::unique_ptr<Section> clone() const;
    // Levels of this section and those below it (1 for a section without sections).
    int depth() const;

private:
    qsizetype sectionIndex(QStringView name) const;
    qsizetype propertyIndex(QStringView name) const;

    std::vector<std::unique_ptr<Section>> FSections;
    std::vector<Property> FProperties;
    // Built lazily for large sections; dropped when an entry is removed.
    mutable QHash<QString, qsizetype> FSectionIndex;
    mutable QHash<QString, qsizetype> FPropertyIndex;
    mutable bool FSectionIndexValid = false;
    mutable bool FPropertyIndexValid = false;
};

class Bag
{
public:
    Section root;

    // The section a dotted path names, or nullptr when it does not exist.
    Section *find(QStringView path);
    // Levels of the path below the root (0 for the root itself).
    static int pathDepth(QStringView path);
};

} // namespace arborix

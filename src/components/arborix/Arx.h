#pragma once
// Arborix: the property bag that holds and serialises the panel's configuration.
//
// A bag has a root name and a tree of named sections; every section (the root
// included) holds sections and typed properties (Boolean, Integer, Text). A path
// names a section by the section names from the root joined with "."; the empty
// path is the root. Sections and properties keep their insertion order, so a
// saved text is stable and diff-friendly.
//
// Text form: the declaration line (encoding iso-8859-1), then the root ARX element;
// within each ARX its properties come first, then its sections, each kind in
// insertion order. Every line ends in CR LF, the last one included. Control
// characters and characters beyond Latin-1 are written as numeric character
// references, so the text is pure Latin-1 and any QString value survives; it holds
// no byte 0x80 to 0x9F, so it reads the same as Western Windows code page text.
// Reading refuses document type declarations, entities other than the five
// predefined ones, texts over 64 Mi characters, nesting deeper than 256 ARX
// levels (the root included), attribute values over 1 Mi characters and more
// than 8 attributes on one element. A bag never holds what it could not read
// back: it never grows deeper, no name or text value grows longer, and no text
// longer than a text may be is written.
//
// Every member may raise ArxError; callers catch it where they mean to.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

namespace arborix {
class Bag;
}

// The typed error of the property bag. For a rejected text, line() and column()
// locate the fault (1-based); both are 0 for errors that have no place in a text
// (a missing path, a duplicate name, a property of another type).
class ArxError : public std::runtime_error
{
public:
    explicit ArxError(const QString &message, qint64 line = 0, qint64 column = 0);
    QString message() const { return FMessage; }
    qint64 line() const { return FLine; }
    qint64 column() const { return FColumn; }

private:
    QString FMessage;
    qint64 FLine;
    qint64 FColumn;
};

// Where a property's value stood in the text it was read from; 0 and 0 for a
// property made in code.
struct ArxPlace
{
    qint64 line = 0;
    qint64 column = 0;
};

// The program's proxy for one bag. The bag behind it comes into being on first use.
class TArx
{
public:
    // The longest text a bag is read from or written as, in characters.
    static constexpr qsizetype MaxTextLength = 64 * 1024 * 1024;
    // The longest name or text value a bag holds, in characters.
    static constexpr qsizetype MaxValueLength = 1024 * 1024;

    TArx();
    virtual ~TArx();
    TArx(const TArx &) = delete;
    TArx &operator=(const TArx &) = delete;

    QString Name() const;
    void SetName(const QString &name);

    // The whole bag in its text form: an XML declaration, then nested ARX elements
    // with NTP_BOOL / NTP_INT / NTP_TXT properties, CR LF line ends, two spaces
    // of indent per level. Raises ArxError when the text would be longer than
    // MaxTextLength.
    QString ArxXml() const;
    // Replaces the whole bag (its name included) with the bag in text. Raises
    // ArxError naming line and column when the text is not a well-formed bag; the
    // bag is then left exactly as it was.
    void SetArxXml(const QString &text);
    // A control's configuration text: as SetArxXml, and the root must be named
    // rootName. Every ArxError raised names the configuration ("Numira
    // configuration: ..."); the bag is then left as it was.
    void SetConfigurationXml(const QString &text, const QString &rootName);

    void Clear(); // removes every section and property; keeps the name

    // Names of the sections in path, in order; no list when there are none or
    // when path does not exist.
    std::optional<QStringList> SectionNames(const QString &path) const;
    // Names of the properties in path, in order; as SectionNames.
    std::optional<QStringList> PropertyNames(const QString &path) const;
    // 1 when present, else 0 (also when path does not exist).
    int SectionExists(const QString &path, const QString &name) const;
    int PropertyExists(const QString &path, const QString &name) const;

    // Raise ArxError when path does not exist, the name is empty or contains ".",
    // or a section of that name is already there.
    void AddSection(const QString &path, const QString &name);
    // Raises ArxError when there is no such section.
    void DeleteSection(const QString &path, const QString &name);

    // Reading a property raises ArxError when it is missing. A property read as
    // another type than it holds converts where the value is exact: an Integer
    // reads as Boolean (non-zero is true), a Boolean as Integer 0 or 1, a Text
    // holding a whole decimal number (optional sign, nothing else) as that Integer
    // or as Boolean by the same rule, a Text "true" or "false" as Boolean, and any
    // Boolean or Integer as Text ("true"/"false", decimal). Everything else raises.
    // Writing replaces the value and the type of an existing property and raises
    // ArxError when it is missing. A written Boolean is true for any non-zero value.
    // A text or name longer than MaxValueLength raises, naming the property.
    bool BooleanPropertyValue(const QString &path, const QString &name) const;
    void SetBooleanPropertyValue(const QString &path, const QString &name, bool value);
    qint32 IntegerPropertyValue(const QString &path, const QString &name) const;
    void SetIntegerPropertyValue(const QString &path, const QString &name, qint32 value);
    QString TextPropertyValue(const QString &path, const QString &name) const;
    void SetTextPropertyValue(const QString &path, const QString &name, const QString &value);

    // Raise ArxError when path does not exist, the name is empty, or a property
    // of that name is already there.
    void AddBooleanProperty(const QString &path, const QString &name, bool value);
    void AddIntegerProperty(const QString &path, const QString &name, qint32 value);
    void AddTextProperty(const QString &path, const QString &name, const QString &value);
    void DeleteProperty(const QString &path, const QString &name);
    // Where the property's value stood in the text the bag was read from; 0 and 0
    // when it is missing or was made in code.
    ArxPlace PropertyPlace(const QString &path, const QString &name) const;

    // Copy source's property or section (with all its content) at path and name
    // into the same path here, after what is there. Raise ArxError when source
    // lacks it, path does not exist here, or one of that name is already here.
    void CopyProperty(const TArx &source, const QString &path, const QString &name);
    void CopySection(const TArx &source, const QString &path, const QString &name);

    // Section name of path as the text of a bag whose root is that section. A
    // missing or empty section gives the text of an empty bag with that name.
    QString GetSectionXml(const QString &path, const QString &name) const;
    // The bag in text becomes a section of path, named by the text's root; a
    // section of that name is replaced in its place. Raises ArxError for a
    // rejected text, a root name that cannot name a section (empty or holding
    // "."), a missing path or a tree too deep, changing nothing.
    void PutSectionXml(const QString &path, const QString &text);

    // The text of a stored bag from its file bytes: UTF-8 when the bytes start
    // with a UTF-8 byte order mark or the declaration names UTF-8, else the
    // Western Windows code page, which 8-bit files written elsewhere use and whose
    // unassigned bytes read as Latin-1. Raises ArxError for bytes that are not
    // valid UTF-8 where UTF-8 is declared.
    static QString TextFromBytes(const QByteArray &bytes);
    // The file bytes of a bag text: Latin-1, which ArxXml's text always fits.
    // Raises ArxError for a character beyond Latin-1 rather than losing it.
    static QByteArray BytesFromText(const QString &text);

private:
    arborix::Bag &bag() const;
    mutable std::unique_ptr<arborix::Bag> FBag;
};

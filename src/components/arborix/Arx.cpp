/*
 * Implements a tree of named sections and typed properties that callers address by section path
 * and name. Reads and edits go through one lazily created bag, and small helpers turn a missing
 * section, a duplicate name or a wrong type into an ArxError. Edits run their checks before they
 * touch the tree, so a refused edit leaves it as it was. Whole texts are parsed into a new bag
 * that replaces the old one only on success. The last two functions convert between file bytes and
 * the text that the reader and writer handle.
 */
#include "Arx.h"

#include "Bag.h"
#include "Reader.h"
#include "Writer.h"

#include "Cp1252.h"

#include <QRegularExpression>
#include <QStringDecoder>

using arborix::Bag;
using arborix::Property;
using arborix::PropertyType;
using arborix::Section;

// The limits exist twice, in the public class and in arborix; the build stops if only one of them
// is changed.
static_assert(TArx::MaxTextLength == arborix::MaxTextLength);
static_assert(TArx::MaxValueLength == arborix::MaxValueLength);

namespace {

// The empty path stands for the root section, so messages say so instead of showing empty quotes.
QString shown(const QString &path)
{
    return path.isEmpty() ? QStringLiteral("the root") : u'"' + path + u'"';
}

// Turns a failed lookup into an exception, so callers can use the reference without a null test.
// The reference points into the bag and must not be kept across a call that replaces the bag or
// removes the section.
Section &existing(Bag &bag, const QString &path)
{
    Section *s = bag.find(path);
    if (!s)
        throw ArxError(QStringLiteral("There is no section %1").arg(shown(path)));
    return *s;
}

Property &existingProperty(Bag &bag, const QString &path, const QString &name)
{
    Property *p = existing(bag, path).property(name);
    if (!p)
        throw ArxError(QStringLiteral("There is no property \"%1\" in %2").arg(name, shown(path)));
    return *p;
}

// Never returns, which lets the value getters end with this call and no return statement. Text is
// cut to 40 characters to keep the message readable.
[[noreturn]] void wrongType(const Property &p, const QString &path, PropertyType wanted)
{
    throw ArxError(QStringLiteral("The property \"%1\" in %2 holds the %3 value %4, which cannot be read as %5")
                       .arg(p.name, shown(path), arborix::typeName(p.type),
                            p.type == PropertyType::Text ? u'"' + p.text.left(40) + u'"' : QString::number(p.integer),
                            arborix::typeName(wanted)));
}

// levels is the height of what is about to be added below path: 1 for a new empty section, depth()
// for a whole subtree. With a path depth of 2 and a subtree of 3 levels the sum is 2 + 3 + 1 = 6,
// which must not exceed MaxDepth.
void checkDepth(const QString &path, int levels)
{
    if (Bag::pathDepth(path) + levels + 1 > arborix::MaxDepth)
        throw ArxError(QStringLiteral("Sections may not be nested deeper than %1 levels").arg(arborix::MaxDepth));
}

// A bag never holds a name or value that its text could not give back.
void checkLength(const QString &what, const QString &name, const QString &path, qsizetype length)
{
    // A length equal to the limit is still accepted.
    if (length > arborix::MaxValueLength)
        throw ArxError(
            QStringLiteral("The %1 \"%2\" in %3 is %4 characters long, longer than the %5 a configuration holds")
                .arg(what, name.left(40), shown(path))
                .arg(length)
                .arg(arborix::MaxValueLength));
}

// The one way in for new properties, shared by the three typed Add methods and CopyProperty.
// Unlike a section name, a property name may contain a ".".
void addProperty(Bag &bag, const QString &path, Property p)
{
    Section &s = existing(bag, path);
    if (p.name.isEmpty())
        throw ArxError(QStringLiteral("A property needs a non-empty name"));
    checkLength(QStringLiteral("name of the property"), p.name, path, p.name.size());
    checkLength(QStringLiteral("text of the property"), p.name, path, p.text.size());
    if (s.property(p.name))
        throw ArxError(QStringLiteral("The property \"%1\" is already in %2").arg(p.name, shown(path)));
    s.appendProperty(std::move(p));
}

} // namespace

TArx::TArx() = default;
TArx::~TArx() = default;

// Creates the bag on first use, even from const methods, so an untouched object behaves like one
// with an empty root. SetArxXml and SetConfigurationXml swap the bag, which invalidates references
// obtained here earlier.
Bag &TArx::bag() const
{
    if (!FBag)
        FBag = std::make_unique<Bag>();
    return *FBag;
}

QString TArx::Name() const
{
    return bag().root.name;
}

void TArx::SetName(const QString &name)
{
    bag().root.name = name;
}

QString TArx::ArxXml() const
{
    QString text = arborix::Writer::write(bag().root);
    // The length is known only after writing, so an oversized tree costs a full write before it is
    // refused.
    if (text.size() > MaxTextLength)
        throw ArxError(QStringLiteral("The text of \"%1\" would be %2 characters long, longer than the %3 it may have")
                           .arg(bag().root.name.left(40))
                           .arg(text.size())
                           .arg(MaxTextLength));
    return text;
}

void TArx::SetArxXml(const QString &text)
{
    // Parsing comes first: if it throws, FBag has not been touched and the old content stays.
    std::unique_ptr<Section> root = arborix::Reader::read(text);
    auto fresh = std::make_unique<Bag>();
    fresh->root = std::move(*root);
    FBag = std::move(fresh);
}

// Like SetArxXml, but the root must also carry the expected name, compared case-sensitively, and
// every message starts with the configuration's name.
void TArx::SetConfigurationXml(const QString &text, const QString &rootName)
{
    const QString where = rootName + QStringLiteral(" configuration: ");
    std::unique_ptr<Section> root;
    try {
        root = arborix::Reader::read(text);
    } catch (const ArxError &e) {
        // Rethrown with the reader's line and column, so the caller can still point at the faulty
        // spot.
        throw ArxError(where + e.message(), e.line(), e.column());
    }
    if (root->name != rootName)
        throw ArxError(where + QStringLiteral("the bag is named \"%1\", expected \"%2\"").arg(root->name, rootName));
    auto fresh = std::make_unique<Bag>();
    fresh->root = std::move(*root);
    FBag = std::move(fresh);
}

void TArx::Clear()
{
    bag().root.clear();
}

std::optional<QStringList> TArx::SectionNames(const QString &path) const
{
    const Section *s = bag().find(path);
    // A missing section and one without subsections give the same nullopt; a returned list is
    // therefore never empty.
    if (!s || s->sections().empty())
        return std::nullopt;
    QStringList names;
    names.reserve(qsizetype(s->sections().size()));
    for (const auto &child : s->sections())
        names.append(child->name);
    return names;
}

std::optional<QStringList> TArx::PropertyNames(const QString &path) const
{
    const Section *s = bag().find(path);
    if (!s || s->properties().empty())
        return std::nullopt;
    QStringList names;
    names.reserve(qsizetype(s->properties().size()));
    for (const Property &p : s->properties())
        names.append(p.name);
    return names;
}

int TArx::SectionExists(const QString &path, const QString &name) const
{
    const Section *s = bag().find(path);
    return s && !name.isEmpty() && s->section(name) ? 1 : 0;
}

int TArx::PropertyExists(const QString &path, const QString &name) const
{
    // A wrong path gives 0 rather than an exception, unlike the value getters.
    Section *s = bag().find(path);
    return s && s->property(name) ? 1 : 0;
}

void TArx::AddSection(const QString &path, const QString &name)
{
    Section &s = existing(bag(), path);
    if (name.isEmpty() || name.contains(u'.'))
        throw ArxError(QStringLiteral("\"%1\" is not a section name: it must be non-empty and hold no \".\"").arg(name));
    if (s.section(name))
        throw ArxError(QStringLiteral("The section \"%1\" is already in %2").arg(name, shown(path)));
    checkLength(QStringLiteral("name of the section"), name, path, name.size());
    // The new section is one level high.
    checkDepth(path, 1);
    s.appendSection(std::make_unique<Section>(name));
}

void TArx::DeleteSection(const QString &path, const QString &name)
{
    if (!existing(bag(), path).removeSection(name))
        throw ArxError(QStringLiteral("There is no section \"%1\" in %2").arg(name, shown(path)));
}

// Reads across types: a number is true unless it is 0, and text may be "true", "false" or an
// integer. Text "0" gives false and "7" gives true, while "True" matches neither word, because
// case counts, and ends in the exception unless it reads as an integer.
bool TArx::BooleanPropertyValue(const QString &path, const QString &name) const
{
    const Property &p = existingProperty(bag(), path, name);
    if (p.type != PropertyType::Text)
        return p.integer != 0;
    if (p.text == u"true")
        return true;
    if (p.text == u"false")
        return false;
    if (const std::optional<qint32> v = arborix::Reader::integer(p.text))
        return *v != 0;
    wrongType(p, path, PropertyType::Boolean);
}

// Changes the type along with the value; the property must already exist. The unused text is
// emptied so that no stale value remains beside the integer.
void TArx::SetBooleanPropertyValue(const QString &path, const QString &name, bool value)
{
    Property &p = existingProperty(bag(), path, name);
    p.type = PropertyType::Boolean;
    p.integer = value ? 1 : 0;
    p.text.clear();
}

// A Boolean is stored in the same integer field, so it reads as 1 or 0 here.
qint32 TArx::IntegerPropertyValue(const QString &path, const QString &name) const
{
    const Property &p = existingProperty(bag(), path, name);
    if (p.type != PropertyType::Text)
        return p.integer;
    if (const std::optional<qint32> v = arborix::Reader::integer(p.text))
        return *v;
    wrongType(p, path, PropertyType::Integer);
}

void TArx::SetIntegerPropertyValue(const QString &path, const QString &name, qint32 value)
{
    Property &p = existingProperty(bag(), path, name);
    p.type = PropertyType::Integer;
    p.integer = value;
    p.text.clear();
}

// Every type has a text form, so this getter throws only when the section or property is missing.
QString TArx::TextPropertyValue(const QString &path, const QString &name) const
{
    const Property &p = existingProperty(bag(), path, name);
    switch (p.type) {
    case PropertyType::Boolean:
        return p.integer ? QStringLiteral("true") : QStringLiteral("false");
    case PropertyType::Integer:
        return QString::number(p.integer);
    case PropertyType::Text:
        break;
    }
    return p.text;
}

void TArx::SetTextPropertyValue(const QString &path, const QString &name, const QString &value)
{
    Property &p = existingProperty(bag(), path, name);
    // Checked before the first assignment, so text that is too long leaves the old type and value
    // intact.
    checkLength(QStringLiteral("text of the property"), name, path, value.size());
    p.type = PropertyType::Text;
    p.integer = 0;
    p.text = value;
}

void TArx::AddBooleanProperty(const QString &path, const QString &name, bool value)
{
    addProperty(bag(), path, Property{name, PropertyType::Boolean, value ? 1 : 0, QString()});
}

void TArx::AddIntegerProperty(const QString &path, const QString &name, qint32 value)
{
    addProperty(bag(), path, Property{name, PropertyType::Integer, value, QString()});
}

void TArx::AddTextProperty(const QString &path, const QString &name, const QString &value)
{
    addProperty(bag(), path, Property{name, PropertyType::Text, 0, value});
}

void TArx::DeleteProperty(const QString &path, const QString &name)
{
    if (!existing(bag(), path).removeProperty(name))
        throw ArxError(QStringLiteral("There is no property \"%1\" in %2").arg(name, shown(path)));
}

// The setters don't touch line and column, so a property changed after reading still reports where
// it stood in the text. If the section or property is missing, a default ArxPlace comes back.
ArxPlace TArx::PropertyPlace(const QString &path, const QString &name) const
{
    const Section *s = bag().find(path);
    const Property *p = s ? s->property(name) : nullptr;
    return p ? ArxPlace{p->line, p->column} : ArxPlace{};
}

// The path is the same in both objects and must exist in both. The whole Property is copied, so
// PropertyPlace then reports its position in the source's text.
void TArx::CopyProperty(const TArx &source, const QString &path, const QString &name)
{
    addProperty(bag(), path, existingProperty(source.bag(), path, name));
}

void TArx::CopySection(const TArx &source, const QString &path, const QString &name)
{
    const Section *from = existing(source.bag(), path).section(name);
    if (!from)
        throw ArxError(QStringLiteral("There is no section \"%1\" in %2").arg(name, shown(path)));
    Section &to = existing(bag(), path);
    if (to.section(name))
        throw ArxError(QStringLiteral("The section \"%1\" is already in %2").arg(name, shown(path)));
    // The whole subtree counts, not just its top section, since its deepest level must still fit
    // below path.
    checkDepth(path, from->depth());
    // A clone keeps the two trees independent: each owns its own sections.
    to.appendSection(from->clone());
}

// A missing section, or a missing path, yields the text of an empty section with that name instead
// of an error.
QString TArx::GetSectionXml(const QString &path, const QString &name) const
{
    const Section *parent = bag().find(path);
    const Section *s = parent && !name.isEmpty() ? parent->section(name) : nullptr;
    if (s)
        return arborix::Writer::write(*s);
    return arborix::Writer::write(Section(name));
}

void TArx::PutSectionXml(const QString &path, const QString &text)
{
    Section &parent = existing(bag(), path);
    std::unique_ptr<Section> section = arborix::Reader::read(text);
    if (section->name.isEmpty() || section->name.contains(u'.'))
        throw ArxError(
            QStringLiteral("\"%1\" cannot name a section: it must be non-empty and hold no \".\"").arg(section->name));
    // Name and depth are verified on the parsed section before the parent is changed, so a
    // rejected text leaves the existing section in place.
    checkDepth(path, section->depth());
    parent.replaceSection(std::move(section));
}

// Decodes as UTF-8 only when the bytes say so, by a byte order mark or an XML declaration;
// everything else goes to Cp1252. UTF-8 content without either sign is therefore not recognised.
QString TArx::TextFromBytes(const QByteArray &bytes)
{
    bool utf8 = bytes.startsWith("\xEF\xBB\xBF");
    if (!utf8 && bytes.startsWith("<?xml")) {
        // The declaration must close within the first 256 bytes. Limiting the search to the part
        // before "?>" keeps an encoding="utf-8" later in the content from being taken for the
        // declaration; "UTF-8" matches too, as case is ignored.
        const QByteArray head = bytes.left(256);
        const qsizetype end = head.indexOf("?>");
        static const QRegularExpression declared(QStringLiteral("encoding\\s*=\\s*[\"']utf-8[\"']"),
                                                 QRegularExpression::CaseInsensitiveOption);
        utf8 = end > 0 && declared.match(QString::fromLatin1(head.left(end))).hasMatch();
    }
    if (!utf8)
        return Cp1252::decode(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    // Invalid sequences would otherwise pass as replacement characters and the original bytes
    // would be lost.
    if (decoder.hasError())
        throw ArxError(QStringLiteral("The text declares UTF-8 but holds bytes that are not valid UTF-8"));
    return text;
}

QByteArray TArx::BytesFromText(const QString &text)
{
    // Every UTF-16 unit is tested first because toLatin1 reports no error for characters it cannot
    // hold. U+00E9 becomes the byte E9, while U+20AC throws. A character beyond U+FFFF is reported
    // by its first surrogate, so U+1F600 appears as U+D83D.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].unicode() > 0xFF)
            throw ArxError(QStringLiteral("The character U+%1 at offset %2 does not fit iso-8859-1")
                               .arg(text[i].unicode(), 4, 16, QChar(u'0'))
                               .arg(i));
    return text.toLatin1();
}

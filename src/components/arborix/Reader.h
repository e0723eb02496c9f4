#pragma once
// A small strict reader for the bag's text form. It accepts exactly the nested
// ARX / NTP_BOOL / NTP_INT / NTP_TXT elements, the five predefined entities and
// numeric character references, comments and processing instructions; anything
// else (a document type declaration, CDATA, text between elements, an unknown
// element or attribute) is rejected. It never recurses, and caps the text's
// length, the nesting depth, attribute counts and attribute value lengths.

#include "Bag.h"

#include <array>
#include <memory>
#include <optional>
#include <utility>

namespace arborix {

class Reader
{
public:
    // The root section of text (named by the root element). Raises ArxError
    // whose message starts with "Line L, column C: ".
    static std::unique_ptr<Section> read(QStringView text);
    // A signed 32-bit decimal number with an optional sign and nothing else.
    static std::optional<qint32> integer(QStringView s);

private:
    enum class Kind { Arx, Bool, Int, Txt };
    struct Attribute
    {
        QStringView name;
        QString value;
        qsizetype at = 0;      // where the attribute's name starts
        qsizetype valueAt = 0; // first character after the opening quote
    };
    struct StartTag
    {
        Kind kind = Kind::Arx;
        QStringView name;
        std::array<Attribute, MaxAttributes> attributes;
        int attributeCount = 0;
        bool empty = false; // written as <.../>
        qsizetype at = 0;
    };

    explicit Reader(QStringView text)
        : FText(text)
    {
    }
    std::unique_ptr<Section> document();

    [[noreturn]] void fail(qsizetype at, const QString &what) const;
    // Line and column of at; at never goes back between calls.
    std::pair<qint64, qint64> place(qsizetype at) const;
    bool atEnd() const { return FPos >= FText.size(); }
    bool lookingAt(QStringView s) const { return FText.mid(FPos).startsWith(s); }
    bool skipSpace();
    void skipComment();
    void skipProcessingInstruction();
    void skipMisc(); // blanks, comments and processing instructions
    void readDeclaration();
    // The byte order mark, declaration, comments and blanks before the root element.
    void readProlog();
    QStringView readName();
    QString readValue(QChar quote, const Attribute &attribute);
    void readReference(QString &out);
    StartTag readStartTag(bool isRoot);
    void readEndTag(QStringView expected);
    static const Attribute *attribute(const StartTag &tag, QStringView name);
    void checkAttributes(const StartTag &tag, std::initializer_list<QStringView> allowed) const;
    Property readProperty(const StartTag &tag) const;

    QStringView FText;
    qsizetype FPos = 0;
    mutable qsizetype FCountedTo = 0;
    mutable qint64 FCountedLine = 1;
    mutable qsizetype FCountedLineStart = 0;
};

} // namespace arborix

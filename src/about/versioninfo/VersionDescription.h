#pragma once
// The plain description a version block is written from. Its text form has one
// setting per line; blank lines and lines starting with '#' are ignored:
//
//   file-version = 1.0.6.7
//   product-version = 1.0.6.7
//   flags = 0x02            (also flags-mask, os, type, subtype; C-style numbers)
//   translation = 0409 04E4 (language and code page in hexadecimal; repeatable)
//   string 040904E4 FileDescription = Orvane
//
// A string line names its table (language and code page, eight hexadecimal digits)
// and the value's key; the value is the rest of the line, trimmed, and may be empty.

#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>
#include <utility>

struct VersionDescription
{
    struct Translation
    {
        quint16 language = 0;
        quint16 codePage = 0;
    };
    struct StringTable
    {
        QString key; // e.g. "040904E4"
        QList<std::pair<QString, QString>> strings;
    };

    std::array<quint16, 4> fileVersion{};
    std::array<quint16, 4> productVersion{};
    quint32 fileFlagsMask = 0x3F;
    quint32 fileFlags = 0;
    quint32 fileOS = 0;
    quint32 fileType = 0;
    quint32 fileSubtype = 0;
    QList<Translation> translations;
    QList<StringTable> stringTables;

    struct ParseResult;
    static ParseResult parse(const QString &text);

    // Adds a string to the named table, creating the table after the others.
    void addString(const QString &table, const QString &key, const QString &value);
};

struct VersionDescription::ParseResult
{
    std::optional<VersionDescription> description;
    QString error; // "line N: why" when description is empty
};

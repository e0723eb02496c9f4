#pragma once
// A read-only registry in the registry export text format: a first line
// "Windows Registry Editor Version 5.00", then "[key path]" lines, each followed by
// its values ("@" for the default value, "name" for a named one). String values are
// quoted with \\ and \" as the only escapes; hex(2): and hex(1): values are UTF-16LE
// strings; "[-key]" and "=-" delete. The file is UTF-8 or, with its mark, UTF-16.

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

class RegistryFile
{
public:
    struct ParseResult;
    static ParseResult parse(const QByteArray &bytes);
    // Reads a file; a missing or unreadable file or a wrong first line gives an error.
    static ParseResult load(const QString &fileName);

    // Key paths compare ignoring case, as registry keys do.
    bool hasKey(const QString &keyPath) const;
    // The key's default value when it exists and is a string; a default value of any
    // other kind counts as missing.
    std::optional<QString> defaultString(const QString &keyPath) const;

    // The export text registering each (class id, module path) pair as in-process
    // server: HKEY_CLASSES_ROOT\CLSID\<class id>\InprocServer32 with the path as
    // default value.
    static QString classRegistrations(const QList<std::pair<QString, QString>> &classIdsAndPaths);
    // A string value in the export syntax, quotes included.
    static QString quoted(const QString &text);

    static QString inprocServerKey(const QString &classIdText);

private:
    struct Key
    {
        std::optional<QString> defaultString;
        bool hasDefault = false;
    };
    // Sets key's default value from the value line's data starting at `at`.
    static void setDefaultValue(Key &key, const QString &line, qsizetype at);
    QHash<QString, Key> FKeys; // by case-folded path
};

struct RegistryFile::ParseResult
{
    std::optional<RegistryFile> registry;
    QString error; // says why the text is no registry export
};

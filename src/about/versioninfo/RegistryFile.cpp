/*
 * Turns registry export text into a map from key path to default value, and writes such text.
 * Loading checks the file and hands its bytes to the parser, which decodes them, joins continued
 * lines and walks them in order, tracking the current key. Later lines act on what earlier ones
 * built, so deletions and repeated values depend on their order. Named values are recognised but
 * not stored. The writing functions use the same key path and quoting rules that the parser reads
 * back.
 */
#include "RegistryFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringList>

namespace {

const QString Header = QStringLiteral("Windows Registry Editor Version 5.00");
// Far beyond any registration file; keeps a wrong file from filling memory.
constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

// Paths are folded both when stored and when looked up. A path that skips this would miss its
// entry.
QString folded(const QString &path)
{
    return path.toCaseFolded();
}

// Reads a quoted string starting at text[at] == '"'; on success `at` is past the
// closing quote.
std::optional<QString> readQuoted(const QString &text, qsizetype &at)
{
    if (at >= text.size() || text.at(at) != QLatin1Char('"'))
        return std::nullopt;
    QString out;
    for (qsizetype i = at + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"')) {
            at = i + 1;
            return out;
        }
        if (c == QLatin1Char('\\')) {
            if (i + 1 >= text.size())
                return std::nullopt;
            // The character after a backslash is taken as it is, whatever it is, so C:\\a in the
            // file becomes C:\a.
            out.append(text.at(++i));
        } else {
            out.append(c);
        }
    }
    return std::nullopt;
}

// "hh,hh,..." as UTF-16LE text without its trailing NULs.
std::optional<QString> decodeHexString(const QString &list)
{
    QByteArray bytes;
    // Joined lines can carry blanks between the bytes, so these go first. An empty list is valid
    // and gives an empty text.
    const QString compact = QString(list).remove(QLatin1Char(' '));
    if (!compact.isEmpty()) {
        for (const QString &part : compact.split(QLatin1Char(','))) {
            bool ok = false;
            const uint b = part.toUInt(&ok, 16);
            // An empty part, as after a trailing comma, fails the conversion. The length check
            // refuses parts such as "043" that would still convert.
            if (!ok || part.size() > 2)
                return std::nullopt;
            bytes.append(char(b));
        }
    }
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    QString text;
    // The low byte comes first: 43,00,3a,00 gives 0x0043 and 0x003A, which is "C:".
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text.append(QChar(char16_t(uchar(bytes.at(i)) | uchar(bytes.at(i + 1)) << 8)));
    while (text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}

} // namespace

namespace {

// The text's lines, continued lines joined (a trailing backslash outside quotes,
// used by hex values).
QStringList joinedLines(const QString &text)
{
    QStringList lines;
    QString pending;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        pending += pending.isEmpty() ? line : line.trimmed();
        // Only hex values continue. Without the other two conditions, a key line or an ordinary
        // line ending in a backslash would swallow the line after it.
        if (pending.endsWith(QLatin1Char('\\')) && !pending.trimmed().startsWith(QLatin1Char('['))
            && pending.contains(QLatin1String("=hex"))) {
            pending.chop(1);
            continue;
        }
        lines.append(pending);
        pending.clear();
    }
    // Text that ends right after a continuation backslash still delivers what was collected.
    if (!pending.isEmpty())
        lines.append(pending);
    return lines;
}

// Where the data of a value line starts when it sets the default value ("@"),
// or nothing. Named values must still parse, so that a quoted name holding "="
// is not mistaken for "@".
std::optional<qsizetype> defaultValueData(const QString &line)
{
    qsizetype at = 0;
    bool isDefault = false;
    if (line.startsWith(QLatin1Char('@'))) {
        isDefault = true;
        at = 1;
    } else if (!readQuoted(line, at)) {
        return std::nullopt;
    }
    while (at < line.size() && line.at(at) == QLatin1Char(' '))
        ++at;
    if (at >= line.size() || line.at(at) != QLatin1Char('='))
        return std::nullopt;
    ++at;
    while (at < line.size() && line.at(at) == QLatin1Char(' '))
        ++at;
    if (!isDefault)
        return std::nullopt;
    // The result is an index into line: 2 for @="x" and 4 for @ = "x".
    return at;
}

} // namespace

void RegistryFile::setDefaultValue(Key &key, const QString &line, qsizetype at)
{
    // The rest serves to tell the kinds of data apart. Quoted strings are read from the line
    // itself, since the end position is compared with the line's full length.
    const QString rest = line.mid(at);
    if (rest == QLatin1String("-")) {
        // Deleting the default value leaves the key in place, so hasKey still finds it.
        key = Key{};
    } else if (rest.startsWith(QLatin1Char('"'))) {
        qsizetype end = at;
        const auto value = readQuoted(line, end);
        // A string with anything after its closing quote is damaged: no value.
        key.hasDefault = true;
        key.defaultString = value && end == line.size() ? value : std::nullopt;
    } else if (rest.startsWith(QLatin1String("hex(2):"), Qt::CaseInsensitive)
               || rest.startsWith(QLatin1String("hex(1):"), Qt::CaseInsensitive)) {
        key.hasDefault = true;
        // Both prefixes are seven characters long. A damaged list gives no string, but the key
        // still counts as having a default value.
        key.defaultString = decodeHexString(rest.mid(7));
    } else {
        // Other kinds of data, such as dword, also replace an earlier string, so the last value
        // line wins.
        key.hasDefault = true;
        key.defaultString.reset();
    }
}

RegistryFile::ParseResult RegistryFile::parse(const QByteArray &bytes)
{
    // A byte order mark selects the encoding, and text without one is read as UTF-8. The decoder
    // drops the mark, which would otherwise make the first line differ from the header.
    const auto encoding = QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8);
    QStringDecoder decoder(encoding, QStringConverter::Flag::Default);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {std::nullopt, QStringLiteral("the text is not valid UTF-8 or UTF-16")};

    RegistryFile registry;
    bool headerSeen = false;
    // The key that value lines apply to. It is empty before the first key line and after a
    // deletion, and value lines met then are ignored.
    std::optional<QString> current;
    for (const QString &raw : joinedLines(text)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (!headerSeen) {
            // Blank lines and comments may come before the header, but nothing else may.
            if (line != Header)
                return {std::nullopt, QStringLiteral("the first line is not \"%1\"").arg(Header)};
            headerSeen = true;
            continue;
        }
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString path = line.mid(1, line.size() - 2);
            if (path.startsWith(QLatin1Char('-'))) {
                const QString gone = folded(path.mid(1));
                // The added backslash limits the match to real subkeys: deleting A\B removes A\B\C
                // but keeps A\Bc.
                registry.FKeys.removeIf([&gone](const auto &it) {
                    return it.key() == gone || it.key().startsWith(gone + QLatin1Char('\\'));
                });
                current.reset();
            } else {
                current = folded(path);
                // Indexing creates the key even if no value follows. A key listed twice keeps the
                // values from its first section.
                registry.FKeys[*current];
            }
            continue;
        }
        if (!current)
            continue;
        if (const auto at = defaultValueData(line))
            setDefaultValue(registry.FKeys[*current], line, *at);
    }
    if (!headerSeen)
        return {std::nullopt, QStringLiteral("the file is empty")};
    return {registry, {}};
}

RegistryFile::ParseResult RegistryFile::load(const QString &fileName)
{
    // Only regular files: reading a pipe or a device could block or never end.
    if (!QFileInfo(fileName).isFile())
        return {std::nullopt, QStringLiteral("%1: not a regular file").arg(fileName)};
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("%1: %2").arg(fileName, file.errorString())};
    // The size is checked before readAll brings the whole content into memory.
    if (file.size() > MaxFileSize)
        return {std::nullopt, QStringLiteral("%1: larger than %2 bytes").arg(fileName).arg(MaxFileSize)};
    ParseResult result = parse(file.readAll());
    if (!result.registry)
        result.error = QStringLiteral("%1: %2").arg(fileName, result.error);
    return result;
}

bool RegistryFile::hasKey(const QString &keyPath) const
{
    return FKeys.contains(folded(keyPath));
}

std::optional<QString> RegistryFile::defaultString(const QString &keyPath) const
{
    const auto it = FKeys.constFind(folded(keyPath));
    if (it == FKeys.cend())
        return std::nullopt;
    // A missing key and a key without a string default look the same to the caller; hasKey tells
    // them apart.
    return it->defaultString;
}

QString RegistryFile::quoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        // These are the two characters readQuoted needs escaped: C:\a is written as "C:\\a" and
        // reads back unchanged.
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    out.append(QLatin1Char('"'));
    return out;
}

QString RegistryFile::inprocServerKey(const QString &classIdText)
{
    return QStringLiteral("HKEY_CLASSES_ROOT\\CLSID\\%1\\InprocServer32").arg(classIdText);
}

QString RegistryFile::classRegistrations(const QList<std::pair<QString, QString>> &classIdsAndPaths)
{
    QString out = Header + QStringLiteral("\n");
    for (const auto &[classId, path] : classIdsAndPaths) {
        // The key path stands unescaped, since key lines are read literally, while the value is
        // quoted. Passing both texts in one arg call keeps a "%1" inside a path from being
        // replaced in turn.
        out += QStringLiteral("\n[%1]\n@=%2\n").arg(inprocServerKey(classId), quoted(path));
    }
    return out;
}

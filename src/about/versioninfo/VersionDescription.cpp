#include "VersionDescription.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// Missing trailing numbers stay zero, so "1.2" gives 1, 2, 0, 0. An empty part, as in "1..2" or an
// empty text, fails the number conversion and refuses the whole version.
std::optional<std::array<quint16, 4>> parseVersion(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() < 1 || parts.size() > 4)
        return std::nullopt;
    std::array<quint16, 4> version{};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const uint value = parts.at(i).toUInt(&ok, 10);
        if (!ok || value > 0xFFFF)
            return std::nullopt;
        version[size_t(i)] = quint16(value);
    }
    return version;
}

std::optional<quint16> parseHex16(QString text)
{
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text = text.mid(2);
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    // The digit count is limited as well as the value: "00409" is refused although it would fit.
    // Four digits reach at most 0xFFFF, so the narrowing below loses nothing.
    if (!ok || text.size() > 4)
        return std::nullopt;
    return quint16(value);
}

} // namespace

// Table names are compared exactly, so parse passes them in upper case to keep "040904e4" and
// "040904E4" in one table. A repeated key is kept as a second entry.
void VersionDescription::addString(const QString &table, const QString &key, const QString &value)
{
    for (StringTable &t : stringTables) {
        if (t.key == table) {
            t.strings.append({key, value});
            return;
        }
    }
    stringTables.append(StringTable{table, {{key, value}}});
}

VersionDescription::ParseResult VersionDescription::parse(const QString &text)
{
    static const QRegularExpression tableKey(QStringLiteral("^[0-9A-Fa-f]{8}$"));
    VersionDescription d;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString line = lines.at(n).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const auto fail = [n](const QString &why) {
            return ParseResult{std::nullopt, QStringLiteral("line %1: %2").arg(n + 1).arg(why)};
        };
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            return fail(QStringLiteral("expected \"name = value\""));
        const QString name = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);

        if (name == QLatin1String("file-version") || name == QLatin1String("product-version")) {
            const auto version = parseVersion(value);
            if (!version)
                return fail(QStringLiteral("\"%1\" is no version of up to four numbers 0 to 65535").arg(value));
            (name == QLatin1String("file-version") ? d.fileVersion : d.productVersion) = *version;
        } else if (name == QLatin1String("flags") || name == QLatin1String("flags-mask") || name == QLatin1String("os")
                   || name == QLatin1String("type") || name == QLatin1String("subtype")) {
            bool ok = false;
            const uint number = value.toUInt(&ok, 0);
            if (!ok)
                return fail(QStringLiteral("\"%1\" is no 32-bit number").arg(value));
            quint32 &field = name == QLatin1String("flags")        ? d.fileFlags
                             : name == QLatin1String("flags-mask") ? d.fileFlagsMask
                             : name == QLatin1String("os")         ? d.fileOS
                             : name == QLatin1String("type")       ? d.fileType
                                                                   : d.fileSubtype;
            field = number;
        } else if (name == QLatin1String("translation")) {
            const QStringList pair = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const auto language = pair.size() == 2 ? parseHex16(pair.at(0)) : std::nullopt;
            const auto codePage = pair.size() == 2 ? parseHex16(pair.at(1)) : std::nullopt;
            if (!language || !codePage)
                return fail(QStringLiteral("a translation is a language and a code page in hexadecimal"));
            d.translations.append({*language, *codePage});
        } else if (words.size() == 3 && words.at(0) == QLatin1String("string")) {
            if (!tableKey.match(words.at(1)).hasMatch())
                return fail(QStringLiteral("string table \"%1\" is not eight hexadecimal digits").arg(words.at(1)));
            d.addString(words.at(1).toUpper(), words.at(2), value);
        } else {
            return fail(QStringLiteral("unknown setting \"%1\"").arg(name));
        }
    }
    return ParseResult{d, {}};
}

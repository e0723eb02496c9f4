#include "ProgramTexts.h"

#include "FileUtil.h"
#include "TVersionInfo.h"

#include <QCoreApplication>

#include <initializer_list>

namespace {

constexpr quint16 LangNorwegianBokmal = 0x0414;
constexpr quint16 LangNorwegianNynorsk = 0x0814;
constexpr int FlagPrerelease = 3;
constexpr int StringFileDescription = 1;
constexpr int StringLegalCopyright = 4;
constexpr int CustomDate = 0;
constexpr int CustomProject = 1;
constexpr int CustomWebAddress = 2;

// Fills a "%d"/"%s" string-table format with values in order ("%%" is a percent sign).
// A translation with too few or too many placeholders cannot read past the values.
QString fill(const QString &format, std::initializer_list<QString> values)
{
    QString out;
    out.reserve(format.size() + 32);
    auto next = values.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar kind = format.at(i + 1);
            if (kind == QLatin1Char('%')) {
                out += c;
                ++i;
                continue;
            }
            if (kind == QLatin1Char('d') || kind == QLatin1Char('s')) {
                if (next != values.end())
                    out += *next++;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString number(quint16 value)
{
    return QString::number(value);
}

} // namespace

std::optional<ProgramTexts> ProgramTexts::describe(const QString &programFile)
{
    const std::optional<QString> file = FileUtil::FindFile(programFile);
    if (!file)
        return std::nullopt;
    const TVersionInfo info(*file);
    if (!info.HasVersionInfo() || info.GetTranslationCount() == 0)
        return std::nullopt;

    const quint16 firstLanguage = info.GetLocaleID(0);
    quint16 language = firstLanguage;
    if (info.HasTranslation(LangNorwegianBokmal))
        language = LangNorwegianBokmal;
    else if (info.HasTranslation(LangNorwegianNynorsk))
        language = LangNorwegianNynorsk;

    ProgramTexts texts;
    texts.name = info.GetStandardString(StringFileDescription, language);
    const QString version = fill(QCoreApplication::translate("TFrameAbout", "Version %d.%d update %d build %d"),
                                 {number(info.GetFileVersion(0)), number(info.GetFileVersion(1)),
                                  number(info.GetFileVersion(2)), number(info.GetFileVersion(3))});
    const QString date = info.GetCustomString(CustomDate, language);
    texts.version = info.GetFileFlag(FlagPrerelease)
                        ? fill(QCoreApplication::translate("TFrameAbout", "%s Beta, %s"), {version, date})
                        : fill(QCoreApplication::translate("TFrameAbout", "%s, %s"), {version, date});
    texts.productVersion =
        fill(QCoreApplication::translate("TFrameAbout", "Product version %d.%d update %d"),
             {number(info.GetProductVersion(0)), number(info.GetProductVersion(1)), number(info.GetProductVersion(2))});
    texts.copyright = info.GetStandardString(StringLegalCopyright, language);
    const QString project = info.GetCustomString(CustomProject, language);
    texts.project = project.isEmpty() ? QString()
                                      : fill(QCoreApplication::translate("TFrameAbout", "Project %s"), {project});
    texts.webAddress = info.GetCustomString(CustomWebAddress, language);
    return texts;
}

QString ProgramTexts::versionLine(const QString &programFile)
{
    const std::optional<ProgramTexts> texts = describe(programFile);
    return texts ? texts->version : QString();
}

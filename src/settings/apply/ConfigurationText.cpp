/*
 * Turns the configuration file's bytes into text with uniform line ends, and text back into bytes.
 * Reading picks the decoding from the XML declaration and then normalises the line ends. Writing
 * goes through a temporary file that takes the target's place at the end. Both report failure in
 * their return value.
 */
#include "ConfigurationText.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// The declaration's encoding decides how the bytes are read.
bool declaresUtf8(const QByteArray &bytes)
{
    const qsizetype end = bytes.indexOf("?>");
    if (!bytes.startsWith("<?xml") || end < 0)
        return false;
    const QByteArray decl = bytes.left(end).toLower();
    return decl.contains("encoding=\"utf-8\"") || decl.contains("encoding='utf-8'");
}

// Takes CR LF, a lone CR or a lone LF as a line end, and ends an unterminated last line too; an
// empty text stays empty.
QString joinLines(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16 + 2);
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype i = start;
        while (i < n && text[i] != u'\r' && text[i] != u'\n')
            ++i;
        out.append(QStringView(text).mid(start, i - start));
        out.append(QLatin1String("\r\n"));
        // Passes both characters of a CR LF pair at once; otherwise the LF would count as an extra
        // empty line.
        if (i < n && text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    return out;
}

} // namespace

ConfigurationRead ReadConfigurationText(const QString &path)
{
    ConfigurationRead result;
    if (!QFileInfo::exists(path))
        return result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = ConfigurationRead::Status::Unreadable;
        result.error = file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns an empty or shortened array on failure, so only the error state tells that
    // from a short file.
    if (file.error() != QFileDevice::NoError) {
        result.status = ConfigurationRead::Status::Unreadable;
        result.error = file.errorString();
        return result;
    }
    const QString text = declaresUtf8(bytes) ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
    result.status = ConfigurationRead::Status::Ok;
    result.text = joinLines(text);
    return result;
}

std::optional<QString> WriteConfigurationText(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // The store writes everything beyond Latin-1 as character references; a text
    // that still holds such a character would be damaged in 8 bits, so it is refused.
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return QStringLiteral("the text holds characters that the file's encoding cannot hold");
    }
    const QByteArray bytes = text.toLatin1();
    if (file.write(bytes) != bytes.size())
        return file.errorString();
    // Up to here the old file is untouched: each early return above drops the temporary file along
    // with the QSaveFile.
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

#include "ConfigurationText.h"

#include "Arx.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <unistd.h>

namespace {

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
    // The size is checked before anything is read, and the read stops after the
    // limit, also for a file whose size is not known in advance.
    const auto tooLarge = [&result] {
        result.status = ConfigurationRead::Status::Unreadable;
        result.error = QStringLiteral("the file is larger than %1 bytes, more than a configuration may be")
                           .arg(TArx::MaxTextLength);
        return result;
    };
    if (file.size() > TArx::MaxTextLength)
        return tooLarge();
    const QByteArray bytes = file.read(TArx::MaxTextLength + 1);
    if (bytes.size() > TArx::MaxTextLength)
        return tooLarge();
    if (file.error() != QFileDevice::NoError) {
        result.status = ConfigurationRead::Status::Unreadable;
        result.error = file.errorString();
        return result;
    }
    QString text;
    try {
        text = TArx::TextFromBytes(bytes);
    } catch (const ArxError &e) {
        result.status = ConfigurationRead::Status::Unreadable;
        result.error = e.message();
        return result;
    }
    result.status = ConfigurationRead::Status::Ok;
    result.text = joinLines(text);
    return result;
}

std::optional<QString> WriteConfigurationText(const QString &path, const QString &text)
{
    QByteArray bytes;
    try {
        bytes = TArx::BytesFromText(text);
    } catch (const ArxError &e) {
        return e.message();
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // A write that fails only when the buffer is flushed (a full disk) does not
    // stop commit() from replacing the old file: every step is checked and a
    // failure cancels the commit.
    const auto failed = [&file] {
        const QString why = file.errorString();
        file.cancelWriting();
        return why;
    };
    if (file.write(bytes) != bytes.size())
        return failed();
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return failed();
    // Some file systems report a full disk only when the data reaches it; the
    // commit's own sync does not look at the result.
    if (::fsync(file.handle()) != 0) {
        const QString why = qt_error_string(errno);
        file.cancelWriting();
        return why;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

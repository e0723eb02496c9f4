#include "ConfigurationText.h"

#include "Arx.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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
    RemoveStaleSaveFiles(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // A write that fails only when the buffer is flushed (a full disk) does not
    // stop commit() from replacing the old file: every step is checked and a
    // failure cancels the commit.
    const auto failed = [&file](int error) {
        const QString why = WriteErrorText(file, error);
        file.cancelWriting();
        return why;
    };
    // A disk with little room left takes part of a write without an error; only
    // the write of the rest tells why it stops.
    for (qsizetype done = 0; done < bytes.size();) {
        errno = 0;
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return failed(errno);
        done += n;
    }
    errno = 0;
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return failed(errno);
    // Some file systems report a full disk only when the data reaches it; the
    // commit's own sync does not look at the result.
    if (::fsync(file.handle()) != 0)
        return failed(errno);
    errno = 0;
    if (!file.commit())
        return WriteErrorText(file, errno);
    return std::nullopt;
}

QString WriteErrorText(const QFileDevice &file, int error)
{
    // What a device says when it was given no reason.
    const QString unknown = QCoreApplication::translate("QIODevice", "Unknown error");
    const QString said = file.errorString();
    if (file.error() != QFileDevice::NoError && !said.isEmpty() && said != unknown)
        return said;
    if (error != 0)
        return qt_error_string(error);
    return QStringLiteral("the file system took the data but reported no reason for failing");
}

void RemoveStaleSaveFiles(const QString &path)
{
    const QFileInfo target(path);
    const QString prefix = target.fileName() + QLatin1Char('.');
    // Six letters as the save file makes them; a name with no capital after its
    // first letter, or none in lower case, reads as a word and may be the user's.
    static const QRegularExpression random(QStringLiteral("^(?=.[A-Za-z]*[A-Z])(?=[A-Za-z]*[a-z])[A-Za-z]{6}$"));
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-StaleSaveFileSeconds);
    const QDir folder = target.absoluteDir();
    const QFileInfoList found =
        folder.entryInfoList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &info : found) {
        if (!info.fileName().startsWith(prefix) || info.isSymLink()
            || !random.match(QStringView(info.fileName()).mid(prefix.size())).hasMatch()
            || info.lastModified().toUTC() > before)
            continue;
        QFile::remove(info.absoluteFilePath());
    }
}

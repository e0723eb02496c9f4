#include "ConfigurationText.h"

#include "Arx.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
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

FileStamp stampOf(const QFileInfo &info, const QByteArray &bytes)
{
    return {true, bytes.size(), info.lastModified(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)};
}

// A whole file's bytes, bounded as a configuration is; the reason when it cannot be read.
std::optional<QString> readBytes(QFile &file, QByteArray &bytes)
{
    const QString tooLarge =
        QStringLiteral("the file is larger than %1 bytes, more than a configuration may be").arg(TArx::MaxTextLength);
    if (file.size() > TArx::MaxTextLength)
        return tooLarge;
    // Read in pieces: one read of the whole limit would reserve that much for a
    // file of a few kilobytes.
    constexpr qint64 Piece = 64 * 1024;
    bytes.clear();
    bytes.reserve(qsizetype(std::min<qint64>(file.size() + 1, TArx::MaxTextLength + 1)));
    while (bytes.size() <= TArx::MaxTextLength) {
        const QByteArray piece = file.read(std::min<qint64>(Piece, TArx::MaxTextLength + 1 - bytes.size()));
        if (piece.isEmpty())
            break;
        bytes += piece;
    }
    if (bytes.size() > TArx::MaxTextLength)
        return tooLarge;
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    return std::nullopt;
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
    QByteArray bytes;
    if (const std::optional<QString> problem = readBytes(file, bytes)) {
        result.status = ConfigurationRead::Status::Unreadable;
        result.error = *problem;
        return result;
    }
    result.stamp = stampOf(QFileInfo(path), bytes);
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

std::optional<QString> WriteConfigurationText(const QString &path, const QString &text, FileStamp *written)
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
    if (written)
        *written = stampOf(QFileInfo(path), bytes);
    return std::nullopt;
}

std::optional<QString> ChangeSince(const FileStamp &stamp, const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    const QString when = info.lastModified().toString(Qt::ISODate);
    QFile file(path);
    QByteArray bytes;
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("it changed at %1 and cannot be read now: %2").arg(when, file.errorString());
    if (const std::optional<QString> problem = readBytes(file, bytes))
        return QStringLiteral("it changed at %1 and cannot be read now: %2").arg(when, *problem);
    if (!stamp.exists)
        return QStringLiteral("it was created at %1").arg(when);
    if (bytes.size() == stamp.size && QCryptographicHash::hash(bytes, QCryptographicHash::Sha256) == stamp.sha256)
        return std::nullopt;
    return QStringLiteral("it was changed at %1").arg(when);
}

bool FileHoldsText(const QString &path, const QString &text)
{
    QFile file(path);
    QByteArray bytes;
    if (!file.open(QIODevice::ReadOnly) || readBytes(file, bytes))
        return false;
    try {
        return bytes == TArx::BytesFromText(text);
    } catch (const ArxError &) {
        return false; // a text that cannot be saved is in no file
    }
}

BesideWrite WriteConfigurationTextBeside(const QString &path, const QString &text)
{
    BesideWrite result;
    QByteArray bytes;
    try {
        bytes = TArx::BytesFromText(text);
    } catch (const ArxError &e) {
        result.error = e.message();
        return result;
    }
    // As private as the file it stands for, from the moment it exists.
    const QFileInfo original(path);
    const QFileDevice::Permissions permissions = original.exists()
                                                     ? original.permissions()
                                                     : QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                           | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // Created new, never renamed over anything: there is no old file to keep whole,
    // and whatever already has the name is someone's.
    for (int n = 1; n <= 99; ++n) {
        result.path = path + QStringLiteral(".unsaved") + (n == 1 ? QString() : QStringLiteral(".%1").arg(n));
        QFile file(result.path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions)) {
            if (QFileInfo::exists(result.path))
                continue;
            result.error = file.errorString();
            return result;
        }
        errno = 0;
        bool ok = file.write(bytes) == bytes.size() && file.flush();
        int error = errno;
        if (ok && ::fsync(file.handle()) != 0) {
            ok = false;
            error = errno;
        }
        if (ok)
            return result;
        result.error = WriteErrorText(file, error);
        file.close();
        file.remove();
        return result;
    }
    result.error = QStringLiteral("%1.unsaved and the 98 names after it are all taken").arg(path);
    return result;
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
    const QFileInfoList found = folder.entryInfoList({prefix + QStringLiteral("??????")},
                                                     QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &info : found) {
        if (!info.fileName().startsWith(prefix) || info.isSymLink()
            || !random.match(QStringView(info.fileName()).mid(prefix.size())).hasMatch()
            || info.lastModified().toUTC() > before)
            continue;
        QFile::remove(info.absoluteFilePath());
    }
}

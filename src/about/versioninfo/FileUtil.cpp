/*
 * Finds files on disk and resolves class ids to module paths. The plain file search tries the
 * current directory, the program's directory and then PATH. The class lookup picks a registration
 * file, parses it through RegistryFile and accepts the registered path only if a file exists
 * there. Failures come back as empty results, without a reason.
 */
#include "FileUtil.h"

#include "RegistryFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace FileUtil {

namespace {

bool isFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

QString withDelimiter(const QString &dir)
{
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

} // namespace

std::optional<QString> FindFile(const QString &FileName)
{
    if (FileName.isEmpty())
        return std::nullopt;
    // A FileName that is already absolute comes through unchanged.
    const QString full = QDir::current().absoluteFilePath(FileName);
    if (isFile(full))
        return QDir::cleanPath(full);

    // The program's directory is known only once an application object exists, so this step is
    // skipped without one.
    if (QCoreApplication::instance()) {
        const QString besideProgram = withDelimiter(QCoreApplication::applicationDirPath()) + FileName;
        if (isFile(besideProgram))
            return besideProgram;
    }

    // This platform's search path is split at ':'; an empty element means the current
    // directory, which step one already tried.
    const QStringList dirs = GetEnvVar(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &dir : dirs) {
        const QString candidate = withDelimiter(dir) + FileName;
        if (isFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

QString GetEnvVar(const QString &Name)
{
    // A variable name cannot hold "=", so such a name is answered like an unset variable.
    if (Name.isEmpty() || Name.contains(QLatin1Char('=')))
        return {};
    return qEnvironmentVariable(Name.toUtf8().constData());
}

QString SplitFirst(QString &List)
{
    // "a;b;c" returns "a" and leaves "b;c". "a;" returns "a" and leaves an empty List, so a caller
    // looping until List is empty does not see a trailing empty element.
    const qsizetype at = List.indexOf(QLatin1Char(';'));
    if (at < 0) {
        QString item = List;
        List.clear();
        return item;
    }
    QString item = List.left(at);
    List = List.mid(at + 1);
    return item;
}

QString classRegistrationFile()
{
    QStringList candidates;
    if (QCoreApplication::instance())
        candidates << QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(ClassRegistrationFileName));
    candidates << QDir(QStringLiteral(ORVANE_DATA_DIR)).filePath(QLatin1String(ClassRegistrationFileName));
    for (const QString &candidate : std::as_const(candidates)) {
        if (isFile(candidate))
            return candidate;
    }
    return {};
}

std::optional<QString> GetInprocServerPath(const QString &ClassId)
{
    const QString file = classRegistrationFile();
    if (file.isEmpty())
        return std::nullopt;
    return GetInprocServerPath(ClassId, file);
}

std::optional<QString> GetInprocServerPath(const QString &ClassId, const QString &RegistrationFile)
{
    const auto loaded = RegistryFile::load(RegistrationFile);
    if (!loaded.registry)
        return std::nullopt;
    const auto path = loaded.registry->defaultString(RegistryFile::inprocServerKey(ClassId));
    // A relative path is checked against the current directory, not against the registration
    // file's folder.
    if (!path || !isFile(*path))
        return std::nullopt;
    return path;
}

} // namespace FileUtil

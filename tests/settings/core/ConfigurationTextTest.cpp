// The configuration file's bytes on disk.
#include "Arx.h"
#include "ConfigurationText.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <optional>
#include <sys/resource.h>

// A file larger than any configuration is refused from its size, before it is read.
TEST(ConfigurationText, AFileLargerThanAConfigurationIsRefusedUnread)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.arx"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?>");
        ASSERT_TRUE(f.resize(200 * 1024 * 1024)); // sparse: no disk space, no time
    }
    const ConfigurationRead read = ReadConfigurationText(path);
    EXPECT_EQ(read.status, ConfigurationRead::Status::Unreadable);
    EXPECT_TRUE(read.error.contains(QString::number(TArx::MaxTextLength))) << read.error.toStdString();
    EXPECT_TRUE(read.text.isEmpty());
}

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void putFile(const QString &path, const QByteArray &bytes, std::optional<QDateTime> modified = std::nullopt)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
    ASSERT_TRUE(f.flush());
    if (modified) {
        ASSERT_TRUE(f.setFileTime(*modified, QFileDevice::FileModificationTime));
    }
}

} // namespace

// A disk that takes only part of the file (here a file size limit, as a full disk
// does) accepts a short write first and refuses only the next one: the reason is
// the system's, never "Unknown error", and the old file stays whole.
TEST(ConfigurationText, AWriteTheDiskTakesOnlyPartOfNamesTheReason)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("panel.arx"));
    putFile(path, "previous");

    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const rlimit limit{4096, before.rlim_max};
    auto *const oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const std::optional<QString> failure = WriteConfigurationText(path, QString(10000, u'x'));
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, oldHandler);

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(*failure, qt_error_string(EFBIG));
    EXPECT_EQ(fileBytes(path), QByteArray("previous"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("panel.arx")});
}

// A save killed between linking its temporary file and renaming it leaves
// NAME.XXXXXX (six letters of both cases) behind: the next save of that file
// removes such files once they are a minute old. A younger one may be another
// save at work; a name that reads as a word may be the user's.
TEST(ConfigurationText, StaleTemporaryFilesOfTheSavedNameGoAtTheNextSave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("panel.arx"));
    putFile(path, "previous");
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    const QDateTime young = QDateTime::currentDateTime().addSecs(-5);
    struct Case
    {
        const char *name;
        bool old;
        bool removed;
    };
    const Case cases[] = {
        {"panel.arx.hqbBuf", true, true},   {"panel.arx.FaaOLp", true, true},  {"panel.arx.GCiazR", false, false},
        {"panel.arx.backup", true, false},  {"panel.arx.BACKUP", true, false}, {"panel.arx.Backup", true, false},
        {"panel.arx.unsaved", true, false}, {"panel.arx.hqbBu1", true, false}, {"panel.arx.hqbBu", true, false},
        {"other.arx.hqbBuf", true, false},  {"panel.arxhqbBufa", true, false},
    };
    for (const Case &c : cases)
        putFile(dir.filePath(QLatin1String(c.name)), "left", c.old ? old : young);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("panel.arx.DirEct")));

    ASSERT_EQ(WriteConfigurationText(path, QStringLiteral("new")), std::nullopt);
    EXPECT_EQ(fileBytes(path), QByteArray("new"));
    for (const Case &c : cases)
        EXPECT_EQ(QFile::exists(dir.filePath(QLatin1String(c.name))), !c.removed) << c.name;
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("panel.arx.DirEct"))).isDir());
}

// The panel's state beside a file another program changed: a new file each
// time, never over one that is there, as private as the file it stands beside.
TEST(ConfigurationText, TheStateBesideAFileTakesTheFirstFreeNameAndItsPermissions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("panel.arx"));
    putFile(path, "theirs");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    putFile(path + QStringLiteral(".unsaved.2"), "someone's");

    const BesideWrite first = WriteConfigurationTextBeside(path, QStringLiteral("one"));
    const BesideWrite second = WriteConfigurationTextBeside(path, QStringLiteral("two"));
    ASSERT_EQ(first.error, std::nullopt);
    ASSERT_EQ(second.error, std::nullopt);
    EXPECT_EQ(first.path, path + QStringLiteral(".unsaved"));
    EXPECT_EQ(second.path, path + QStringLiteral(".unsaved.3"));
    EXPECT_EQ(fileBytes(first.path), QByteArray("one"));
    EXPECT_EQ(fileBytes(second.path), QByteArray("two"));
    EXPECT_EQ(fileBytes(path + QStringLiteral(".unsaved.2")), QByteArray("someone's"));
    EXPECT_EQ(fileBytes(path), QByteArray("theirs"));
    EXPECT_EQ(QFileInfo(first.path).permissions(), QFileInfo(path).permissions());
}

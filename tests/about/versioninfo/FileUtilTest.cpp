// The file utilities: path list splitting, the file search order, the environment
// and the class registrations.

#include "FileUtil.h"
#include "QtPrinters.h"
#include "RegistryFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// Leaves an empty file, truncating one that exists. The assertion ends only this helper; the
// calling test records the failure and runs on.
void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Sets a variable for the length of a scope.
class ScopedEnv
{
public:
    // The initialisers save the old state before the body overwrites it.
    ScopedEnv(const char *name, const QString &value)
        : FName(name)
        , FOld(qgetenv(name))
        , FHad(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value.toUtf8());
    }
    // An unset variable and an empty one both read as empty bytes, so FHad decides between
    // restoring and removing.
    ~ScopedEnv() { FHad ? qputenv(FName, FOld) : qunsetenv(FName); }

private:
    // Only the pointer is kept: the name must outlive this object.
    const char *FName;
    QByteArray FOld;
    bool FHad;
};

// Moves the whole process to another directory and back at the end of the scope, so relative paths
// elsewhere in the process are affected meanwhile.
class ScopedCurrentDir
{
public:
    explicit ScopedCurrentDir(const QString &dir)
        : FOld(QDir::currentPath())
    {
        QDir::setCurrent(dir);
    }
    ~ScopedCurrentDir() { QDir::setCurrent(FOld); }

private:
    QString FOld;
};

TEST(SplitFirst, TakesTheTextBeforeTheFirstSemicolon)
{
    struct Case
    {
        const char *list;
        const char *item;
        const char *rest;
    };
    const Case cases[] = {
        {"a;b;c", "a", "b;c"},
        {"abc", "abc", ""},
        {"", "", ""},
        {";b", "", "b"},
        {"a;", "a", ""},
        {";;", "", ";"},
        {";", "", ""},
        {"C:\\x;D:\\y", "C:\\x", "D:\\y"},
        {"/usr/bin:/bin", "/usr/bin:/bin", ""},
    };
    for (const Case &c : cases) {
        QString list = QString::fromUtf8(c.list);
        // SplitFirst changes its argument: it returns the item and leaves the rest behind. After
        // "a;" the rest is empty, just as after "abc", so the caller cannot tell a trailing
        // semicolon from none.
        EXPECT_EQ(FileUtil::SplitFirst(list), QString::fromUtf8(c.item)) << c.list;
        EXPECT_EQ(list, QString::fromUtf8(c.rest)) << c.list;
    }

    // Walking a list yields every element, empty ones included.
    QString list = QStringLiteral("a;;b;");
    QStringList items;
    while (!list.isEmpty())
        items << FileUtil::SplitFirst(list);
    // The walk goes "a" leaving ";b;", an empty item leaving "b;", then "b" leaving nothing, which
    // ends the loop. The last semicolon therefore adds no fourth item.
    EXPECT_EQ(items, (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
}

TEST(GetEnvVar, ReadsTheVariableOrNothing)
{
    // A random name keeps the first check from meeting a variable that the environment already
    // has.
    const QByteArray name = "ORVANE_TEST_" + QUuid::createUuid().toByteArray(QUuid::Id128).toUpper();
    // A null QString equals an empty one, so this comparison accepts either as "nothing".
    EXPECT_EQ(FileUtil::GetEnvVar(QString::fromLatin1(name)), QString());
    {
        const ScopedEnv set(name.constData(), QStringLiteral("wert ä;b"));
        EXPECT_EQ(FileUtil::GetEnvVar(QString::fromLatin1(name)), QStringLiteral("wert ä;b"));
    }
    EXPECT_EQ(FileUtil::GetEnvVar(QString()), QString());
    // An environment entry is split at its equals sign, so no variable can have this name.
    EXPECT_EQ(FileUtil::GetEnvVar(QStringLiteral("A=B")), QString());
}

TEST(FindFile, SearchesCurrentDirectoryThenProgramDirectoryThenPath)
{
    QTemporaryDir cwd, first, second, empty;
    ASSERT_TRUE(cwd.isValid() && first.isValid() && second.isValid() && empty.isValid());
    // Declared after the temporary directories and so destroyed before them: the process has left
    // cwd by the time it is deleted.
    const ScopedCurrentDir inCwd(cwd.path());
    // The path holds awkward entries ahead of the last one: a directory without a matching file,
    // an empty element and one with a trailing slash. The search has to get past them to reach
    // second.
    const ScopedEnv path("PATH",
                         QStringList{empty.path(), QString(), first.path() + QLatin1Char('/'), second.path()}.join(
                             QLatin1Char(':')));

    // A file beside the test program, named so no other test can collide with it.
    const QString besideName = QStringLiteral("beside-%1.so").arg(QUuid::createUuid().toString(QUuid::Id128));
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + besideName;
    touch(beside);
    // This file lies beside the program, outside the temporary directories, so it needs its own
    // removal, which also runs when an assertion ends the test early.
    const auto cleanup = qScopeGuard([&] { QFile::remove(beside); });

    touch(first.filePath(QStringLiteral("both.so")));
    touch(second.filePath(QStringLiteral("both.so")));
    touch(second.filePath(QStringLiteral("second.so")));
    touch(cwd.filePath(QStringLiteral("here.so")));
    // Copies of here.so and of the file beside the program also lie in first. Were PATH searched
    // earlier than the current or the program directory, these copies would be found instead.
    touch(first.filePath(QStringLiteral("here.so")));
    touch(first.filePath(besideName));
    // A directory with the wanted name comes earlier in PATH than the file. A search that accepted
    // whatever exists would stop at it.
    QDir(empty.path()).mkdir(QStringLiteral("dir.so"));
    touch(second.filePath(QStringLiteral("dir.so")));
    QDir(cwd.path()).mkdir(QStringLiteral("sub"));
    touch(cwd.filePath(QStringLiteral("sub/nested.so")));

    struct Case
    {
        QString name;
        std::optional<QString> found;
    };
    const Case cases[] = {
        {QStringLiteral("here.so"), cwd.filePath(QStringLiteral("here.so"))},
        {QStringLiteral("sub/nested.so"), cwd.filePath(QStringLiteral("sub/nested.so"))},
        {QStringLiteral("./sub/../here.so"), cwd.filePath(QStringLiteral("here.so"))},
        {besideName, beside},
        {QStringLiteral("both.so"), first.path() + QStringLiteral("/both.so")},
        {QStringLiteral("second.so"), second.path() + QStringLiteral("/second.so")},
        {QStringLiteral("dir.so"), second.path() + QStringLiteral("/dir.so")}, // directories do not count
        {cwd.filePath(QStringLiteral("here.so")), cwd.filePath(QStringLiteral("here.so"))},
        {QStringLiteral("nowhere.so"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case &c : cases) {
        const auto found = FileUtil::FindFile(c.name);
        // Presence is compared first, and the paths only when both sides have one, so an
        // unexpected result is reported without dereferencing an empty optional.
        EXPECT_EQ(found.has_value(), c.found.has_value()) << c.name.toStdString();
        if (found && c.found) {
            // Both sides are made absolute, so an answer relative to the current directory still
            // matches.
            EXPECT_EQ(QFileInfo(*found).absoluteFilePath(), QFileInfo(*c.found).absoluteFilePath())
                << c.name.toStdString();
        }
    }
}

// Gives each test a temporary directory for modules and for the registration files that point at
// them. A failed assertion in SetUp keeps the test body from running.
class InprocServerPath : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }

    QString registry(const QString &body, const QByteArray &encoding = "utf-8")
    {
        const QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n") + body;
        // The counter gives every call a file of its own, classes0.reg, then classes1.reg, so no
        // case reads what an earlier one wrote.
        const QString path = FDir.filePath(QStringLiteral("classes%1.reg").arg(FCount++));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        if (encoding == "utf-16") {
            // The byte order mark says that the low byte comes first. Each UTF-16 unit takes two
            // bytes, hence size() * 2 below.
            file.write("\xFF\xFE", 2);
            file.write(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        } else {
            file.write(text.toUtf8());
        }
        return path;
    }

    QTemporaryDir FDir;
    int FCount = 0;
};

const QString Clsid = QStringLiteral("{029024D7-7753-4ACB-97BA-F5E63435ED78}");
// Ends with a line break, so callers can append value lines directly.
QString key(const QString &clsid = Clsid)
{
    return QStringLiteral("[HKEY_CLASSES_ROOT\\CLSID\\%1\\InprocServer32]\r\n").arg(clsid);
}

TEST_F(InprocServerPath, AnswersOnlyForARegisteredExistingFileUsedAsWritten)
{
    const QString module = FDir.filePath(QStringLiteral("libarborix.so"));
    touch(module);
    // The name looks like variable references, and a file of exactly that name exists. Expanding
    // it would lead to another path and lose the match.
    const QString literal = FDir.filePath(QStringLiteral("%HOME%$HOME.so"));
    touch(literal);
    // Backslash and quote both need escaping inside a registration string, so this path survives
    // only if writing and reading agree on the escapes.
    const QString odd = FDir.filePath(QStringLiteral("a\\b\"c.so"));
    touch(odd);
    const QString quotedModule = RegistryFile::quoted(module);
    // Spells the path and its closing zero as hex bytes, low byte first: "/" becomes "2f,00". The
    // join puts each character on its own line, so the reader must also follow backslash
    // continuations.
    const QString utf16hex = [&] {
        QStringList bytes;
        for (const QChar c : module + QChar(0))
            bytes << QStringLiteral("%1,%2")
                         .arg(c.unicode() & 0xFF, 2, 16, QLatin1Char('0'))
                         .arg(c.unicode() >> 8, 2, 16, QLatin1Char('0'));
        return bytes.join(QLatin1String(",\\\r\n  "));
    }();

    struct Case
    {
        const char *what;
        QString body;
        std::optional<QString> path;
        QByteArray encoding = "utf-8";
    };
    // Most refused cases still name the existing module, so an empty answer comes from the rule
    // under test and not from a missing file. In "later value wins" the first value, "x", must be
    // replaced by the one under the repeated key.
    const Case cases[] = {
        {"registered", key() + QStringLiteral("@=%1\r\n").arg(quotedModule), module},
        {"key compared ignoring case",
         key(Clsid.toLower()).replace(QLatin1String("InprocServer32"), QLatin1String("inprocserver32"))
             + QStringLiteral("@=%1\r\n").arg(quotedModule),
         module},
        {"no key", QStringLiteral("[HKEY_CLASSES_ROOT\\CLSID\\%1]\r\n@=\"Arborix\"\r\n").arg(Clsid), std::nullopt},
        {"other class",
         key(QStringLiteral("{00000000-0000-0000-0000-000000000000}")) + QStringLiteral("@=%1\r\n").arg(quotedModule),
         std::nullopt},
        {"no default value", key() + QStringLiteral("\"ThreadingModel\"=\"Apartment\"\r\n"), std::nullopt},
        {"named value holding @=", key() + QStringLiteral("\"@\"=%1\r\n").arg(quotedModule), std::nullopt},
        {"missing file", key() + QStringLiteral("@=\"%1/gone.so\"\r\n").arg(FDir.path()), std::nullopt},
        {"empty path", key() + QStringLiteral("@=\"\"\r\n"), std::nullopt},
        {"a directory", key() + QStringLiteral("@=%1\r\n").arg(RegistryFile::quoted(FDir.path())), std::nullopt},
        {"quotes are not removed",
         key() + QStringLiteral("@=%1\r\n").arg(RegistryFile::quoted(QLatin1Char('"') + module + QLatin1Char('"'))),
         std::nullopt},
        {"variables are not expanded", key() + QStringLiteral("@=%1\r\n").arg(RegistryFile::quoted(literal)), literal},
        {"escapes of the file format", key() + QStringLiteral("@=%1\r\n").arg(RegistryFile::quoted(odd)), odd},
        {"unterminated string", key() + QStringLiteral("@=\"%1\r\n").arg(module), std::nullopt},
        {"text after the string", key() + QStringLiteral("@=%1x\r\n").arg(quotedModule), std::nullopt},
        {"not a string", key() + QStringLiteral("@=dword:00000001\r\n"), std::nullopt},
        {"expandable string, not expanded", key() + QStringLiteral("@=hex(2):%1\r\n").arg(utf16hex), module},
        {"later value wins",
         key() + QStringLiteral("@=\"x\"\r\n") + key() + QStringLiteral("@=%1\r\n").arg(quotedModule), module},
        {"value deleted", key() + QStringLiteral("@=%1\r\n@=-\r\n").arg(quotedModule), std::nullopt},
        {"key deleted", key() + QStringLiteral("@=%1\r\n[-HKEY_CLASSES_ROOT\\CLSID\\%2]\r\n").arg(quotedModule, Clsid),
         std::nullopt},
        {"value before any key", QStringLiteral("@=%1\r\n").arg(quotedModule), std::nullopt},
        {"UTF-16 file", key() + QStringLiteral("@=%1\r\n").arg(quotedModule), module, "utf-16"},
    };
    for (const Case &c : cases) {
        const QString file = registry(c.body, c.encoding);
        // The paths are compared as text, so a normalised or otherwise rewritten path fails even
        // if it leads to the same file.
        EXPECT_EQ(FileUtil::GetInprocServerPath(Clsid, file), c.path) << c.what;
    }
}

TEST_F(InprocServerPath, UnusableRegistrationFilesAnswerFalse)
{
    const QString module = FDir.filePath(QStringLiteral("m.so"));
    touch(module);
    // The body registers a module that exists, so only the state of the registration file can make
    // the answer empty.
    const QString body = key() + QStringLiteral("@=%1\n").arg(RegistryFile::quoted(module));
    // The lambdas are called on the spot while the array is filled, so the files exist before the
    // loop starts.
    const QString files[] = {
        FDir.filePath(QStringLiteral("missing.reg")),
        [&] {
            const QString path = FDir.filePath(QStringLiteral("noheader.reg"));
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(body.toUtf8());
            return path;
        }(),
        [&] {
            const QString path = FDir.filePath(QStringLiteral("binary.reg"));
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            // The length is given because the bytes contain a zero, where a plain string would
            // end. C3 followed by 28 is not valid UTF-8.
            f.write(QByteArray("\xC3\x28\xFF\x00\x01", 5));
            return path;
        }(),
        FDir.path(),
        [&] {
            const QString path = FDir.filePath(QStringLiteral("huge.reg"));
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            // Header and body are well formed; what sets this file apart is its length of 67108864
            // bytes, nearly all zeros.
            f.write(QStringLiteral("Windows Registry Editor Version 5.00\n").toUtf8() + body.toUtf8());
            EXPECT_TRUE(f.resize(64 * 1024 * 1024)); // sparse: costs no disk
            return path;
        }(),
    };
    for (const QString &file : files)
        EXPECT_EQ(FileUtil::GetInprocServerPath(Clsid, file), std::nullopt) << file.toStdString();
}

TEST_F(InprocServerPath, WrittenRegistrationsReadBack)
{
    QList<std::pair<QString, QString>> entries;
    // Names with a quote and with a backslash check that the writer escapes what the reader
    // unescapes.
    for (const QString &name :
         {QStringLiteral("one.so"), QStringLiteral("two \"x\".so"), QStringLiteral("c:\\three.so")}) {
        const QString path = FDir.filePath(name);
        touch(path);
        entries.append({QUuid::createUuid().toString(QUuid::WithBraces).toUpper(), path});
    }
    entries.append(
        {QUuid::createUuid().toString(QUuid::WithBraces).toUpper(), FDir.filePath(QStringLiteral("absent.so"))});
    const QString file = FDir.filePath(QStringLiteral("written.reg"));
    {
        // The inner scope closes the file, which flushes it before the loop reads it back.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(RegistryFile::classRegistrations(entries).toUtf8());
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Entries 0 to 2 have files. Entry 3 is registered in the same way, but absent.so was
        // never created, so its lookup must come back empty.
        const auto expected = i < 3 ? std::optional<QString>(entries.at(i).second) : std::nullopt;
        EXPECT_EQ(FileUtil::GetInprocServerPath(entries.at(i).first, file), expected) << i;
    }
}

} // namespace

// The component table shared with C++, and the registrations the build wrote for it.

#include "FileUtil.h"
#include "OrvaneComponents.h"
#include "QtPrinters.h"
#include "RegistryFile.h"
#include "TVersionInfo.h"

#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The list comparison pins both the spelling and the order of the entries, so adding or moving a
// component fails here until the expected list follows.
TEST(ComponentTable, ListsTheModulesInPageOrderWithConsistentClassIds)
{
    QStringList names;
    for (const OrvaneComponent &c : OrvaneComponents) {
        names << c.name.toString();
        EXPECT_EQ(c.classId, QUuid(c.classIdText)) << c.name.toString().toStdString();
        // The round trip catches what the check above misses: malformed text parses to a null id,
        // which would equal a null classId. It also holds the text to upper case with braces.
        EXPECT_EQ(c.classId.toString(QUuid::WithBraces).toUpper(), c.classIdText.toString());
    }
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("NexoCmdProtocol5"), QStringLiteral("Chronik"), QStringLiteral("Arborix"),
                           QStringLiteral("Postrel"), QStringLiteral("Tabulon2X"), QStringLiteral("Numira")}));
}

// Every component the build registered and already built carries its own block.
TEST(ComponentTable, BuildRegistrationsPointAtLibrariesWithTheirBlocks)
{
    const QString registrations = QStringLiteral(ORVANE_BUILD_CLASS_REGISTRATIONS);
    const auto loaded = RegistryFile::load(registrations);
    // Stops the test here, since the loop below dereferences the registry.
    ASSERT_TRUE(loaded.registry) << loaded.error.toStdString();
    for (const OrvaneComponent &c : OrvaneComponents) {
        const QString key = RegistryFile::inprocServerKey(c.classIdText.toString());
        if (!loaded.registry->hasKey(key))
            continue; // that library is not part of this build (yet)
        const auto registered = loaded.registry->defaultString(key);
        ASSERT_TRUE(registered) << c.name.toString().toStdString();
        // The slash must be part of the registered text. A bare "lib.so" has the file name
        // "lib.so" and fails, because it does not end with "/lib.so".
        EXPECT_TRUE(registered->endsWith(QLatin1Char('/') + QFileInfo(*registered).fileName()));
        const auto path = FileUtil::GetInprocServerPath(c.classIdText.toString(), registrations);
        if (!path)
            continue; // registered but not built in this tree
        const TVersionInfo info(*path);
        ASSERT_TRUE(info.HasVersionInfo()) << path->toStdString();
        EXPECT_EQ(info.GetStandardString(1, 0x0409), c.name.toString());
        const QString version = QStringLiteral("%1.%2.%3.%4")
                                    .arg(info.GetFileVersion(0))
                                    .arg(info.GetFileVersion(1))
                                    .arg(info.GetFileVersion(2))
                                    .arg(info.GetFileVersion(3));
        EXPECT_EQ(version, c.version.toString());
    }
}

} // namespace

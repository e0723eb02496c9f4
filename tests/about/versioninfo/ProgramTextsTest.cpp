// The lines describing a program file, from blocks the build embedded and from
// files that give none.

#include "ElfFixture.h"
#include "ProgramTexts.h"
#include "QtPrinters.h"
#include "VersionBlockWriter.h"
#include "VersionDescription.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ProgramTexts, DescribeTheBuildsBlock)
{
    const QString file = QStringLiteral(VERSIONINFO_PROGRAM_FIXTURE);
    const std::optional<ProgramTexts> texts = ProgramTexts::describe(file);
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->name, QStringLiteral("Orvane"));
    EXPECT_EQ(texts->version, QStringLiteral("Version 1.0 update 6 build 7, 2026-12-15"));
    EXPECT_EQ(texts->productVersion, QStringLiteral("Product version 1.0 update 6"));
    EXPECT_EQ(texts->copyright, QStringLiteral("Copyright (C) 2026 Fixture"));
    EXPECT_EQ(texts->project, QStringLiteral("Project Panel"));
    EXPECT_EQ(texts->webAddress, QString());
    // The shortcut must give the same text as the full description.
    EXPECT_EQ(ProgramTexts::versionLine(file), texts->version);
}

TEST(ProgramTexts, FilesWithoutTheirTextsGiveNone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // This block has a version and a string but no translation, so there is no language to look
    // strings up in, and describe returns nothing although the block itself is well formed.
    VersionDescription noTable;
    noTable.fileVersion = {1, 0, 6, 7};
    noTable.addString(QStringLiteral("040904E4"), QStringLiteral("FileDescription"), QStringLiteral("Orvane"));
    const QString files[] = {
        writeFixtureFile(dir.path(), QStringLiteral("no-table.so"),
                         ElfFixture::withVersionBlock(*VersionBlockWriter::write(noTable))),
        writeFixtureFile(dir.path(), QStringLiteral("notes.txt"), "not a program\n"),
        dir.path() + QStringLiteral("/missing.so"),
        QString(),
    };
    // The same failure shows as an empty optional from describe and as an empty string from
    // versionLine.
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_FALSE(ProgramTexts::describe(file));
        EXPECT_EQ(ProgramTexts::versionLine(file), QString());
    }
}

} // namespace

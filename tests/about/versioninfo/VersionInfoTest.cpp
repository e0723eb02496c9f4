// TVersionInfo on generated files: blocks written from descriptions, placed in ELF
// files of every class and byte order, and blocks the build embedded in libraries.

#include "EIntOverflow.h"
#include "ElfFixture.h"
#include "QtPrinters.h"
#include "TVersionInfo.h"
#include "VersionBlockWriter.h"
#include "VersionDescription.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

// An expected "" matches both a string that is absent and one that is present but empty, since a
// null and an empty QString compare equal.
struct StringCheck
{
    bool custom;
    int which;
    quint16 lang;
    const char *expected;
};

// One description in the generator's text form with the answers TVersionInfo must give for it.
// Version numbers left out of the description are expected as 0.
struct Case
{
    const char *name;
    const char *description;
    std::array<quint16, 4> fileVersion;
    std::array<quint16, 4> productVersion;
    // Flag numbers are not bit positions: 0x0A has bits 1 and 3 set, yet the case using it expects
    // numbers 3 and 4.
    std::vector<int> flagsSet;                         // flag numbers 0..5 that are set
    std::vector<quint16> locales;                      // the translation table's languages
    std::vector<std::pair<quint16, quint16>> charSets; // language -> code page (0: absent)
    std::vector<StringCheck> strings;
};

// The first two entries must match the blocks of the two fixture libraries, as
// BlocksEmbeddedByTheBuild takes them by index. A string is found only under a listed language
// with the code page the table gives it: 040704E4 exists, but 0x0407 is not listed, so the answer
// is "". Where 0409 is listed with 04E4 and then with 04B0, the last one wins, and InternalName is
// "late" from 040904B0. String numbers outside 0 to 10 for standard and 0 to 3 for custom strings
// give "" as well.
const Case cases[] = {
    {"ProgramBlock",
     "file-version = 1.0.6.7\nproduct-version = 1.0.6.7\ntranslation = 0409 04E4\n"
     "string 040904E4 FileDescription = Orvane\nstring 040904E4 ProductVersion = 1.0.0.0\n"
     "string 040904E4 Date = 2026-12-15\nstring 040904E4 Project = Panel\n",
     {1, 0, 6, 7},
     {1, 0, 6, 7},
     {},
     {0x0409},
     {{0x0409, 0x04E4}, {0x0414, 0}},
     {{false, 1, 0x0409, "Orvane"},
      {false, 7, 0x0409, "1.0.0.0"},
      {true, 0, 0x0409, "2026-12-15"},
      {true, 1, 0x0409, "Panel"},
      {true, 2, 0x0409, ""},
      {false, 1, 0x0414, ""}}},
    {"TwoTranslations",
     "file-version = 2.1.0.15\ntranslation = 0409 04E4\ntranslation = 0414 04B0\n"
     "string 040904E4 FileDescription = Panel\nstring 041404B0 FileDescription = Panelet\n",
     {2, 1, 0, 15},
     {0, 0, 0, 0},
     {},
     {0x0409, 0x0414},
     {{0x0409, 0x04E4}, {0x0414, 0x04B0}},
     {{false, 1, 0x0409, "Panel"}, {false, 1, 0x0414, "Panelet"}}},
    {"StringOnlyInAnotherLanguage",
     // 0x0407 is absent from the table; 0x0414 is listed but has no string table.
     "translation = 0409 04E4\ntranslation = 0414 04E4\nstring 040904E4 CompanyName = Orvane\n"
     "string 040704E4 CompanyName = Orvane GmbH\n",
     {0, 0, 0, 0},
     {0, 0, 0, 0},
     {},
     {0x0409, 0x0414},
     {{0x0407, 0}},
     {{false, 0, 0x0409, "Orvane"}, {false, 0, 0x0407, ""}, {false, 0, 0x0414, ""}}},
    {"PresentButEmptyString",
     "translation = 0409 04E4\nstring 040904E4 Comments =\nstring 040904E4 EMail =\n"
     "string 040904E4 SpecialBuild = x\n",
     {0, 0, 0, 0},
     {0, 0, 0, 0},
     {},
     {0x0409},
     {{0x0409, 0x04E4}},
     {{false, 8, 0x0409, ""},
      {true, 3, 0x0409, ""},
      {false, 10, 0x0409, "x"},
      {false, 11, 0x0409, ""},
      {true, 4, 0x0409, ""},
      {false, -1, 0x0409, ""}}},
    {"SameLanguageTwiceTakesTheLastCodePage",
     "translation = 0409 04E4\ntranslation = 0409 04B0\nstring 040904B0 InternalName = late\n"
     "string 040904E4 InternalName = early\n",
     {0, 0, 0, 0},
     {0, 0, 0, 0},
     {},
     {0x0409, 0x0409},
     {{0x0409, 0x04B0}},
     {{false, 3, 0x0409, "late"}}},
    {"FlagsAreNotMasked",
     "file-version = 65535.1.2.3\nproduct-version = 4.5\nflags = 0x3F\nflags-mask = 0\n",
     {65535, 1, 2, 3},
     {4, 5, 0, 0},
     {0, 1, 2, 3, 4, 5},
     {},
     {{0x0409, 0}},
     {}},
    {"PrereleaseAndPrivateBuildOnly",
     "flags = 0x0A\ntranslation = 0409 04E4\n",
     {0, 0, 0, 0},
     {0, 0, 0, 0},
     {3, 4},
     {0x0409},
     {{0x0409, 0x04E4}},
     {}},
    {"NoTranslationTable",
     "file-version = 1.0.6.7\nstring 040904E4 FileDescription = Orvane\n",
     {1, 0, 6, 7},
     {0, 0, 0, 0},
     {},
     {},
     {{0x0409, 0}},
     {{false, 1, 0x0409, ""}}},
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// without it a failure would print raw bytes.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

// Shared by the generated files and the built libraries. The ASSERT macros leave only this
// function, so a caller carries on after a failure here.
void expectCase(const TVersionInfo &info, const Case &c)
{
    ASSERT_TRUE(info.HasVersionInfo());
    // Asks one below and one above the valid parts 0 to 3; both must give 0. The valid flag also
    // keeps those two from indexing the expected arrays.
    for (int part = -1; part <= 4; ++part) {
        const bool valid = part >= 0 && part < 4;
        EXPECT_EQ(info.GetFileVersion(part), valid ? c.fileVersion[size_t(part)] : 0) << "part " << part;
        EXPECT_EQ(info.GetProductVersion(part), valid ? c.productVersion[size_t(part)] : 0) << "part " << part;
    }
    for (int flag = -1; flag <= 6; ++flag) {
        const bool set = std::find(c.flagsSet.begin(), c.flagsSet.end(), flag) != c.flagsSet.end();
        EXPECT_EQ(info.GetFileFlag(flag), set) << "flag " << flag;
    }
    // A wrong count has to stop here, since the loop below would then ask for entries that may not
    // exist and throw.
    ASSERT_EQ(info.GetTranslationCount(), int(c.locales.size()));
    for (size_t i = 0; i < c.locales.size(); ++i)
        EXPECT_EQ(info.GetLocaleID(quint16(i)), c.locales[i]) << "index " << i;
    // The first index past the table must fail; for an empty table that is 0. Catching the base
    // class and then casting checks both that EIntOverflow derives from std::overflow_error and
    // that it is the type thrown.
    try {
        info.GetLocaleID(quint16(c.locales.size()));
        ADD_FAILURE() << "no overflow error at index " << c.locales.size();
    } catch (const std::overflow_error &e) {
        EXPECT_NE(dynamic_cast<const EIntOverflow *>(&e), nullptr);
        EXPECT_STREQ(e.what(), "TVersionInfo.GetLocaleID - index overflow");
    }
    // 0xFFFF is the largest index the parameter can hold, and would turn into -1 if it were ever
    // narrowed to a signed 16-bit value.
    EXPECT_THROW(info.GetLocaleID(0xFFFF), EIntOverflow);
    for (const auto &[lang, codePage] : c.charSets) {
        // A case may ask for a language it does not list, as the first does with 0x0414; that
        // language must then be unknown and have code page 0.
        const bool listed = std::find(c.locales.begin(), c.locales.end(), lang) != c.locales.end();
        EXPECT_EQ(info.HasTranslation(lang), listed) << std::hex << lang;
        EXPECT_EQ(info.GetCharSet(lang), codePage) << std::hex << lang;
    }
    for (const StringCheck &s : c.strings) {
        const QString value = s.custom ? info.GetCustomString(s.which, s.lang) : info.GetStandardString(s.which, s.lang);
        EXPECT_EQ(value, QString::fromUtf8(s.expected)) << (s.custom ? "custom " : "standard ") << s.which;
    }
}

struct Layout
{
    bool is64;
    bool little;
};

void PrintTo(const Layout &l, std::ostream *os)
{
    *os << (l.is64 ? "64-bit " : "32-bit ") << (l.little ? "little-endian" : "big-endian");
}

// Runs the 8 cases in each of the 4 layouts, 32 tests in all.
class VersionInfoCases : public testing::TestWithParam<std::tuple<Case, Layout>>
{
};

TEST_P(VersionInfoCases, AnswersFromTheBlock)
{
    // The block is written without regard to the layout, so the layouts differ only in the ELF
    // file around it and must all give the same answers.
    const auto &[c, layout] = GetParam();
    const auto parsed = VersionDescription::parse(QString::fromUtf8(c.description));
    ASSERT_TRUE(parsed.description) << parsed.error.toStdString();
    const auto block = VersionBlockWriter::write(*parsed.description);
    ASSERT_TRUE(block);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = writeFixtureFile(dir.path(), QStringLiteral("module.so"),
                                          ElfFixture::withVersionBlock(*block, layout.is64, layout.little));
    const TVersionInfo info(file);
    EXPECT_EQ(info.FileName(), file);
    // The size is that of the block, not of the file around it.
    EXPECT_EQ(info.Size(), quint32(block->size()));
    expectCase(info, c);
}

INSTANTIATE_TEST_SUITE_P(, VersionInfoCases,
                         testing::Combine(testing::ValuesIn(cases),
                                          testing::Values(Layout{true, true}, Layout{false, true}, Layout{true, false},
                                                          Layout{false, false})),
                         [](const auto &info) {
                             // googletest allows only letters, digits and underscores in these
                             // names and needs them to be unique, for example ProgramBlock_64LE.
                             const Layout l = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param).name) + (l.is64 ? "_64" : "_32")
                                    + (l.little ? "LE" : "BE");
                         });

TEST(VersionInfo, FilesWithoutABlockAnswerNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ElfFixture plain;
    // The second name is one character short of the real one, so a prefix match would be caught.
    plain.sections = {{".text", "code"}, {".orvane_versio", "near miss"}};
    ElfFixture emptySection;
    emptySection.sections = {{".orvane_version", {}}};
    ElfFixture noBits;
    // Type 8 is SHT_NOBITS: such a section has a size but no bytes in the file, so there is
    // nothing there to read as a block.
    noBits.sections = {{".orvane_version", QByteArray(64, '\0'), 8}};

    const QString files[] = {
        writeFixtureFile(dir.path(), QStringLiteral("plain.so"), plain.build().bytes),
        writeFixtureFile(dir.path(), QStringLiteral("empty-section.so"), emptySection.build().bytes),
        writeFixtureFile(dir.path(), QStringLiteral("nobits.so"), noBits.build().bytes),
        writeFixtureFile(dir.path(), QStringLiteral("notes.txt"), "not a program\n"),
        writeFixtureFile(dir.path(), QStringLiteral("empty"), {}),
        dir.path() + QStringLiteral("/missing.so"),
        dir.path(),
        QString(),
    };
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        const TVersionInfo info(file);
        EXPECT_FALSE(info.HasVersionInfo());
        EXPECT_EQ(info.Size(), 0u);
        EXPECT_TRUE(info.Data().isEmpty());
        for (int part = 0; part < 4; ++part) {
            EXPECT_EQ(info.GetFileVersion(part), 0);
            EXPECT_EQ(info.GetProductVersion(part), 0);
        }
        for (int flag = 0; flag < 6; ++flag)
            EXPECT_FALSE(info.GetFileFlag(flag));
        EXPECT_EQ(info.GetTranslationCount(), 0);
        EXPECT_EQ(info.GetLocaleID(0), 0); // no error without a block
        EXPECT_FALSE(info.HasTranslation(0x0409));
        EXPECT_EQ(info.GetCharSet(0x0409), 0);
        for (int which = 0; which < 11; ++which)
            EXPECT_EQ(info.GetStandardString(which, 0x0409), QString());
        for (int which = 0; which < 4; ++which)
            EXPECT_EQ(info.GetCustomString(which, 0x0409), QString());
    }
}

TEST(VersionInfo, ContentsAreFixedAtConstruction)
{
    VersionDescription d;
    d.fileVersion = {1, 0, 6, 7};
    QTemporaryDir dir;
    const QString file = writeFixtureFile(dir.path(), QStringLiteral("m.so"),
                                          ElfFixture::withVersionBlock(*VersionBlockWriter::write(d)));
    const TVersionInfo info(file);
    // With the file gone, a right answer shows that the constructor took in what it needed and
    // that nothing is read later.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_EQ(info.GetFileVersion(3), 7);
}

// Libraries the build linked with blocks from orvane_version_resource.
TEST(VersionInfo, BlocksEmbeddedByTheBuild)
{
    // The library's block may hold more than the case lists, since expectCase checks only the
    // listed strings; the two lines after it look at such extras.
    const TVersionInfo program(QStringLiteral(VERSIONINFO_PROGRAM_FIXTURE));
    expectCase(program, cases[0]);
    EXPECT_EQ(program.GetStandardString(2, 0x0409), QStringLiteral("1.0.6.7"));
    EXPECT_EQ(program.GetStandardString(4, 0x0409), QStringLiteral("Copyright (C) 2026 Fixture"));

    const TVersionInfo described(QStringLiteral(VERSIONINFO_DESCRIBED_FIXTURE));
    expectCase(described, cases[1]);
}

} // namespace

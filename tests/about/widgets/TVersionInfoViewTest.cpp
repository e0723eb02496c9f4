// The module list: rows from module files, the duplicate rule and lookups by class id.

#include "AboutFixture.h"
#include "QtPrinters.h"
#include "TVersionInfoView.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Checks the module list by comparing its complete content, one Row per tree item. Each case
// writes small module files into a temporary folder, adds them to a view by path or by class id,
// and reads the rows back through rows(). Whole lists are compared, so a missing row, a surplus
// row or a wrong order fails as surely as a wrong cell. The lookups by class id also need a
// registrations file in force before the first module is added.
struct Row
{
    QString module;
    QString version;
    QString update;
    QString build;
    QString path;
    bool operator==(const Row &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Row. Without it a failed comparison would not print the texts in readable form.
void PrintTo(const Row &r, std::ostream *os)
{
    *os << '{' << r.module.toStdString() << ", " << r.version.toStdString() << ", " << r.update.toStdString() << ", "
        << r.build.toStdString() << ", " << r.path.toStdString() << '}';
}

// Reads top-level items only, in the order the tree holds them. The path comes from the PathRole
// data of column 0, not from a visible cell.
QList<Row> rows(const TVersionInfoView &view)
{
    QList<Row> out;
    for (int i = 0; i < view.lv->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = view.lv->topLevelItem(i);
        out.append({item->text(0), item->text(1), item->text(2), item->text(3),
                    item->data(0, TVersionInfoView::PathRole).toString()});
    }
    return out;
}

// Only the version varies. The translation line is the same in each file written with this block.
QString versionBlock(const char *version)
{
    return QStringLiteral("file-version = %1\ntranslation = 0409 04E4\n").arg(QLatin1String(version));
}

TEST(VersionInfoView, ShowsTheFileVersionOfEachModule)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        const char *version; // nullptr: a file without version block
        const char *cells[3];
    };
    const Case cases[] = {
        {"2.1.0.15", {"2.01", "0", "15"}},
        {"5.3.1.118", {"5.03", "1", "118"}},
        {"10.12.7.0", {"10.12", "7", "0"}},
        {"0.0.0.0", {"0.00", "0", "0"}},
        {"65535.65535.65535.65535", {"65535.65535", "65535", "65535"}},
        {nullptr, {"", "", ""}},
    };
    // One view takes all the cases, so the final comparison also proves that rows are appended in
    // the order of the calls.
    TVersionInfoView view(nullptr);
    QList<Row> expected;
    int n = 0;
    for (const Case &c : cases) {
        // The counter goes up here, before the caption and the expected row use it. Every file
        // needs a name of its own, because a path already listed would add no row.
        const QString name = QStringLiteral("module%1.so").arg(++n);
        const QString file = c.version ? writeVersionFile(dir.path(), name, versionBlock(c.version))
                                       : writeFixtureFile(dir.path(), name, QByteArray("no block"));
        view.AddModuleFile(file, QStringLiteral("M%1").arg(n));
        expected.append({QStringLiteral("M%1").arg(n), QString::fromUtf8(c.cells[0]), QString::fromUtf8(c.cells[1]),
                         QString::fromUtf8(c.cells[2]), file});
    }
    // A file that is not there at all still gets its row, with empty cells.
    const QString gone = dir.filePath(QStringLiteral("gone.so"));
    view.AddModuleFile(gone, QStringLiteral("Gone"));
    expected.append({QStringLiteral("Gone"), {}, {}, {}, gone});
    EXPECT_EQ(rows(view), expected);
}

TEST(VersionInfoView, ListsEachFileOnceUnderTheFirstName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = writeVersionFile(dir.path(), QStringLiteral("libpostrel.so"), versionBlock("2.1.0.15"));
    TVersionInfoView view(nullptr);
    view.AddModuleFile(file, QStringLiteral("Postrel"));
    // Same path, other name: this call must leave both the row count and the name Postrel as they
    // are.
    view.AddModuleFile(file, QStringLiteral("Other"));
    // The rule compares the path text exactly: another spelling is another row.
    const QString upper = dir.path() + QStringLiteral("/LIBPOSTREL.SO");
    // Only the lower-case file is written, so the empty cells expected for this row depend on a
    // file system that tells upper from lower case.
    view.AddModuleFile(upper, QStringLiteral("Upper"));
    view.AddModuleFile(upper, QStringLiteral("Upper again"));
    EXPECT_EQ(rows(view), (QList<Row>{{QStringLiteral("Postrel"), QStringLiteral("2.01"), QStringLiteral("0"),
                                       QStringLiteral("15"), file},
                                      {QStringLiteral("Upper"), {}, {}, {}, upper}}));
}

TEST(VersionInfoView, AddsModulesFoundByClassId)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shared = writeVersionFile(dir.path(), QStringLiteral("shared.so"), versionBlock("2.1.0.15"));
    const QString own = writeVersionFile(dir.path(), QStringLiteral("own.so"), versionBlock("1.4.0.22"));
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    const QUuid third = QUuid::createUuid();
    const QUuid missingFile = QUuid::createUuid();
    const QUuid unregistered = QUuid::createUuid();
    // Two ids lead to the same file, one leads to a file that is never written, and the id called
    // unregistered is left out on purpose.
    const QString registrations = writeRegistrations(dir.path(),
                                                     {{first, shared},
                                                      {second, shared},
                                                      {missingFile, dir.filePath(QStringLiteral("gone.so"))},
                                                      {third, own}});
    const ScopedRegistrationFile scoped(registrations);

    TVersionInfoView view(nullptr);
    view.AddModule(first, QStringLiteral("First"));
    view.AddModule(unregistered, QStringLiteral("Unregistered"));
    view.AddModule(second, QStringLiteral("Second"));
    view.AddModule(missingFile, QStringLiteral("Missing"));
    view.AddModule(third, QStringLiteral("Third"));
    // Five calls leave two rows. Unregistered has no entry, Second leads to the path First already
    // listed, and Missing has an entry but no file. That last case differs from AddModuleFile,
    // which lists an absent file with empty cells.
    EXPECT_EQ(rows(view), (QList<Row>{{QStringLiteral("First"), QStringLiteral("2.01"), QStringLiteral("0"),
                                       QStringLiteral("15"), shared},
                                      {QStringLiteral("Third"), QStringLiteral("1.04"), QStringLiteral("0"),
                                       QStringLiteral("22"), own}}));
}

TEST(VersionInfoView, ClassIdTextIsTheRegistryForm)
{
    // The id has hex letters in every group, so a text in lower case, as QUuid::toString gives it,
    // would fail the comparison.
    const QUuid id(0x8553e5ed, 0xb614, 0x46eb, 0xb0, 0x38, 0xc3, 0xbe, 0x6a, 0x15, 0x0a, 0xae);
    EXPECT_EQ(TVersionInfoView::classIdText(id), QStringLiteral("{8553E5ED-B614-46EB-B038-C3BE6A150AAE}"));
}

} // namespace

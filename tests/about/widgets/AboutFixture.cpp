/*
 * Turns a text description into an ELF file by parsing it, writing the block and wrapping that,
 * and turns class ids with their paths into a registration file. When parsing or writing fails,
 * the failure is recorded and an empty path returned, so the calling test carries on with that.
 * The registration file is a setting shared through TVersionInfoView: the scope object saves the
 * old value before setting its own and puts it back at the end, so nested scopes unwind in order.
 */
#include "AboutFixture.h"

#include "ElfFixture.h"
#include "RegistryFile.h"
#include "TVersionInfoView.h"
#include "VersionBlockWriter.h"
#include "VersionDescription.h"

#include <QDir>
#include <gtest/gtest.h>

QString writeVersionFile(const QString &dir, const QString &name, const QString &description)
{
    const auto parsed = VersionDescription::parse(description);
    if (!parsed.description) {
        ADD_FAILURE() << "description of " << name.toStdString() << ": " << parsed.error.toStdString();
        return {};
    }
    const auto block = VersionBlockWriter::write(*parsed.description);
    if (!block) {
        ADD_FAILURE() << "block of " << name.toStdString() << " too large";
        return {};
    }
    return writeFixtureFile(dir, name, ElfFixture::withVersionBlock(*block));
}

QString writeRegistrations(const QString &dir, const QList<std::pair<QUuid, QString>> &classes)
{
    QList<std::pair<QString, QString>> entries;
    for (const auto &[classId, path] : classes)
        entries.append({TVersionInfoView::classIdText(classId), path});
    return writeFixtureFile(dir, QStringLiteral("classes.reg"), RegistryFile::classRegistrations(entries).toUtf8());
}

ScopedRegistrationFile::ScopedRegistrationFile(const QString &file)
    : FOld(TVersionInfoView::registrationFile())
{
    TVersionInfoView::setRegistrationFile(file);
}

ScopedRegistrationFile::~ScopedRegistrationFile()
{
    TVersionInfoView::setRegistrationFile(FOld);
}

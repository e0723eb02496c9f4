#pragma once
// Files for the About tests: program files carrying version blocks written by the
// generator, and class registration files.

#include "ElfFixture.h" // writeFixtureFile

#include <QList>
#include <QString>
#include <QUuid>

#include <utility>

// Writes an ELF file holding the version block described by `description` (the
// generator's text form) into dir and returns its path; fails the test when it cannot.
QString writeVersionFile(const QString &dir, const QString &name, const QString &description);

// Writes a registration file with the (class id, module path) pairs and returns its path.
QString writeRegistrations(const QString &dir, const QList<std::pair<QUuid, QString>> &classes);

// Makes every module list read `file` for the length of a scope.
class ScopedRegistrationFile
{
public:
    explicit ScopedRegistrationFile(const QString &file);
    ~ScopedRegistrationFile();
    ScopedRegistrationFile(const ScopedRegistrationFile &) = delete;
    ScopedRegistrationFile &operator=(const ScopedRegistrationFile &) = delete;

private:
    QString FOld;
};

#pragma once
// Builds small ELF files in memory, so tests can place any bytes in any section and
// then damage the headers on purpose.

#include <QByteArray>
#include <QList>

struct ElfFixture
{
    struct Section
    {
        QByteArray name;
        QByteArray data;
        quint32 type = 1; // program data
    };

    bool is64 = true;
    bool littleEndian = true;
    QList<Section> sections;

    struct Built
    {
        QByteArray bytes;
        qsizetype tableOffset = 0; // the section header table
        qsizetype entrySize = 0;
        QList<qsizetype> dataOffsets; // where each section's data starts
    };
    // Header, section data, name table, then the header table (entry 0 empty, one
    // entry per section, the name table last).
    Built build() const;

    // The built file with the version block in the section the reader looks for.
    static QByteArray withVersionBlock(const QByteArray &block, bool is64 = true, bool littleEndian = true);
};

// Writes bytes to a file and returns its path; fails the test when it cannot.
QString writeFixtureFile(const QString &dir, const QString &name, const QByteArray &bytes);

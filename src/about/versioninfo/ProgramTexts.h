#pragma once
// The lines that describe a program file, made from its version block: its name,
// version, product version, copyright, project and web address. The About frame
// shows them; the remote GetVersion command answers the version line.

#include <QString>

#include <optional>

struct ProgramTexts
{
    QString name;
    QString version;
    QString productVersion;
    QString copyright;
    QString project;
    QString webAddress;

    // The texts of that file's version block, in its Norwegian (Bokmal, else
    // Nynorsk) strings when it has them, else in its first translation's; nothing
    // when the file is missing, has no version block or no translation table.
    static std::optional<ProgramTexts> describe(const QString &programFile);

    // describe()'s version line; empty when there is none.
    static QString versionLine(const QString &programFile);
};

#pragma once
// File utilities of the About pages: finding a file, reading the environment,
// splitting a path list and finding a component's module from its class id.

#include <QString>
#include <optional>

namespace FileUtil {

// The file the class registrations are kept in, beside the program or in the
// installed data folder.
inline constexpr char ClassRegistrationFileName[] = "orvane-classes.reg";

// First hit wins: FileName against the current directory (as an absolute path);
// then the running program's directory followed by FileName; then each directory of
// the variable "PATH" (split at ':', empty elements skipped) followed by FileName.
// Only files count, not directories.
std::optional<QString> FindFile(const QString &FileName);

// The variable's value, or the empty string when it is unset.
QString GetEnvVar(const QString &Name);

// Returns the text of List before its first ';' and leaves the rest in List; without
// a ';' returns all of List and empties it. Empty elements come back as empty texts.
QString SplitFirst(QString &List);

// The module path registered as in-process server of the class, when a file of
// exactly that name exists. ClassId is the registry text form ("{XXXXXXXX-...}");
// the path is used as written, with no variables expanded and no quotes removed.
// Reads classRegistrationFile().
std::optional<QString> GetInprocServerPath(const QString &ClassId);
// The same, reading the given registration file.
std::optional<QString> GetInprocServerPath(const QString &ClassId, const QString &RegistrationFile);

// The registration file in use: the one beside the program if it exists, else the
// installed one if it exists, else the empty string.
QString classRegistrationFile();

} // namespace FileUtil

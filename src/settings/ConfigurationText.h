#pragma once
// Reading and writing the configuration file. The bytes are decoded and encoded as
// the property bag defines (8-bit text, or UTF-8 where the file declares it).

#include <QString>

class QFileDevice;

#include <optional>

struct ConfigurationRead
{
    enum class Status { Ok, Missing, Unreadable };
    Status status = Status::Missing;
    QString text;   // lines joined with CR LF after each line, the last included
    QString error;  // why it could not be read
};

// A missing file is Missing with an empty text; an empty file is Ok with an empty
// text. A file larger than a bag text may be (TArx::MaxTextLength bytes) is
// Unreadable, found so without reading it whole.
ConfigurationRead ReadConfigurationText(const QString &path);

// Replaces the file atomically: a failed or interrupted write, a full disk
// included, leaves the previous file whole. Returns the reason on failure,
// nothing on success. Save files of this name left by an interrupted run go
// first (RemoveStaleSaveFiles).
std::optional<QString> WriteConfigurationText(const QString &path, const QString &text);

// Why a write to file failed, in the system's words: the file's own error text
// where it has one, else the text of error (an errno value), never "Unknown
// error".
QString WriteErrorText(const QFileDevice &file, int error);

// A save interrupted between naming its temporary file and renaming it (a
// SIGKILL) leaves NAME.XXXXXX beside NAME. Removes the regular files so named,
// six ASCII letters of both cases with a capital after the first, last written
// at least StaleSaveFileSeconds ago; a younger one may belong to a save at work.
void RemoveStaleSaveFiles(const QString &path);
inline constexpr int StaleSaveFileSeconds = 60;

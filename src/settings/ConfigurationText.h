#pragma once
// Reading and writing the configuration file. The bytes are decoded and encoded as
// the property bag defines (8-bit text, or UTF-8 where the file declares it).

#include <QByteArray>
#include <QDateTime>
#include <QString>

class QFileDevice;

#include <optional>

// What a file held when the panel read or wrote it, to tell later whether
// another program has changed it since.
struct FileStamp
{
    bool exists = false;
    qint64 size = 0;
    QDateTime modified;
    QByteArray sha256;
};

struct ConfigurationRead
{
    enum class Status { Ok, Missing, Unreadable };
    Status status = Status::Missing;
    QString text;    // lines joined with CR LF after each line, the last included
    QString error;   // why it could not be read
    FileStamp stamp; // of the bytes read; exists is false for a missing file
};

// A missing file is Missing with an empty text; an empty file is Ok with an empty
// text. A file larger than a bag text may be (TArx::MaxTextLength bytes) is
// Unreadable, found so without reading it whole.
ConfigurationRead ReadConfigurationText(const QString &path);

// Replaces the file atomically: a failed or interrupted write, a full disk
// included, leaves the previous file whole. Returns the reason on failure,
// nothing on success. Save files of this name left by an interrupted run go
// first (RemoveStaleSaveFiles).
// written, when given, receives the stamp of what was written on success.
std::optional<QString> WriteConfigurationText(const QString &path, const QString &text, FileStamp *written = nullptr);

// How the file at path differs from what stamp recorded, in words for a message
// ("it was changed at ..."); nothing when it holds the same bytes (a new time
// alone loses nothing) or is gone (there is nothing left to lose).
std::optional<QString> ChangeSince(const FileStamp &stamp, const QString &path);

// True when the file at path holds exactly the bytes text is saved as.
bool FileHoldsText(const QString &path, const QString &text);

// Writes text to a new file beside path, NAME.unsaved or else the first of
// NAME.unsaved.2 ... NAME.unsaved.99 that does not exist; never replaces a file.
struct BesideWrite
{
    QString path;                 // the file written
    std::optional<QString> error; // why none could be written
};
BesideWrite WriteConfigurationTextBeside(const QString &path, const QString &text);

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

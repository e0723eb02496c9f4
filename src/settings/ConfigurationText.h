#pragma once
// Reading and writing the configuration file. The bytes are decoded and encoded as
// the property bag defines (8-bit text, or UTF-8 where the file declares it).

#include <QString>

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
// nothing on success.
std::optional<QString> WriteConfigurationText(const QString &path, const QString &text);

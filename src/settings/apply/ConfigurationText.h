#pragma once
// Reading and writing the configuration file's bytes. The store's text is pure
// Latin-1 (anything else is written as character references), so it is written as
// Latin-1 bytes; a file declaring UTF-8 is read as UTF-8.

#include <QString>

#include <optional>

struct ConfigurationRead
{
    enum class Status { Ok, Missing, Unreadable };
    Status status = Status::Missing;
    QString text;   // lines joined with CR LF after each line, the last included
    QString error;  // why it could not be read
};

// A missing file is Missing with an empty text; an empty file is Ok with an empty text.
ConfigurationRead ReadConfigurationText(const QString &path);

// Replaces the file atomically: a failed or interrupted write leaves the previous
// file whole. Returns the reason on failure, nothing on success.
std::optional<QString> WriteConfigurationText(const QString &path, const QString &text);

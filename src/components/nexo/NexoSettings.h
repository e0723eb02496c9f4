#pragma once
// The protocol control's settings, their checks and their property bag text.
// One copy lives in the control; its page shows and edits that copy.

#include "EventLog.h"
#include "EventLogViewSettings.h"

#include <QString>

#include <optional>

struct NexoSettings
{
    static constexpr int MinTimeout = 1;
    static constexpr int MaxTimeout = 3600;

    int mode = -1;
    QString listenPort = QStringLiteral("8701");
    int timeout = 20;
    QString portParametres = QStringLiteral("localhost:8700");
    bool checksum = false;
    quint8 separator = ';';
    QString axBorderStyle = QStringLiteral("afbNone");
    bool logging = false;
    QString logFileName = QStringLiteral("NexoCmdProtocol5.log");
    bool showInMessages = true;
    bool showOutMessages = true;
    bool showRawData = false;
    bool showIllustration = false;
    QString simulatorStrings;
    EventLogViewSettings eventLog;
    QString allowedClients;
    int logFileMaxMiB = EventLog::DefaultFileMaxMiB;
    int logFilesKept = EventLog::DefaultFilesKept;

    bool operator==(const NexoSettings &) const = default;

    // The transport's part and the log file's part, to apply only what changed.
    bool sameTransport(const NexoSettings &o) const;
    bool sameLogFile(const NexoSettings &o) const;
};

// What is wrong with a settings value: which setting, the offending text (the whole
// value, or the one bad entry of a list) and a sentence naming the setting.
struct NexoProblem
{
    enum class Setting {
        Mode,
        Timeout,
        ListenPort,
        PortParametres,
        AllowedClients,
        LogFileMaxMiB,
        LogFilesKept,
        MaxEntries,
        Separator,
        AxBorderStyle
    };
    Setting setting;
    QString value;
    QString message;
};

// The first problem of s, or none. The one place the settings' ranges are checked.
std::optional<NexoProblem> validateNexoSettings(const NexoSettings &s);

// The settings as the control's property bag text. Sections that only newer
// settings need are written only when those differ from their initial values.
QString nexoSettingsToBag(const NexoSettings &s);
// base with what the bag text holds; what it lacks keeps base's value. Raises
// ArxError for a text that is no bag or a property of the wrong type; does not validate.
NexoSettings nexoSettingsFromBag(const QString &text, const NexoSettings &base);
// base with the part of the bag text that decides who may drive the panel: the
// mode, the listen port and the peer where they are valid, the allowed clients as written
// (a list that cannot be read lets no client in) and the checksum (on when it
// cannot be read). What a refused bag still sets, so that refusing it never
// leaves the panel more open than the bag asked. Raises ArxError for a text that
// is no bag.
NexoSettings nexoListenerFromBag(const QString &text, const NexoSettings &base);

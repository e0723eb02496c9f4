#pragma once
// What the recorder keeps and where: the "Recorder" section of the configuration
// file. Off by default; a panel whose settings are the defaults writes no section.

#include "InfluxWriter.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

// Which of a line's values are kept.
struct LineMode
{
    enum class Kind {
        // Every value received.
        All,
        // A number only when it differs from the last kept one by more than
        // deadband; a text that is no number whenever it changes.
        Deadband,
        // At most one value per intervalMs, the first of each interval.
        Interval,
    };
    Kind kind = Kind::All;
    double deadband = 0;
    qint64 intervalMs = 0;

    friend bool operator==(const LineMode &, const LineMode &) = default;
};

// "all", "deadband 0.5", "interval 1000" (milliseconds).
QString lineModeText(const LineMode &mode);
// The mode a text names, or nothing when it names none (a negative deadband,
// an interval below 1 ms, an unknown word).
std::optional<LineMode> parseLineMode(QStringView text);

// The recording sent on to an InfluxDB server as well (InfluxWriter).
struct InfluxSettings
{
    static inline const QString DefaultMeasurement = QStringLiteral("orvane");
    static constexpr qsizetype MaxTextLength = 1024;

    bool enabled = false;
    InfluxTarget target{{}, {}, {}, {}, {}, DefaultMeasurement};

    friend bool operator==(const InfluxSettings &, const InfluxSettings &) = default;
};

struct RecorderSettings
{
    static inline const QString SectionName = QStringLiteral("Recorder");
    // The most per-line modes a section holds.
    static constexpr int MaxLineModes = 1000;
    static constexpr int MaxRetentionHours = 24 * 366 * 10;
    static constexpr qint64 MaxRetentionMegabytes = 1024 * 1024;

    bool enabled = false;
    // The recording; empty: beside the configuration file (defaultFile). A
    // relative name is taken from the configuration file's folder.
    QString file;
    // The mode of every line that has none of its own.
    LineMode mode;
    // Modes of lines by caption (compared ignoring case), in the order written.
    struct LineEntry
    {
        QString caption;
        LineMode mode;
        friend bool operator==(const LineEntry &, const LineEntry &) = default;
    };
    QList<LineEntry> lines;
    // Hours a sample is kept, 0 for ever; the oldest are deleted in whole hours.
    int retentionHours = 0;
    // The most the samples may take in the file, in MiB; 0 for no limit. The
    // oldest whole hours go until they fit (the current hour is kept).
    qint64 retentionMegabytes = 0;
    // The InfluxDB server the samples go to too, while recording; its keys are
    // written only when they differ from the defaults.
    InfluxSettings influx;

    friend bool operator==(const RecorderSettings &, const RecorderSettings &) = default;

    LineMode modeOf(QStringView caption) const;
    // "<configuration file>.rec.sqlite"; empty for a panel without a file.
    static QString defaultFile(const QString &configurationFile);
    // The recording's path for a panel on configurationFile; empty when there is none.
    QString effectiveFile(const QString &configurationFile) const;
};

// Why s cannot be used, or nothing.
std::optional<QString> validateRecorderSettings(const RecorderSettings &s);
// The section's bag text, and the settings read from one (keys it lacks keep
// base's values). Raises ArxError for a text that is no bag, std::runtime_error
// for a line mode that cannot be read.
QString recorderSettingsToBag(const RecorderSettings &s);
RecorderSettings recorderSettingsFromBag(const QString &text, const RecorderSettings &base = {});

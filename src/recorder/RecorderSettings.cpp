/*
 * Turns the recorder's settings into the text of a configuration section and back, and decides
 * whether they can be used. A line mode has a text form, written by lineModeText and read by
 * parseLineMode; validation sends modes through both, so a mode that passes can be loaded again.
 * The InfluxDB texts go through one table that checking, saving and loading share. Loading throws
 * on a mode it cannot parse but leaves ranges and lengths to validateRecorderSettings, which the
 * recorder calls on the result before using it.
 */
#include "RecorderSettings.h"

#include "Arx.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <cmath>
#include <stdexcept>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("RecorderSettings", text);
}

// These names are what configuration files hold: after a rename, the loader finds no such key in
// an older file and keeps the base value.
const QString KeyEnabled = QStringLiteral("Enabled");
const QString KeyFile = QStringLiteral("File");
const QString KeyMode = QStringLiteral("Mode");
const QString KeyRetentionHours = QStringLiteral("RetentionHours");
const QString KeyRetentionMegabytes = QStringLiteral("RetentionMegabytes");
const QString KeyInfluxEnabled = QStringLiteral("InfluxEnabled");
const QString KeyInfluxUrl = QStringLiteral("InfluxUrl");
const QString KeyInfluxDatabase = QStringLiteral("InfluxDatabase");
const QString KeyInfluxUser = QStringLiteral("InfluxUser");
const QString KeyInfluxPassword = QStringLiteral("InfluxPassword");
const QString KeyInfluxToken = QStringLiteral("InfluxToken");
const QString KeyInfluxMeasurement = QStringLiteral("InfluxMeasurement");

// The InfluxDB settings' text keys and where each lives.
struct InfluxKey
{
    // A reference, so a row must name a string that lives as long as the table, as the constants
    // above do.
    const QString &key;
    QString InfluxTarget::*member;
};
// A new text member of InfluxTarget needs a row here; without one it is neither checked, saved nor
// loaded.
const InfluxKey InfluxKeys[] = {
    {KeyInfluxUrl, &InfluxTarget::url},     {KeyInfluxDatabase, &InfluxTarget::database},
    {KeyInfluxUser, &InfluxTarget::user},   {KeyInfluxPassword, &InfluxTarget::password},
    {KeyInfluxToken, &InfluxTarget::token}, {KeyInfluxMeasurement, &InfluxTarget::measurement},
};

// A NUL character counts as a line end here.
bool hasLineEnd(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r') || text.contains(QChar(0));
}

// The texts, the URL's form and the measurement are checked even while sending is off; only an
// empty URL or database is let through until it is enabled.
std::optional<QString> validateInflux(const InfluxSettings &s)
{
    const InfluxTarget &t = s.target;
    for (const InfluxKey &k : InfluxKeys) {
        const QString &text = t.*k.member;
        if (text.size() > InfluxSettings::MaxTextLength || hasLineEnd(text))
            return tr("The InfluxDB setting %1 is longer than %2 characters or holds a line end")
                .arg(k.key)
                .arg(InfluxSettings::MaxTextLength);
    }
    if (!t.url.isEmpty()) {
        // Strict parsing refuses a malformed URL instead of repairing it. "localhost:8086" fails
        // too, as "localhost" is read as its scheme. A path may follow the host, but no query,
        // since the writer appends its own "/write?db=...".
        const QUrl url(t.url, QUrl::StrictMode);
        if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty()
            || url.hasQuery() || url.hasFragment())
            return tr("\"%1\" is not the URL of an InfluxDB server (http://host:port)").arg(t.url);
    }
    // In the line protocol a line that starts with # is a comment, so the points would be lost.
    if (t.measurement.isEmpty() || t.measurement.startsWith(u'#'))
        return tr("The InfluxDB measurement \"%1\" is empty or starts with #").arg(t.measurement);
    if (s.enabled && (t.url.isEmpty() || t.database.isEmpty()))
        return tr("Sending to InfluxDB needs the server's URL and a database");
    return std::nullopt;
}

// Line1, Line2, ...: "<mode>|<caption>"; the mode holds no "|", the caption may.
const QString KeyLine = QStringLiteral("Line");

} // namespace

QString lineModeText(const LineMode &mode)
{
    switch (mode.kind) {
    // Leaves the switch for the return at the end, which keeps every path returning a text.
    case LineMode::Kind::All:
        break;
    case LineMode::Kind::Deadband:
        // 17 significant digits bring any finite double back exactly: 0.1 is written as
        // 0.10000000000000001 and reads back as the same value.
        return QStringLiteral("deadband ") + QString::number(mode.deadband, 'g', 17);
    case LineMode::Kind::Interval:
        return QStringLiteral("interval ") + QString::number(mode.intervalMs);
    }
    return QStringLiteral("all");
}

// Case and extra spaces do not matter: "  Deadband   0.5 " gives a deadband of 0.5. The count of
// words must fit the mode, so "all 5" matches neither two-word form and yields nothing.
std::optional<LineMode> parseLineMode(QStringView text)
{
    const QList<QStringView> words = text.trimmed().split(u' ', Qt::SkipEmptyParts);
    if (words.size() == 1 && words[0].compare(u"all", Qt::CaseInsensitive) == 0)
        return LineMode{};
    if (words.size() != 2)
        return std::nullopt;
    bool ok = false;
    LineMode mode;
    if (words[0].compare(u"deadband", Qt::CaseInsensitive) == 0) {
        mode.kind = LineMode::Kind::Deadband;
        mode.deadband = words[1].toDouble(&ok);
        if (!ok || !std::isfinite(mode.deadband) || mode.deadband < 0)
            return std::nullopt;
        return mode;
    }
    if (words[0].compare(u"interval", Qt::CaseInsensitive) == 0) {
        mode.kind = LineMode::Kind::Interval;
        mode.intervalMs = words[1].toLongLong(&ok);
        // From 1 ms to one day, 86400000 ms. A fraction such as "0.5" fails the conversion.
        if (!ok || mode.intervalMs < 1 || mode.intervalMs > qint64(24) * 3600 * 1000)
            return std::nullopt;
        return mode;
    }
    return std::nullopt;
}

// The first entry whose caption matches, case ignored, wins over later duplicates; a line without
// an entry gets the general mode. The search is linear, and the recorder keeps the answer until
// the settings or the caption change.
LineMode RecorderSettings::modeOf(QStringView caption) const
{
    for (const LineEntry &e : lines) {
        if (caption.compare(e.caption, Qt::CaseInsensitive) == 0)
            return e.mode;
    }
    return mode;
}

QString RecorderSettings::defaultFile(const QString &configurationFile)
{
    return configurationFile.isEmpty() ? QString() : configurationFile + QStringLiteral(".rec.sqlite");
}

// An empty result means there is nowhere to record, and the recorder then stops. A relative name
// belongs to the configuration's folder: "run.sqlite" with "/data/panel.cfg" gives
// "/data/run.sqlite". The working directory serves only while the configuration has no file name.
QString RecorderSettings::effectiveFile(const QString &configurationFile) const
{
    if (file.isEmpty())
        return defaultFile(configurationFile);
    if (QFileInfo(file).isAbsolute())
        return file;
    const QString folder = configurationFile.isEmpty() ? QDir::currentPath()
                                                       : QFileInfo(configurationFile).absolutePath();
    return QDir(folder).filePath(file);
}

// Returns the first problem found, or nothing when the settings can be used.
std::optional<QString> validateRecorderSettings(const RecorderSettings &s)
{
    if (s.retentionHours < 0 || s.retentionHours > RecorderSettings::MaxRetentionHours)
        return tr("Retention of %1 hours is not between 0 and %2")
            .arg(s.retentionHours)
            .arg(RecorderSettings::MaxRetentionHours);
    if (s.retentionMegabytes < 0 || s.retentionMegabytes > RecorderSettings::MaxRetentionMegabytes)
        return tr("Retention of %1 MiB is not between 0 and %2")
            .arg(s.retentionMegabytes)
            .arg(RecorderSettings::MaxRetentionMegabytes);
    if (s.lines.size() > RecorderSettings::MaxLineModes)
        return tr("More than %1 line modes").arg(RecorderSettings::MaxLineModes);
    if (s.file.contains(QChar(0)) || s.file.size() > 4096)
        return tr("The recording's file name is longer than 4096 characters or holds a NUL character");
    if (std::optional<QString> problem = validateInflux(s.influx))
        return problem;
    // The round trip keeps the limits in parseLineMode alone: a deadband of -1 becomes "deadband
    // -1", which the parser refuses.
    for (const LineMode *m : {&s.mode}) {
        if (!parseLineMode(lineModeText(*m)))
            return tr("The mode \"%1\" is not one a recorder keeps").arg(lineModeText(*m));
    }
    for (const RecorderSettings::LineEntry &e : s.lines) {
        if (e.caption.isEmpty())
            return tr("A line mode names no line");
        if (!parseLineMode(lineModeText(e.mode)))
            return tr("The mode \"%1\" of line \"%2\" is not one a recorder keeps").arg(lineModeText(e.mode), e.caption);
    }
    return std::nullopt;
}

QString recorderSettingsToBag(const RecorderSettings &s)
{
    TArx bag;
    bag.SetName(RecorderSettings::SectionName);
    const QString root;
    bag.AddBooleanProperty(root, KeyEnabled, s.enabled);
    bag.AddTextProperty(root, KeyFile, s.file);
    bag.AddTextProperty(root, KeyMode, lineModeText(s.mode));
    bag.AddIntegerProperty(root, KeyRetentionHours, s.retentionHours);
    bag.AddIntegerProperty(root, KeyRetentionMegabytes, qint32(s.retentionMegabytes));
    // Left out while they equal the defaults, which loading over default settings gives back;
    // otherwise all of them are written.
    if (s.influx != InfluxSettings{}) {
        bag.AddBooleanProperty(root, KeyInfluxEnabled, s.influx.enabled);
        for (const InfluxKey &k : InfluxKeys)
            bag.AddTextProperty(root, k.key, s.influx.target.*k.member);
    }
    // Numbered from 1 without gaps, because the loader stops at the first number it does not find.
    for (qsizetype i = 0; i < s.lines.size(); ++i)
        bag.AddTextProperty(root, KeyLine + QString::number(i + 1),
                            lineModeText(s.lines[i].mode) + u'|' + s.lines[i].caption);
    return bag.ArxXml();
}

// A key that is absent keeps the value of base.
RecorderSettings recorderSettingsFromBag(const QString &text, const RecorderSettings &base)
{
    TArx bag;
    bag.SetArxXml(text);
    RecorderSettings s = base;
    const QString root;
    if (bag.PropertyExists(root, KeyEnabled))
        s.enabled = bag.BooleanPropertyValue(root, KeyEnabled);
    if (bag.PropertyExists(root, KeyFile))
        s.file = bag.TextPropertyValue(root, KeyFile);
    if (bag.PropertyExists(root, KeyMode)) {
        const QString t = bag.TextPropertyValue(root, KeyMode);
        const std::optional<LineMode> mode = parseLineMode(t);
        if (!mode)
            throw std::runtime_error(tr("The mode \"%1\" is not one a recorder keeps").arg(t).toStdString());
        s.mode = *mode;
    }
    if (bag.PropertyExists(root, KeyRetentionHours))
        s.retentionHours = bag.IntegerPropertyValue(root, KeyRetentionHours);
    if (bag.PropertyExists(root, KeyRetentionMegabytes))
        s.retentionMegabytes = bag.IntegerPropertyValue(root, KeyRetentionMegabytes);
    if (bag.PropertyExists(root, KeyInfluxEnabled))
        s.influx.enabled = bag.BooleanPropertyValue(root, KeyInfluxEnabled);
    for (const InfluxKey &k : InfluxKeys) {
        if (bag.PropertyExists(root, k.key))
            s.influx.target.*k.member = bag.TextPropertyValue(root, k.key);
    }
    // A file that has a first line mode replaces the list of base as a whole; the two are not
    // merged.
    if (bag.PropertyExists(root, KeyLine + QStringLiteral("1")))
        s.lines.clear();
    // Reads one entry past the limit, so that a list that is too long reaches validation and is
    // refused there instead of being cut short unnoticed.
    for (int n = 1; n <= RecorderSettings::MaxLineModes + 1; ++n) {
        const QString key = KeyLine + QString::number(n);
        if (!bag.PropertyExists(root, key))
            break;
        const QString t = bag.TextPropertyValue(root, key);
        const qsizetype bar = t.indexOf(u'|');
        // Only the first bar separates: "deadband 0.5|Temp|A" has it at 12, so the mode is
        // "deadband 0.5" and the caption "Temp|A".
        const std::optional<LineMode> mode = bar < 0 ? std::nullopt : parseLineMode(QStringView(t).left(bar));
        if (!mode)
            throw std::runtime_error(
                tr("Line mode %1 (\"%2\") is not \"<mode>|<caption>\"").arg(n).arg(t).toStdString());
        // The caption is kept as it stands, spaces included; an empty one, from "all|", is left
        // for validation to refuse.
        s.lines.append({t.mid(bar + 1), *mode});
    }
    return s;
}

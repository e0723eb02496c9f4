#include "RecorderSettings.h"

#include "Arx.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <stdexcept>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("RecorderSettings", text);
}

const QString KeyEnabled = QStringLiteral("Enabled");
const QString KeyFile = QStringLiteral("File");
const QString KeyMode = QStringLiteral("Mode");
const QString KeyRetentionHours = QStringLiteral("RetentionHours");
const QString KeyRetentionMegabytes = QStringLiteral("RetentionMegabytes");
// Line1, Line2, ...: "<mode>|<caption>"; the mode holds no "|", the caption may.
const QString KeyLine = QStringLiteral("Line");

} // namespace

QString lineModeText(const LineMode &mode)
{
    switch (mode.kind) {
    case LineMode::Kind::All:
        break;
    case LineMode::Kind::Deadband:
        return QStringLiteral("deadband ") + QString::number(mode.deadband, 'g', 17);
    case LineMode::Kind::Interval:
        return QStringLiteral("interval ") + QString::number(mode.intervalMs);
    }
    return QStringLiteral("all");
}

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
        if (!ok || mode.intervalMs < 1 || mode.intervalMs > qint64(24) * 3600 * 1000)
            return std::nullopt;
        return mode;
    }
    return std::nullopt;
}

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
    for (qsizetype i = 0; i < s.lines.size(); ++i)
        bag.AddTextProperty(root, KeyLine + QString::number(i + 1),
                            lineModeText(s.lines[i].mode) + u'|' + s.lines[i].caption);
    return bag.ArxXml();
}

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
    if (bag.PropertyExists(root, KeyLine + QStringLiteral("1")))
        s.lines.clear();
    for (int n = 1; n <= RecorderSettings::MaxLineModes + 1; ++n) {
        const QString key = KeyLine + QString::number(n);
        if (!bag.PropertyExists(root, key))
            break;
        const QString t = bag.TextPropertyValue(root, key);
        const qsizetype bar = t.indexOf(u'|');
        const std::optional<LineMode> mode = bar < 0 ? std::nullopt : parseLineMode(QStringView(t).left(bar));
        if (!mode)
            throw std::runtime_error(
                tr("Line mode %1 (\"%2\") is not \"<mode>|<caption>\"").arg(n).arg(t).toStdString());
        s.lines.append({t.mid(bar + 1), *mode});
    }
    return s;
}

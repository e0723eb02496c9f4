/*
 * Converts the lines' limits and the two limit colours between the panel model and their
 * configuration section. LimitsSectionXml builds a bag of its own from the model;
 * ReadLimitsSection goes the other way but leaves the model alone, returning the settings and a
 * list of errors for the caller to use. Both directions share the keys and the limit table below,
 * and line index 0 is section Line1. KeepUnknownLimitsSettings is the step for a save over an
 * older store and relies on the same keys to tell known settings from unknown ones.
 */
#include "LineLimitsSection.h"

#include "Arx.h"
#include "KeepUnknown.h"
#include "PanelModel.h"

#include <QLocale>
#include <QObject>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

const QString WarningColorKey = QStringLiteral("WarningColor");
const QString AlarmColorKey = QStringLiteral("AlarmColor");
const QString LinePrefix = QStringLiteral("Line");
const QString DeadbandKey = QStringLiteral("Deadband");
const QString StaleKey = QStringLiteral("StaleSeconds");
const QString TrendKey = QStringLiteral("TrendSeconds");
const QString PacketKey = QStringLiteral("AlarmPacket");

// The four limits with their keys and the words that name them in messages.
struct LimitKey
{
    // Pointing at the member lets writeLine and readLine loop over one table, so a limit's key is
    // the same in both directions.
    std::optional<double> LineLimits::*member;
    QString key;
    const char *words;
};
const std::array<LimitKey, 4> &limitKeys()
{
    static const std::array<LimitKey, 4> keys{{
        {&LineLimits::LowAlarm, QStringLiteral("LowAlarm"), "low alarm"},
        {&LineLimits::LowWarning, QStringLiteral("LowWarning"), "low warning"},
        {&LineLimits::HighWarning, QStringLiteral("HighWarning"), "high warning"},
        {&LineLimits::HighAlarm, QStringLiteral("HighAlarm"), "high alarm"},
    }};
    return keys;
}

// Gives the shortest text that reads back as the same double, so a limit survives a save and a
// load unchanged and 0.1 is written as "0.1".
QString numberText(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> readNumberText(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

void writeLine(TArx &bag, const QString &path, const LineLimits &l)
{
    // Unset limits, zeros and an empty packet can be left out because readLine leaves a missing
    // property at the default of the LineLimits it is given.
    for (const LimitKey &k : limitKeys()) {
        if (l.*k.member)
            bag.AddTextProperty(path, k.key, numberText(*(l.*k.member)));
    }
    if (l.Deadband != 0)
        bag.AddTextProperty(path, DeadbandKey, numberText(l.Deadband));
    if (l.StaleSeconds != 0)
        bag.AddIntegerProperty(path, StaleKey, l.StaleSeconds);
    if (l.TrendSeconds != 0)
        bag.AddIntegerProperty(path, TrendKey, l.TrendSeconds);
    if (!l.AlarmPacket.isEmpty())
        bag.AddTextProperty(path, PacketKey, l.AlarmPacket);
}

// The line's settings, or why they cannot be used. Raises ArxError for a
// property of the wrong type.
std::optional<QString> readLine(const TArx &bag, const QString &path, LineLimits &l)
{
    // The first unusable property ends the reading and leaves l partly filled, so the caller must
    // drop l when an error comes back.
    for (const LimitKey &k : limitKeys()) {
        if (!bag.PropertyExists(path, k.key))
            continue;
        const QString text = bag.TextPropertyValue(path, k.key);
        l.*k.member = readNumberText(text);
        if (!(l.*k.member))
            return QObject::tr("the %1 limit \"%2\" is not a number").arg(QLatin1String(k.words), text);
    }
    if (bag.PropertyExists(path, DeadbandKey)) {
        const QString text = bag.TextPropertyValue(path, DeadbandKey);
        const std::optional<double> d = readNumberText(text);
        if (!d)
            return QObject::tr("the deadband \"%1\" is not a number").arg(text);
        l.Deadband = *d;
    }
    if (bag.PropertyExists(path, StaleKey))
        l.StaleSeconds = bag.IntegerPropertyValue(path, StaleKey);
    if (bag.PropertyExists(path, TrendKey))
        l.TrendSeconds = bag.IntegerPropertyValue(path, TrendKey);
    if (bag.PropertyExists(path, PacketKey))
        l.AlarmPacket = bag.TextPropertyValue(path, PacketKey);
    // Ranges and order are checked only now, since the order of the limits can be judged only when
    // all four have been read.
    return LimitsError(l);
}

// Has to name each key that writeLine can write; one left out would be taken for an unknown
// setting when a save carries those over.
bool knownLineKey(const QString &key)
{
    return key == DeadbandKey || key == StaleKey || key == TrendKey || key == PacketKey
           || std::any_of(limitKeys().begin(), limitKeys().end(), [&key](const LimitKey &k) { return k.key == key; });
}

// The section of a line 1..lineCount, written as this version writes it.
bool isLineSection(const QString &name, int lineCount)
{
    // Nine digits at most keep toInt from overflowing: 999999999 still fits an int. A longer
    // number does not match and so counts as stray.
    static const QRegularExpression line(QStringLiteral("^Line([1-9][0-9]{0,8})$"));
    const QRegularExpressionMatch match = line.match(name);
    return match.hasMatch() && match.captured(1).toInt() <= lineCount;
}

// A section named as a line's that is no line of the panel: Line0, Line01, one
// past the count.
bool isStrayLineSection(const QString &name, int lineCount)
{
    static const QRegularExpression line(QStringLiteral("^Line[0-9]+$"));
    return line.match(name).hasMatch() && !isLineSection(name, lineCount);
}

// "Line0", "Line0 and Line9", "Line0, Line9, ... and 195 more".
QString namesText(const QStringList &names)
{
    // Seven names give the first five and "and 2 more". The list must not be empty, since last()
    // needs an element.
    constexpr qsizetype Shown = 5;
    if (names.size() == 1)
        return names.first();
    if (names.size() <= Shown)
        return QObject::tr("%1 and %2").arg(names.mid(0, names.size() - 1).join(QStringLiteral(", ")), names.last());
    // Chaining arg is harmless here because the names are "Line" and digits, with no % that the
    // second arg could take for a placeholder.
    return QObject::tr("%1 and %2 more").arg(names.mid(0, Shown).join(QStringLiteral(", "))).arg(names.size() - Shown);
}

QString strayLinesError(const QStringList &names, int lineCount)
{
    const QString lines = lineCount == 0   ? QObject::tr("it has no lines")
                          : lineCount == 1 ? QObject::tr("Line1")
                                           : QObject::tr("Line1 to Line%1").arg(lineCount);
    return names.size() == 1 ? QObject::tr("%1 section %2 names no line of the panel (%3); its limits are not used")
                                   .arg(LimitsSectionName, names.first(), lines)
                             : QObject::tr("%1 sections %2 name no line of the panel (%3); their limits are not used")
                                   .arg(LimitsSectionName, namesText(names), lines);
}

QString lineName(const PanelModel &model, int index)
{
    const QString caption = model.line(index).Caption;
    // The number goes in first and the caption last, so a caption holding "%1" is not filled in by
    // a later arg.
    return caption.isEmpty() ? QObject::tr("line %1").arg(index + 1)
                             : QObject::tr("line %1 (%2)").arg(index + 1).arg(caption);
}

} // namespace

QString LimitsSectionXml(const PanelModel &model)
{
    bool needed = model.warningColor() != PanelModel::DefaultWarningColor
                  || model.alarmColor() != PanelModel::DefaultAlarmColor;
    for (int i = 0; i < model.lineCount() && !needed; ++i)
        needed = !model.limits(i).isOff();
    if (!needed)
        return {};
    TArx bag;
    bag.SetName(LimitsSectionName);
    // Once the section is needed, both colours are written, even when only a line's limits called
    // for it.
    bag.AddIntegerProperty(QString(), WarningColorKey, model.warningColor());
    bag.AddIntegerProperty(QString(), AlarmColorKey, model.alarmColor());
    for (int i = 0; i < model.lineCount(); ++i) {
        const LineLimits &l = model.limits(i);
        if (l.isOff())
            continue;
        const QString name = LinePrefix + QString::number(i + 1);
        // The bag is itself the section, so the path is just "Line3"; ReadLimitsSection works on
        // the whole store and needs "LineLimits.Line3".
        bag.AddSection(QString(), name);
        writeLine(bag, name, l);
    }
    return bag.ArxXml();
}

LimitsSectionRead ReadLimitsSection(const TArx &store, const PanelModel &model)
{
    LimitsSectionRead read;
    // Sized and filled with defaults before the early return, so a store without the section still
    // yields one entry per line.
    read.Lines.resize(size_t(std::max(0, model.lineCount())));
    read.WarningColor = PanelModel::DefaultWarningColor;
    read.AlarmColor = PanelModel::DefaultAlarmColor;
    const QString root = LimitsSectionName;
    if (!store.SectionExists(QString(), root))
        return read;
    const auto color = [&](const QString &key, TColor &out) {
        if (!store.PropertyExists(root, key))
            return;
        // A property of the wrong type throws before out is assigned, so the default colour stays
        // and reading goes on with an error noted.
        try {
            out = store.IntegerPropertyValue(root, key);
        } catch (const ArxError &e) {
            read.Errors.append(QObject::tr("%1: %2").arg(key, e.message()));
        }
    };
    color(WarningColorKey, read.WarningColor);
    color(AlarmColorKey, read.AlarmColor);
    for (int i = 0; i < model.lineCount(); ++i) {
        const QString name = LinePrefix + QString::number(i + 1);
        if (!store.SectionExists(root, name))
            continue;
        // A line is taken whole or not at all: l starts fresh for each one and is stored only
        // without an error, so one bad deadband turns off that line's limits but no other's.
        LineLimits l;
        std::optional<QString> error;
        try {
            error = readLine(store, root + QLatin1Char('.') + name, l);
        } catch (const ArxError &e) {
            error = e.message();
        }
        if (error)
            read.Errors.append(QObject::tr("%1: %2; its limits are off").arg(lineName(model, i), *error));
        else
            read.Lines[size_t(i)] = l;
    }
    QStringList stray = store.SectionNames(root).value_or(QStringList());
    // Leaves only names made of "Line" and digits; other unknown subsections are not reported.
    stray.removeIf([&model](const QString &name) { return !isStrayLineSection(name, model.lineCount()); });
    if (!stray.isEmpty())
        read.Errors.append(strayLinesError(stray, std::max(0, model.lineCount())));
    return read;
}

void KeepUnknownLimitsSettings(TArx &store, const TArx &previous, int previousLineCount)
{
    // Names are judged by the previous count. If a panel shrinks from 5 lines to 3, Line5 was
    // still a real line; judged by 3 it would pass for a stray one and be copied whole.
    KeepUnknownInSection(
        store, previous, LimitsSectionName,
        [previousLineCount](const QString &name) { return isLineSection(name, previousLineCount); },
        [](const QString &key) { return key == WarningColorKey || key == AlarmColorKey; }, &knownLineKey);
}

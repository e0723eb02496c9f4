/*
 * Carries the alarm settings between the model and the configuration store. Writing lists only
 * settings that differ from their defaults. Reading starts from the defaults and overwrites them
 * one by one, so an unusable setting costs only itself and leaves an entry in Errors. Reading
 * touches no model; applying the result is a separate step. Unknown content of an earlier store is
 * carried over by key and section name, so a new setting must be added to the writer, the reader
 * and that filter alike.
 */
#include "AlarmsSection.h"

#include "AlarmModel.h"
#include "Arx.h"
#include "KeepUnknown.h"
#include "PanelModel.h"

#include <QObject>
#include <QRegularExpression>

#include <utility>

namespace {

const QString HistoryKey = QStringLiteral("HistorySize");
const QString BlinkKey = QStringLiteral("Blink");
const QString NotifyKey = QStringLiteral("Notify");
const QString WarningsKey = QStringLiteral("WarningsAlarm");
const QString LinePrefix = QStringLiteral("Line");

QString lineSection(int index)
{
    return LinePrefix + QString::number(index + 1);
}

// Accepts only names lineSection() can produce: "Line0" and "Line03" are no line's. Nine digits at
// most keep toInt() within an int. With a count of 4, "Line4" matches and "Line5" does not.
bool isLineSection(const QString &name, int count)
{
    static const QRegularExpression line(QStringLiteral("^Line([1-9][0-9]{0,8})$"));
    const QRegularExpressionMatch match = line.match(name);
    return match.hasMatch() && match.captured(1).toInt() <= count;
}

QString lineName(const PanelModel &model, int index)
{
    const QString caption = model.line(index).Caption;
    return caption.isEmpty() ? QObject::tr("line %1").arg(index + 1)
                             : QObject::tr("line %1 (%2)").arg(index + 1).arg(caption);
}

} // namespace

QString AlarmsSectionXml(const AlarmModel &alarms, const PanelModel &model)
{
    TArx bag;
    bag.SetName(AlarmsSectionName);
    // Set beside each addition, so a panel with nothing but defaults gives an empty text instead
    // of an empty section.
    bool needed = false;
    if (alarms.history().maxEntries() != AlarmHistory::DefaultEntries) {
        bag.AddIntegerProperty(QString(), HistoryKey, alarms.history().maxEntries());
        needed = true;
    }
    if (!alarms.blink()) {
        bag.AddBooleanProperty(QString(), BlinkKey, false);
        needed = true;
    }
    if (alarms.notify()) {
        bag.AddBooleanProperty(QString(), NotifyKey, true);
        needed = true;
    }
    for (int i = 0; i < model.lineCount(); ++i) {
        if (alarms.warningsAlarm(i))
            continue;
        needed = true;
        bag.AddSection(QString(), lineSection(i));
        bag.AddBooleanProperty(lineSection(i), WarningsKey, false);
    }
    return needed ? bag.ArxXml() : QString();
}

AlarmsSectionRead ReadAlarmsSection(const TArx &store, const PanelModel &model)
{
    // These defaults are the answer for a missing section and for each setting skipped or failed
    // below; the vector gets one entry per model line.
    AlarmsSectionRead read{AlarmHistory::DefaultEntries,
                           true,
                           false,
                           std::vector<bool>(size_t(model.lineCount()), true),
                           {}};
    const QString root = AlarmsSectionName;
    if (!store.SectionExists(QString(), root))
        return read;
    if (store.PropertyExists(root, HistoryKey)) {
        try {
            const int size = store.IntegerPropertyValue(root, HistoryKey);
            if (size < 1 || size > AlarmHistory::MaxEntries)
                read.Errors.append(QObject::tr("%1, %2: %3 is not 1 to %4; the history keeps %5 records")
                                       .arg(root, HistoryKey)
                                       .arg(size)
                                       .arg(AlarmHistory::MaxEntries)
                                       .arg(AlarmHistory::DefaultEntries));
            else
                read.HistorySize = size;
        } catch (const ArxError &e) {
            read.Errors.append(QObject::tr("%1, %2: %3").arg(root, HistoryKey, e.message()));
        }
    }
    // Each key is paired with the address of its field, so one loop fills both. When the read
    // throws, the assignment does not happen and the field keeps its default.
    for (const auto &[key, field] : {std::pair{&BlinkKey, &read.Blink}, std::pair{&NotifyKey, &read.Notify}}) {
        if (!store.PropertyExists(root, *key))
            continue;
        try {
            *field = store.BooleanPropertyValue(root, *key);
        } catch (const ArxError &e) {
            read.Errors.append(QObject::tr("%1, %2: %3").arg(root, *key, e.message()));
        }
    }
    for (int i = 0; i < model.lineCount(); ++i) {
        const QString name = lineSection(i);
        // Nested sections are addressed by a dotted path: for index 2 it is "Alarms.Line3".
        const QString path = root + QLatin1Char('.') + name;
        if (!store.SectionExists(root, name) || !store.PropertyExists(path, WarningsKey))
            continue;
        try {
            read.WarningsAlarm[size_t(i)] = store.BooleanPropertyValue(path, WarningsKey);
        } catch (const ArxError &e) {
            read.Errors.append(
                QObject::tr("%1, %2: %3; its warnings alarm").arg(lineName(model, i), WarningsKey, e.message()));
        }
    }
    return read;
}

void ApplyAlarmsSection(const AlarmsSectionRead &read, AlarmModel &alarms)
{
    alarms.history().setMaxEntries(read.HistorySize);
    alarms.setBlink(read.Blink);
    alarms.setNotify(read.Notify);
    // Bounded by both counts, since the section may have been read for a model with another number
    // of lines; lines beyond the vector keep their present setting.
    for (int i = 0; i < alarms.lineCount() && size_t(i) < read.WarningsAlarm.size(); ++i)
        alarms.setWarningsAlarm(i, read.WarningsAlarm[size_t(i)]);
}

void KeepUnknownAlarmsSettings(TArx &store, const TArx &previous, int previousLineCount)
{
    // Lines are judged by the previous count, not the present one: when a panel shrinks from 5
    // lines to 3, "Line4" and "Line5" still count as line sections and not as unknown ones to be
    // kept.
    KeepUnknownInSection(
        store, previous, AlarmsSectionName,
        [previousLineCount](const QString &name) { return isLineSection(name, previousLineCount); },
        [](const QString &key) { return key == HistoryKey || key == BlinkKey || key == NotifyKey; },
        [](const QString &key) { return key == WarningsKey; });
}

/*
 * Builds the JSON bodies from the panel and alarm models, reading them without changing them.
 * line() makes the object of one line and panel() collects these with the title and buttons, while
 * alarms() builds its list from the alarm model and looks up only the captions in the panel. Line
 * and button numbers count from 1 in the output and from 0 in the models. Passing no alarm model
 * leaves the alarm keys out instead of setting them to null.
 */
#include "WebJson.h"

#include "AlarmJson.h"
#include "AlarmModel.h"
#include "LineLimits.h"
#include "PanelModel.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace webjson {

QString colorName(TColor color)
{
    if (color < 0 || color > 0xFFFFFF)
        return {};
    // The configuration's colours are 0x00BBGGRR.
    const int r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    // Red sits in the lowest byte, so 0x00112233 gives "#332211". Each part is padded to two
    // digits; without that, a 5 would shorten the text.
    return QStringLiteral("#%1%2%3")
        .arg(r, 2, 16, QLatin1Char('0'))
        .arg(g, 2, 16, QLatin1Char('0'))
        .arg(b, 2, 16, QLatin1Char('0'));
}

namespace {

QJsonValue colorValue(TColor color)
{
    const QString name = colorName(color);
    return name.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(name);
}

} // namespace

QJsonObject line(const PanelModel &model, int index, bool history, const AlarmModel *alarms)
{
    const PanelLine &l = model.line(index);
    QJsonObject o;
    o.insert(QStringLiteral("line"), index + 1);
    o.insert(QStringLiteral("caption"), l.Caption);
    o.insert(QStringLiteral("text"), l.Text);
    if (model.showsNumber(index)) {
        bool ok = false;
        const double number = model.wireText(index).toDouble(&ok);
        // JSON has no form for infinity or NaN, so the key is left out for them, and a reader must
        // expect a line without "number".
        if (ok && std::isfinite(number))
            o.insert(QStringLiteral("number"), number);
    }
    o.insert(QStringLiteral("unit"), l.Dimension);
    o.insert(QStringLiteral("tagColor"), colorValue(l.TagColor));
    const LimitState state = model.limitState(index);
    o.insert(QStringLiteral("limit"), LimitStateName(state));
    // An alarm is tested before a warning; a line within its limits gets null, not a colour.
    o.insert(QStringLiteral("limitColor"), IsAlarm(state)     ? colorValue(model.alarmColor())
                                           : IsWarning(state) ? colorValue(model.warningColor())
                                                              : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("stale"), model.isStale(index));
    // No age before the line's first value: the model's clock would give its own.
    o.insert(QStringLiteral("ageMs"), model.showsReceivedValue(index) ? QJsonValue(double(model.valueAgeMs(index)))
                                                                      : QJsonValue(QJsonValue::Null));
    if (alarms)
        o.insert(QStringLiteral("alarm"), alarmjson::line(*alarms, index));
    if (history) {
        // Read once so that all points are aged against the same instant: at 10000, a point from
        // 9000 gives 1000.
        const qint64 now = model.now();
        QJsonArray points;
        for (const HistoryPoint &p : model.history(index).window(now))
            points.append(QJsonArray{double(now - p.Ms), p.Value});
        o.insert(QStringLiteral("history"), points);
    }
    return o;
}

QJsonObject panel(const PanelModel &model, bool history, const AlarmModel *alarms)
{
    QJsonObject o;
    o.insert(QStringLiteral("title"), model.title());
    o.insert(QStringLiteral("titleShown"), model.titleShown());
    QJsonArray lines;
    for (int i = 0; i < model.lineCount(); ++i) {
        if (model.line(i).Exists)
            lines.append(line(model, i, history, alarms));
    }
    o.insert(QStringLiteral("lines"), lines);
    QJsonArray buttons;
    for (int i = 0; i < model.buttonCount(); ++i) {
        const PanelButton &b = model.button(i);
        // Only whether a command is set goes out, not its text.
        buttons.append(QJsonObject{{QStringLiteral("number"), i + 1},
                                   {QStringLiteral("caption"), b.Caption},
                                   {QStringLiteral("hasCommand"), !b.Command.isEmpty()}});
    }
    o.insert(QStringLiteral("buttons"), buttons);
    if (alarms) {
        // The banner's colours and whether it blinks, as the desktop's.
        o.insert(QStringLiteral("alarmColor"), colorValue(model.alarmColor()));
        o.insert(QStringLiteral("warningColor"), colorValue(model.warningColor()));
        o.insert(QStringLiteral("alarmBlink"), alarms->blink());
    }
    return o;
}

QJsonObject alarms(const PanelModel &model, const AlarmModel &alarms)
{
    QList<int> listed = alarms.currentAlarms();
    // Shelved lines follow the current alarms in the order of their line numbers, without regard
    // to priority.
    for (int i = 0; i < alarms.lineCount(); ++i) {
        if (alarms.line(i).Shelved)
            listed.append(i);
    }
    QJsonArray list;
    for (const int index : std::as_const(listed)) {
        QJsonObject o = alarmjson::line(alarms, index);
        o.insert(QStringLiteral("line"), index + 1);
        // The alarm model may hold more lines than the panel, so the index is checked before the
        // lookup; such an entry keeps its place with an empty caption.
        o.insert(QStringLiteral("caption"), index < model.lineCount() ? model.line(index).Caption : QString());
        list.append(o);
    }
    return QJsonObject{{QStringLiteral("alarms"), list},
                       {QStringLiteral("unacknowledged"), alarms.unacknowledgedCount()}};
}

QByteArray error(const QString &text)
{
    // Going through QJsonDocument escapes quotes and control characters in the text, which joining
    // strings by hand would not.
    return QJsonDocument(QJsonObject{{QStringLiteral("error"), text}}).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace webjson

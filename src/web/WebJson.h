#pragma once
// The panel as JSON for the API and the stream. A line: its number (from 1),
// caption, text as shown, "number" when the text shows one, unit, tag colour
// and limit colour ("#rrggbb" or null), limit state, whether it is stale and
// the age of its value; with history, its recent points as [age ms, value];
// with the alarm model, its alarm (AlarmJson.h) as "alarm".
// Texts go out as JSON strings: the page shows them as text, never as markup.

#include "ColorValue.h"

#include <QJsonObject>
#include <QString>

class AlarmModel;
class PanelModel;

namespace webjson {

// "#rrggbb" of a plain colour; empty for none, a default or a system colour.
QString colorName(TColor color);
QJsonObject line(const PanelModel &model, int index, bool history, const AlarmModel *alarms = nullptr);
// The title, whether it shows, every existing line and every button (number,
// caption and whether it has a command); with the alarm model, the alarm and
// warning colours and whether waiting alarms blink ("alarmBlink").
QJsonObject panel(const PanelModel &model, bool history, const AlarmModel *alarms = nullptr);
// The alarm list: "alarms", the lines in alarm as AlarmModel::currentAlarms()
// orders them (highest priority first, then the oldest), then the shelved ones,
// each its alarm with "line" and "caption"; "unacknowledged", how many wait.
QJsonObject alarms(const PanelModel &model, const AlarmModel &alarms);
// An error body: {"error": text}.
QByteArray error(const QString &text);

} // namespace webjson

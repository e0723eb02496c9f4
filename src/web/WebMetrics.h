#pragma once
// The panel's metrics in the Prometheus text exposition format 0.0.4: each
// line that shows a number as a gauge labelled by line number, caption and
// unit, every line's limit state, staleness and value age, with the alarm
// model every line's alarm state and the unacknowledged alarms, and the
// counters the panel keeps (packets received, answers sent, protocol errors by
// number, connected stations, MQTT messages, web requests by status, stream
// clients and those dropped).

#include "AlarmState.h"

#include <QString>

#include <map>

class AlarmModel;
class PanelModel;

struct WebCounters
{
    std::map<int, quint64> protocolErrors; // by error number
    quint64 packetsReceived = 0;
    quint64 answersSent = 0; // answers the protocol control took for their stations
    int stations = 0;        // connected to the protocol control now
    quint64 eventLogEntries = 0;
    quint64 mqttReceived = 0;         // MQTT messages received from the broker
    quint64 mqttPublished = 0;        // MQTT messages published to it
    std::map<int, quint64> responses; // web responses by HTTP status
    int streamClients = 0;
    quint64 streamClientsDropped = 0;
    quint64 connectionsRefused = 0; // web connections refused (allow-list, limits)
    quint64 valuesSet = 0;          // lines set through the API
    quint64 buttonsPressed = 0;     // buttons pressed through the API
    quint64 alarmsAcknowledged = 0; // alarms acknowledged through the API
};

namespace webmetrics {

// A label value as the format writes it: backslash, double quote and line feed escaped.
QString escapeLabelValue(const QString &value);
// A sample value: shortest round-trip text, NaN, +Inf and -Inf.
QString sampleValue(double value);
// A line's alarm state as a sample: 0 normal, 1 active unacknowledged, 2 active
// acknowledged, 3 returned unacknowledged.
int alarmStateCode(AlarmState state);
QString text(const PanelModel &model, const WebCounters &counters, const AlarmModel *alarms = nullptr);

} // namespace webmetrics

#pragma once
// The panel's metrics in the Prometheus text exposition format 0.0.4: each
// line that shows a number as a gauge labelled by line number, caption and
// unit, every line's limit state, staleness and value age, and the counters the
// panel keeps (packets received, protocol errors by number, connected
// stations, web requests by status, stream clients and those dropped).

#include <QString>

#include <map>

class PanelModel;

struct WebCounters
{
    std::map<int, quint64> protocolErrors; // by error number
    quint64 packetsReceived = 0;
    int stations = 0; // connected to the protocol control now
    quint64 eventLogEntries = 0;
    std::map<int, quint64> responses; // web responses by HTTP status
    int streamClients = 0;
    quint64 streamClientsDropped = 0;
    quint64 connectionsRefused = 0; // web connections refused (allow-list, limits)
    quint64 valuesSet = 0;          // lines set through the API
    quint64 buttonsPressed = 0;     // buttons pressed through the API
};

namespace webmetrics {

// A label value as the format writes it: backslash, double quote and line feed escaped.
QString escapeLabelValue(const QString &value);
// A sample value: shortest round-trip text, NaN, +Inf and -Inf.
QString sampleValue(double value);
QString text(const PanelModel &model, const WebCounters &counters);

} // namespace webmetrics

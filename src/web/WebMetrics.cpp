/*
 * Writes the state of the panel and the program's counters in the Prometheus text format. text()
 * goes through the metrics one family after another: Writer first puts out the family's HELP and
 * TYPE lines, then its samples, and gathers everything in one string. Values per line come from
 * the panel and alarm models, the rest from the WebCounters the caller passes in. Nothing is
 * changed or reset by a read, so repeated reads do not disturb each other.
 */
#include "WebMetrics.h"

#include "AlarmModel.h"
#include "LineLimits.h"
#include "PanelModel.h"

#include <QLocale>

#include <cmath>

namespace webmetrics {

// Works in one pass over the input, so the backslashes it adds are not escaped again. A caption
// holding a quote and a line feed stays within its quotes and on its one line; a raw line feed
// would cut the sample in two.
QString escapeLabelValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == u'\\')
            out += QLatin1String("\\\\");
        else if (c == u'"')
            out += QLatin1String("\\\"");
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else
            out += c;
    }
    return out;
}

QString sampleValue(double value)
{
    // NaN and the infinities are handled first because the format spells them its own way, with a
    // sign on both infinities.
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("+Inf") : QStringLiteral("-Inf");
    // The shortest digits that read back as the same double: 0.1 gives "0.1", without a tail of
    // rounding digits. QString::number ignores the locale, so the decimal separator is a point
    // everywhere.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

namespace {

// Collects the output text. family() has to come before the samples that belong to it, because
// sample() takes its name from the last family() call; this also keeps the samples of a family
// together, as the format requires.
class Writer
{
public:
    // The two header lines are written at once, so a family without a single sample still appears
    // with its help and type. The help text goes out unescaped and must therefore hold no line
    // feed or backslash.
    void family(const char *name, const char *type, const char *help)
    {
        FName = QLatin1String(name);
        FText += QLatin1String("# HELP ") + FName + u' ' + QLatin1String(help) + u'\n';
        FText += QLatin1String("# TYPE ") + FName + u' ' + QLatin1String(type) + u'\n';
    }
    // labels: name, value pairs.
    void sample(std::initializer_list<std::pair<const char *, QString>> labels, double value)
    {
        FText += FName;
        // Without labels the braces are left out: the name, a blank and the value.
        if (labels.size() > 0) {
            FText += u'{';
            bool first = true;
            for (const auto &[label, text] : labels) {
                if (!first)
                    FText += u',';
                first = false;
                // Only the value is escaped. Label names are copied as they are, so callers must
                // pass valid ones.
                FText += QLatin1String(label) + QLatin1String("=\"") + escapeLabelValue(text) + u'"';
            }
            FText += u'}';
        }
        FText += u' ' + sampleValue(value) + u'\n';
    }
    QString text() const { return FText; }

private:
    QString FName;
    QString FText;
};

// The sign tells the side and the size the severity, so a query for an absolute value of 2 finds
// alarms on both sides. The numbers are repeated in the help text of the limit state family and
// must change together with it.
double limitCode(LimitState state)
{
    switch (state) {
    case LimitState::Normal:
        return 0;
    case LimitState::LowWarning:
        return -1;
    case LimitState::HighWarning:
        return 1;
    case LimitState::LowAlarm:
        return -2;
    case LimitState::HighAlarm:
        return 2;
    }
    return 0;
}

} // namespace

// The codes tell states apart and are not a scale of severity: 3 is a line back to normal that
// still waits for its acknowledgement. They must match the help text of the alarm state family
// below.
int alarmStateCode(AlarmState state)
{
    switch (state) {
    case AlarmState::Normal:
        return 0;
    case AlarmState::ActiveUnacknowledged:
        return 1;
    case AlarmState::ActiveAcknowledged:
        return 2;
    case AlarmState::ReturnedUnacknowledged:
        return 3;
    }
    return 0;
}

QString text(const PanelModel &model, const WebCounters &counters, const AlarmModel *alarms)
{
    Writer w;
    // Calls f for each existing line with the index for the models and the number from 1 for the
    // label. As the families share it, a line carries the same three labels in all of them and can
    // be joined across metrics.
    const auto each = [&model](auto &&f) {
        for (int i = 0; i < model.lineCount(); ++i) {
            if (model.line(i).Exists)
                f(i, QString::number(i + 1), model.line(i).Caption, model.line(i).Dimension);
        }
    };

    w.family("orvane_line_value", "gauge", "The number a line shows.");
    // A line that shows no number gets no sample at all, since a 0 would look like a real reading.
    each([&](int i, const QString &n, const QString &caption, const QString &unit) {
        if (!model.showsNumber(i))
            return;
        bool ok = false;
        const double v = model.wireText(i).toDouble(&ok);
        // Unlike the JSON output, there is no test for finite values here, because sampleValue has
        // a spelling for the others.
        if (ok)
            w.sample({{"line", n}, {"caption", caption}, {"unit", unit}}, v);
    });
    w.family("orvane_line_limit_state", "gauge",
             "A line's limit state: 0 normal, 1 high warning, 2 high alarm, -1 low warning, -2 low alarm.");
    each([&](int i, const QString &n, const QString &caption, const QString &unit) {
        w.sample({{"line", n}, {"caption", caption}, {"unit", unit}}, limitCode(model.limitState(i)));
    });
    w.family("orvane_line_stale", "gauge", "1 while a line's value is stale.");
    each([&](int i, const QString &n, const QString &caption, const QString &unit) {
        w.sample({{"line", n}, {"caption", caption}, {"unit", unit}}, model.isStale(i) ? 1 : 0);
    });
    w.family("orvane_line_value_age_seconds", "gauge",
             "Seconds since a line's value last changed or was refreshed, once it has one.");
    each([&](int i, const QString &n, const QString &caption, const QString &unit) {
        // Lines still without a received value are left out. The age is turned from milliseconds
        // into seconds, with the fraction kept: 1500 gives 1.5.
        if (model.showsReceivedValue(i))
            w.sample({{"line", n}, {"caption", caption}, {"unit", unit}}, double(model.valueAgeMs(i)) / 1000.0);
    });
    // Without an alarm model both families are missing altogether, headers included, so a reader
    // can tell "no alarm model" from "no alarms".
    if (alarms) {
        w.family("orvane_line_alarm_state", "gauge",
                 "A line's alarm state: 0 normal, 1 active unacknowledged, 2 active acknowledged, 3 returned "
                 "unacknowledged.");
        each([&](int i, const QString &n, const QString &caption, const QString &unit) {
            // The panel's line index is used on the alarm model, so both must number their lines
            // alike and the alarm model must cover each line that exists.
            w.sample({{"line", n}, {"caption", caption}, {"unit", unit}}, alarmStateCode(alarms->line(i).State));
        });
        w.family("orvane_alarms_unacknowledged", "gauge", "Alarms waiting for an acknowledgement.");
        w.sample({}, alarms->unacknowledgedCount());
    }

    w.family("orvane_protocol_packets_received_total", "counter", "Packets the protocol control received.");
    // Counters go out as double, which holds whole numbers exactly up to 2^53.
    w.sample({}, double(counters.packetsReceived));
    w.family("orvane_protocol_answers_sent_total", "counter", "Answers the protocol control sent to the stations.");
    w.sample({}, double(counters.answersSent));
    w.family("orvane_protocol_errors_total", "counter", "Errors the protocol control raised, by error number.");
    // One sample for each error number that has an entry; with no entries only the header lines
    // appear.
    for (const auto &[id, count] : counters.protocolErrors)
        w.sample({{"number", QString::number(id)}}, double(count));
    w.family("orvane_protocol_stations", "gauge", "Stations connected to the protocol control.");
    w.sample({}, counters.stations);
    w.family("orvane_event_log_entries", "gauge", "Entries in the protocol control's event log.");
    w.sample({}, double(counters.eventLogEntries));
    w.family("orvane_mqtt_messages_received_total", "counter", "Messages the MQTT bridge received from the broker.");
    w.sample({}, double(counters.mqttReceived));
    w.family("orvane_mqtt_messages_published_total", "counter", "Messages the MQTT bridge published to the broker.");
    w.sample({}, double(counters.mqttPublished));
    w.family("orvane_web_responses_total", "counter", "Responses of the web view, by HTTP status.");
    // The status is a label, so the responses of all codes can be summed in a query.
    for (const auto &[status, count] : counters.responses)
        w.sample({{"code", QString::number(status)}}, double(count));
    w.family("orvane_web_connections_refused_total", "counter",
             "Web connections refused: not an allowed client, or too many connections.");
    w.sample({}, double(counters.connectionsRefused));
    w.family("orvane_web_stream_clients", "gauge", "Clients of the web view's stream.");
    w.sample({}, counters.streamClients);
    w.family("orvane_web_stream_clients_dropped_total", "counter",
             "Stream clients dropped because they did not read their messages.");
    w.sample({}, double(counters.streamClientsDropped));
    w.family("orvane_web_values_set_total", "counter", "Lines set through the web view.");
    w.sample({}, double(counters.valuesSet));
    w.family("orvane_web_buttons_pressed_total", "counter", "Buttons pressed through the web view.");
    w.sample({}, double(counters.buttonsPressed));
    w.family("orvane_web_alarms_acknowledged_total", "counter", "Alarms acknowledged through the web view.");
    w.sample({}, double(counters.alarmsAcknowledged));
    return w.text();
}

} // namespace webmetrics

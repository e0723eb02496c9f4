// The JSON and the metrics text the view makes of a model.
#include "WebJson.h"
#include "WebMetrics.h"

#include "AlarmModel.h"
#include "MqttBridge.h"
#include "PanelModel.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

// Three lines, of which only the first two are set: a numeric one with limits and one whose
// caption and unit need escaping. The third stays unset to show that it is left out of the output.
class WebText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The model reads the time from now, so a test moves it by hand and can expect exact ages.
        model.setClock([this] { return now; });
        model.setLineCount(3);
        model.setLine(0, PanelLine{QStringLiteral("Speed"), QStringLiteral("km/h"), QStringLiteral("%s"),
                                   QStringLiteral("-"), 0x0080FF, true});
        model.setLine(1, PanelLine{Tricky, QStringLiteral("\"u\""), QStringLiteral("%s"), QStringLiteral("-"), clNone,
                                   true});
        // Line 3 is not built: it is nowhere.
        LineLimits limits;
        // With these limits 90 is a warning and 120 an alarm, the two values the tests use. A
        // value goes stale after 5 s, well beyond the 1.5 s that the line test lets pass.
        limits.HighAlarm = 100;
        limits.HighWarning = 80;
        limits.StaleSeconds = 5;
        limits.TrendSeconds = 60;
        model.setLimits(0, limits);
    }

    // Holds a quote, a backslash, a line break and markup, so a writer that forgets to escape one
    // of them shows up in a comparison.
    const QString Tricky = QStringLiteral("a \"quoted\" \\ back\nslash <img src=x onerror=alert(1)>");
    // In milliseconds, as the step of 1500 and the expected ageMs of 1500 show.
    qint64 now = 1000;
    PanelModel model;
};

TEST_F(WebText, ALineCarriesWhatThePanelShows)
{
    model.receiveValue(0, QStringLiteral("90"));
    model.valueReceived(0);
    // The value came at 1000 and is read at 2500, so its age is 1500 ms.
    now += 1500;
    const QJsonObject line = webjson::line(model, 0, true);
    EXPECT_EQ(line.value(QStringLiteral("line")).toInt(), 1);
    EXPECT_EQ(line.value(QStringLiteral("caption")).toString(), QStringLiteral("Speed"));
    EXPECT_EQ(line.value(QStringLiteral("text")).toString(), QStringLiteral("90"));
    EXPECT_EQ(line.value(QStringLiteral("number")).toDouble(), 90.0);
    EXPECT_EQ(line.value(QStringLiteral("unit")).toString(), QStringLiteral("km/h"));
    // The model's colours keep red in the lowest byte: 0x0080FF is red FF, green 80, blue 00,
    // which the web writes as #ff8000.
    EXPECT_EQ(line.value(QStringLiteral("tagColor")).toString(), QStringLiteral("#ff8000"));
    EXPECT_EQ(line.value(QStringLiteral("limit")).toString(), QStringLiteral("HighWarning"));
    EXPECT_EQ(line.value(QStringLiteral("limitColor")).toString(), webjson::colorName(model.warningColor()));
    EXPECT_FALSE(line.value(QStringLiteral("stale")).toBool());
    EXPECT_EQ(line.value(QStringLiteral("ageMs")).toDouble(), 1500.0);
    const QJsonArray history = line.value(QStringLiteral("history")).toArray();
    ASSERT_EQ(history.size(), 1);
    // Each history entry is a pair of age and value, not of clock time and value: the reading
    // taken at 1000 appears as 1500.
    EXPECT_EQ(history.at(0).toArray(), (QJsonArray{1500.0, 90.0}));

    // A text that is no number has none, and a line without a value has no age.
    const QJsonObject other = webjson::line(model, 1, false);
    // The number is left out altogether when there is none, and so is the history when it was not
    // asked for; the age and the colours stay as null.
    EXPECT_FALSE(other.contains(QStringLiteral("number")));
    // A missing key would give an undefined value, for which isNull is false, so this also proves
    // that the key is there.
    EXPECT_TRUE(other.value(QStringLiteral("ageMs")).isNull());
    EXPECT_TRUE(other.value(QStringLiteral("tagColor")).isNull());
    EXPECT_TRUE(other.value(QStringLiteral("limitColor")).isNull());
    EXPECT_FALSE(other.contains(QStringLiteral("history")));
    // The caption is held unchanged, markup included. Escaping for JSON is left to the serialiser,
    // and a page that shows the text has to treat it as text.
    EXPECT_EQ(other.value(QStringLiteral("caption")).toString(), Tricky);
}

TEST_F(WebText, ThePanelHoldsItsExistingLinesAndEveryButton)
{
    model.setTitle(QStringLiteral("Stand"));
    // Two buttons but only the first is given a command. The second is still listed, so a button's
    // number stays its position counted from 1.
    model.setButtonCount(2);
    model.setButton(0, PanelButton{QStringLiteral("Start"), QStringLiteral("Start")});
    const QJsonObject panel = webjson::panel(model, false);
    EXPECT_EQ(panel.value(QStringLiteral("title")).toString(), QStringLiteral("Stand"));
    // Two of three, as the line that was never set is skipped.
    EXPECT_EQ(panel.value(QStringLiteral("lines")).toArray().size(), 2);
    const QJsonArray buttons = panel.value(QStringLiteral("buttons")).toArray();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_TRUE(buttons.at(0).toObject().value(QStringLiteral("hasCommand")).toBool());
    EXPECT_FALSE(buttons.at(1).toObject().value(QStringLiteral("hasCommand")).toBool());
    EXPECT_EQ(buttons.at(1).toObject().value(QStringLiteral("number")).toInt(), 2);
}

TEST(WebColors, PlainColoursOnlyHaveAName)
{
    EXPECT_EQ(webjson::colorName(0x000000), QStringLiteral("#000000"));
    EXPECT_EQ(webjson::colorName(0x0000FF), QStringLiteral("#ff0000"));
    EXPECT_EQ(webjson::colorName(0xFF0000), QStringLiteral("#0000ff"));
    // These constants are not plain RGB values, so they get an empty name; in a line's JSON such a
    // colour becomes null.
    EXPECT_EQ(webjson::colorName(clNone), QString());
    EXPECT_EQ(webjson::colorName(clDefault), QString());
    EXPECT_EQ(webjson::colorName(clBtnFace), QString());
}

TEST(WebMetricsText, LabelValuesAndSamplesAreWrittenAsTheFormatSays)
{
    // The last but one case mixes all three escapes: backslash, quote and line break, three
    // characters, become six. Doubling the backslashes after the other replacements would also
    // double the ones those had just added.
    struct Case
    {
        QString value;
        QString written;
    } const cases[] = {{QStringLiteral("plain"), QStringLiteral("plain")},
                       {QStringLiteral("a\"b"), QStringLiteral("a\\\"b")},
                       {QStringLiteral("a\\b"), QStringLiteral("a\\\\b")},
                       {QStringLiteral("a\nb"), QStringLiteral("a\\nb")},
                       {QStringLiteral("\\\"\n"), QStringLiteral("\\\\\\\"\\n")},
                       {QStringLiteral("°C {x=1}"), QStringLiteral("°C {x=1}")}};
    for (const Case &c : cases)
        EXPECT_EQ(webmetrics::escapeLabelValue(c.value), c.written);
    // Numbers come out in short form, so -0.1 does not turn into a long row of digits, and large
    // ones use an exponent.
    EXPECT_EQ(webmetrics::sampleValue(1.5), QStringLiteral("1.5"));
    EXPECT_EQ(webmetrics::sampleValue(-0.1), QStringLiteral("-0.1"));
    EXPECT_EQ(webmetrics::sampleValue(1e21), QStringLiteral("1e+21"));
    // The Prometheus text format spells these NaN, +Inf and -Inf, unlike the nan and inf that C's
    // printf writes for %f.
    EXPECT_EQ(webmetrics::sampleValue(std::nan("")), QStringLiteral("NaN"));
    EXPECT_EQ(webmetrics::sampleValue(HUGE_VAL), QStringLiteral("+Inf"));
    EXPECT_EQ(webmetrics::sampleValue(-HUGE_VAL), QStringLiteral("-Inf"));
}

TEST_F(WebText, MetricsHoldEachNumericLineAndTheCounters)
{
    model.receiveValue(0, QStringLiteral("120"));
    model.valueReceived(0);
    // Only the text is set, with no value received; a text that reads as a number is enough for a
    // sample.
    model.setText(1, QStringLiteral("7"));
    WebCounters counters;
    // The index is the error's number and becomes the label, here number="4". The counters all
    // hold different values, so two that were swapped would fail.
    counters.protocolErrors[4] = 2;
    counters.packetsReceived = 5;
    counters.responses[401] = 3;
    counters.streamClientsDropped = 1;
    counters.answersSent = 4;
    counters.mqttReceived = 6;
    counters.mqttPublished = 7;
    const QString text = webmetrics::text(model, counters);
    EXPECT_TRUE(text.contains(QLatin1String("orvane_line_value{line=\"1\",caption=\"Speed\",unit=\"km/h\"} 120\n")));
    EXPECT_TRUE(
        text.contains(QLatin1String("orvane_line_limit_state{line=\"1\",caption=\"Speed\",unit=\"km/h\"} 2\n")));
    // The caption goes through the function tested above, while the unit's escaped form is spelled
    // out, so the two do not rest on the same code.
    EXPECT_TRUE(text.contains(QStringLiteral("orvane_line_value{line=\"2\",caption=\"%1\",unit=\"\\\"u\\\"\"} 7\n")
                                  .arg(webmetrics::escapeLabelValue(Tricky))));
    EXPECT_TRUE(text.contains(QLatin1String("orvane_protocol_errors_total{number=\"4\"} 2\n")));
    // The leading line break ties the match to the start of a line, which a mention inside a HELP
    // or TYPE line would not satisfy.
    EXPECT_TRUE(text.contains(QLatin1String("\norvane_protocol_packets_received_total 5\n")));
    EXPECT_TRUE(text.contains(QLatin1String("orvane_web_responses_total{code=\"401\"} 3\n")));
    EXPECT_TRUE(text.contains(QLatin1String("orvane_web_stream_clients_dropped_total 1\n")));
    EXPECT_TRUE(text.contains(QLatin1String("\norvane_protocol_answers_sent_total 4\n")));
    EXPECT_TRUE(text.contains(QLatin1String("\norvane_mqtt_messages_received_total 6\n")));
    EXPECT_TRUE(text.contains(QLatin1String("\norvane_mqtt_messages_published_total 7\n")));
    EXPECT_FALSE(text.contains(QLatin1String("line=\"3\"")));
    // Every family says what it is before its samples.
    EXPECT_EQ(text.count(QLatin1String("# TYPE ")), text.count(QLatin1String("# HELP ")));
}

// Speed alarms above 100 and warns above 80, Torque too; times on the alarms' own clock.
class WebAlarms : public WebText
{
protected:
    void SetUp() override
    {
        WebText::SetUp();
        model.setLine(1, PanelLine{QStringLiteral("Torque"), QStringLiteral("Nm"), QStringLiteral("%s"),
                                   QStringLiteral("-"), clNone, true});
        LineLimits limits;
        limits.HighAlarm = 100;
        limits.HighWarning = 80;
        model.setLimits(1, limits);
        // Set before any value arrives, so each alarm's times come from epochMs. The model's own
        // clock, now, is separate and stands still in these tests.
        alarms.setClock([this] { return epochMs; });
    }
    // Passing the alarm model is what adds the "alarm" object; without it the line has no such
    // key.
    QJsonObject alarmOf(int index) { return webjson::line(model, index, false, &alarms).value(u"alarm").toObject(); }

    // 2027-01-03T20:40:00.123Z
    qint64 epochMs = 1'799'008'800'123;
    // Refers to the base class's model, which is built before it and destroyed after it.
    AlarmModel alarms{model};
};

TEST_F(WebAlarms, ALineCarriesItsAlarmWithTheNamesOfTheMqttTopic)
{
    // Without the alarm model a line has no alarm: the JSON is as before.
    EXPECT_FALSE(webjson::line(model, 0, false).contains(QStringLiteral("alarm")));
    EXPECT_EQ(alarmOf(0).value(u"state").toString(), QStringLiteral("Normal"));

    model.receiveValue(0, QStringLiteral("120"));
    QJsonObject alarm = alarmOf(0);
    EXPECT_EQ(alarm.value(u"state").toString(), QStringLiteral("ActiveUnacknowledged"));
    EXPECT_EQ(alarm.value(u"priority").toString(), QStringLiteral("High"));
    EXPECT_EQ(alarm.value(u"value").toString(), QStringLiteral("120"));
    // The clock has not moved since the start, so the alarm began at exactly the initial epochMs.
    EXPECT_EQ(alarm.value(u"since").toString(), QStringLiteral("2027-01-03T20:40:00.123Z"));
    EXPECT_FALSE(alarm.value(u"acknowledged").toBool());
    EXPECT_TRUE(alarm.value(u"acknowledgedBy").isNull());
    EXPECT_TRUE(alarm.value(u"shelvedUntil").isNull());
    // Every name the MQTT topic carries, with the same value.
    const QJsonObject topic = QJsonDocument::fromJson(MqttBridge::alarmJson(alarms, 0)).object();
    // Text that does not parse gives an empty object, and the loop below would then pass without
    // comparing anything.
    ASSERT_FALSE(topic.isEmpty());
    // Runs over the topic's names only, so the line's JSON may carry more than the topic but not
    // less.
    for (auto it = topic.begin(); it != topic.end(); ++it)
        EXPECT_EQ(alarm.value(it.key()), it.value()) << it.key().toStdString();

    epochMs += 2000;
    ASSERT_EQ(alarms.acknowledge(0, QStringLiteral("web operate 127.0.0.1")), AlarmModel::Result::Done);
    alarm = alarmOf(0);
    EXPECT_EQ(alarm.value(u"state").toString(), QStringLiteral("ActiveAcknowledged"));
    EXPECT_TRUE(alarm.value(u"acknowledged").toBool());
    EXPECT_EQ(alarm.value(u"acknowledgedBy").toString(), QStringLiteral("web operate 127.0.0.1"));
    // The 2000 ms step shows: 20:40:00.123 has become 20:40:02.123.
    EXPECT_EQ(alarm.value(u"acknowledgedAt").toString(), QStringLiteral("2027-01-03T20:40:02.123Z"));

    ASSERT_EQ(alarms.shelve(0, 60, QStringLiteral("anna")), AlarmModel::Result::Done);
    alarm = alarmOf(0);
    EXPECT_TRUE(alarm.value(u"shelved").toBool());
    // Shelving counts from the moment of the call: 20:40:02.123 plus 60 seconds.
    EXPECT_EQ(alarm.value(u"shelvedUntil").toString(), QStringLiteral("2027-01-03T20:41:02.123Z"));
    // The acknowledgement made above is gone once the alarm is shelved, so a client cannot rely on
    // finding it there.
    EXPECT_TRUE(alarm.value(u"acknowledgedBy").isNull());
    // The panel hands the alarm model on to its lines and adds the colour and blinking that hold
    // for all of them.
    const QJsonObject panel = webjson::panel(model, false, &alarms);
    EXPECT_TRUE(panel.value(u"lines").toArray().at(0).toObject().contains(u"alarm"));
    EXPECT_EQ(panel.value(u"alarmColor").toString(), webjson::colorName(model.alarmColor()));
    EXPECT_TRUE(panel.value(u"alarmBlink").toBool());
}

TEST_F(WebAlarms, TheListHoldsTheCurrentAlarmsHighestFirstThenTheShelvedOnes)
{
    // 85 lies between Torque's limits of 80 and 100, so its priority is Low, while 120 is above
    // 100 and High. The Low one comes first in time but second in the list, so arrival does not
    // set the order.
    model.receiveValue(1, QStringLiteral("85")); // a warning, the older
    epochMs += 1000;
    model.receiveValue(0, QStringLiteral("120")); // an alarm, the newer
    QJsonObject list = webjson::alarms(model, alarms);
    EXPECT_EQ(list.value(u"unacknowledged").toInt(), 2);
    QJsonArray entries = list.value(u"alarms").toArray();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(0).toObject().value(u"caption").toString(), QStringLiteral("Speed"));
    EXPECT_EQ(entries.at(0).toObject().value(u"line").toInt(), 1);
    EXPECT_EQ(entries.at(0).toObject().value(u"priority").toString(), QStringLiteral("High"));
    EXPECT_EQ(entries.at(1).toObject().value(u"caption").toString(), QStringLiteral("Torque"));
    EXPECT_EQ(entries.at(1).toObject().value(u"priority").toString(), QStringLiteral("Low"));

    ASSERT_EQ(alarms.shelve(0, 60, QStringLiteral("anna")), AlarmModel::Result::Done);
    list = webjson::alarms(model, alarms);
    // The shelved alarm no longer counts as waiting but stays in the list. It moves behind Torque
    // although its priority was the higher one.
    EXPECT_EQ(list.value(u"unacknowledged").toInt(), 1);
    entries = list.value(u"alarms").toArray();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(0).toObject().value(u"caption").toString(), QStringLiteral("Torque"));
    EXPECT_TRUE(entries.at(1).toObject().value(u"shelved").toBool());
}

TEST_F(WebAlarms, MetricsHoldEveryLinesAlarmStateAndTheWaitingCount)
{
    // The rows are steps of one sequence, not separate cases. 120 raises the alarm (1) and
    // acknowledging makes it 2; falling to 10 then ends it (0). Raised again and back at 10
    // without an acknowledgement, it stays at 3 and still waits for one.
    struct Case
    {
        const char *value;
        bool acknowledge;
        int code;
    } const cases[] = {{"10", false, 0}, {"120", false, 1}, {"120", true, 2},
                       {"10", false, 0}, {"120", false, 1}, {"10", false, 3}};
    for (const Case &c : cases) {
        epochMs += 100; // a frame and more: each value is judged at once
        model.receiveValue(0, QString::fromLatin1(c.value));
        // The text is made straight after, with no turn of the event loop between, so anything
        // still pending has to be handled here.
        alarms.flushPending();
        if (c.acknowledge)
            alarms.acknowledge(0, QStringLiteral("anna"));
        const QString text = webmetrics::text(model, WebCounters{}, &alarms);
        EXPECT_TRUE(text.contains(
            QStringLiteral("\norvane_line_alarm_state{line=\"1\",caption=\"Speed\",unit=\"km/h\"} %1\n").arg(c.code)))
            << c.value << ' ' << c.acknowledge << '\n'
            << text.toStdString();
        // The states that wait for an acknowledgement are the odd codes 1 and 3, so the remainder
        // gives the expected count for this one line.
        EXPECT_TRUE(text.contains(QStringLiteral("\norvane_alarms_unacknowledged %1\n").arg(c.code % 2)));
    }
    // Without the alarm model the family is missing altogether, even though the line's alarm is
    // still waiting at this point.
    EXPECT_FALSE(webmetrics::text(model, WebCounters{}).contains(QLatin1String("orvane_line_alarm_state")));
}

// The Recorder section and the per-line compression.
#include "RecorderSettings.h"
#include "SampleFilter.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Each good text is parsed, written back with lineModeText() and parsed again. The modes are
// compared and not the texts, since " ALL " need not come back with its spaces and capitals.
TEST(LineModeTest, TextsReadBackAndBadOnesAreRefused)
{
    struct Case
    {
        const char16_t *text;
        // Empty when the text has to be refused.
        std::optional<LineMode> mode;
    };
    // The limits differ by kind: a deadband of 0 is allowed, an interval of 0 is not, and an
    // interval must be a whole number. "nan" is listed because number parsers commonly accept it,
    // and comparisons with it are always false.
    const Case cases[] = {
        {u"all", LineMode{}},
        {u" ALL ", LineMode{}},
        {u"deadband 0.5", LineMode{LineMode::Kind::Deadband, 0.5, 0}},
        {u"deadband 0", LineMode{LineMode::Kind::Deadband, 0, 0}},
        {u"interval 1000", LineMode{LineMode::Kind::Interval, 0, 1000}},
        {u"deadband -1", std::nullopt},
        {u"deadband nan", std::nullopt},
        {u"deadband", std::nullopt},
        {u"interval 0", std::nullopt},
        {u"interval 1.5", std::nullopt},
        {u"every 3", std::nullopt},
        {u"", std::nullopt},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(parseLineMode(text), c.mode) << text.toStdString();
        if (c.mode) {
            EXPECT_EQ(parseLineMode(lineModeText(*c.mode)), c.mode) << text.toStdString();
        }
    }
}

TEST(RecorderSettingsTest, BagRoundTripKeepsEverySetting)
{
    RecorderSettings s;
    s.enabled = true;
    s.file = QStringLiteral("runs/stand 1.sqlite");
    s.mode = {LineMode::Kind::Interval, 0, 250};
    // A line is stored as its mode, a bar and its caption, as in "deadband 5|Torque". A caption
    // with a bar of its own must survive, so only the first bar may separate the two.
    s.lines = {{QStringLiteral("Speed"), {LineMode::Kind::Deadband, 0.25, 0}},
               {QStringLiteral("A|B"), {LineMode::Kind::All, 0, 0}}};
    s.retentionHours = 48;
    s.retentionMegabytes = 512;
    // Without InfluxDB settings the section holds none of their keys.
    EXPECT_FALSE(recorderSettingsToBag(s).contains(QStringLiteral("Influx")));
    s.influx.enabled = true;
    // The fourth text contains a quote, which has to be escaped inside an XML attribute and
    // restored on reading.
    s.influx.target = {QStringLiteral("http://127.0.0.1:8086"),
                       QStringLiteral("plant"),
                       QStringLiteral("ann"),
                       QStringLiteral("p\"w d"),
                       QString(),
                       QStringLiteral("stand 3")};
    const RecorderSettings back = recorderSettingsFromBag(recorderSettingsToBag(s));
    EXPECT_EQ(back, s);
    // Captions are looked up without regard to case, and a line that is not listed gets the
    // general mode.
    EXPECT_EQ(back.modeOf(u"speed").kind, LineMode::Kind::Deadband);
    EXPECT_EQ(back.modeOf(u"a|b").kind, LineMode::Kind::All);
    EXPECT_EQ(back.modeOf(u"Other").kind, LineMode::Kind::Interval);
}

TEST(RecorderSettingsTest, BadValuesAreRefusedWithAReason)
{
    // Applies one change to default settings and validates them. The result is the reason for
    // refusal, so EXPECT_TRUE below means refused and EXPECT_FALSE means accepted.
    const auto with = [](auto change) {
        RecorderSettings s;
        change(s);
        return validateRecorderSettings(s);
    };
    EXPECT_FALSE(validateRecorderSettings(RecorderSettings{}));
    EXPECT_TRUE(with([](RecorderSettings &s) { s.retentionHours = -1; }));
    EXPECT_TRUE(with([](RecorderSettings &s) { s.retentionMegabytes = -5; }));
    EXPECT_TRUE(with([](RecorderSettings &s) { s.mode = {LineMode::Kind::Interval, 0, 0}; }));
    EXPECT_TRUE(with([](RecorderSettings &s) { s.lines = {{QString(), LineMode{}}}; }));
    EXPECT_TRUE(with([](RecorderSettings &s) { s.file = QStringLiteral("a") + QChar(0); }));
    // InfluxDB: on needs a URL of an HTTP server and a database; a measurement is a
    // name the protocol can write; no text holds a line end.
    const auto influx = [&](const char *url, const char *database, const char *measurement, bool enabled = true) {
        return with([&](RecorderSettings &s) {
            s.influx.enabled = enabled;
            s.influx.target.url = QString::fromUtf8(url);
            s.influx.target.database = QString::fromUtf8(database);
            s.influx.target.measurement = QString::fromUtf8(measurement);
        });
    };
    EXPECT_FALSE(influx("http://127.0.0.1:8086", "plant", "orvane"));
    // A path after the host is fine, and so are a space and a comma in the measurement.
    EXPECT_FALSE(influx("https://db.example/influx/", "plant", "a b,c"));
    // While InfluxDB is off, a missing URL and database are no error.
    EXPECT_FALSE(influx("", "", "orvane", false));
    EXPECT_TRUE(influx("", "plant", "orvane"));
    EXPECT_TRUE(influx("http://127.0.0.1:8086", "", "orvane"));
    EXPECT_TRUE(influx("ftp://127.0.0.1", "plant", "orvane"));
    EXPECT_TRUE(influx("127.0.0.1:8086", "plant", "orvane"));
    EXPECT_TRUE(influx("http://127.0.0.1:8086/?db=x", "plant", "orvane"));
    EXPECT_TRUE(influx("http://127.0.0.1:8086", "plant", ""));
    // In InfluxDB's line protocol a line that starts with # is a comment, so points under this
    // name would be lost.
    EXPECT_TRUE(influx("http://127.0.0.1:8086", "plant", "#comment"));
    EXPECT_TRUE(influx("http://127.0.0.1:8086", "pl\nant", "orvane"));
    // A mode that cannot be read stops the load with its text.
    const QString bag =
        QStringLiteral("<ARX name=\"Recorder\">\r\n  <NTP_TXT name=\"Mode\" value=\"sometimes\"/>\r\n</ARX>\r\n");
    // Loading throws, whereas validation returns its reason.
    EXPECT_THROW(recorderSettingsFromBag(bag), std::runtime_error);
}

TEST(RecorderSettingsTest, TheFileIsBesideTheConfigurationUnlessNamed)
{
    RecorderSettings s;
    // The suffix is added to the full file name, extension included. Without a configuration file
    // there is no place to derive, and the result is empty.
    EXPECT_EQ(s.effectiveFile(QStringLiteral("/p/panel.arx")), QStringLiteral("/p/panel.arx.rec.sqlite"));
    EXPECT_EQ(s.effectiveFile(QString()), QString());
    s.file = QStringLiteral("rec/a.sqlite");
    // A relative name counts from the configuration's folder; an absolute one is used as it
    // stands.
    EXPECT_EQ(s.effectiveFile(QStringLiteral("/p/panel.arx")), QStringLiteral("/p/rec/a.sqlite"));
    s.file = QStringLiteral("/data/b.sqlite");
    EXPECT_EQ(s.effectiveFile(QStringLiteral("/p/panel.arx")), QStringLiteral("/data/b.sqlite"));
}

// Values at (ms, text) through one filter: which it keeps.
std::vector<bool> kept(const LineMode &mode, const std::vector<std::pair<qint64, const char *>> &values)
{
    // One filter for the whole series, because each decision depends on what it kept before.
    SampleFilter filter;
    std::vector<bool> result;
    for (const auto &[ms, text] : values) {
        const QString value = QString::fromLatin1(text);
        bool ok = false;
        const double n = value.toDouble(&ok);
        // The filter takes microseconds, hence the factor 1000. A text that is no number is passed
        // without one, so that the filter can judge it by the text itself.
        result.push_back(filter.keep(mode, ms * 1000, ok ? std::optional<double>(n) : std::nullopt, value));
    }
    return result;
}

TEST(SampleFilterTest, ModesKeepWhatTheySay)
{
    const LineMode all{};
    const LineMode deadband{LineMode::Kind::Deadband, 1.0, 0};
    const LineMode interval{LineMode::Kind::Interval, 0, 100};
    EXPECT_EQ(kept(all, {{0, "1"}, {1, "1"}, {2, "1"}}), (std::vector<bool>{true, true, true}));
    // Beyond the band from the last kept value, not the last seen: a slow drift is kept too.
    EXPECT_EQ(kept(deadband, {{0, "10"}, {1, "10.6"}, {2, "11.2"}, {3, "11"}, {4, "9.9"}, {5, "x"}, {6, "x"}, {7, "y"}}),
              (std::vector<bool>{true, false, true, false, true, true, false, true}));
    // Time runs from the last kept sample: 50 and 99 come too early, 100 is exactly one interval
    // and kept, 150 is 50 after that, and 260 is 160 after it.
    EXPECT_EQ(kept(interval, {{0, "1"}, {50, "2"}, {99, "3"}, {100, "4"}, {150, "5"}, {260, "6"}}),
              (std::vector<bool>{true, false, false, true, false, true}));
    // A clock set back starts a new interval.
    EXPECT_EQ(kept(interval, {{1000, "1"}, {10, "2"}, {20, "3"}}), (std::vector<bool>{true, true, false}));
}

} // namespace

// The lines' limits in the configuration file: read into the panel model and
// written back in the same form, absent from files that never had them, and a
// line whose limits cannot be used loads with them off, once reported, and keeps
// the file from the close-time save.
#include "FormsFixture.h"

#include "ArxXInifile.h"
#include "PanelConfig.h"
#include "TUpDown.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLocale>

namespace {

PanelConfig threeLines()
{
    return PanelConfig()
        .lines(3)
        .confirmClose(false)
        .autoSave(true)
        .caption(QStringLiteral("Speed"), QStringLiteral("km/h"))
        .caption(QStringLiteral("Temp"), QStringLiteral("C"))
        .caption(QStringLiteral("Level"), QStringLiteral("%"));
}

// As the program writes it: every setting of line 1, the trend alone on line 3.
const QByteArray EverySetting = "  <ARX name=\"LineLimits\">\r\n"
                                "    <NTP_INT name=\"WarningColor\" value=\"65535\"/>\r\n"
                                "    <NTP_INT name=\"AlarmColor\" value=\"16711935\"/>\r\n"
                                "    <ARX name=\"Line1\">\r\n"
                                "      <NTP_TXT name=\"LowAlarm\" value=\"-10.5\"/>\r\n"
                                "      <NTP_TXT name=\"LowWarning\" value=\"0\"/>\r\n"
                                "      <NTP_TXT name=\"HighWarning\" value=\"80\"/>\r\n"
                                "      <NTP_TXT name=\"HighAlarm\" value=\"1e+20\"/>\r\n"
                                "      <NTP_TXT name=\"Deadband\" value=\"0.25\"/>\r\n"
                                "      <NTP_INT name=\"StaleSeconds\" value=\"5\"/>\r\n"
                                "      <NTP_INT name=\"TrendSeconds\" value=\"120\"/>\r\n"
                                "      <NTP_TXT name=\"AlarmPacket\" value=\"Alarm;Line=%caption%;State=%state%\"/>\r\n"
                                "    </ARX>\r\n"
                                "    <ARX name=\"Line3\">\r\n"
                                "      <NTP_INT name=\"TrendSeconds\" value=\"30\"/>\r\n"
                                "    </ARX>\r\n"
                                "  </ARX>\r\n";

// Each test loads a file with startWith(), looks at the model it gave and then at the bytes a save
// or a close leaves, all under a German default locale.
class LineLimitsFile : public FormsFixture
{
protected:
    // The locale changes before a test calls startWith(), so both reading and writing meet it: a
    // writer that used the default locale would give 0,25 for the Deadband of 0.25 and fail the
    // byte comparison.
    void SetUp() override
    {
        FormsFixture::SetUp();
        // Files hold "." whatever the locale; a comma locale shows that.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    // The default locale belongs to the whole process, so it must go back or later tests would run
    // in German too. The base goes first and so still runs under the test's locale.
    void TearDown() override
    {
        FormsFixture::TearDown();
        QLocale::setDefault(FSaved);
    }

    // Fetched anew at each call, because a test may destroy the forms and build others. It needs
    // startWith() to have run.
    PanelModel &model() const { return *frmConfiguration->FPanel; }

private:
    // A QLocale built without arguments copies the default of that moment; as a member it is built
    // before SetUp() runs, so it holds the locale to return to.
    QLocale FSaved;
};

TEST_F(LineLimitsFile, EverySettingIsReadAndWrittenBackInTheSameForm)
{
    startWith(threeLines().section(EverySetting).toArx());
    EXPECT_TRUE(shown.isEmpty());
    const LineLimits &l = model().limits(0);
    EXPECT_EQ(l.LowAlarm, -10.5);
    // Zero is a limit like any other: a save that took 0 for unset and left it out would fail the
    // search for EverySetting below.
    EXPECT_EQ(l.LowWarning, 0.0);
    EXPECT_EQ(l.HighWarning, 80.0);
    EXPECT_EQ(l.HighAlarm, 1e20);
    EXPECT_EQ(l.Deadband, 0.25);
    EXPECT_EQ(l.StaleSeconds, 5);
    EXPECT_EQ(l.TrendSeconds, 120);
    EXPECT_EQ(l.AlarmPacket, QStringLiteral("Alarm;Line=%caption%;State=%state%"));
    // Indexes count from 0 and sections from 1: limits(1) is Line2, which EverySetting leaves out,
    // and limits(2) is Line3, which has the trend alone.
    EXPECT_TRUE(model().limits(1).isOff());
    EXPECT_EQ(model().limits(2).TrendSeconds, 30);
    EXPECT_EQ(model().warningColor(), 65535);
    EXPECT_EQ(model().alarmColor(), 16711935);

    const QByteArray saved = saveNow();
    // The section is looked for as one run of bytes, so the order of the keys, the indents, the
    // CRLF ends and number forms such as 1e+20 all count. A section written for Line2 would stand
    // between Line1 and Line3 and break the match.
    EXPECT_TRUE(saved.contains(EverySetting)) << saved.toStdString();
    // Read again, it writes the same bytes.
    DestroyForms();
    startWith(saved);
    EXPECT_EQ(saveNow(), saved);
}

TEST_F(LineLimitsFile, AFileWithoutThemLoadsWithEverythingOffAndSavesWithoutThem)
{
    startWith(threeLines().toArx());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(model().limits(i).isOff());
    EXPECT_EQ(model().warningColor(), PanelModel::DefaultWarningColor);
    // The search is for the section's name, so colours at their defaults must not bring it into
    // the file either.
    EXPECT_FALSE(saveNow().contains("LineLimits"));

    // Turned on and off again, the panel saves as before.
    LineLimits on;
    on.TrendSeconds = 10;
    model().setLimits(1, on);
    EXPECT_TRUE(saveNow().contains("<ARX name=\"Line2\">"));
    // A default LineLimits is the off state. Clearing the one line that had a setting must take
    // the enclosing section away as well, not leave an empty one.
    model().setLimits(1, LineLimits());
    EXPECT_FALSE(saveNow().contains("LineLimits"));
}

TEST_F(LineLimitsFile, SettingsThisVersionDoesNotKnowAreWrittenBackAsRead)
{
    // A newer version's keys beside the known ones, at every level of the section.
    const QByteArray newer = "  <ARX name=\"LineLimits\">\r\n"
                             "    <NTP_TXT name=\"Theme\" value=\"dark\"/>\r\n"
                             "    <ARX name=\"Line1\">\r\n"
                             "      <NTP_TXT name=\"HighAlarm\" value=\"90\"/>\r\n"
                             "      <NTP_INT name=\"Hysteresis\" value=\"3\"/>\r\n"
                             "    </ARX>\r\n"
                             "    <ARX name=\"Line2\">\r\n"
                             "      <NTP_TXT name=\"Unit\" value=\"bar\"/>\r\n"
                             "    </ARX>\r\n"
                             "    <ARX name=\"Shared\">\r\n"
                             "      <NTP_INT name=\"Count\" value=\"2\"/>\r\n"
                             "    </ARX>\r\n"
                             "  </ARX>\r\n";
    startWith(threeLines().section(newer).toArx());
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(model().limits(0).HighAlarm, 90.0);

    // The texts cover three places: a key directly in LineLimits, keys inside Line1 and Line2, and
    // a section that is no line at all, with its content. Each is searched by itself, so their
    // order and place are not checked.
    const auto keepsTheUnknown = [](const QByteArray &saved) {
        for (const char *kept : {"<NTP_TXT name=\"Theme\" value=\"dark\"/>",
                                 "<NTP_INT name=\"Hysteresis\" value=\"3\"/>", "<NTP_TXT name=\"Unit\" value=\"bar\"/>",
                                 "<ARX name=\"Shared\">", "<NTP_INT name=\"Count\" value=\"2\"/>"})
            EXPECT_TRUE(saved.contains(kept)) << kept << "\n" << saved.toStdString();
    };
    const QByteArray saved = saveNow();
    keepsTheUnknown(saved);
    EXPECT_TRUE(saved.contains("<NTP_TXT name=\"HighAlarm\" value=\"90\"/>"));

    // A limit the user clears stays cleared; what this version does not know stays.
    model().setLimits(0, LineLimits());
    // Line1 has no known setting left, yet its section has to stay for Hysteresis. HighAlarm stood
    // in that section alone, so one search of the whole file shows that it is gone.
    const QByteArray cleared = saveNow();
    keepsTheUnknown(cleared);
    EXPECT_FALSE(cleared.contains("HighAlarm")) << cleared.toStdString();
}

// Each line fails in its own way: a text that is no number, a low warning of 90 above the high one
// of 80, and a deadband below zero.
TEST_F(LineLimitsFile, UnusableLimitsTurnTheirLineOffWithOneMessageAndKeepTheFile)
{
    const QByteArray bytes = threeLines()
                                 .section("  <ARX name=\"LineLimits\">\r\n"
                                          "    <ARX name=\"Line1\">\r\n"
                                          "      <NTP_TXT name=\"HighWarning\" value=\"eighty\"/>\r\n"
                                          "      <NTP_INT name=\"TrendSeconds\" value=\"60\"/>\r\n"
                                          "    </ARX>\r\n"
                                          "    <ARX name=\"Line2\">\r\n"
                                          "      <NTP_TXT name=\"LowWarning\" value=\"90\"/>\r\n"
                                          "      <NTP_TXT name=\"HighWarning\" value=\"80\"/>\r\n"
                                          "    </ARX>\r\n"
                                          "    <ARX name=\"Line3\">\r\n"
                                          "      <NTP_TXT name=\"HighAlarm\" value=\"5\"/>\r\n"
                                          "      <NTP_TXT name=\"Deadband\" value=\"-1\"/>\r\n"
                                          "    </ARX>\r\n"
                                          "  </ARX>\r\n")
                                 .toArx();
    startWith(bytes);
    ASSERT_EQ(shown.size(), 1);
    const QString text = shown[0].request.text;
    EXPECT_TRUE(text.contains(QStringLiteral("line 1 (Speed)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("eighty")));
    EXPECT_TRUE(text.contains(QStringLiteral("line 2 (Temp)")));
    EXPECT_TRUE(text.contains(QStringLiteral("line 3 (Level)")));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(model().limits(i).isOff());
    EXPECT_TRUE(frmMain->document().rejected());

    // The model now has these lines off, so a save here could lose the very text the user has to
    // correct.
    frmMain->close();
    EXPECT_EQ(panelBytes(), bytes);
}

// Sections that name no line of the panel (Line0, a line past the count) are
// named in one message and keep the file from the close; a save the user asks
// for writes them back as read, while the limits of a line the user removes go.
TEST_F(LineLimitsFile, SectionsOfNoLineAreNamedAndWrittenBackAsRead)
{
    const QByteArray line0 = "    <ARX name=\"Line0\">\r\n"
                             "      <NTP_TXT name=\"HighAlarm\" value=\"7\"/>\r\n"
                             "    </ARX>\r\n";
    const QByteArray line9999 = "    <ARX name=\"Line9999\">\r\n"
                                "      <NTP_TXT name=\"LowAlarm\" value=\"1\"/>\r\n"
                                "      <NTP_INT name=\"TrendSeconds\" value=\"60\"/>\r\n"
                                "    </ARX>\r\n";
    const QByteArray bytes = threeLines()
                                 .section("  <ARX name=\"LineLimits\">\r\n" + line0
                                          + "    <ARX name=\"Line2\">\r\n"
                                            "      <NTP_TXT name=\"HighAlarm\" value=\"90\"/>\r\n"
                                            "    </ARX>\r\n"
                                            "    <ARX name=\"Line3\">\r\n"
                                            "      <NTP_INT name=\"StaleSeconds\" value=\"4\"/>\r\n"
                                            "    </ARX>\r\n"
                                          + line9999 + "  </ARX>\r\n")
                                 .toArx();
    startWith(bytes);
    ASSERT_EQ(shown.size(), 1);
    const QString text = shown[0].request.text;
    EXPECT_TRUE(text.contains(QStringLiteral("LineLimits sections Line0 and Line9999 name no line of the panel "
                                             "(Line1 to Line3); their limits are not used")))
        << text.toStdString();
    EXPECT_EQ(model().limits(1).HighAlarm, 90.0);
    EXPECT_EQ(model().limits(2).StaleSeconds, 4);
    EXPECT_TRUE(frmMain->document().rejected());
    frmMain->close();
    EXPECT_EQ(panelBytes(), bytes);

    // The second half starts afresh from the same bytes and goes the other way, by a save that is
    // asked for.
    DestroyForms();
    startWith(bytes);
    frmConfiguration->NoOfLinesUpDown->setPosition(2);
    frmConfiguration->NoOfLinesUpDown->stepBy(0);
    // Line3 is judged below as a removed line, so the count must really have gone from 3 to 2
    // first.
    ASSERT_EQ(frmMain->LineCount(), 2);
    const QByteArray saved = saveNow();
    EXPECT_TRUE(saved.contains(line0)) << saved.toStdString();
    EXPECT_TRUE(saved.contains(line9999)) << saved.toStdString();
    EXPECT_TRUE(saved.contains("<NTP_TXT name=\"HighAlarm\" value=\"90\"/>"));
    // With two lines left, Line3 and Line9999 are both past the count. The difference is that
    // Line3 was a line when the file was read, so its limits go with it, while Line9999 was none
    // and stays.
    EXPECT_FALSE(saved.contains("Line3")) << saved.toStdString();
}

} // namespace

// The session alone applies a configuration file to the model and builds it
// again: what the headless panel does, with no window to take anything from.
#include "AlarmModel.h"
#include "AlarmsSection.h"
#include "ConfigurationDocument.h"
#include "PanelModel.h"
#include "PanelSession.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

QString demoText()
{
    QFile f(QStringLiteral(ORVANE_SOURCE_DIR "/examples/demo.arx"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

struct Applied
{
    PanelSession session;
    PanelSession::Problems problems;
    // The store as read, before anything was applied.
    QString read;

    explicit Applied(const QString &text)
    {
        session.document().store().SetArxXml(text);
        read = session.document().store().GetXml();
        session.document().applySections();
        problems = session.applyConfiguration();
    }

    QString rebuilt()
    {
        session.document().build(session.collectSettings());
        return session.document().store().GetXml();
    }
};

TEST(SessionApply, TheDemoPanelAppliesToTheModelAndBuildsAsItWasWritten)
{
    const QString demo = demoText();
    ASSERT_FALSE(demo.isEmpty());
    Applied a(demo);
    EXPECT_TRUE(a.problems.isEmpty());
    const PanelModel &model = a.session.model();
    EXPECT_EQ(model.title(), QStringLiteral("Test stand 3"));
    EXPECT_TRUE(model.titleShown());
    EXPECT_EQ(model.lineCount(), 4);
    EXPECT_EQ(model.buttonCount(), 3);
    for (int i = 0; i < model.lineCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(model.line(i).Exists);
        EXPECT_FALSE(model.line(i).Caption.isEmpty());
    }
    EXPECT_EQ(model.findLine(QStringLiteral("speed")), std::optional<int>(0));
    // The file is as the program writes it: rebuilt, the same text.
    EXPECT_EQ(a.rebuilt(), a.read);
}

// A line's own section gives what only the line has (its tag name, kept) and what
// it starts with; what every line takes from the panel is the panel's when saved.
TEST(SessionApply, ALinesOwnSectionIsReadIntoTheModelAndSavedFromIt)
{
    QString demo = demoText();
    const QString tag = QStringLiteral("<NTP_TXT name=\"TagName\" value=\"");
    const qsizetype at = demo.indexOf(tag);
    ASSERT_GE(at, 0);
    demo.insert(at + tag.size(), QStringLiteral("speed-tag"));
    Applied a(demo);
    EXPECT_EQ(a.session.model().lineConfig(0).TagName, QStringLiteral("speed-tag"));
    EXPECT_TRUE(a.rebuilt().contains(QStringLiteral("value=\"speed-tag\"")));
    a.session.model().setLinesFont({QStringLiteral("DejaVu Serif"), 21, 0});
    EXPECT_EQ(a.session.model().lineConfig(0).FontName, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(a.session.model().lineConfig(3).FontSize, 21);
}

TEST(SessionApply, ALineSectionThatCannotBeUsedIsReportedAndKeepsTheFileFromTheSave)
{
    QString demo = demoText();
    demo.replace(QStringLiteral("<NTP_INT name=\"FontSize\" value=\"15\"/>"),
                 QStringLiteral("<NTP_TXT name=\"FontSize\" value=\"big\"/>"));
    Applied a(demo);
    ASSERT_FALSE(a.problems.lines.isEmpty());
    EXPECT_TRUE(a.problems.lines.first().contains(QStringLiteral("Numira1"))) << a.problems.lines.first().toStdString();
    const QStringList texts = a.session.refuseProblems(a.problems);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(a.session.document().rejected());
    // The line is there all the same, with the defaults.
    EXPECT_TRUE(a.session.model().line(0).Exists);
}

// The alarms' own section: read into the alarm model, written back as read with
// what this version does not know; a value it cannot use is a problem.
TEST(SessionApply, TheAlarmsSectionIsReadIntoTheAlarmModelAndSavedAsItWasWritten)
{
    const QString section = QStringLiteral("  <ARX name=\"Alarms\">\r\n"
                                           "    <NTP_INT name=\"HistorySize\" value=\"50\"/>\r\n"
                                           "    <NTP_BOOL name=\"Blink\" value=\"false\"/>\r\n"
                                           "    <NTP_BOOL name=\"Notify\" value=\"true\"/>\r\n"
                                           "    <ARX name=\"Line2\">\r\n"
                                           "      <NTP_BOOL name=\"WarningsAlarm\" value=\"false\"/>\r\n"
                                           "      <NTP_TXT name=\"FromANewerVersion\" value=\"kept\"/>\r\n"
                                           "    </ARX>\r\n"
                                           "  </ARX>\r\n");
    QString demo = demoText();
    const qsizetype end = demo.lastIndexOf(QStringLiteral("</ARX>"));
    ASSERT_GT(end, 0);
    Applied a(QString(demo).insert(end, section));
    EXPECT_TRUE(a.problems.isEmpty());
    const AlarmModel &alarms = a.session.alarms();
    EXPECT_EQ(alarms.history().maxEntries(), 50);
    EXPECT_FALSE(alarms.blink());
    EXPECT_TRUE(alarms.notify());
    EXPECT_TRUE(alarms.warningsAlarm(0));
    EXPECT_FALSE(alarms.warningsAlarm(1));
    EXPECT_EQ(a.rebuilt(), a.read);

    QString bad = section;
    bad.replace(QStringLiteral("value=\"50\""), QStringLiteral("value=\"0\""));
    Applied b(QString(demo).insert(end, bad));
    ASSERT_EQ(b.problems.limits.size(), 1);
    EXPECT_TRUE(b.problems.limits.first().contains(QStringLiteral("HistorySize")));
    EXPECT_EQ(b.session.alarms().history().maxEntries(), AlarmHistory::DefaultEntries);

    // A panel whose options are back at their defaults writes no section.
    Applied c(QString(demo).insert(end, QStringLiteral("  <ARX name=\"Alarms\">\r\n"
                                                       "    <NTP_BOOL name=\"Notify\" value=\"true\"/>\r\n"
                                                       "  </ARX>\r\n")));
    ASSERT_TRUE(c.session.alarms().notify());
    c.session.alarms().setNotify(false);
    EXPECT_EQ(AlarmsSectionXml(c.session.alarms(), c.session.model()), QString());
}

// Unacknowledged alarms go to <file>.alarms and come back in the next session
// that applies the same file; none left, the file goes.
TEST(SessionApply, UnacknowledgedAlarmsAreKeptBesideTheFileAndReadBack)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("demo.arx"));
    const auto withLimits = [](PanelSession &session) {
        LineLimits limits;
        limits.HighAlarm = 90;
        session.model().setLimits(0, limits);
    };
    {
        Applied a(demoText());
        a.session.document().setFileName(file);
        withLimits(a.session);
        a.session.model().receiveValue(0, QStringLiteral("95"));
        ASSERT_EQ(a.session.alarms().unacknowledgedCount(), 1);
        EXPECT_TRUE(a.session.saveAlarms());
        EXPECT_TRUE(QFile::exists(a.session.alarmsFileName()));
    }
    PanelSession next;
    next.document().setFileName(file);
    next.document().store().SetArxXml(demoText());
    next.document().applySections();
    next.applyConfiguration();
    EXPECT_EQ(next.alarms().line(0).State, AlarmState::ActiveUnacknowledged);
    next.alarms().acknowledgeAll(QStringLiteral("anna"));
    EXPECT_TRUE(next.saveAlarms());
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".alarms")));

    // A folder that cannot be written: false, and the old file stays whole.
    PanelSession nowhere;
    nowhere.document().setFileName(dir.filePath(QStringLiteral("no/such/folder/demo.arx")));
    nowhere.model().setLineCount(1);
    nowhere.model().setLine(0, {QStringLiteral("Speed"), QString(), QStringLiteral("%.1f"), QString(), clNone, true});
    withLimits(nowhere);
    nowhere.model().receiveValue(0, QStringLiteral("95"));
    EXPECT_FALSE(nowhere.saveAlarms());
}

} // namespace

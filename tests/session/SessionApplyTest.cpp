// The session alone applies a configuration file to the model and builds it
// again: what the headless panel does, with no window to take anything from.
#include "ConfigurationDocument.h"
#include "PanelModel.h"
#include "PanelSession.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>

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

} // namespace

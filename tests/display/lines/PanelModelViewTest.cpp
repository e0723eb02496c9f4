// The panel model against the screen: at every step each value line shows what
// the model holds for it, whichever side the change came from.
#include "LinesFixture.h"

#include "PanelModel.h"
#include "TfrmConfiguration.h"

#include <QCheckBox>

namespace {

class PanelModelView : public LinesFixture
{
protected:
    static PanelModel &model() { return *dialog()->FPanel; }

    static void expectModelMatchesScreen(const char *step)
    {
        SCOPED_TRACE(step);
        ASSERT_EQ(model().lineCount(), frmMain->LineCount);
        for (int i = 0; i < frmMain->LineCount; ++i) {
            const TNumira *nx = frmMain->LinePanels[i]->NX;
            const PanelLine &l = model().line(i);
            EXPECT_TRUE(l.Exists) << i;
            EXPECT_EQ(l.Caption, nx->CaptionString()) << i;
            EXPECT_EQ(l.Dimension, nx->Dimension()) << i;
            EXPECT_EQ(l.Format, nx->FormatString()) << i;
            EXPECT_EQ(l.Text, nx->strValue()) << i;
            EXPECT_EQ(l.TagColor, nx->TagColor()) << i;
        }
    }
};

TEST_F(PanelModelView, EachLineShowsWhatTheModelHolds)
{
    expectModelMatchesScreen("defaults");
    editCaptions({{QStringLiteral("Speed"), QStringLiteral("km/h")}, {QStringLiteral("Level"), QStringLiteral("m")}});
    expectModelMatchesScreen("captions edited");
    editFormat(QStringLiteral("Speed"), QStringLiteral("%.1f"));
    expectModelMatchesScreen("format edited");

    // From the model to the line.
    model().setText(0, QStringLiteral("12.5"));
    model().setTagColor(1, clRed);
    EXPECT_EQ(line(1)->strValue(), QStringLiteral("12.5"));
    EXPECT_EQ(line(2)->TagColor(), clRed);
    expectModelMatchesScreen("model changed");

    // From the line to the model: its own configuration applied to it.
    line(2)->setConfigXML(QStringLiteral(
        "<ARX name=\"Numira\"><NTP_TXT name=\"CaptionString\" value=\"Depth\"/>"
        "<NTP_TXT name=\"FormatString\" value=\"%.3f\"/></ARX>"));
    expectModelMatchesScreen("line configured");
    EXPECT_EQ(model().findLine(QStringLiteral("depth")), std::optional<int>(1));

    setLineCount(5);
    expectModelMatchesScreen("more lines");
    setLineCount(2);
    expectModelMatchesScreen("fewer lines");
}

TEST_F(PanelModelView, TheAnswerOptionsAreTheirCheckBoxes)
{
    for (const bool on : {true, false}) {
        dialog()->SendSetValueOKCheckBox->setChecked(on);
        dialog()->SendUnknownCmdCheckBox->setChecked(!on);
        EXPECT_EQ(model().sendSetValueOK(), on);
        EXPECT_EQ(model().sendUnknownCommand(), !on);
        model().setSendSetValueOK(!on);
        model().setSendUnknownCommand(on);
        EXPECT_EQ(dialog()->SendSetValueOKCheckBox->isChecked(), !on);
        EXPECT_EQ(dialog()->SendUnknownCmdCheckBox->isChecked(), on);
    }
}

TEST_F(PanelModelView, ALineRenamedAndRenamedBackShowsItsRememberedValue)
{
    editCaptions({{QStringLiteral("Speed"), QString()}});
    model().setText(0, QStringLiteral("7"));
    replaceCaptions({{QStringLiteral("Flow"), QString()}});
    EXPECT_EQ(line(1)->strValue(), QStringLiteral("-"));
    replaceCaptions({{QStringLiteral("SPEED"), QString()}});
    // The value comes back, through the caption's default format.
    EXPECT_EQ(line(1)->strValue(), QStringLiteral("  7.00"));
    expectModelMatchesScreen("renamed back");
}

TEST_F(PanelModelView, LinesGoneWithTheirWidgetsAreNotFound)
{
    editCaptions({{QStringLiteral("Speed"), QString()}});
    ASSERT_TRUE(model().findLine(QStringLiteral("Speed")));
    delete frmMain->LinePanels[0];
    frmMain->LinePanels[0] = nullptr;
    EXPECT_FALSE(model().line(0).Exists);
    EXPECT_EQ(model().findLine(QStringLiteral("Speed")), std::nullopt);
}

} // namespace

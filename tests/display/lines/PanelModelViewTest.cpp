// The panel model against the screen: at every step each value line, the title
// and each command button show what the model holds, whichever side the change
// came from.
#include "LinesFixture.h"

#include "PanelConfig.h"
#include "PanelModel.h"
#include "TCommandButton.h"
#include "TfrmConfiguration.h"
#include "WindowOptions.h"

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

    static void expectTitleAndButtonsMatchModel(const char *step)
    {
        SCOPED_TRACE(step);
        EXPECT_EQ(frmMain->TitleLabel->text(), model().title());
        EXPECT_EQ(frmMain->TitleLabel->isVisibleTo(frmMain), model().titleShown());
        EXPECT_EQ(WindowOptions::title(frmMain), model().windowTitle());
        ASSERT_EQ(model().buttonCount(), frmMain->ButtonCount);
        for (int i = 0; i < frmMain->ButtonCount; ++i) {
            const TCommandButton *button = frmMain->CommandButtons[i];
            ASSERT_NE(button, nullptr) << i;
            EXPECT_EQ(button->text(), model().button(i).Caption) << i;
            EXPECT_EQ(button->Command, model().button(i).Command) << i;
        }
    }
};

TEST_F(PanelModelView, TitleAndButtonsShowWhatTheModelHolds)
{
    TfrmConfiguration *d = dialog();
    d->TitleEdit->setText(QStringLiteral("Kiln 3 \u00b0C"));
    d->EnableTitleCheckBox->setChecked(false);
    d->WindowTitleEdit->setText(QStringLiteral("  Kiln <3> "));
    d->ButtonsTabulon->setConfigXML(
        gridText({{QStringLiteral("Start"), QStringLiteral("SetValue;Run=1")}, {QStringLiteral("Stop"), QString()}}));
    Q_EMIT d->ButtonsTabulon->OnItemChange();
    EXPECT_EQ(model().title(), QStringLiteral("Kiln 3 \u00b0C"));
    EXPECT_FALSE(model().titleShown());
    EXPECT_EQ(model().windowTitle(), QStringLiteral("  Kiln <3> "));
    EXPECT_EQ(model().button(0), (PanelButton{QStringLiteral("Start"), QStringLiteral("SetValue;Run=1")}));
    EXPECT_EQ(model().button(1).Caption, QStringLiteral("Stop"));
    expectTitleAndButtonsMatchModel("dialog edited");

    // Fewer buttons, then more again: the new one starts blank.
    press(d->NoOfButtonsUpDown, -2);
    expectTitleAndButtonsMatchModel("fewer buttons");
    press(d->NoOfButtonsUpDown, 3);
    EXPECT_EQ(model().button(2), PanelButton());
    expectTitleAndButtonsMatchModel("more buttons");

    ASSERT_TRUE(PanelConfig()
                    .title(QStringLiteral("Line & more"))
                    .text(QStringLiteral("WindowTitle"), QStringLiteral("Main hall"))
                    .flag(QStringLiteral("EnableTitle"), true)
                    .number(QStringLiteral("NoOfButtons"), 2)
                    .button(QStringLiteral("Go"), QStringLiteral("SetValue;Go=1"))
                    .writeTo(panelFile()));
    TfrmMain *m = mainWindow();
    m->LoadConfigurationFile();
    m->ApplyComponentConfigurations();
    m->ApplyConfiguration();
    EXPECT_EQ(model().title(), QStringLiteral("Line & more"));
    EXPECT_TRUE(model().titleShown());
    EXPECT_EQ(model().windowTitle(), QStringLiteral("Main hall"));
    ASSERT_EQ(model().buttonCount(), 2);
    EXPECT_EQ(model().button(0), (PanelButton{QStringLiteral("Go"), QStringLiteral("SetValue;Go=1")}));
    EXPECT_EQ(model().button(1), PanelButton());
    expectTitleAndButtonsMatchModel("configuration applied");
}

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

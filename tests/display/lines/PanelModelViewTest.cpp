// The panel model against the screen: at every step each value line, the title
// and each command button show what the model holds, fonts and colours included,
// whichever side the change came from.
#include "LinesFixture.h"

#include "FontText.h"

#include "PanelConfig.h"
#include "PanelModel.h"
#include "TColor.h"
#include "TCommandButton.h"
#include "TNumiraPanel.h"
#include "TPanel.h"
#include "TfrmConfiguration.h"
#include "WindowOptions.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace {

class PanelModelView : public LinesFixture
{
protected:
    PanelModel &model() const { return *dialog()->FPanel; }

    void expectModelMatchesScreen(const char *step) const
    {
        SCOPED_TRACE(step);
        // Stops before the loop when the counts differ, since the loop uses the widget count to
        // index the model.
        ASSERT_EQ(model().lineCount(), frmMain->LineCount());
        for (int i = 0; i < frmMain->LineCount(); ++i) {
            const TNumira *nx = frmMain->LinePanels()[i]->NX;
            const PanelLine &l = model().line(i);
            EXPECT_TRUE(l.Exists) << i;
            EXPECT_EQ(l.Caption, nx->CaptionString()) << i;
            EXPECT_EQ(l.Dimension, nx->Dimension()) << i;
            EXPECT_EQ(l.Format, nx->FormatString()) << i;
            EXPECT_EQ(l.Text, nx->strValue()) << i;
            EXPECT_EQ(l.TagColor, nx->TagColor()) << i;
        }
    }

    // The font a widget asked for and the colour its palette gives the text: what
    // it draws with, whatever fonts the machine has.
    static void expectFont(const QWidget *w, const PanelFont &f, QPalette::ColorRole textRole)
    {
        EXPECT_EQ(w->font().family(), f.Name);
        EXPECT_EQ(w->font().pointSize(), f.Size);
        EXPECT_EQ(w->palette().color(textRole), ColorToQColor(f.Color));
    }

    void expectAppearanceMatchesModel(const char *step) const
    {
        SCOPED_TRACE(step);
        const TfrmConfiguration *d = dialog();
        const QColor background = ColorToQColor(model().backgroundColor());
        expectFont(frmMain->TitleLabel, model().titleFont(), QPalette::WindowText);
        EXPECT_EQ(frmMain->TitleLabel->palette().color(QPalette::Window), background);
        expectFont(frmMain->MainPanel, model().linesFont(), QPalette::WindowText);
        // These panels carry no font check of their own here; only the window role of their
        // palettes has to follow the model's background.
        for (const TPanel *panel : {frmMain->MargAboveTitlePanel, frmMain->MainPanel, frmMain->ButtonsPanel})
            EXPECT_EQ(panel->palette().color(QPalette::Window), background) << panel->objectName().toStdString();
        for (int i = 0; i < frmMain->LineCount(); ++i) {
            const TNumira *nx = frmMain->LinePanels()[i]->NX;
            EXPECT_EQ(nx->FontName(), model().linesFont().Name) << i;
            EXPECT_EQ(nx->FontSize(), model().linesFont().Size) << i;
            EXPECT_EQ(nx->FontColor(), model().linesFont().Color) << i;
            EXPECT_EQ(nx->BackgroundColor(), model().backgroundColor()) << i;
        }
        for (int i = 0; i < frmMain->FButtons->count(); ++i) {
            // expectFont adds no index to its messages, so the trace names the button that failed.
            SCOPED_TRACE(i);
            expectFont(frmMain->FButtons->buttons()[i], model().buttonFont(), QPalette::ButtonText);
        }
        // Builds the expected edit text with FontText from the model's values, so the three font
        // edits are held to the model and not to the widgets checked above. Inside this function
        // the name hides the fixture's list of shown message boxes.
        const auto shown = [](const PanelFont &f) { return FontText(f.Name, f.Size, f.Color); };
        EXPECT_EQ(d->TitleFontEdit->text(), shown(model().titleFont()));
        EXPECT_EQ(d->LinesFontEdit->text(), shown(model().linesFont()));
        EXPECT_EQ(d->ButtonFontsEdit->text(), shown(model().buttonFont()));
    }

    void expectTitleAndButtonsMatchModel(const char *step) const
    {
        SCOPED_TRACE(step);
        EXPECT_EQ(frmMain->TitleLabel->text(), model().title());
        // The fixture leaves the main window hidden, where isVisible() would be false whatever the
        // label's own state. isVisibleTo() tells whether the label would appear once the window is
        // shown.
        EXPECT_EQ(frmMain->TitleLabel->isVisibleTo(frmMain), model().titleShown());
        EXPECT_EQ(WindowOptions::title(frmMain), model().windowTitle());
        ASSERT_EQ(model().buttonCount(), frmMain->FButtons->count());
        for (int i = 0; i < frmMain->FButtons->count(); ++i) {
            const TCommandButton *button = frmMain->FButtons->buttons()[i];
            // The pointer is checked before the next lines read through it; a null one ends the
            // helper.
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
    // The outer spaces and angle brackets must reach the model unchanged; trimming or escaping on
    // the way would fail the comparison below.
    d->WindowTitleEdit->setText(QStringLiteral("  Kiln <3> "));
    d->ButtonsTabulon->setConfigXML(
        gridText({{QStringLiteral("Start"), QStringLiteral("SetValue;Run=1")}, {QStringLiteral("Stop"), QString()}}));
    // The grid's content was set from code, so its change signal is emitted by hand, as the
    // fixture does for the captions grid after replacing its rows.
    Q_EMIT d->ButtonsTabulon->OnItemChange();
    EXPECT_EQ(model().title(), QStringLiteral("Kiln 3 \u00b0C"));
    EXPECT_FALSE(model().titleShown());
    EXPECT_EQ(model().windowTitle(), QStringLiteral("  Kiln <3> "));
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(model().button(0), (PanelButton{QStringLiteral("Start"), QStringLiteral("SetValue;Run=1")}));
    EXPECT_EQ(model().button(1).Caption, QStringLiteral("Stop"));
    expectTitleAndButtonsMatchModel("dialog edited");

    // Fewer buttons, then more again: the new one starts blank.
    press(d->NoOfButtonsUpDown, -2);
    expectTitleAndButtonsMatchModel("fewer buttons");
    press(d->NoOfButtonsUpDown, 3);
    // Only indexes 0 and 1 were given a row above, so index 2 has to equal a default PanelButton.
    EXPECT_EQ(model().button(2), PanelButton());
    expectTitleAndButtonsMatchModel("more buttons");

    // The file asks for two buttons but describes one. Index 1 must therefore come out blank and
    // keep nothing from the buttons that stood there before.
    ASSERT_TRUE(PanelConfig()
                    .title(QStringLiteral("Line & more"))
                    .text(QStringLiteral("WindowTitle"), QStringLiteral("Main hall"))
                    .flag(QStringLiteral("EnableTitle"), true)
                    .number(QStringLiteral("NoOfButtons"), 2)
                    .button(QStringLiteral("Go"), QStringLiteral("SetValue;Go=1"))
                    .writeTo(panelFile()));
    TfrmMain *m = mainWindow();
    // Loading comes before applying because ApplyConfiguration works from the document's store,
    // not from the file; the layout tests change the store and call it without any load.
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

TEST_F(PanelModelView, FontsAndBackgroundShowWhatTheModelHolds)
{
    TfrmConfiguration *d = dialog();
    // The three fonts differ from one another in name, size and colour, so a value that reaches
    // the wrong role shows up in whichever part was mixed up.
    const PanelFont title{QStringLiteral("DejaVu Serif"), 20, 0x0000D0FF};
    const PanelFont lines{QStringLiteral("DejaVu Sans Mono"), 14, 0x00FFFFFF};
    const PanelFont buttons{QStringLiteral("Courier"), 9, 0x00008000};
    d->SetTitleFont(title.Name, title.Size, title.Color);
    d->SetLinesFont(lines.Name, lines.Size, lines.Color);
    d->SetButtonFont(buttons.Name, buttons.Size, buttons.Color);
    d->SetBackgroundColor(0x00503010);
    EXPECT_EQ(model().titleFont(), title);
    EXPECT_EQ(model().linesFont(), lines);
    EXPECT_EQ(model().buttonFont(), buttons);
    EXPECT_EQ(model().backgroundColor(), 0x00503010);
    expectAppearanceMatchesModel("dialog changed");

    // Lines and buttons built later take the model's fonts too.
    press(d->NoOfButtonsUpDown, 2);
    setLineCount(frmMain->LineCount() + 2);
    expectAppearanceMatchesModel("more lines and buttons");

    // A configuration with the same fonts rebuilds the lines and buttons, which
    // must show them although the model does not change; then one with others.
    const auto configured = [](const PanelFont &t, const PanelFont &l, const PanelFont &b, TColor background) {
        return PanelConfig()
            .lines(3)
            .number(QStringLiteral("NoOfButtons"), 2)
            .text(QStringLiteral("TitleFontName"), t.Name)
            .number(QStringLiteral("TitleFontSize"), t.Size)
            .number(QStringLiteral("TitleFontColor"), t.Color)
            .text(QStringLiteral("LinesFontName"), l.Name)
            .number(QStringLiteral("LinesFontSize"), l.Size)
            .number(QStringLiteral("LinesFontColor"), l.Color)
            .text(QStringLiteral("ButtonFontName"), b.Name)
            .number(QStringLiteral("ButtonFontSize"), b.Size)
            .number(QStringLiteral("ButtonFontColor"), b.Color)
            .number(QStringLiteral("BackgroundColor"), background);
    };
    TfrmMain *m = mainWindow();
    // The second configuration rotates the fonts: the title gets Courier 9, the lines DejaVu Serif
    // 20 and the buttons DejaVu Sans Mono 14. No role keeps its font, so a widget that was left
    // out still shows the old one and fails.
    for (const PanelConfig &config :
         {configured(title, lines, buttons, 0x00503010), configured(buttons, title, lines, 0x00102030)}) {
        ASSERT_TRUE(config.writeTo(panelFile()));
        m->LoadConfigurationFile();
        m->ApplyComponentConfigurations();
        m->ApplyConfiguration();
        // The appearance helper loops over the buttons that exist without comparing a count, so
        // with none it would pass without having checked a button font.
        ASSERT_EQ(m->FButtons->count(), 2);
        expectAppearanceMatchesModel("configuration applied");
    }
    EXPECT_EQ(model().titleFont(), buttons);
    EXPECT_EQ(model().linesFont(), title);
    EXPECT_EQ(model().buttonFont(), lines);
    EXPECT_EQ(model().backgroundColor(), 0x00102030);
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
    line(2)->setConfigXML(QStringLiteral("<ARX name=\"Numira\"><NTP_TXT name=\"CaptionString\" value=\"Depth\"/>"
                                         "<NTP_TXT name=\"FormatString\" value=\"%.3f\"/></ARX>"));
    expectModelMatchesScreen("line configured");
    // The search ignores case, as "depth" finds the caption "Depth", and it returns the model's
    // index: line(2) is 1.
    EXPECT_EQ(model().findLine(QStringLiteral("depth")), std::optional<int>(1));

    setLineCount(5);
    expectModelMatchesScreen("more lines");
    setLineCount(2);
    expectModelMatchesScreen("fewer lines");
}

TEST_F(PanelModelView, TheAnswerOptionsAreTheirCheckBoxes)
{
    // The two options hold opposite values throughout, so a check box wired to the other option
    // fails. With on true the boxes start as true and false, and the model's setters then turn
    // them to false and true. The second pass begins from that state and its setters turn both
    // back.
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
    // Replacing the whole grid changes the caption in the first line's row, which is what renames
    // the line; editCaptions addresses entries by caption instead.
    replaceCaptions({{QStringLiteral("Flow"), QString()}});
    EXPECT_EQ(line(1)->strValue(), QStringLiteral("-"));
    // The remembered value is found by caption without regard to case, so "SPEED" gets back the
    // "7" set under "Speed". The default format pads to six characters with two decimals, hence
    // two spaces before 7.00.
    replaceCaptions({{QStringLiteral("SPEED"), QString()}});
    // The value comes back, through the caption's default format.
    EXPECT_EQ(line(1)->strValue(), QStringLiteral("  7.00"));
    expectModelMatchesScreen("renamed back");
}

TEST_F(PanelModelView, LinesGoneWithTheirWidgetsAreNotFound)
{
    editCaptions({{QStringLiteral("Speed"), QString()}});
    // The line must be found first, or finding nothing at the end would prove nothing.
    ASSERT_TRUE(model().findLine(QStringLiteral("Speed")));
    // The widget is destroyed directly, not through the line count, so the model has to learn of
    // it from the destruction itself. The checks that follow ask only the model, because
    // expectModelMatchesScreen would read through this panel.
    delete frmMain->LinePanels()[0];
    // Index 0 can still be asked for after its widget is gone; Exists is what tells the
    // difference, and findLine passes over such a line even though its caption was just found.
    EXPECT_FALSE(model().line(0).Exists);
    EXPECT_EQ(model().findLine(QStringLiteral("Speed")), std::nullopt);
}

} // namespace

// Title area and value lines: how many lines exist and where they sit. The
// lines and the title area are views of the panel model (LinesView, TitleView);
// the handlers here forward to them.
#include "ConfigurationDocument.h"
#include "Dock.h"
#include "ErrorGuard.h"
#include "LineSections.h"
#include "LinesView.h"
#include "MessageBoxes.h"
#include "PanelModel.h"
#include "PanelSession.h"
#include "TPanel.h"
#include "TTabulon2.h"
#include "TUpDown.h"
#include "TitleView.h"
#include "TfrmConfiguration.h"
#include "TfrmMain.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include <algorithm>

void TfrmMain::AdjustLineCount()
{
    PanelSession::Problems problems;
    problems.lines = LineSections::adjustLineCount(FSession.model(), FSession.document().store(), false);
    reportProblems(problems);
}

void TfrmMain::LayoutLines()
{
    FTitle->layout();
    FLines->layout();
}

void TfrmConfiguration::LayoutLines()
{
    // Each number read becomes its up-down's last valid one, which an edit emptied
    // later keeps: the settings follow the edits by that number.
    for (TUpDown *upDown : {MarginAboveTitleUpDown, MarginBelowTitleUpDown, MargCaptionUpDown, PosFirstCaptionUpDown,
                            PosCaptionsUpDown, PosValuesUpDown})
        upDown->PositionOrLast();
    if (FMain)
        FMain->LayoutLines();
}

void TfrmMain::SetLinesHeight(int height, int lineStep)
{
    FLines->setLinesHeight(height, lineStep);
}

void TfrmMain::UpdateLineArea()
{
    FLines->updateArea();
}

void TfrmMain::FitWindowToLines()
{
    Dock::relayout(this);
    const int missing = FLines->linesHeight() - MainPanel->contentsRect().height();
    if (missing == 0)
        return;
    int wanted = height() + missing;
    // Never taller than the screen: the lines then scroll in the tallest window.
    if (const QScreen *s = screen()) {
        const int frame = outerGeometry().height() - height();
        wanted = std::min(wanted, s->availableGeometry().height() - frame);
    }
    resize(width(), std::max(1, wanted));
}

void TfrmConfiguration::EnableTitleCheckBoxClick()
{
    FPanel->setTitleShown(FPanel->settings().EnableTitle);
}

void TfrmConfiguration::ShowTitleShown(bool)
{
    // The main window's title view follows the model by itself.
}

void TfrmConfiguration::TitleEditChange()
{
    FPanel->setTitle(TitleEdit->text());
}

void TfrmConfiguration::ShowTitle(const QString &)
{
    // The main window's title view follows the model by itself.
}

void TfrmConfiguration::MarginAboveTitleEditChange()
{
    // Runs on an empty edit too: the pass takes the margin's last valid number.
    guarded(this, [this] { LayoutLines(); });
}

namespace {

// The other layout edits wait for a number while they are empty.
template<class Dialog>
void layoutUnlessEmpty(Dialog *d, const QLineEdit *edit)
{
    if (edit->text().isEmpty())
        return;
    guarded(d, [d] { d->LayoutLines(); });
}

} // namespace

void TfrmConfiguration::MarginBelowTitleEditChange()
{
    layoutUnlessEmpty(this, MarginBelowTitleEdit);
}
void TfrmConfiguration::MargCaptionEditChange()
{
    layoutUnlessEmpty(this, MargCaptionEdit);
}
void TfrmConfiguration::PosFirstCaptionEditChange()
{
    layoutUnlessEmpty(this, PosFirstCaptionEdit);
}
// Runs when the height is entered (Enter, leaving the field, an arrow), not at each key.
void TfrmConfiguration::LineDistanseEditChange()
{
    guarded(this, [this] { LayoutLines(); });
}
void TfrmConfiguration::PosCaptionsEditChange()
{
    layoutUnlessEmpty(this, PosCaptionsEdit);
}
void TfrmConfiguration::PosValuesEditChange()
{
    layoutUnlessEmpty(this, PosValuesEdit);
}

void TfrmConfiguration::NoOfLinesUpDownClick()
{
    try {
        if (FPanel->settings().NoOfLines != FPanel->lineCount())
            FMain->AdjustLineCount();
        FSession.lists().addCaptionRows();
        LayoutLines();
        ApplyCaptions();
        ApplyFormatStrings();
    } catch (...) {
        // A failed rebuild must leave the dialog usable; what was done stays.
    }
}

void TfrmConfiguration::connectLineHandlers()
{
    connect(MarginAboveTitleEdit, &QLineEdit::textChanged, this, &TfrmConfiguration::MarginAboveTitleEditChange);
    connect(MarginBelowTitleEdit, &QLineEdit::textChanged, this, &TfrmConfiguration::MarginBelowTitleEditChange);
    connect(MargCaptionEdit, &QLineEdit::textChanged, this, &TfrmConfiguration::MargCaptionEditChange);
    connect(PosFirstCaptionEdit, &QLineEdit::textChanged, this, &TfrmConfiguration::PosFirstCaptionEditChange);
    connect(LineDistanceUpDown, &TUpDown::Click, this, &TfrmConfiguration::LineDistanseEditChange);
    // The user enters no line height lower than the lines' text needs.
    const auto followLinesFont = [this] {
        LineDistanceUpDown->setInputMinimum(LinesView::minimumLineHeight(FPanel->linesFont()));
    };
    followLinesFont();
    connect(FPanel, &PanelModel::linesFontChanged, this, followLinesFont);
    connect(PosCaptionsEdit, &QLineEdit::textChanged, this, &TfrmConfiguration::PosCaptionsEditChange);
    connect(PosValuesEdit, &QLineEdit::textChanged, this, &TfrmConfiguration::PosValuesEditChange);
    connect(NoOfLinesUpDown, &TUpDown::Click, this, &TfrmConfiguration::NoOfLinesUpDownClick);
    connect(EnableTitleCheckBox, &QCheckBox::toggled, this, &TfrmConfiguration::EnableTitleCheckBoxClick);
    connect(TitleEdit, &QLineEdit::textChanged, this, &TfrmConfiguration::TitleEditChange);
    connect(CaptionsTabulon, &TTabulon2::OnItemChange, this, &TfrmConfiguration::TabulonUserChange);
    connect(FormatStringsTabulon, &TTabulon2::OnItemChange, this, &TfrmConfiguration::FormatStringsTabulonUserChange);
}

// Line contents: captions, dimensions, values and format strings.
#include "ErrorGuard.h"
#include "PanelModel.h"
#include "PanelSession.h"
#include "TNumira.h"
#include "TNumiraPanel.h"
#include "TfrmConfiguration.h"
#include "TfrmMain.h"

#include <QScopedValueRollback>

void TfrmConfiguration::ApplyCaptions()
{
    FSession.lists().applyCaptions();
}

void TfrmConfiguration::ApplyFormatStrings()
{
    FSession.lists().applyFormatStrings();
}

TNumira *TfrmConfiguration::LineControl(int Index) const
{
    const TNumiraPanel *panel = FMain ? FMain->LinePanels.value(Index) : nullptr;
    return panel ? panel->NX : nullptr;
}

bool TfrmConfiguration::FindLineByCaption(const QString &Caption, TNumira *&Line) const
{
    const std::optional<int> i = FPanel->findLine(Caption);
    TNumira *nx = i ? LineControl(*i) : nullptr;
    if (!nx)
        return false;
    Line = nx;
    return true;
}

void TfrmConfiguration::BindLine(int Index, TNumira *Line)
{
    const auto contents = [Line] {
        return PanelLine{Line->CaptionString(), Line->Dimension(), Line->FormatString(),
                         Line->strValue(),      Line->TagColor(),  true};
    };
    FPanel->setLine(Index, contents());
    Line->setValueSource([panel = FPanel, Index] { return panel->line(Index).Text; });
    // The lines may outlive the model (the main window goes last): they keep what they show.
    connect(FPanel, &QObject::destroyed, Line, [Line] { Line->setValueSource({}); });
    connect(Line, &TNumira::ContentChanged, this, [this, Index, contents] {
        if (!FShowingLineChange)
            FPanel->setLine(Index, contents());
    });
    ShowLineWatch(Index, Line);
    connect(Line, &TNumira::OnDoubleClick, this, [this, Index] { OpenTrendWindow(Index); });
    // A line destroyed (the panel rebuilt or the window closing) is not found any more.
    connect(Line, &QObject::destroyed, FPanel, [panel = FPanel, Index] { panel->setExists(Index, false); });
}

void TfrmConfiguration::ShowLineChange(int Index, PanelModel::LinePart What)
{
    // A line comes and goes with its widget, which is then being built or destroyed.
    if (What == PanelModel::LinePart::Exists)
        return;
    TNumira *nx = LineControl(Index);
    if (!nx)
        return;
    // The value is read when the line paints: a flood of values costs one reading a frame.
    if (What == PanelModel::LinePart::Text) {
        nx->valueSourceChanged();
        return;
    }
    const PanelLine &line = FPanel->line(Index);
    const QScopedValueRollback showing(FShowingLineChange, true);
    switch (What) {
    case PanelModel::LinePart::Caption:
        nx->setCaptionString(line.Caption);
        break;
    case PanelModel::LinePart::Dimension:
        nx->setDimension(line.Dimension);
        break;
    case PanelModel::LinePart::Format:
        nx->setFormatString(line.Format);
        break;
    case PanelModel::LinePart::TagColor:
        nx->setTagColor(line.TagColor);
        break;
    case PanelModel::LinePart::Limits:
    case PanelModel::LinePart::LimitState:
    case PanelModel::LinePart::Stale:
        ShowLineWatch(Index, nx);
        break;
    case PanelModel::LinePart::History:
        nx->sparklineChanged();
        break;
    case PanelModel::LinePart::Text:
    case PanelModel::LinePart::Exists:
        break;
    }
}

void TfrmConfiguration::TabulonUserChange()
{
    guarded(this, [this] {
        ApplyCaptions();
        ApplyFormatStrings();
    });
}

void TfrmConfiguration::FormatStringsTabulonUserChange()
{
    guarded(this, [this] { ApplyFormatStrings(); });
}

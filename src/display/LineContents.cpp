// Line contents: captions, dimensions, values and format strings. The session's
// lists give the model's lines their contents; the main window's lines show them.
#include "ErrorGuard.h"
#include "LinesView.h"
#include "PanelModel.h"
#include "PanelSession.h"
#include "TfrmConfiguration.h"
#include "TfrmMain.h"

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
    return FMain ? FMain->lines()->line(Index) : nullptr;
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

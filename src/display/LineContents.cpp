// Line contents: captions, dimensions, values and format strings.
#include "TfrmConfiguration.h"
#include "TfrmMain.h"

void TfrmConfiguration::ApplyCaptions() {}
void TfrmConfiguration::ApplyFormatStrings() {}
bool TfrmConfiguration::FindLineByCaption(const QString &, TNumira *&) const { return false; }
void TfrmConfiguration::TabulonUserChange() {}
void TfrmConfiguration::FormatStringsTabulonUserChange() {}

// Line contents: captions, dimensions, values and format strings.
#include "ErrorGuard.h"
#include "ReadNumber.h"
#include "TNumira.h"
#include "TNumiraPanel.h"
#include "TTabulon2.h"
#include "TValueListEditor.h"
#include "TfrmConfiguration.h"
#include "TfrmMain.h"
#include "ValueFormat.h"

namespace {

const QString NoValue = QStringLiteral("-");
const QString DefaultFormat = QStringLiteral("%6.2f");

// Marks the caption index stale when a pass that writes captions ends, however
// it ends, so that no lookup sees captions from before the pass.
class CaptionWrites
{
public:
    explicit CaptionWrites(LineCaptionIndex &index)
        : FIndex(index)
    {
        FIndex.invalidate();
    }
    ~CaptionWrites() { FIndex.invalidate(); }
    CaptionWrites(const CaptionWrites &) = delete;
    CaptionWrites &operator=(const CaptionWrites &) = delete;

private:
    LineCaptionIndex &FIndex;
};

TNumira *lineControl(const TfrmMain *m, int i)
{
    const TNumiraPanel *panel = m->LinePanels.value(i);
    return panel ? panel->NX : nullptr;
}

} // namespace

void TfrmConfiguration::ApplyCaptions()
{
    const TfrmMain *m = frmMain;
    if (!m)
        return;
    CaptionWrites writes(FLineIndex);

    // Remembered top down, so the last line with a caption is its newest value.
    for (int i = 0; i < m->LineCount; ++i) {
        if (const TNumira *nx = lineControl(m, i)) {
            const QString value = nx->strValue();
            ValueListEditor->InsertPair(nx->CaptionString(), value.isEmpty() ? NoValue : value);
        }
    }

    const int items = CaptionsTabulon->ItemCount();
    for (int j = 0; j < items; ++j) {
        const QString caption = CaptionsTabulon->KeyAt(j);
        if (j < m->LineCount) {
            if (TNumira *nx = lineControl(m, j)) {
                nx->setCaptionString(caption);
                nx->setDimension(CaptionsTabulon->ValueOf(caption));
                const QString remembered = ValueListEditor->Lookup(caption).value_or(QString());
                nx->setStrValue(remembered.isEmpty() ? NoValue : remembered);
                nx->setFormatString(QString());
            }
        }
        // Every caption has a format string, also one beyond the last line.
        if (FormatStringsTabulon->ValueOf(caption).isEmpty())
            FormatStringsTabulon->SetValueOf(caption, DefaultFormat);
    }
}

void TfrmConfiguration::ApplyFormatStrings()
{
    const int items = FormatStringsTabulon->ItemCount();
    for (int i = 0; i < items; ++i) {
        const QString caption = FormatStringsTabulon->KeyAt(i);
        const QString format = FormatStringsTabulon->ValueOf(caption);
        TNumira *nx = nullptr;
        if (!FindLineByCaption(caption, nx) || !nx)
            continue;
        nx->setFormatString(format);
        if (format.isEmpty())
            continue;
        const QString text = nx->strValue();
        // Words and "-" stay as they are, and so does a number the format cannot take.
        if (const std::optional<double> number = ReadNumber(text)) {
            const FormatResult formatted = FormatFloat(nx->FormatString(), *number);
            nx->setStrValue(formatted ? formatted.Text : text);
        }
    }
}

bool TfrmConfiguration::FindLineByCaption(const QString &Caption, TNumira *&Line) const
{
    const TfrmMain *m = frmMain;
    if (!m)
        return false;
    const std::optional<int> i = FLineIndex.find(Caption, m->LineCount, [m](int k) -> std::optional<QString> {
        if (const TNumira *nx = lineControl(m, k))
            return nx->CaptionString();
        return std::nullopt;
    });
    // A line destroyed since the index was built (the window closing) is not found.
    TNumira *nx = i ? lineControl(m, *i) : nullptr;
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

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

#include <QLocale>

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

// The first item of a grid whose key is caption ignoring case, as lines are
// found by caption; -1 when there is none.
int itemIgnoringCase(const TTabulon2 *grid, const QString &caption)
{
    const QLocale locale;
    const QString wanted = locale.toLower(caption);
    const int items = grid->ItemCount();
    for (int i = 0; i < items; ++i) {
        if (locale.toLower(grid->KeyAt(i)) == wanted)
            return i;
    }
    return -1;
}

// The value of that item. ValueOf of the item's own key reaches the same item,
// since no earlier item has that key in any case.
QString valueIgnoringCase(const TTabulon2 *grid, const QString &caption)
{
    const int i = itemIgnoringCase(grid, caption);
    return i < 0 ? QString() : grid->ValueOf(grid->KeyAt(i));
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
                nx->setDimension(valueIgnoringCase(CaptionsTabulon, caption));
                const QString remembered = ValueListEditor->Lookup(caption).value_or(QString());
                nx->setStrValue(remembered.isEmpty() ? NoValue : remembered);
                nx->setFormatString(QString());
            }
        }
        // Every caption has a format string, also one beyond the last line. An item
        // just added has no key yet and gets one only when its caption is typed.
        if (caption.isEmpty())
            continue;
        const int format = itemIgnoringCase(FormatStringsTabulon, caption);
        if (format < 0)
            FormatStringsTabulon->SetValueOf(caption, DefaultFormat);
        else if (FormatStringsTabulon->ValueOf(FormatStringsTabulon->KeyAt(format)).isEmpty())
            FormatStringsTabulon->SetValueOf(FormatStringsTabulon->KeyAt(format), DefaultFormat);
    }
}

void TfrmConfiguration::ApplyFormatStrings()
{
    const int items = FormatStringsTabulon->ItemCount();
    for (int i = 0; i < items; ++i) {
        const QString caption = FormatStringsTabulon->KeyAt(i);
        if (caption.isEmpty())
            continue;
        // Items whose keys differ only in case all give the first one's format.
        const QString format = valueIgnoringCase(FormatStringsTabulon, caption);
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

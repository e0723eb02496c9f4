// Line contents: captions, dimensions, values and format strings.
#include "ErrorGuard.h"
#include "PanelModel.h"
#include "ReadNumber.h"
#include "TNumira.h"
#include "TNumiraPanel.h"
#include "TTabulon2.h"
#include "TfrmConfiguration.h"
#include "TfrmMain.h"
#include "ValueFormat.h"

#include <QLocale>
#include <QScopedValueRollback>

namespace {

const QString NoValue = QStringLiteral("-");
const QString DefaultFormat = QStringLiteral("%6.2f");

// The last item of a grid whose key is caption ignoring case, as lines are
// found by caption; -1 when there is none. Of items that differ only in case,
// as a file may hold, the last one counts, for formats and dimensions alike.
int itemIgnoringCase(const TTabulon2 *grid, const QString &caption)
{
    const QLocale locale;
    const QString wanted = locale.toLower(caption);
    for (int i = grid->ItemCount() - 1; i >= 0; --i) {
        if (locale.toLower(grid->KeyAt(i)) == wanted)
            return i;
    }
    return -1;
}

QString valueIgnoringCase(const TTabulon2 *grid, const QString &caption)
{
    return grid->ValueAt(itemIgnoringCase(grid, caption));
}

} // namespace

void TfrmConfiguration::ApplyCaptions()
{
    const TfrmMain *m = FMain;
    if (!m)
        return;
    PanelModel &panel = *FPanel;

    // Remembered top down, so the last line with a caption is its newest value.
    for (int i = 0; i < m->LineCount; ++i) {
        const PanelLine &line = panel.line(i);
        if (line.Exists)
            panel.values().remember(line.Caption, line.Text.isEmpty() ? NoValue : line.Text, panel.showsNumber(i));
    }

    const int items = CaptionsTabulon->ItemCount();
    for (int j = 0; j < items; ++j) {
        const QString caption = CaptionsTabulon->KeyAt(j);
        if (j < m->LineCount && panel.line(j).Exists) {
            panel.setCaption(j, caption);
            panel.setDimension(j, valueIgnoringCase(CaptionsTabulon, caption));
            const QString remembered = panel.values().recall(caption).value_or(QString());
            if (remembered.isEmpty())
                panel.setText(j, NoValue, false);
            else
                panel.setText(j, remembered, panel.values().recallsNumber(caption));
            panel.setFormat(j, QString());
        }
        // Every caption has a format string, also one beyond the last line. An item
        // just added has no key yet and gets one only when its caption is typed.
        if (caption.isEmpty())
            continue;
        const int format = itemIgnoringCase(FormatStringsTabulon, caption);
        if (format < 0)
            FormatStringsTabulon->SetValueOf(caption, DefaultFormat);
        else if (FormatStringsTabulon->ValueAt(format).isEmpty())
            FormatStringsTabulon->SetValueAt(format, DefaultFormat);
    }
}

void TfrmConfiguration::ApplyFormatStrings()
{
    PanelModel &panel = *FPanel;
    const int items = FormatStringsTabulon->ItemCount();
    for (int i = 0; i < items; ++i) {
        const QString caption = FormatStringsTabulon->KeyAt(i);
        if (caption.isEmpty())
            continue;
        const QString format = valueIgnoringCase(FormatStringsTabulon, caption);
        const std::optional<int> line = panel.findLine(caption);
        if (!line)
            continue;
        panel.setFormat(*line, format);
        if (format.isEmpty())
            continue;
        const QString text = panel.line(*line).Text;
        // Words and "-" stay as they are, and so does a number the format cannot take.
        if (const std::optional<double> number = ReadNumber(text)) {
            const FormatResult formatted = FormatFloat(format, *number);
            panel.setText(*line, formatted ? formatted.Text : text, true);
        }
    }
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

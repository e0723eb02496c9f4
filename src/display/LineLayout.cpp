// Title area and value lines: how many lines exist and where they sit.
#include "ConfigurationDocument.h"
#include "Dock.h"
#include "ErrorGuard.h"
#include "MessageBoxes.h"
#include "PanelModel.h"
#include "TNumira.h"
#include "TNumiraPanel.h"
#include "TPanel.h"
#include "TTabulon2.h"
#include "TUpDown.h"
#include "TfrmConfiguration.h"
#include "TfrmMain.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

namespace {

const QString LineSectionPrefix = QStringLiteral("Numira");
// Space left between the bottom of one line and the top of the next.
constexpr int LineGap = 4;

// An edit holding no number leaves its up-down at the last number it held.
int positionOf(const TUpDown *upDown)
{
    return upDown->PositionOrLast();
}

// The smallest line height that shows a line's text whole in the lines' font.
int minimumLineHeight(const PanelModel &panel)
{
    const PanelFont &font = panel.linesFont();
    return TNumira::textHeightFor(font.Name, font.Size) + LineGap;
}

// The line height as last entered (not as being typed), and never so low that
// the text of a line vanishes: a file may hold less than the font needs.
int lineHeightOf(const TfrmConfiguration *d)
{
    return std::max(d->LineDistanceUpDown->appliedPosition(), minimumLineHeight(*d->FPanel));
}

QRect lineGeometry(int left, int top, int width, int height)
{
    // Sizes below zero come from margins wider than the panel or lines lower than
    // the gap; such a line simply shows nothing.
    return {left, top, std::max(0, width), std::max(0, height)};
}

// A caption for line number n that no item of the grid has, ignoring case, as
// lines are found by caption.
QString freeCaption(const TTabulon2 *grid, const QString &wanted)
{
    const auto taken = [grid](const QString &caption) {
        for (int i = 0; i < grid->ItemCount(); ++i) {
            if (grid->KeyAt(i).compare(caption, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    QString caption = wanted;
    for (int k = 2; taken(caption); ++k)
        caption = QStringLiteral("%1 (%2)").arg(wanted).arg(k);
    return caption;
}

// Every line gets a row in the captions grid, so that a line just added shows a
// caption and a value at once: its own caption where it has one (stored settings),
// else "Line n".
void addCaptionRows(TfrmConfiguration *d, const QList<TNumiraPanel *> &lines, int lineCount)
{
    TTabulon2 *grid = d->CaptionsTabulon;
    for (int i = grid->ItemCount(); i < lineCount; ++i) {
        const TNumiraPanel *panel = lines.value(i);
        const QString own = panel && panel->NX ? panel->NX->CaptionString() : QString();
        const QString caption = freeCaption(grid, own.isEmpty() ? TfrmConfiguration::tr("Line %1").arg(i + 1) : own);
        grid->SetValueOf(caption, panel && panel->NX ? panel->NX->Dimension() : QString());
    }
}

} // namespace

void TfrmMain::AdjustLineCount()
{
    TfrmConfiguration *d = FConfiguration;
    const PanelSettings &s = d->FPanel->settings();
    const int n = s.NoOfLines;
    int y = s.PosFirstCaption;
    if (n == LineCount)
        return;
    TArxXInifile &store = document().store();

    if (n < LineCount) {
        for (qsizetype k = n; k < LinePanels.size(); ++k) {
            delete LinePanels[k];
            LinePanels[k] = nullptr;
            // A line removed and added again starts without its own configuration.
            const QString section = LineSectionPrefix + QString::number(k + 1);
            if (store.SectionExists(section))
                store.EraseSection(section);
        }
        LineCount = n;
        d->FPanel->setLineCount(n);
        return;
    }

    const int margin = s.MarginCaptions;
    const int lineHeight = lineHeightOf(d);
    const bool storeHasSections = store.SectionNames(QString()).has_value();
    // The panel's present width, also after the window was resized while hidden.
    Dock::relayout(this);
    UpdateLineArea();
    const int width = LinesPanel->width() - 2 * margin;
    QStringList rejected;
    LinePanels.resize(n);
    d->FPanel->setLineCount(n);
    for (int i = LineCount; i < n; ++i) {
        auto *panel = new TNumiraPanel(LinesPanel);
        // Placed and shown before it is anchored: a docked panel lays out all its
        // children on every child shown, which a thousand lines must not pay for.
        panel->setGeometry(lineGeometry(margin, y, width, lineHeight - LineGap));
        auto *nx = new TNumira(panel);
        Dock::setAlign(nx, TAlign::Client);
        if (!LineColumns)
            LineColumns = new NumiraColumns(this);
        nx->setColumns(LineColumns);

        const QString section = LineSectionPrefix + QString::number(i + 1);
        if (storeHasSections && store.SectionExists(section)) {
            try {
                nx->setConfigXML(store.GetSectionXml(section, LineSectionPrefix));
            } catch (const ArxError &e) {
                // The control stays as it was; the other lines are still built.
                rejected.append(tr("line %1 (section %2): %3").arg(i + 1).arg(section, e.message()));
            }
        }
        // The dialog's background and lines font win over the line's own configuration.
        nx->setBackgroundColor(d->FPanel->backgroundColor());
        const PanelFont &font = d->FPanel->linesFont();
        nx->setFontName(font.Name);
        nx->setFontSize(font.Size);
        nx->setFontColor(font.Color);

        panel->NX = nx;
        d->BindLine(i, nx);
        panel->show();
        Dock::setAnchors(panel, true, true, true, false);
        LinePanels[i] = panel;
        y += lineHeight;
    }
    LineCount = n;

    if (!rejected.isEmpty()) {
        // Those lines' stored settings were not used: saving now would lose them.
        document().setRejected(true);
        // Shown once the rebuild and whatever runs after it have finished, so that
        // no half-built panel is on screen while the box waits for the user.
        const QString text = tr("Some value lines show with the default settings because their stored "
                                "settings could not be used, and the panel will not overwrite its "
                                "configuration file when it closes: %1.")
                                 .arg(rejected.join(QStringLiteral("; ")));
        QMetaObject::invokeMethod(
            this, [this, text] { MessageBoxes::showError(this, text); }, Qt::QueuedConnection);
    }
}

void TfrmConfiguration::LayoutLines()
{
    TfrmMain *m = FMain;
    if (!m)
        return;
    Dock::setHeight(m->MargAboveTitlePanel, positionOf(MarginAboveTitleUpDown));
    Dock::setHeight(m->MargBelowTitlePanel, positionOf(MarginBelowTitleUpDown));
    Dock::setAlign(m->MargAboveTitlePanel, TAlign::Top);
    Dock::setAlign(m->TitleLabel, TAlign::Top);
    Dock::setAlign(m->MargBelowTitlePanel, TAlign::Top);
    // The label counts even while hidden: the title area then keeps its space.
    Dock::setHeight(m->TitlePanel,
                    m->MargAboveTitlePanel->height() + m->TitleLabel->height() + m->MargBelowTitlePanel->height());

    const int margin = positionOf(MargCaptionUpDown);
    const int first = positionOf(PosFirstCaptionUpDown);
    const int lineHeight = lineHeightOf(this);
    const int posCaptions = positionOf(PosCaptionsUpDown);
    const int posValues = positionOf(PosValuesUpDown);
    // Lines are anchored left and right, so a wider panel widens them without a
    // new pass. The width is taken from the panel's present size, also when the
    // window was resized while hidden, and after a scroll bar took its part.
    Dock::relayout(m);
    m->SetLinesHeight(first + m->LineCount * lineHeight, lineHeight);
    const int width = m->LinesPanel->width() - 2 * margin;
    for (int i = 0; i < m->LineCount; ++i) {
        TNumiraPanel *panel = m->LinePanels.value(i);
        if (!panel)
            continue;
        if (panel->NX) {
            panel->NX->setLeftMargin(posCaptions);
            panel->NX->setRightDivider(posValues);
        }
        // Set directly and recorded once below: a docked set per line would lay out
        // every line each time.
        panel->setGeometry(lineGeometry(margin, first + i * lineHeight, width, lineHeight - LineGap));
        Dock::relayout(panel);
    }
    // Takes the new geometries as the lines' distances to the panel's edges.
    Dock::relayout(m->LinesPanel);
}

void TfrmMain::SetLinesHeight(int height, int lineStep)
{
    LinesHeight = std::max(0, height);
    LinesScrollBar->setSingleStep(std::max(1, lineStep));
    UpdateLineArea();
}

void TfrmMain::UpdateLineArea()
{
    const QRect area = MainPanel->contentsRect();
    const bool scroll = LinesHeight > area.height();
    const int barWidth = scroll ? LinesScrollBar->sizeHint().width() : 0;
    if (scroll) {
        // Range changes move the value, which comes back here; the pass below places
        // everything for the final value.
        const QSignalBlocker quiet(LinesScrollBar);
        LinesScrollBar->setRange(0, LinesHeight - area.height());
        LinesScrollBar->setPageStep(area.height());
        LinesScrollBar->setGeometry(area.right() + 1 - barWidth, area.top(), barWidth, area.height());
        LinesScrollBar->raise();
    }
    LinesScrollBar->setVisible(scroll);
    const int offset = scroll ? LinesScrollBar->value() : 0;
    const QRect lines(area.left(), area.top() - offset, area.width() - barWidth, std::max(LinesHeight, area.height()));
    if (lines.size() == LinesPanel->size())
        LinesPanel->move(lines.topLeft()); // a scroll: the lines keep their places in the panel
    else
        Dock::setGeometry(LinesPanel, lines);
}

void TfrmMain::FitWindowToLines()
{
    Dock::relayout(this);
    const int missing = LinesHeight - MainPanel->contentsRect().height();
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

void TfrmConfiguration::ShowTitleShown(bool Shown)
{
    guarded(this, [this, Shown] {
        TfrmMain *m = FMain;
        if (!m)
            return;
        m->TitleLabel->setVisible(Shown);
        const int margins = m->MargAboveTitlePanel->height() + m->MargBelowTitlePanel->height();
        if (Shown) {
            Dock::setHeight(m->TitlePanel, margins + m->TitleLabel->height());
            Dock::setAlign(m->MargAboveTitlePanel, TAlign::Top);
            Dock::setAlign(m->TitleLabel, TAlign::Top);
            Dock::setAlign(m->MargBelowTitlePanel, TAlign::Top);
        } else {
            Dock::setHeight(m->TitlePanel, margins);
        }
    });
}

void TfrmConfiguration::TitleEditChange()
{
    FPanel->setTitle(TitleEdit->text());
}

void TfrmConfiguration::ShowTitle(const QString &Title)
{
    if (FMain)
        FMain->TitleLabel->setText(Title);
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
        if (FPanel->settings().NoOfLines != FMain->LineCount)
            FMain->AdjustLineCount();
        addCaptionRows(this, FMain->LinePanels, FMain->LineCount);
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
        LineDistanceUpDown->setInputMinimum(minimumLineHeight(*FPanel));
        guarded(this, [this] { LayoutLines(); });
    };
    LineDistanceUpDown->setInputMinimum(minimumLineHeight(*FPanel));
    connect(FPanel, &PanelModel::linesFontChanged, this, followLinesFont);
    connect(PosCaptionsEdit, &QLineEdit::textChanged, this, &TfrmConfiguration::PosCaptionsEditChange);
    connect(PosValuesEdit, &QLineEdit::textChanged, this, &TfrmConfiguration::PosValuesEditChange);
    connect(NoOfLinesUpDown, &TUpDown::Click, this, &TfrmConfiguration::NoOfLinesUpDownClick);
    connect(EnableTitleCheckBox, &QCheckBox::toggled, this, &TfrmConfiguration::EnableTitleCheckBoxClick);
    connect(TitleEdit, &QLineEdit::textChanged, this, &TfrmConfiguration::TitleEditChange);
    connect(CaptionsTabulon, &TTabulon2::OnItemChange, this, &TfrmConfiguration::TabulonUserChange);
    connect(FormatStringsTabulon, &TTabulon2::OnItemChange, this, &TfrmConfiguration::FormatStringsTabulonUserChange);
    connect(FPanel, &PanelModel::lineChanged, this, &TfrmConfiguration::ShowLineChange);
    connect(FPanel, &PanelModel::titleChanged, this, &TfrmConfiguration::ShowTitle);
    connect(FPanel, &PanelModel::titleShownChanged, this, &TfrmConfiguration::ShowTitleShown);
    // The label shows the model from the start, so that an empty title applied
    // to a new model still clears it.
    ShowTitle(FPanel->title());
}

#include "LinesView.h"

#include "Dock.h"
#include "NumiraCanvas.h"
#include "NumiraColumns.h"
#include "PanelModel.h"
#include "TNumira.h"
#include "TNumiraPanel.h"
#include "TPanel.h"
#include "WidgetLook.h"

#include <QCoreApplication>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>

namespace {

// Space left between the bottom of one line and the top of the next.
constexpr int LineGap = 4;

QRect lineGeometry(int left, int top, int width, int height)
{
    // Sizes below zero come from margins wider than the panel or lines lower than
    // the gap; such a line simply shows nothing.
    return {left, top, std::max(0, width), std::max(0, height)};
}

// The points of the line's trend window: x from 0 (the window's start) to 1 (now).
QList<QPointF> sparklinePoints(const PanelModel *model, int index)
{
    const LineHistory &h = model->history(index);
    const qint64 span = qint64(h.windowSeconds()) * 1000;
    QList<QPointF> points;
    if (span <= 0)
        return points;
    const qint64 now = model->now();
    const qint64 from = now - span;
    points.reserve(h.size());
    for (int i = 0; i < h.size(); ++i) {
        const HistoryPoint &p = h.at(i);
        if (p.Ms >= from)
            points.append(QPointF(double(p.Ms - from) / double(span), p.Value));
    }
    return points;
}

QString staleTip(const PanelModel &model, int index)
{
    return QCoreApplication::translate("LinesView", "No new value for %1 s").arg(model.valueAgeMs(index) / 1000);
}

} // namespace

LinesView::LinesView(PanelModel &model, QWidget *window, TPanel *mainPanel, TPanel *linesPanel, QScrollBar *scrollBar)
    : QObject(window)
    , FModel(model)
    , FWindow(window)
    , FMainPanel(mainPanel)
    , FLinesPanel(linesPanel)
    , FScrollBar(scrollBar)
{
    using Part = PanelModel::LinePart;
    connect(&FModel, &PanelModel::lineCountChanged, this, [this](int n) {
        for (int k = int(FPanels.size()) - 1; k >= n; --k)
            remove(k);
        FPanels.resize(std::min(int(FPanels.size()), n));
    });
    connect(&FModel, &PanelModel::lineChanged, this, [this](int index, Part what) { showChange(index, int(what)); });
    connect(&FModel, &PanelModel::limitColorsChanged, this, [this] {
        for (int i = 0; i < count(); ++i)
            showWatch(i);
    });
    connect(&FModel, &PanelModel::linesFontChanged, this, [this] {
        showFont();
        layout();
    });
    connect(&FModel, &PanelModel::backgroundColorChanged, this, &LinesView::showBackground);
    connect(&FModel, &PanelModel::settingChanged, this, [this](SettingId id) {
        switch (id) {
        case SettingId::MarginCaptions:
        case SettingId::PosFirstCaption:
        case SettingId::PosCaptions:
        case SettingId::PosValues:
            layout();
            break;
        default:
            break;
        }
    });
    connect(&FModel, &PanelModel::staleChecked, this, [this] {
        // The age in the tool tips of stale lines moves on.
        for (int i = 0; i < count(); ++i) {
            if (FModel.isStale(i)) {
                if (TNumira *nx = line(i))
                    nx->setExtraTip(staleTip(FModel, i));
            }
        }
    });
    connect(FMainPanel, &TPanel::resized, this, &LinesView::updateArea);
    connect(FScrollBar, &QScrollBar::valueChanged, this, &LinesView::updateArea);
    showFont();
    showBackground();
}

LinesView::~LinesView() = default;

TNumira *LinesView::line(int index) const
{
    const TNumiraPanel *panel = FPanels.value(index);
    return panel ? panel->NX : nullptr;
}

int LinesView::minimumLineHeight(const PanelFont &font)
{
    return TNumira::textHeightFor(font.Name, font.Size) + LineGap;
}

int LinesView::lineHeight() const
{
    // A file may hold less than the font needs: the text of a line never vanishes.
    return std::max(FModel.settings().LineHeight, minimumLineHeight(FModel.linesFont()));
}

void LinesView::build(int index)
{
    if (index >= count())
        FPanels.resize(index + 1);
    if (FPanels[index])
        return;
    const PanelSettings &s = FModel.settings();
    const int margin = s.MarginCaptions;
    const int height = lineHeight();
    // The panel's present width, also after the window was resized while hidden.
    Dock::relayout(FWindow);
    updateArea();
    const int width = FLinesPanel->width() - 2 * margin;
    auto *panel = new TNumiraPanel(FLinesPanel);
    // Placed and shown before it is anchored: a docked panel lays out all its
    // children on every child shown, which a thousand lines must not pay for.
    panel->setGeometry(lineGeometry(margin, s.PosFirstCaption + index * height, width, height - LineGap));
    auto *nx = new TNumira(panel);
    Dock::setAlign(nx, TAlign::Client);
    if (!FColumns)
        FColumns = new NumiraColumns(this);
    nx->setColumns(FColumns);
    if (!FCanvas)
        FCanvas = new NumiraCanvas(FLinesPanel);
    nx->setCanvas(FCanvas);
    nx->setConfig(FModel.lineConfig(index));
    nx->setValueSource([model = &FModel, index] { return model->line(index).Text; });
    connect(nx, &TNumira::OnDoubleClick, this, [this, index] { Q_EMIT lineDoubleClicked(index); });
    connect(nx, &TNumira::OnActivate, this, [this, index] { Q_EMIT lineClicked(index); });
    // What the line is told directly (its value set by hand) goes into the model;
    // what it shows of the model comes back as its own content and is dropped.
    connect(nx, &TNumira::ContentChanged, this, [this, index, nx] {
        if (!FShowingChange)
            FModel.setLine(index, PanelLine{nx->CaptionString(), nx->Dimension(), nx->FormatString(), nx->strValue(),
                                            nx->TagColor(), true});
    });
    panel->NX = nx;
    FPanels[index] = panel;
    // A line whose widget is gone (the window closing) is not found any more.
    connect(panel, &QObject::destroyed, this, [this, index, panel] {
        if (FPanels.value(index) == panel)
            FPanels[index] = nullptr;
        FModel.setExists(index, false);
    });
    showWatch(index);
    panel->show();
    Dock::setAnchors(panel, true, true, true, false);
}

void LinesView::remove(int index)
{
    if (index < 0 || index >= count())
        return;
    TNumiraPanel *panel = FPanels[index];
    FPanels[index] = nullptr;
    delete panel;
}

void LinesView::clear()
{
    for (int i = 0; i < count(); ++i)
        remove(i);
}

void LinesView::showChange(int index, int part)
{
    using Part = PanelModel::LinePart;
    const Part what = Part(part);
    if (what == Part::Exists) {
        if (FModel.line(index).Exists)
            build(index);
        else
            remove(index);
        return;
    }
    TNumira *nx = line(index);
    if (!nx)
        return;
    // The value is read when the line paints: a flood of values costs one reading a frame.
    if (what == Part::Text) {
        nx->valueSourceChanged();
        return;
    }
    const PanelLine &shown = FModel.line(index);
    const QScopedValueRollback showing(FShowingChange, true);
    switch (what) {
    case Part::Caption:
        nx->setCaptionString(shown.Caption);
        break;
    case Part::Dimension:
        nx->setDimension(shown.Dimension);
        break;
    case Part::Format:
        nx->setFormatString(shown.Format);
        break;
    case Part::TagColor:
        nx->setTagColor(shown.TagColor);
        break;
    case Part::Limits:
    case Part::LimitState:
    case Part::Stale:
        showWatch(index);
        break;
    case Part::History:
        nx->sparklineChanged();
        break;
    case Part::Text:
    case Part::Exists:
        break;
    }
}

void LinesView::showWatch(int index)
{
    TNumira *nx = line(index);
    if (!nx)
        return;
    const LimitState state = FModel.limitState(index);
    nx->setValueColor(IsAlarm(state) ? FModel.alarmColor() : IsWarning(state) ? FModel.warningColor() : clNone);
    const bool stale = FModel.isStale(index);
    nx->setStale(stale);
    nx->setExtraTip(stale ? staleTip(FModel, index) : QString());
    const bool trend = FModel.limits(index).TrendSeconds > 0;
    if (trend != nx->hasSparkline()) {
        const PanelModel *model = &FModel;
        nx->setSparklineSource(trend ? TNumira::SparklineSource([model, index] { return sparklinePoints(model, index); })
                                     : TNumira::SparklineSource());
    }
}

void LinesView::showFont()
{
    const PanelFont &font = FModel.linesFont();
    WidgetLook::usePlainRoles(FMainPanel);
    WidgetLook::applyFont(FMainPanel, font.Name, font.Size, font.Color, QPalette::WindowText);
    for (TNumiraPanel *panel : std::as_const(FPanels)) {
        if (!panel || !panel->NX)
            continue;
        panel->NX->setFontName(font.Name);
        panel->NX->setFontSize(font.Size);
        panel->NX->setFontColor(font.Color);
    }
}

void LinesView::showBackground()
{
    const TColor color = FModel.backgroundColor();
    // clDefault is no colour of the panel's own: the desktop's window colour.
    WidgetLook::usePlainRoles(FMainPanel);
    FMainPanel->setColor(color == clDefault ? QColor() : ColorToQColor(color));
    for (TNumiraPanel *panel : std::as_const(FPanels)) {
        if (panel && panel->NX)
            panel->NX->setBackgroundColor(color);
    }
}

void LinesView::layout()
{
    const PanelSettings &s = FModel.settings();
    const int margin = s.MarginCaptions;
    const int first = s.PosFirstCaption;
    const int height = lineHeight();
    // Lines are anchored left and right, so a wider panel widens them without a
    // new pass. The width is taken from the panel's present size, also when the
    // window was resized while hidden, and after a scroll bar took its part.
    Dock::relayout(FWindow);
    setLinesHeight(first + count() * height, height);
    const int width = FLinesPanel->width() - 2 * margin;
    for (int i = 0; i < count(); ++i) {
        TNumiraPanel *panel = FPanels.value(i);
        if (!panel)
            continue;
        if (panel->NX) {
            panel->NX->setLeftMargin(s.PosCaptions);
            panel->NX->setRightDivider(s.PosValues);
        }
        // Set directly and recorded once below: a docked set per line would lay out
        // every line each time.
        panel->setGeometry(lineGeometry(margin, first + i * height, width, height - LineGap));
        Dock::relayout(panel);
    }
    // Takes the new geometries as the lines' distances to the panel's edges.
    Dock::relayout(FLinesPanel);
}

void LinesView::setLinesHeight(int height, int lineStep)
{
    FLinesHeight = std::max(0, height);
    FScrollBar->setSingleStep(std::max(1, lineStep));
    updateArea();
}

void LinesView::updateArea()
{
    const QRect area = FMainPanel->contentsRect();
    const bool scroll = FLinesHeight > area.height();
    const int barWidth = scroll ? FScrollBar->sizeHint().width() : 0;
    if (scroll) {
        // Range changes move the value, which comes back here; the pass below places
        // everything for the final value.
        const QSignalBlocker quiet(FScrollBar);
        FScrollBar->setRange(0, FLinesHeight - area.height());
        FScrollBar->setPageStep(area.height());
        FScrollBar->setGeometry(area.right() + 1 - barWidth, area.top(), barWidth, area.height());
        FScrollBar->raise();
    }
    FScrollBar->setVisible(scroll);
    const int offset = scroll ? FScrollBar->value() : 0;
    const QRect lines(area.left(), area.top() - offset, area.width() - barWidth, std::max(FLinesHeight, area.height()));
    if (lines.size() == FLinesPanel->size())
        FLinesPanel->move(lines.topLeft()); // a scroll: the lines keep their places in the panel
    else
        Dock::setGeometry(FLinesPanel, lines);
}

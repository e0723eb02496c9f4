#include "NumiraCanvas.h"

#include "TNumira.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

NumiraCanvas::NumiraCanvas(QWidget *parent)
    : QWidget(parent)
{
    // The lines beneath take the mouse, the tool tips and the focus.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(parent->rect());
    parent->installEventFilter(this);
    // Shown once it paints a line: without a mask it would cover everything.
    hide();
}

NumiraCanvas::~NumiraCanvas()
{
    for (TNumira *line : FLines) {
        line->FCanvas = nullptr;
        line->FCanvasPaints = false;
    }
}

int NumiraCanvas::paintedLineCount() const
{
    if (!FPlacesValid)
        const_cast<NumiraCanvas *>(this)->takePlaces();
    return int(FPlaces.size());
}

void NumiraCanvas::add(TNumira *line)
{
    FLines.push_back(line);
    // A line's place moves with it and with every widget between it and the canvas's parent.
    for (QWidget *w = line; w && w != parentWidget(); w = w->parentWidget())
        w->installEventFilter(this);
    placesChanged();
}

void NumiraCanvas::remove(TNumira *line)
{
    FLines.erase(std::remove(FLines.begin(), FLines.end(), line), FLines.end());
    line->removeEventFilter(this);
    line->FCanvasPaints = false;
    if (std::any_of(FPlaces.begin(), FPlaces.end(), [line](const Place &p) { return p.Line == line; })) {
        // Forgotten at once: the paint before the places are taken again must not reach it.
        FPlaces.erase(std::remove_if(FPlaces.begin(), FPlaces.end(), [line](const Place &p) { return p.Line == line; }),
                      FPlaces.end());
        placesChanged();
    }
}

void NumiraCanvas::updateLine(const TNumira *line, const QRegion &part)
{
    update(part.translated(line->mapTo(parentWidget(), QPoint()) - pos()));
}

void NumiraCanvas::placesChanged()
{
    FPlacesValid = false;
    // On screen the mask must follow at once: a grab or a paint right after a
    // line moved must not find the canvas covering where the line was.
    if (parentWidget()->isVisible()) {
        takePlaces();
        return;
    }
    if (std::exchange(FPlacesPosted, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FPlacesPosted = false;
            if (!FPlacesValid)
                takePlaces();
        },
        Qt::QueuedConnection);
}

void NumiraCanvas::takePlaces()
{
    FPlacesValid = true;
    FPlaces.clear();
    FTallest = 0;
    QWidget *const parent = parentWidget();
    for (TNumira *line : FLines) {
        // Painted here, the line's pixels are what its own paint makes of them
        // only where it would fill them all with the same font.
        line->FCanvasPaints = line->isVisibleTo(parent) && line->testAttribute(Qt::WA_OpaquePaintEvent)
                              && line->font() == font() && line->layoutDirection() == layoutDirection();
        if (!line->FCanvasPaints)
            continue;
        const QPoint origin = line->mapTo(parent, QPoint()) - pos();
        QRect shown(origin, line->size());
        for (QWidget *w = line->parentWidget(); w && w != parent; w = w->parentWidget())
            shown &= QRect(w->mapTo(parent, QPoint()) - pos(), w->size());
        shown &= rect();
        if (shown.isEmpty()) {
            line->FCanvasPaints = false;
            continue;
        }
        FPlaces.push_back({shown, origin, line});
        FTallest = std::max(FTallest, shown.height());
    }
    std::sort(FPlaces.begin(), FPlaces.end(), [](const Place &a, const Place &b) {
        return a.Rect.top() != b.Rect.top() ? a.Rect.top() < b.Rect.top() : a.Rect.left() < b.Rect.left();
    });
    QRegion covered;
    for (const Place &p : FPlaces)
        covered += p.Rect;
    if (covered.isEmpty()) {
        hide();
        return;
    }
    setMask(covered);
    raise();
    show();
    update();
}

bool NumiraCanvas::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == parentWidget())
            setGeometry(parentWidget()->rect());
        placesChanged();
        break;
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::FontChange:
    case QEvent::LayoutDirectionChange:
        if (watched != parentWidget())
            placesChanged();
        break;
    case QEvent::ChildAdded:
        // A widget added later would lie over the canvas.
        if (watched == parentWidget())
            placesChanged();
        break;
    default:
        break;
    }
    return false;
}

void NumiraCanvas::paintEvent(QPaintEvent *event)
{
    if (!FPlacesValid)
        takePlaces();
    const QRegion &region = event->region();
    // Each rectangle of the region, with the lines it reaches: those whose top
    // lies above its bottom and less than the tallest line above its top.
    FReached.clear();
    for (const QRect &r : region) {
        const auto topAtLeast = [this](int y) {
            return std::lower_bound(FPlaces.begin(), FPlaces.end(), y,
                                    [](const Place &p, int v) { return p.Rect.top() < v; });
        };
        const auto last = topAtLeast(r.bottom() + 1);
        for (auto it = topAtLeast(r.top() - FTallest + 1); it != last; ++it) {
            const QRect hit = r & it->Rect;
            if (!hit.isEmpty())
                FReached.push_back({size_t(it - FPlaces.begin()), hit});
        }
    }
    std::stable_sort(FReached.begin(), FReached.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QPainter painter(this);
    for (size_t i = 0; i < FReached.size();) {
        const Place &place = FPlaces[FReached[i].first];
        // In the line's coordinates and within what the line would show, as its own painter.
        const QPoint origin = place.Origin;
        QRegion part;
        for (; i < FReached.size() && &FPlaces[FReached[i].first] == &place; ++i)
            part += FReached[i].second.translated(-origin);
        painter.setTransform(QTransform::fromTranslate(origin.x(), origin.y()));
        painter.setClipRect(place.Rect.translated(-origin));
        place.Line->paintLine(painter, part);
    }
}

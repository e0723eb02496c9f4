/*
 * Keeps aligned and anchored children in place inside one parent by filtering the events of both.
 * Each child has an entry in a list whose order is the stacking order; relayout walks it, cuts the
 * aligned children out of the parent's contents area, then places the anchored ones by their
 * recorded gaps. An entry also remembers the geometry last applied, which tells later changes by
 * code apart from the host's own placement. While a pass runs, FInLayout keeps the events it
 * causes from starting another.
 */
#include "DockHost.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QResizeEvent>
#include <algorithm>

DockHost *DockHost::of(QWidget *parent, bool create)
{
    if (!parent)
        return nullptr;
    // Direct children only, or the host of a nested widget could be taken for this parent's.
    auto *host = parent->findChild<DockHost *>(QString(), Qt::FindDirectChildrenOnly);
    if (!host && create)
        host = new DockHost(parent);
    return host;
}

DockHost::DockHost(QWidget *parent)
    : QObject(parent)
    , FParent(parent)
    , FLastArea(parent->contentsRect())
{
    parent->installEventFilter(this);
}

DockHost::Entry *DockHost::find(const QWidget *child)
{
    for (auto &e : FEntries)
        if (e.widget == child)
            return &e;
    return nullptr;
}

const DockHost::Entry *DockHost::find(const QWidget *child) const
{
    for (const auto &e : FEntries)
        if (e.widget == child)
            return &e;
    return nullptr;
}

// The reference points into FEntries, so the next insertion or removal there can invalidate it.
// The filter is installed only with a new entry.
DockHost::Entry &DockHost::entryFor(QWidget *child)
{
    if (Entry *e = find(child))
        return *e;
    Entry e;
    e.widget = child;
    e.applied = child->geometry();
    FEntries.push_back(e);
    child->installEventFilter(this);
    return FEntries.back();
}

// Entries whose widget has died go too; with nullptr this is purely that clean-up.
void DockHost::forget(const QObject *child)
{
    std::erase_if(FEntries, [child](const Entry &e) { return e.widget.isNull() || e.widget == child; });
}

void DockHost::setAlign(QWidget *child, TAlign a)
{
    // A copy, because the erase below would leave a reference dangling.
    Entry e = entryFor(child);
    // Every alignment call moves the child to the end of the stacking order.
    std::erase_if(FEntries, [child](const Entry &x) { return x.widget == child; });
    e.align = a;
    FEntries.push_back(e);
    // Gaps recorded before the child was docked no longer match where it stands now.
    if (a == TAlign::None && e.anchored)
        record(FEntries.back(), FParent->contentsRect());
    relayout();
}

TAlign DockHost::align(const QWidget *child) const
{
    const Entry *e = find(child);
    return e ? e->align : TAlign::None;
}

// Nothing moves here: the gaps are measured from the place the child already has.
void DockHost::setAnchors(QWidget *child, bool left, bool top, bool right, bool bottom)
{
    Entry &e = entryFor(child);
    e.anchored = true;
    e.anchorLeft = left;
    e.anchorTop = top;
    e.anchorRight = right;
    e.anchorBottom = bottom;
    record(e, FParent->contentsRect());
}

void DockHost::setAutoHeight(QWidget *child, bool on)
{
    entryFor(child).autoHeight = on;
    relayout();
}

// Once applied equals the present geometry, a Move or Resize event delivered later is ignored by
// eventFilter.
void DockHost::geometrySetByCode(QWidget *child)
{
    if (Entry *e = find(child)) {
        if (e->align == TAlign::None && e->anchored)
            record(*e, FParent->contentsRect());
        else
            e->applied = child->geometry();
    }
}

void DockHost::record(Entry &e, const QRect &area)
{
    const QRect g = e.widget->geometry();
    // In an area 200 wide from 0, a child at 150 with width 40 gets a right gap of 10.
    e.rightGap = area.x() + area.width() - (g.x() + g.width());
    e.bottomGap = area.y() + area.height() - (g.y() + g.height());
    e.applied = g;
}

void DockHost::notifyResized(QWidget *w, const QSize &oldSize)
{
    // Qt holds resize events back while a widget is hidden; its resize handlers
    // (a panel arranging its buttons) must run now all the same.
    if (!w->isVisible() && w->size() != oldSize) {
        QResizeEvent event(w->size(), oldSize);
        QCoreApplication::sendEvent(w, &event);
    }
    // Passes the change down through nested docks, since the inner relayout ends up here again for
    // its own children.
    if (DockHost *inner = of(w, false))
        inner->relayout();
}

void DockHost::place(Entry &e, const QRect &g)
{
    QWidget *w = e.widget;
    const QSize oldSize = w->size();
    e.applied = g;
    if (w->geometry() != g)
        w->setGeometry(g);
    // The widget's minimum or maximum size may have altered g. Remembering g itself would make the
    // next pass take the difference for a change made by code.
    e.applied = w->geometry();
    notifyResized(w, oldSize);
}

void DockHost::relayout()
{
    // A call that arrives in the middle of a pass is dropped, not queued.
    if (FInLayout)
        return;
    FInLayout = true;
    // Clears out dead widgets first, as the loops below use e.widget without a check.
    forget(nullptr);

    // Anchored children whose geometry code changed while no event told us (a
    // hidden window): the code saw the parent as this host last laid it out.
    for (auto &e : FEntries)
        if (e.align == TAlign::None && e.anchored && e.widget->geometry() != e.applied)
            record(e, FLastArea);

    // Must come before the stacking, which reads the heights. A widget without a size hint reports
    // -1 and keeps its height.
    for (auto &e : FEntries)
        if (e.autoHeight) {
            const int h = e.widget->sizeHint().height();
            if (h >= 0 && h != e.widget->height()) {
                e.widget->resize(e.widget->width(), h);
                e.applied = e.widget->geometry();
            }
        }

    const QRect area = FParent->contentsRect();
    int left = area.x();
    int top = area.y();
    int right = area.x() + area.width();
    int bottom = area.y() + area.height();
    // Children may need more than there is: Top 60 and Bottom 60 in a height of 100 leave top at
    // 60 and bottom at 40, so the band is 0 high, not -20.
    const auto spanW = [&] { return std::max(0, right - left); };
    const auto spanH = [&] { return std::max(0, bottom - top); };

    // In an area of 300 by 200, Top 30, Bottom 20 and Left 80 leave the Client child 220 by 150 at
    // (80, 30). Client does not shrink the area, so several Client children get the same
    // rectangle.
    for (TAlign pass : {TAlign::Top, TAlign::Bottom, TAlign::Left, TAlign::Right, TAlign::Client}) {
        // A resize handler run by place can add entries and move the vector's storage, which would
        // invalidate an iterator held across the call.
        for (std::size_t i = 0; i < FEntries.size(); ++i) {
            Entry &e = FEntries[i];
            // isHidden rather than !isVisible: children of a window that is not shown yet are
            // still laid out.
            if (e.align != pass || e.widget.isNull() || e.widget->isHidden())
                continue;
            const int h = e.widget->height();
            const int w = e.widget->width();
            switch (pass) {
            case TAlign::Top:
                place(e, QRect(left, top, spanW(), h));
                top += h;
                break;
            case TAlign::Bottom:
                place(e, QRect(left, bottom - h, spanW(), h));
                bottom -= h;
                break;
            case TAlign::Left:
                place(e, QRect(left, top, w, spanH()));
                left += w;
                break;
            case TAlign::Right:
                place(e, QRect(right - w, top, w, spanH()));
                right -= w;
                break;
            case TAlign::Client:
                place(e, QRect(left, top, spanW(), spanH()));
                break;
            case TAlign::None:
                break;
            }
        }
    }

    placeAnchored(area);
    // The next pass measures against this area when it finds an anchored child moved without an
    // event.
    FLastArea = area;
    FInLayout = false;
}

// Anchored children keep their gaps to the anchored sides of the area.
void DockHost::placeAnchored(const QRect &area)
{
    for (auto &e : FEntries) {
        if (e.align != TAlign::None || !e.anchored || e.widget.isNull())
            continue;
        QRect g = e.widget->geometry();
        const int areaRight = area.x() + area.width();
        const int areaBottom = area.y() + area.height();
        // With a gap of 10 and the area grown from 200 to 300, a child 40 wide anchored right only
        // moves to 250; one at 150 anchored on both sides becomes 140 wide. A width cut to 0 comes
        // back when the parent grows, because the gap is not recorded again here.
        if (e.anchorRight) {
            if (e.anchorLeft)
                g.setWidth(std::max(0, areaRight - e.rightGap - g.x()));
            else
                g.moveLeft(areaRight - e.rightGap - g.width());
        }
        if (e.anchorBottom) {
            if (e.anchorTop)
                g.setHeight(std::max(0, areaBottom - e.bottomGap - g.y()));
            else
                g.moveTop(areaBottom - e.bottomGap - g.height());
        }
        place(e, g);
    }
}

bool DockHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FParent) {
        switch (event->type()) {
        // The filter runs before the parent's own handler but after its size has changed, so that
        // handler finds the children already placed.
        case QEvent::Resize:
        case QEvent::LayoutRequest:
        case QEvent::Show:
            relayout();
            break;
        case QEvent::ChildRemoved: {
            // Only a docked child leaves space behind; removing many anchored
            // lines must not lay out the rest each time.
            const QObject *gone = static_cast<QChildEvent *>(event)->child();
            // Has to be worked out before forget erases the entry. A widget being destroyed has
            // already cleared its QPointer, so a null entry counts as the one that is gone.
            const bool docked = std::any_of(FEntries.begin(), FEntries.end(), [gone](const Entry &e) {
                return e.align != TAlign::None && (e.widget.isNull() || e.widget == gone);
            });
            forget(gone);
            // Also for a child merely moved to another parent.
            const_cast<QObject *>(gone)->removeEventFilter(this);
            if (docked)
                relayout();
            break;
        }
        default:
            break;
        }
        return false;
    }

    auto *child = qobject_cast<QWidget *>(watched);
    Entry *e = child ? find(child) : nullptr;
    if (!e || FInLayout)
        return false;
    switch (event->type()) {
    // Sent on an explicit show or hide of the child even while the window itself is hidden.
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        relayout();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (child->geometry() == e->applied)
            break; // our own placement, delivered late
        if (e->align == TAlign::None) {
            if (e->anchored)
                record(*e, FParent->contentsRect());
            else
                e->applied = child->geometry();
        } else {
            // The pass takes over the new height of a Top or Bottom child and the new width of a
            // Left or Right one, and overrides the rest.
            relayout();
        }
        break;
    case QEvent::FontChange:
        if (e->autoHeight) {
            // The child updates its size hint only when it handles the change, so
            // let it do that first, then lay out with the new hint.
            static_cast<QObject *>(child)->event(event);
            relayout();
            // The child has already handled the event above; returning false would deliver it a
            // second time.
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

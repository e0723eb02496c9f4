/*
 * Passes docking calls on to the DockHost of the child's parent. Calls that store a setting create
 * that host when needed; queries, layouts and geometry changes only use an existing one. For a
 * child without a parent, settings are dropped and align() answers None. setWidth() and
 * setHeight() go through setGeometry(), which lays out before and after the change.
 */
#include "Dock.h"

#include "DockHost.h"

#include <QWidget>

namespace Dock {

void setAlign(QWidget *child, TAlign a)
{
    if (DockHost *host = DockHost::of(child->parentWidget(), true))
        host->setAlign(child, a);
}

TAlign align(const QWidget *child)
{
    const DockHost *host = DockHost::of(child->parentWidget(), false);
    return host ? host->align(child) : TAlign::None;
}

void setAnchors(QWidget *child, bool left, bool top, bool right, bool bottom)
{
    if (DockHost *host = DockHost::of(child->parentWidget(), true))
        host->setAnchors(child, left, top, right, bottom);
}

void setAutoHeight(QWidget *child, bool on)
{
    if (DockHost *host = DockHost::of(child->parentWidget(), true))
        host->setAutoHeight(child, on);
}

void relayout(QWidget *parent)
{
    if (DockHost *host = DockHost::of(parent, false))
        host->relayout();
}

void setGeometry(QWidget *child, const QRect &geometry)
{
    DockHost *host = DockHost::of(child->parentWidget(), false);
    // Catch up with a parent resized while hidden, so the new geometry is taken
    // against the parent's present size.
    if (host)
        host->relayout();
    // notifyResized() compares this with the final size to decide whether a hidden child still
    // needs a resize event.
    const QSize oldSize = child->size();
    child->setGeometry(geometry);
    if (host) {
        host->geometrySetByCode(child);
        host->relayout();
    }
    DockHost::notifyResized(child, oldSize);
}

void setWidth(QWidget *child, int width)
{
    setGeometry(child, QRect(child->pos(), QSize(width, child->height())));
}

void setHeight(QWidget *child, int height)
{
    setGeometry(child, QRect(child->pos(), QSize(child->width(), height)));
}

} // namespace Dock

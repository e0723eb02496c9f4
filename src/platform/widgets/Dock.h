#pragma once
// Docking of child widgets inside their parent, without a QLayout: children keep
// the sizes that code gives them and the parent only stacks them.
//
// Aligned children of one parent are stacked in the order they were aligned (each
// setAlign call, even with an unchanged value, moves the child to the end). Top
// children stack from the top down, Bottom ones from the bottom up, then Left and
// Right ones in the band that is left, then Client children fill the rest. Hidden
// children take no space. Top/Bottom children keep their height and take the full
// remaining width; Left/Right ones keep their width.
//
// Non-aligned children with anchors follow their parent's size: anchored left and
// right, a child's width changes with the parent's width (its distance to the right
// edge is kept); anchored right only, it moves. A geometry set by code re-records
// the distances.
//
// Everything is synchronous: after any call here the geometry can be read at once,
// and a widget whose size Dock changed has had its resize event (TPanel::resized),
// also while hidden. The parent re-lays out by itself on resize, on child show/hide
// and on geometry changes of its children. Qt sends no resize events to a hidden
// window, so while the window is hidden use setWidth/setHeight/setGeometry below
// (or relayout) for changes that others must follow at once; showing the window
// catches up anyway.

#include <QRect>

class QWidget;

enum class TAlign { None, Top, Bottom, Left, Right, Client };

namespace Dock {

void setAlign(QWidget *child, TAlign a);
TAlign align(const QWidget *child);

// Default for a child never anchored: left and top (it keeps its place).
void setAnchors(QWidget *child, bool left, bool top, bool right, bool bottom);

// The child's height follows its sizeHint().height() on every layout pass (and on
// font changes), e.g. a label whose font and text change.
void setAutoHeight(QWidget *child, bool on);

// Lays out parent's docked and anchored children now.
void relayout(QWidget *parent);

// Set a child's size or geometry and bring its parent's layout (and its own
// children's) up to date at once, visible or not.
void setWidth(QWidget *child, int width);
void setHeight(QWidget *child, int height);
void setGeometry(QWidget *child, const QRect &geometry);

} // namespace Dock

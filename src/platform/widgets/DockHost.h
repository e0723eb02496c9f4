#pragma once
// The per-parent state behind Dock: which children are docked or anchored, in what
// order, and the event filter that re-lays them out. Created on first use as a
// child object of the parent.

#include "Dock.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <vector>

class DockHost : public QObject
{
    Q_OBJECT
public:
    // The parent's host, or nullptr when create is false and none exists yet.
    static DockHost *of(QWidget *parent, bool create);

    void setAlign(QWidget *child, TAlign a);
    TAlign align(const QWidget *child) const;
    void setAnchors(QWidget *child, bool left, bool top, bool right, bool bottom);
    void setAutoHeight(QWidget *child, bool on);
    // The child's geometry was set by code: anchored children re-record their gaps.
    void geometrySetByCode(QWidget *child);
    void relayout();
    // Lets a hidden widget handle its size change at once, and lays out its
    // own docked children.
    static void notifyResized(QWidget *w, const QSize &oldSize);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit DockHost(QWidget *parent);

    struct Entry
    {
        QPointer<QWidget> widget;
        TAlign align = TAlign::None;
        bool autoHeight = false;
        bool anchored = false;
        bool anchorLeft = true;
        bool anchorTop = true;
        bool anchorRight = false;
        bool anchorBottom = false;
        int rightGap = 0;
        int bottomGap = 0;
        QRect applied; // the geometry this host gave it last
    };

    Entry *find(const QWidget *child);
    const Entry *find(const QWidget *child) const;
    Entry &entryFor(QWidget *child);
    void forget(const QObject *child);
    void record(Entry &e, const QRect &area);
    void place(Entry &e, const QRect &g);
    void placeAnchored(const QRect &area);

    QWidget *FParent;
    std::vector<Entry> FEntries; // aligned children in the order they were aligned
    QRect FLastArea;             // the parent's area at the last layout pass
    bool FInLayout = false;
};

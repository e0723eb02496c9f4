#pragma once
// A plain panel: no bevel, optionally filled with a colour, and a resized() signal
// for handlers that re-arrange their children when the panel's size changes.

#include <QColor>
#include <QFrame>
#include <QSize>

class TPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TPanel(QWidget *parent = nullptr);

    // Fills the background with c (an invalid colour falls back to the palette's).
    void setColor(const QColor &c);
    QColor color() const;

Q_SIGNALS:
    // Emitted once per size change, also for the pending resize a hidden panel
    // receives when it is first shown with a new size.
    void resized();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QSize FLastSize;
};

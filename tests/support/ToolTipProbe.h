#pragma once
// The tool tip a widget shows when the mouse rests on it, for widget tests.

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace ToolTipProbe {

// A shown tip hides only after a delay; hidden at once here, so that only the tip
// of the one event sent counts.
inline void hideTips()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("qtooltip_label"))
            w->hide();
    }
}

// The text of the tip w shows for a rest at its middle; empty when it shows none.
inline QString toolTipOf(QWidget *w)
{
    hideTips();
    const QPoint at(w->width() / 2, w->height() / 2);
    QHelpEvent event(QEvent::ToolTip, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &event);
    const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
    hideTips();
    return text;
}

} // namespace ToolTipProbe

#pragma once
// How the main window's parts take the panel's fonts and colours.

#include "TColor.h"

#include <QPalette>

class QString;
class QWidget;

namespace WidgetLook {

// Name, size and colour onto a widget's font; the style stays as the widget has
// it. Sizes outside 1..1000 points are kept in the settings but not drawn.
void applyFont(QWidget *widget, const QString &name, int size, TColor color, QPalette::ColorRole textRole);
// The title and the panels take their colours from the window and window-text
// roles. Without naming them they would inherit the main window's button face
// roles and paint neither the background nor the font colour given here.
void usePlainRoles(QWidget *widget);

} // namespace WidgetLook

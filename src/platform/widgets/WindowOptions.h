#pragma once
// Window options that Qt applies by changing window flags. Changing flags hides a
// window in Qt; these keep its position, size, state and visibility.

class QWidget;

namespace WindowOptions {

// On: the window stays above others and is activated and raised. Off: it loses that
// and is not activated.
void setTopmost(QWidget *window, bool on);

// Sizeable: the window manager's frame with title bar. Not sizeable: no frame and
// no title bar. The window's top-left corner and client size stay.
void setSizeableBorder(QWidget *window, bool sizeable);

} // namespace WindowOptions

// Callable with or without the namespace.
using WindowOptions::setSizeableBorder;
using WindowOptions::setTopmost;

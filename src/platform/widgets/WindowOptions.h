#pragma once
// Window options that Qt applies by changing window flags. Changing flags hides a
// window in Qt; these keep its position, size, state and visibility.

class QString;
class QWidget;

namespace WindowOptions {

// On: the window stays above others and is activated and raised. Off: it loses that
// and is not activated.
void setTopmost(QWidget *window, bool on);

// Sizeable: the window manager's frame with title bar. Not sizeable: no frame and
// no title bar. The window's top-left corner and client size stay.
void setSizeableBorder(QWidget *window, bool sizeable);

// Window titles as typed. Qt reads "[*]" in a title as the place of its modified
// mark and drops it; these keep it: setTitle shows text exactly, title() gives
// back what setTitle was given.
void setTitle(QWidget *window, const QString &text);
QString title(const QWidget *window);

} // namespace WindowOptions

// Callable with or without the namespace.
using WindowOptions::setSizeableBorder;
using WindowOptions::setTopmost;

#include "WidgetLook.h"

#include <QWidget>

#include <algorithm>

namespace {

// A font of tens of thousands of points stalls text layout, and Qt refuses sizes below 1.
constexpr int MaxFontPoints = 1000;

} // namespace

void WidgetLook::applyFont(QWidget *widget, const QString &name, int size, TColor color, QPalette::ColorRole textRole)
{
    QFont f = widget->font();
    f.setFamily(name);
    if (size >= 1)
        f.setPointSize(std::min(size, MaxFontPoints));
    widget->setFont(f);

    QPalette p = widget->palette();
    const QColor c = ColorToQColor(color);
    // "No colour" has no text to draw; the desktop's text colour stands in.
    p.setColor(textRole, c.isValid() ? c : QPalette().color(textRole));
    widget->setPalette(p);
}

void WidgetLook::usePlainRoles(QWidget *widget)
{
    widget->setBackgroundRole(QPalette::Window);
    widget->setForegroundRole(QPalette::WindowText);
}

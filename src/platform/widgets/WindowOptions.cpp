/*
 * Changes window flags without losing the window's place, and keeps titles literal. The flag
 * setters derive new flags from the current ones and pass them to applyFlags, which saves
 * geometry, state and visibility, sets the flags and restores the rest. The title pair is
 * separate: one doubles Qt's "[*]" mark, the other undoes it.
 */
#include "WindowOptions.h"

#include <QWidget>

namespace WindowOptions {

namespace {

// Applies new flags and puts the window back where and as it was; only activates it
// when asked to.
void applyFlags(QWidget *window, Qt::WindowFlags flags, bool activate)
{
    // With nothing to change, the window is not hidden and shown again; a visible one is still
    // brought to the front when activation is asked for.
    if (window->windowFlags() == flags) {
        if (activate && window->isVisible()) {
            window->raise();
            window->activateWindow();
        }
        return;
    }
    // Read before setWindowFlags, which hides the window: isVisible() would be false afterwards.
    const bool wasVisible = window->isVisible();
    const QPoint pos = window->pos();
    const QSize size = window->size();
    const Qt::WindowStates state = window->windowState();

    window->setWindowFlags(flags);
    window->move(pos);
    window->resize(size);
    window->setWindowState(state);
    if (!wasVisible)
        return;
    // Set for this show() only, and only if it was unset, so an attribute the window already had
    // survives.
    const bool keepInactive = !activate && !window->testAttribute(Qt::WA_ShowWithoutActivating);
    if (keepInactive)
        window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    window->show();
    if (keepInactive)
        window->setAttribute(Qt::WA_ShowWithoutActivating, false);
    if (activate) {
        window->raise();
        window->activateWindow();
    }
}

} // namespace

void setTopmost(QWidget *window, bool on)
{
    if (!window)
        return;
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    applyFlags(window, flags, on);
}

void setSizeableBorder(QWidget *window, bool sizeable)
{
    if (!window)
        return;
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::FramelessWindowHint, !sizeable);
    applyFlags(window, flags, false);
}

} // namespace WindowOptions

namespace {

const QString ModifiedMark = QStringLiteral("[*]");
const QString EscapedModifiedMark = QStringLiteral("[*][*]");

} // namespace

void WindowOptions::setTitle(QWidget *window, const QString &text)
{
    // A doubled mark is shown as one mark.
    QString escaped = text;
    // "a[*]" is stored as "a[*][*]", and title() turns it back into "a[*]".
    window->setWindowTitle(escaped.replace(ModifiedMark, EscapedModifiedMark));
}

QString WindowOptions::title(const QWidget *window)
{
    return window->windowTitle().replace(EscapedModifiedMark, ModifiedMark);
}

/*
 * Builds a window's menu whose items each carry a command id, and keeps their enabled state in
 * step with the window. Choosing an item only emits command(id); nothing happens to the window
 * until a receiver acts on the id, for the standard ones by calling defaultCommand(). States are
 * worked out from the window each time the menu is about to show, so none are stored between
 * openings.
 */
#include "SystemMenu.h"

#include <QAction>
#include <QMenu>
#include <QShortcut>
#include <QWidget>
#include <QWindow>

SystemMenu::SystemMenu(QWidget *window)
    : QObject(window)
    , FWindow(window)
{
    FMenu = new QMenu(window);
    FMenu->setObjectName(QStringLiteral("SystemMenu"));
    const struct
    {
        int id;
        const char *caption;
    } standard[] = {
        {SC_RESTORE, QT_TR_NOOP("&Restore")},   {SC_MOVE, QT_TR_NOOP("&Move")},         {SC_SIZE, QT_TR_NOOP("&Size")},
        {SC_MINIMIZE, QT_TR_NOOP("Mi&nimise")}, {SC_MAXIMIZE, QT_TR_NOOP("Ma&ximise")},
    };
    for (const auto &s : standard)
        appendItem(s.id, tr(s.caption));
    FMenu->addSeparator();
    // Alt+F4 is only shown: the window manager owns that key.
    appendItem(SC_CLOSE, tr("&Close") + QStringLiteral("\tAlt+F4"));

    // This also covers a menu opened through menu() rather than by popup().
    connect(FMenu, &QMenu::aboutToShow, this, &SystemMenu::updateStates);
    FShortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), window);
    FShortcut->setContext(Qt::WindowShortcut);
    connect(FShortcut, &QShortcut::activated, this, &SystemMenu::popup);
}

void SystemMenu::appendSeparator()
{
    FMenu->addSeparator();
}

void SystemMenu::appendItem(int id, const QString &caption)
{
    QAction *a = FMenu->addAction(caption);
    // The id is stored on the action as well as captured below: action() finds the item by this
    // data.
    a->setData(id);
    connect(a, &QAction::triggered, this, [this, id] { Q_EMIT command(id); });
}

QAction *SystemMenu::action(int id) const
{
    const auto actions = FMenu->actions();
    // A separator has no data, which toInt() would read as 0, so without the check a search for id
    // 0 could return one. Of items sharing an id, the first is found.
    for (QAction *a : actions)
        if (!a->isSeparator() && a->data().toInt() == id)
            return a;
    return nullptr;
}

void SystemMenu::updateStates()
{
    if (!FWindow)
        return;
    const Qt::WindowStates state = FWindow->windowState();
    const bool minimised = state & Qt::WindowMinimized;
    // Full screen counts as maximised, so Restore is offered there and Move, Size and Maximise are
    // not.
    const bool maximised = state & (Qt::WindowMaximized | Qt::WindowFullScreen);
    const bool normal = !minimised && !maximised;
    // Equal minimum and maximum sizes mean the user cannot resize the window, which rules out Size
    // and Maximise.
    const bool fixedSize = FWindow->minimumSize() == FWindow->maximumSize();
    const auto enable = [this](int id, bool on) {
        if (QAction *a = action(id))
            a->setEnabled(on);
    };
    enable(SC_RESTORE, !normal);
    enable(SC_MOVE, normal);
    enable(SC_SIZE, normal && !fixedSize);
    enable(SC_MINIMIZE, !minimised);
    enable(SC_MAXIMIZE, !maximised && !fixedSize);
    enable(SC_CLOSE, true);
}

void SystemMenu::popup()
{
    if (!FWindow)
        return;
    updateStates();
    FMenu->popup(FWindow->frameGeometry().topLeft());
}

void SystemMenu::defaultCommand(QWidget *window, int id)
{
    if (!window)
        return;
    // The handle is null until the window has a native one; Move and Size then do nothing.
    QWindow *handle = window->windowHandle();
    switch (id) {
    case SC_RESTORE:
        window->showNormal();
        break;
    case SC_MOVE:
        // Interactive moves and resizes need the window system's help; where it
        // cannot give it, the call does nothing.
        if (handle)
            handle->startSystemMove();
        break;
    case SC_SIZE:
        if (handle)
            handle->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
        break;
    case SC_MINIMIZE:
        window->showMinimized();
        break;
    case SC_MAXIMIZE:
        window->showMaximized();
        break;
    case SC_CLOSE:
        window->close();
        break;
    default:
        break;
    }
}

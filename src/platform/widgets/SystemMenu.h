#pragma once
// The window's system menu. The window manager owns the title bar here, so the menu
// is ours: Alt+Space pops it up at the window's top-left corner. It holds the
// standard items (Restore, Move, Size, Minimise, Maximise, Close, enabled as the
// window's state allows) and whatever the form appends. Every chosen item, standard
// or not, is reported through command(id); the form's handler deals with its own ids
// and passes the others to defaultCommand.

#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QShortcut;
class QWidget;

class SystemMenu : public QObject
{
    Q_OBJECT
public:
    static constexpr int SC_SIZE = 0xF000;
    static constexpr int SC_MOVE = 0xF010;
    static constexpr int SC_MINIMIZE = 0xF020;
    static constexpr int SC_MAXIMIZE = 0xF030;
    static constexpr int SC_CLOSE = 0xF060;
    static constexpr int SC_RESTORE = 0xF120;

    // Owned by window; the menu and the Alt+Space shortcut live as long as it.
    explicit SystemMenu(QWidget *window);

    void appendSeparator();
    void appendItem(int id, const QString &caption);

    QMenu *menu() const { return FMenu; }
    // The item with this command id, or nullptr.
    QAction *action(int id) const;

    // Opens the menu at the window's top-left corner (frame included).
    void popup();

    // Carries out a standard command on window; other ids do nothing.
    static void defaultCommand(QWidget *window, int id);

Q_SIGNALS:
    void command(int id);

private:
    void updateStates();

    QPointer<QWidget> FWindow;
    QMenu *FMenu;
    QShortcut *FShortcut;
};

#pragma once
// The panel without a screen: the session on a Qt Core application. It starts as
// the desktop program does (the file read and applied, then the listener opened),
// answers every command, reads its file again on SIGHUP and saves at the end as
// closing the desktop program does. What the desktop program would show in a box
// goes to standard error, and file events to the protocol control's event log.

#include "PanelSession.h"
#include "WebView.h"

#include <QObject>
#include <QStringList>

class HeadlessPanel : public QObject
{
    Q_OBJECT
public:
    // files: the configuration file, when one is given (at most one).
    explicit HeadlessPanel(const QStringList &files, QObject *parent = nullptr);

    PanelSession &session() { return FSession; }
    WebView &web() { return FWeb; }

    // The start-up sequence.
    void start();
    // Reads the file again and applies it; a file that cannot be read or used in
    // full leaves the panel as it was, and says why.
    void reload();
    // The end of the run: the automatic save (AutoSave on, a file that was read in
    // full), then the application quits.
    void stop();

private:
    // The store into the model; what it could not use is told.
    void applyConfiguration();
    void press(int number);
    static void tell(const QString &text);

    PanelSession FSession;
    // The browser view beside the session; it opens once the control has started.
    WebView FWeb{FSession};
    QStringList FFiles;
    bool FStartedUp = false;
    bool FStopped = false;
};

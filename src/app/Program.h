#pragma once
#include "CommandLine.h"

#include <QStringList>

#include <memory>

class PanelSession;
class TfrmAbout;
class TfrmConfiguration;
class TfrmHack;
class TfrmMain;

// Owns the panel's session and the four forms that show it. create() builds the
// session, then the forms in their order (main window, About, Configuration, the
// auxiliary form); each form's creation event runs once the form exists and is
// wired to the forms that exist before it. destroy() unwires the forms, deletes
// them in the reverse order and the session last.
class Forms
{
public:
    Forms();
    ~Forms();
    Forms(const Forms &) = delete;
    Forms &operator=(const Forms &) = delete;

    // arguments: the command line without the program name. Forms still there
    // from an earlier create() are destroyed first.
    void create(const QStringList &arguments);
    // Deletes the forms, if any (the end of the run; tests reuse it).
    void destroy();

    // Each one set as soon as the form exists, null before and after.
    TfrmMain *main() const { return FMain; }
    TfrmAbout *about() const { return FAbout; }
    TfrmConfiguration *configuration() const { return FConfiguration; }
    TfrmHack *hack() const { return FHack; }
    PanelSession *session() const { return FSession.get(); }

private:
    std::unique_ptr<PanelSession> FSession;
    TfrmMain *FMain = nullptr;
    TfrmAbout *FAbout = nullptr;
    TfrmConfiguration *FConfiguration = nullptr;
    TfrmHack *FHack = nullptr;
};

// SIGTERM, SIGINT and SIGHUP close the main window of the Forms object that exists
// (none before create() and after destroy()) as a session's end would. headless
// (--headless): SIGHUP reloads that window's configuration file instead.
void InstallTerminationSignals(bool headless);

// The program entry: application object, forms, message loop.
int RunProgram(int argc, char **argv);

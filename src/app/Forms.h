#pragma once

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

    // The main window of the Forms object that exists, null before create() and
    // after destroy(): the one a termination signal closes.
    static TfrmMain *signalTarget();

private:
    std::unique_ptr<PanelSession> FSession;
    TfrmMain *FMain = nullptr;
    TfrmAbout *FAbout = nullptr;
    TfrmConfiguration *FConfiguration = nullptr;
    TfrmHack *FHack = nullptr;
};

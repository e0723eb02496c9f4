#pragma once
#include <QStringList>

// Creates the four forms in their order: frmMain, frmAbout, frmConfiguration,
// frmHack. Each form's creation event runs once the form exists and its global
// points at it. arguments: the command line without the program name.
void CreateForms(const QStringList &arguments);
// Destroys the forms and clears their globals (the end of the run; tests reuse it).
void DestroyForms();

// SIGTERM, SIGINT and SIGHUP close the main window as a session's end would.
void InstallTerminationSignals();

// What the command line asks for: orvane [--headless] [FILE.arx], --help, --version.
struct CommandLine
{
    enum Action { Run, ShowHelp, ShowVersion, Refuse };
    Action action = Run;
    bool headless = false;
    // The configuration file, when one is given; never an option.
    QStringList files;
    // The help text for ShowHelp; the error and the usage for Refuse.
    QString message;
};
// arguments: the whole command line, program name first. Needs no application object.
CommandLine ParseCommandLine(const QStringList &arguments);

// The program entry: application object, forms, message loop.
int RunProgram(int argc, char **argv);

#pragma once
// The panel's command line, the same for the desktop program and the panel
// without a screen: orvane [--headless] [FILE.arx], --help, --version.

#include <QString>
#include <QStringList>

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

#pragma once
// The panel's command line, the same for the desktop program and the panel
// without a screen: orvane [--headless] [FILE.arx], --help, --version.

#include <QString>
#include <QStringList>

#include <optional>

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
// Reads argv's command line and does what needs no panel: the usage for a line it
// refuses (exit status 2), the help, the version line of the program file. The
// exit status when it did one of those; nothing when a panel is to run.
std::optional<int> AnswerCommandLine(int argc, char **argv, CommandLine &line);

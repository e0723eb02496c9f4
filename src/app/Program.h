#pragma once
#include "CommandLine.h"
#include "Forms.h"

// SIGTERM, SIGINT and SIGHUP close the main window of the Forms object that exists
// (none before create() and after destroy()) as a session's end would.
void InstallTerminationSignals();

// The program entry: application object, forms, message loop.
int RunProgram(int argc, char **argv);

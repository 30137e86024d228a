// The server from start to end: everything the entry point sets up before
// the session loop (signals, working directory, the application's own
// resources, the framework, the byte-order templates, the application
// state) and what it tears down after it.
#pragma once

#include <string>

#include "shell/CommandLine.h"

namespace app {

// Runs the server for a parsed command line; answers the process's exit
// code (0 after a clean quit).
int RunServer(const shell::CommandLine& commandLine);

// Where the application's resources ("Q7Server.rsrc", "Q7Framework.rsrc",
// "ByteSwap.txt") are: the "resources" folder beside the folder that holds
// the executable.
std::string ApplicationResourceFolder();

// Installs what the framework calls above itself as it starts: the window
// code's font lists, the views framework's mouse cursor and the look
// handlers of the look table. Called before InitFramework.
void InstallFrameworkHooks();

// Starts the background index process for the job queue (the queue's
// starter outside a session). The indexer stores its own number as it
// starts, so a job queued after it ends, even within its first run, starts
// another one.
void StartBackgroundIndexer();

}  // namespace app

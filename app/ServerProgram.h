// The q7server program from its command line to its exit code: kept apart
// from main() so that the test builds of the server (which add a person at
// the window) run exactly the program that ships.
#pragma once

namespace app {

// SIGPIPE ignored (a closed client connection answers EPIPE instead of
// ending the server), the command line parsed (-h: usage, 0; a bad one:
// usage on stderr, 2), the server run, the backup module disposed once at
// the end. Answers the program's exit code.
int RunServerProgram(int argc, char** argv);

}  // namespace app

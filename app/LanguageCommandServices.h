// Connects the language's built-in commands to the running server: their
// routines registered with the command dispatcher, and the seams they reach
// what lies above the language through.
#pragma once

namespace language::commands {
struct WebCommandServices;
}

namespace app {

// Registers every command family's routines; before the shell's start-up
// runs.
void InstallLanguageCommands();

// The web commands' services over the web server and the plug-in host, in
// two halves: what the reply commands use (app/WebReplyCommandServices.cpp)
// and what the request, character-set, folder and module commands use
// (app/WebRequestCommandServices.cpp). InstallLanguageCommands calls both.
void FillWebReplyServices(language::commands::WebCommandServices& services);
void FillWebRequestServices(language::commands::WebCommandServices& services);

}  // namespace app

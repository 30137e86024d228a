// The language commands that work on the screen models (windows, dialogs,
// menus, screens, fonts, mouse and keys): start-up registers them beside the
// other families.
#pragma once

namespace language::commands {

// Registers every screen command family's routines with the dispatcher;
// registering again changes nothing.
void RegisterLanguageUiCommands();

// Clears the state the screen command families keep between calls.
void ResetUiCommandsForTests();

}  // namespace language::commands

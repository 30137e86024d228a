// The commands that count the screens, tell which is the main one, and read
// or change a screen's rectangle and depth. Screens are the platform's
// graphics devices that are screens and active, numbered from 1 in the
// device list's order; a number naming none of them (0, negative or past the
// count) means the main screen, as does no number.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "platform/MacTypes.h"
#include "platform/ui/Windows.h"

namespace language::commands {

// The screen of number n (from 1); the main device when there is none.
GDHandle ScreenNumbered(SInt32 n);

// NUMBER OF SCREENS.
void Command437(CommandArgs* args, const CommandConstants& constants);
// MENU BAR SCREEN: the main screen's number, 1 when no screen is the main.
void Command441(CommandArgs* args, const CommandConstants& constants);
// GET SCREEN COORDINATES: left, top, right, bottom.
void Command438(CommandArgs* args, const CommandConstants& constants);
// GET SCREEN DEPTH: the depth and the colour flag (1 colour, 0 grey).
void Command439(CommandArgs* args, const CommandConstants& constants);
// SET SCREEN DEPTH: only a depth the screen can show, with the colour flag
// given or the screen's own.
void Command537(CommandArgs* args, const CommandConstants& constants);

}  // namespace language::commands

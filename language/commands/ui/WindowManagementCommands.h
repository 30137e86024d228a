// The commands that find, list, show, hide, move, size, zoom, erase and title
// the program's windows, and tell a window's kind and owning process.
//
// Methods name windows by 32-bit numbers: the platform's window numbers
// (WindowToMessage), never an address, or the reference number a plug-in's
// external window carries. A number naming no window makes a command do
// nothing (a result is 0). A command given no window works on the process's
// current window, the server window when it has none, or, while the process
// works inside a form dialog, the window of the dialog's form.
//
// While the process serves a web request there is no screen to act on: every
// command does nothing and answers 0. Otherwise each command but 827 and 890
// first puts the process's debugger window away.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "platform/MacTypes.h"
#include "platform/ui/Windows.h"

namespace language::commands {

// The form layer as these commands need it; app/FormsRuntimeServices.cpp installs it from the
// forms' input contexts. Empty: no form is there, nothing is told of a resize, and there is no size
// limit but the window list's.
struct WindowManagementHooks {
  // The window of the target form context (827, 890, and the default
  // window inside a form dialog); empty: none.
  WindowRef (*targetFormWindow)() = nullptr;
  // The form in the window (attached to its window list entry) has a new
  // size to take: 444, 453, 454 and 890 call it after they resized a form
  // window. Empty: nothing.
  void (*formWindowResized)(WindowRef window) = nullptr;
  // 453 and 454: the largest width and height of the form (0: no limit);
  // empty: no limit.
  void (*formMaximumSize)(void* form, SInt16* width, SInt16* height) = nullptr;
  // 890: the size limits of the form in the window; false when it shows
  // none (the window list's limits hold then).
  bool (*formSizeLimits)(WindowRef window, SInt16* minimumWidth, SInt16* maximumWidth,
                         SInt16* minimumHeight, SInt16* maximumHeight) = nullptr;
};
WindowManagementHooks& CurrentWindowManagementHooks();

// SHOW WINDOW, HIDE WINDOW.
void Command435(CommandArgs* args, const CommandConstants& constants);
void Command436(CommandArgs* args, const CommandConstants& constants);
// GET WINDOW LIST: the user windows' numbers, front to back, into elements
// 1 to n of the array (element 0 kept); floating windows only with `*`.
void Command442(CommandArgs* args, const CommandConstants& constants);
// GET WINDOW RECT, SET WINDOW RECT: the content in global coordinates.
void Command443(CommandArgs* args, const CommandConstants& constants);
void Command444(CommandArgs* args, const CommandConstants& constants);
// WINDOW KIND: 5 external; by layer 8, 14 or 9; else 0.
void Command445(CommandArgs* args, const CommandConstants& constants);
// WINDOW PROCESS.
void Command446(CommandArgs* args, const CommandConstants& constants);
// FRONTMOST WINDOW, NEXT WINDOW.
void Command447(CommandArgs* args, const CommandConstants& constants);
void Command448(CommandArgs* args, const CommandConstants& constants);
// WINDOW AT POINT: the window and, into the variable, the part.
void Command449(CommandArgs* args, const CommandConstants& constants);
// WINDOW TITLE, SET WINDOW TITLE.
void Command450(CommandArgs* args, const CommandConstants& constants);
void Command213(CommandArgs* args, const CommandConstants& constants);
// ZOOM WINDOW OUT (453) and IN (454).
void Command453(CommandArgs* args, const CommandConstants& constants);
// REDRAW WINDOW, ERASE WINDOW.
void Command456(CommandArgs* args, const CommandConstants& constants);
void Command160(CommandArgs* args, const CommandConstants& constants);
// TARGET FORM WINDOW, RESIZE FORM WINDOW.
void Command827(CommandArgs* args, const CommandConstants& constants);
void Command890(CommandArgs* args, const CommandConstants& constants);

// Sets the window's title only when it differs from the one it has.
void SetWindowTitleIfDifferent(WindowRef window, ConstStr255Param title);

// The drag of command 452: the window under the mouse follows it (the
// platform's window drag, within the desktop); nothing over no window.
void DragWindowUnderMouse();

}  // namespace language::commands

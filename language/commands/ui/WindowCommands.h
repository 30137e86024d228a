// The commands with which a method opens and closes its own windows, writes
// plain text into the current one, places the text position, reads the
// main screen's size, opens a form in a window of its own and changes the
// interface look.
//
// A process keeps the windows its methods opened on its window stack
// (language/ui/ProcessWindowStack.h); the top of the stack is the current
// window, where text output goes. Window references given to methods are
// the platform's window numbers (WindowToMessage), never addresses.
//
// Text output draws through the port's draw log in the window text font
// (shell::kWindowTextFont at kWindowTextSize) and counts positions in the
// start-up measures of that font (AppGlobals().windowText): columns are
// widest characters, lines line heights.
//
// What belongs to subsystems not built yet is reached through
// WindowCommandHooks: the forms (a form's page size, resizing flags and
// title; the visible current form window; form windows closed by 154), and
// the appearance handlers' look switch. Empty, a form never loads (674
// writes nothing, 675 opens nothing) and the look is only stored.
#pragma once

#include "language/core/CommandDispatcher.h"
#include "platform/MacTypes.h"
#include "platform/ui/Windows.h"

namespace language::commands {

// What the forms subsystem answers about a table's form for a window.
struct FormWindowInfo {
  SInt16 formId = 0;
  // The largest page's width and height, and the window size the form's
  // size rule gives (ComputeFormWindowSize).
  SInt16 pageWidth = 0;
  SInt16 pageHeight = 0;
  SInt16 windowWidth = 0;
  SInt16 windowHeight = 0;
  SInt16 pages = 0;
  // True when the window may not be resized in that direction.
  bool fixedWidth = false;
  bool fixedHeight = false;
  Str255 title = {0};  // the form's window title, unexpanded
};

// The sixth byte of 'PRQ7' 0 of the open structure, which gates 367; -1
// without one.
SInt16 ReadInterfaceSettingsByte();

// The form windows as the window commands need them. app/FormsRuntimeServices.cpp installs
// loadFormWindowInfo and app/AppearanceServices.cpp selectLook; interfaceSettingsByte has its
// default here (ReadInterfaceSettingsByte), which tests replace; the others need form windows
// the headless server does not show yet. Empty: no form is there (false, null), no look is
// selected, and an empty interfaceSettingsByte gates 367 shut.
struct WindowCommandHooks {
  // Loads the named form of the table; false when it has none of that name
  // or it cannot be loaded.
  bool (*loadFormWindowInfo)(SInt16 table, ConstStr255Param name, FormWindowInfo* info) = nullptr;
  // The visible current form window (the parent of types 33 and 34); null
  // when none.
  WindowRef (*visibleCurrentFormWindow)() = nullptr;
  // 154 on a form window: closes it and answers true; false when the
  // window shows no form.
  bool (*closeFormWindow)(WindowRef window) = nullptr;
  // Whether a form is being shown inside the window (154 then closes
  // nothing).
  bool (*showsForm)(WindowRef window) = nullptr;
  // The appearance handlers' switch to a look (-1 to 5).
  void (*selectLook)(SInt16 look) = nullptr;
  // The structure header's byte that gates 367 (its sixth); -1 when there
  // is none.
  SInt16 (*interfaceSettingsByte)() = ReadInterfaceSettingsByte;
};
WindowCommandHooks& CurrentWindowCommandHooks();

// The class, type and parent rule 153 maps a window type to.
struct OpenWindowKind {
  SInt32 type = 1;  // the type NewAppWindow gets
  SInt32 windowClass = 4;
  bool formParent = false;  // the parent is the visible current form window
};
OpenWindowKind MapOpenWindowType(SInt32 type);

// The type, class and rules 675 maps its type parameter to.
struct FormWindowKind {
  SInt32 type = 8;
  SInt32 windowClass = 0;
  bool formParent = false;
  bool closeBox = true;
};
FormWindowKind MapFormWindowType(SInt32 type, bool resizable);

// Where 675 places a window of content size width x height: the horizontal
// and vertical codes (65536 to 393216, anything else a position in pixels)
// on a main screen of screenWidth x screenHeight with a menu bar of height
// menuBar and a tool bar of height toolBar, open or not.
struct FormWindowPlace {
  SInt32 hCode = 65536;
  SInt32 vCode = 262144;
  SInt32 type = 8;
  SInt16 width = 0;
  SInt16 height = 0;
  SInt16 screenWidth = 0;
  SInt16 screenHeight = 0;
  SInt16 menuBar = 0;
  SInt16 toolBar = 0;
  bool toolBarOpen = false;
};
Rect PlaceFormWindow(const FormWindowPlace& place);

// Opens a window of the running process (behind 153 and 675): made through
// NewAppWindow with the type, class, title, a close box when asked or when
// a close method is named, the reference constant -1111 for type 32 and 8
// otherwise, and the parent; pushed on the process's window stack with the
// close method (or, inside a form dialog, kept in the dialog's slot), made
// current, given the window text font, cleared; the text position goes to
// 0, 0 and the pending size and title are cleared. Null when no window
// could be made (nothing changes then).
WindowRef OpenProcessWindow(const Rect& bounds, SInt32 type, SInt32 windowClass,
                            ConstStr255Param title, ConstStr255Param closeMethod, bool closeBox,
                            WindowRef parent);

void Command153(CommandArgs* args, const CommandConstants& constants);
void Command154(CommandArgs* args, const CommandConstants& constants);
void Command161(CommandArgs* args, const CommandConstants& constants);
void Command187(CommandArgs* args, const CommandConstants& constants);
void Command367(CommandArgs* args, const CommandConstants& constants);
void Command674(CommandArgs* args, const CommandConstants& constants);
void Command675(CommandArgs* args, const CommandConstants& constants);

// 88, mode 0 of the routine it shares with 41 (the alert's file holds
// Command41, which hands mode 0 here): the first 255 characters of
// parameter 1 drawn in the process's current window.
void Command41TextOutput(CommandArgs* args);
// Draws the text in the process's current window at the text position,
// wrapping and scrolling as it goes; nothing without a current window or
// in a window of 10 pixels wide or less, or 12 high or less.
void WriteTextToProcessWindow(const UInt8* text, SInt16 length);

}  // namespace language::commands

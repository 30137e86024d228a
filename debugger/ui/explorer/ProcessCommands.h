// What the runtime explorer tells of the processes: the label and colour of
// a process state, whether a process command may be sent to a process, and
// which processes the explorer lists.
//
// Process numbers are 1-based (the process table's); states are those of
// shell::GetProcessState (-100 no such process, -1 ended, 0 to 6).
#pragma once

#include <vector>

#include "platform/MacTypes.h"
#include "platform/ui/Controls.h"

class VString;

namespace explorer {

// The explorer's texts.
inline constexpr SInt16 kProcessStateNames = 205;  // items 1-7: states 0-6; 8: its process
inline constexpr SInt16 kExplorerProcessNameItem = 8;
inline constexpr SInt16 kEndedProcessTexts = 169;  // item 3: an ended process
inline constexpr SInt16 kEndedProcessTextItem = 3;
inline constexpr SInt16 kExplorerMessages = 540;   // item 1: an ended process was chosen
inline constexpr SInt16 kExplorerTabNames = 1107;  // items 1-4: the pages

// The process commands of the explorer's buttons.
enum : SInt32 {
  kProcessCommandPause = 27,
  kProcessCommandResume = 28,
  kProcessCommandTrace = 29,
  kProcessCommandHide = 30,
  kProcessCommandShow = 31,
  kProcessCommandBringToFront = 32,
  kProcessCommandAbort = 33,
};

// The state label (with withText) and colour index of a process: 'STR#'
// 205 item state + 1 for states 0 to 6. Colours:
// states 0-5 give 11-16, state 6 gives 18; any other state 0 for an ended
// process ('STR#' 169 item 3) and 10 for one not created yet. Nothing (an
// empty text, *colour untouched) for state -100 or a number beyond the
// process table, and for another state of a number below 1.
void GetProcessStateLabel(VString& text, SInt16 state, SInt16 processNumber, SInt16* colour,
                          bool withText);

// What decides whether a command may go to a process.
struct ProcessCommandFacts {
  SInt16 number = 0;
  SInt16 running = 0;   // the running process
  SInt16 front = 0;     // the front process
  SInt16 reserved = 0;  // the shell's reserved process, 0 for none
  bool slotFree = true;
  bool controllable = false;  // its context's start flag
  // Process 2, the web listener or the cache flush process.
  bool system = false;
  bool nativeCode = false;  // a native code module runs the database
};
bool ProcessCommandAllowed(const ProcessCommandFacts& facts, SInt32 command);
// The same over the process table as it stands.
bool IsProcessCommandEnabled(SInt16 processNumber, SInt32 command);

// The numbers of the processes the explorer lists, in table order: every
// live process but the running one whose index (number - 1) is above 2, or
// above 3 while the web listener runs, and the client listener.
std::vector<SInt16> ListExplorerProcesses();

// Whether a native code module runs the database (the explorer then shows
// two pages and no trace button, and saves no lists).
bool NativeCodeModuleRuns();

// What the explorer asks of the layers above it; app/RuntimeExplorerServices.cpp
// installs both members. An empty member does what its comment says.
struct RuntimeExplorerHooks {
  // The client listener's process, which the client server starts. Empty:
  // no client listener (0).
  SInt16 (*clientListenerProcess)() = nullptr;
  // Registers a list view's scroll bar with the form window of the host
  // dialog as an external control of `page`, so that the window draws it
  // with that page (the form's external control array). Empty: the scroll
  // bars are registered nowhere and the list views draw their own.
  void (*addExternalControl)(Handle hostDialog, ControlRef control, SInt16 page) = nullptr;
};
RuntimeExplorerHooks& CurrentRuntimeExplorerHooks();

}  // namespace explorer

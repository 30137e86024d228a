#include "language/commands/ui/WindowManagementCommands.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "debugger/LineBreaks.h"
#include "framework/system/HandleUtilities.h"
#include "language/commands/CommandConventions.h"
#include "language/core/CommandParams.h"
#include "language/core/LangArrays.h"
#include "language/ui/ProcessWindowStack.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/Regions.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"
#include "shell/ui/AppToolBar.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/ExternalWindows.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace language::commands {

WindowManagementHooks& CurrentWindowManagementHooks() {
  static WindowManagementHooks hooks;
  return hooks;
}

namespace {

// STR# 91 item reported when the window list's array cannot grow.
constexpr SInt16 kWindowListArrayItem = 62;
constexpr UInt8 kListAllWindowsMarker = 3;

bool ServesWebRequest() {
  const shell::taskuser* process = shell::CurrentProcessRecord();
  return process != nullptr && process->webProcess != 0;
}

SInt32 WindowNumber(WindowRef window) {
  return window ? static_cast<SInt32>(WindowToMessage(window)) : 0;
}

// The window a method's number names: an open window's own number, else an
// external window's reference number.
WindowRef WindowNamed(SInt32 number) {
  for (WindowRef w = GetWindowList(); w; w = GetNextWindow(w))
    if (WindowNumber(w) == number) return w;
  if (number == 0) return nullptr;
  const SInt16 index = shell::FindExternalWindowByAreaRef(number);
  const shell::ExternalWindowEntry* entry =
      index > 0 ? shell::GetExternalWindowEntry(index) : nullptr;
  return entry && IsValidWindowPtr(entry->window) ? entry->window : nullptr;
}

// The window a command given none works on.
WindowRef DefaultWindow() {
  const shell::taskuser* process = shell::CurrentProcessRecord();
  if (process != nullptr && process->inFormDialog != 0 && process->dialogVariablesOn == 0) {
    // Inside a form dialog only the dialog's form window is meant.
    return CurrentWindowManagementHooks().targetFormWindow
               ? CurrentWindowManagementHooks().targetFormWindow()
               : nullptr;
  }
  if (WindowRef current = ProcessCurrentWindow()) return current;
  return shell::WindowList().serverWindow;
}

// The window of the optional parameter i (see the header).
WindowRef ResolveWindow(const CommandArgs* args, SInt16 i) {
  if (args->count >= i) return WindowNamed(ParamLong(args, i));
  return DefaultWindow();
}

// The start of every command but 827 and 890: false in a web process, where
// nothing is done; else the debugger window goes.
bool BeginWindowCommand() {
  if (ServesWebRequest()) return false;
  debugger::DismissDebugWindow();
  return true;
}

// Begins the command and resolves its window parameter at i; null when the
// command has nothing to do.
WindowRef BeginWithWindow(const CommandArgs* args, SInt16 i) {
  return BeginWindowCommand() ? ResolveWindow(args, i) : nullptr;
}

// A window the listing commands show to methods: visible, not one the
// system keeps for itself, not the tool bar's or the tip; the floating,
// tool bar and help layers only when asked for.
bool IsListedWindow(WindowRef window, bool floatingToo) {
  if (!IsWindowVisible(window)) return false;
  WindowClass windowClass = 0;
  GetWindowClass(window, &windowClass);
  if (windowClass == kSystemOverlayWindowClass || windowClass == kDesktopWindowClass) return false;
  if (window == shell::AppToolBar().window || window == shell::WindowList().tipWindow) return false;
  return floatingToo || !shell::IsFloatingLayerWindow(window);
}

Rect ContentBounds(WindowRef window) {
  Rect bounds{};
  GetWindowBounds(window, kWindowContentRgn, &bounds);
  return bounds;
}

// Keeps the current port across a command that draws into a window's.
class PortSaver {
 public:
  PortSaver() { GetPort(&saved_); }
  ~PortSaver() { SetPort(saved_); }
  PortSaver(const PortSaver&) = delete;
  PortSaver& operator=(const PortSaver&) = delete;

 private:
  GrafPtr saved_ = nullptr;
};

void Zoom(CommandArgs* args, SInt16 part) {
  WindowRef window = BeginWithWindow(args, 1);
  if (!window) return;
  WindowAttributes attributes = 0;
  GetWindowAttributes(window, &attributes);
  if ((attributes & kWindowFullZoomAttribute) == 0) return;
  // Only a form window knows the size it zooms to.
  void* form = shell::GetWindowAttachedObject(window);
  if (!form) return;
  shell::SelectWindowForProcess(window);
  SInt16 maxWidth = 0;
  SInt16 maxHeight = 0;
  if (CurrentWindowManagementHooks().formMaximumSize)
    CurrentWindowManagementHooks().formMaximumSize(form, &maxWidth, &maxHeight);
  if (maxWidth == 32767) maxWidth = 0;
  if (maxHeight == 32767) maxHeight = 0;
  shell::ZoomAppWindow(window, part, maxHeight, maxWidth);
  if (CurrentWindowManagementHooks().formWindowResized)
    CurrentWindowManagementHooks().formWindowResized(window);
}

// Element 0 of a numeric array variable, kept across the array's refill.
struct ElementZero {
  UInt8 type = kUndefinedType;
  std::vector<char> bytes;
};

ElementZero ReadElementZero(CommandArgs& args, SInt16 i) {
  ElementZero zero;
  LangValue current;  // shares the variable's storage: never disposed here
  if (GetNumberArrayArgumentCount(args, i, &current) < 0 || current.array.storage == nullptr)
    return zero;
  const SInt32 size = ArrayElementSize(&current);
  if (size <= 0 || GetHandleSize(current.array.storage) < size) return zero;
  zero.type = current.type;
  zero.bytes.assign(*current.array.storage, *current.array.storage + size);
  return zero;
}

}  // namespace

void SetWindowTitleIfDifferent(WindowRef window, ConstStr255Param title) {
  Str255 now;
  GetWTitle(window, now);
  if (std::memcmp(now, title, size_t(title[0]) + 1) != 0) shell::SetAppWindowTitle(window, title);
}

// SHOW WINDOW.
void Command435(CommandArgs* args, const CommandConstants&) {
  if (WindowRef window = BeginWithWindow(args, 1)) shell::ShowAppWindow(window);
}

// HIDE WINDOW.
void Command436(CommandArgs* args, const CommandConstants&) {
  if (WindowRef window = BeginWithWindow(args, 1)) shell::HideAppWindow(window);
}

// GET WINDOW LIST.
void Command442(CommandArgs* args, const CommandConstants&) {
  if (!BeginWindowCommand()) return;
  const bool floatingToo = OperatorMarker(args, 2) == kListAllWindowsMarker;
  std::vector<SInt32> numbers;
  for (WindowRef w = GetWindowList(); w; w = GetNextWindow(w))
    if (IsListedWindow(w, floatingToo)) numbers.push_back(WindowNumber(w));

  const ElementZero zero = ReadElementZero(*args, 1);
  LastFileError() = noErr;
  LangValue array;
  if (PrepareNumberArrayArgument(*args, 1, SInt32(numbers.size()), &array)) {
    if (LastFileError() != noErr && shell::LanguageErrorCode() == 0) {
      // A kept array still shares the variable's storage, which stays its.
      array = LangValue{};
      PreviousValue() = LangValue{};
      ReportMemoryFailure(kWindowListArrayItem);
    }
    return;
  }
  if (zero.type == array.type && !zero.bytes.empty())
    std::memcpy(*array.array.storage, zero.bytes.data(), zero.bytes.size());
  for (size_t k = 0; k < numbers.size(); ++k)
    SetArrayNumberElement(&array, SInt32(k + 1), numbers[k]);
  StoreArrayArgument(*args, 1, &array);
}

// GET WINDOW RECT.
void Command443(CommandArgs* args, const CommandConstants&) {
  WindowRef window = BeginWithWindow(args, 5);
  if (!window) return;
  const Rect r = ContentBounds(window);
  const SInt16 sides[4] = {r.left, r.top, r.right, r.bottom};
  for (SInt16 i = 1; i <= 4 && shell::LanguageErrorCode() == 0; ++i)
    SetArgumentLong(*args, i, sides[i - 1]);
}

// SET WINDOW RECT.
void Command444(CommandArgs* args, const CommandConstants&) {
  WindowRef window = BeginWithWindow(args, 5);
  if (!window) return;
  PortSaver port;
  SetPortWindowPort(window);
  const SInt16 left = ParamShort(args, 1);
  const SInt16 top = ParamShort(args, 2);
  const SInt16 right = ParamShort(args, 3);
  const SInt16 bottom = ParamShort(args, 4);
  const Rect now = ContentBounds(window);
  const SInt32 width = SInt32(right) - left;
  const SInt32 height = SInt32(bottom) - top;
  const bool resized = width != now.right - now.left || height != now.bottom - now.top;
  if (left != now.left || top != now.top) MoveWindow(window, left, top, false);
  if (resized) SizeWindow(window, SInt16(width), SInt16(height), true);
  if (resized && shell::GetWindowAttachedObject(window) &&
      CurrentWindowManagementHooks().formWindowResized)
    CurrentWindowManagementHooks().formWindowResized(window);
}

// WINDOW KIND.
void Command445(CommandArgs* args, const CommandConstants&) {
  WindowRef window = BeginWithWindow(args, 1);
  SInt32 kind = 0;
  if (window && shell::IsExternalWindow(window)) {
    kind = 5;
  } else if (window) {
    switch (shell::GetRegisteredWindowLayer(window)) {
      case 1: kind = 8; break;
      case 2:
      case 3: kind = 14; break;
      case 4:
      case 5:
      case 6: kind = 9; break;
      default: kind = 0; break;
    }
  }
  SetNumber(args, kind);
}

// WINDOW PROCESS.
void Command446(CommandArgs* args, const CommandConstants&) {
  WindowRef window = BeginWithWindow(args, 1);
  SetNumber(args, window ? shell::GetWindowProcess(window) : 0);
}

// FRONTMOST WINDOW.
void Command447(CommandArgs* args, const CommandConstants&) {
  WindowRef front = nullptr;
  if (BeginWindowCommand()) {
    const bool floatingToo = OperatorMarker(args, 1) == kListAllWindowsMarker;
    for (WindowRef w = GetWindowList(); w && !front; w = GetNextWindow(w))
      if (IsListedWindow(w, floatingToo)) front = w;
  }
  SetNumber(args, WindowNumber(front));
}

// NEXT WINDOW.
void Command448(CommandArgs* args, const CommandConstants&) {
  WindowRef next = nullptr;
  if (WindowRef window = BeginWithWindow(args, 1)) {
    for (WindowRef w = GetNextWindow(window); w && !next; w = GetNextWindow(w))
      if (IsListedWindow(w, true)) next = w;
  }
  SetNumber(args, WindowNumber(next));
}

// WINDOW AT POINT.
void Command449(CommandArgs* args, const CommandConstants&) {
  if (!BeginWindowCommand()) {
    SetNumber(args, 0);
    return;
  }
  Point where;
  where.h = ParamShort(args, 1);
  where.v = ParamShort(args, 2);
  WindowRef window = nullptr;
  const SInt16 part = FindWindow(where, &window);
  if (args->count >= 3) SetArgumentLong(*args, 3, part);
  SetNumber(args, WindowNumber(window));
}

// WINDOW TITLE.
void Command450(CommandArgs* args, const CommandConstants&) {
  Str255 title = {0};
  if (WindowRef window = BeginWithWindow(args, 1)) GetWTitle(window, title);
  SetTextResult(args, title);
}

// SET WINDOW TITLE.
void Command213(CommandArgs* args, const CommandConstants&) {
  WindowRef window = BeginWithWindow(args, 2);
  if (!window) return;
  Str255 title;
  ParamText(args, 1, title, 255);
  SetWindowTitleIfDifferent(window, title);
}

// ZOOM WINDOW OUT and ZOOM WINDOW IN.
void Command453(CommandArgs* args, const CommandConstants&) {
  Zoom(args, args->command == 454 ? inZoomIn : inZoomOut);
}

// REDRAW WINDOW.
void Command456(CommandArgs* args, const CommandConstants&) {
  WindowRef window = BeginWithWindow(args, 1);
  if (!window) return;
  Rect bounds;
  GetWindowPortBounds(window, &bounds);
  shell::AddWindowUpdateRect(window, &bounds);
}

// ERASE WINDOW.
void Command160(CommandArgs* args, const CommandConstants&) {
  WindowRef window = BeginWithWindow(args, 1);
  if (!window) return;
  {
    PortSaver port;
    SetPortWindowPort(window);
    Rect bounds;
    GetWindowPortBounds(window, &bounds);
    // Through the port's rectangle bottleneck with the erase verb, as every
    // erase of a rectangle goes.
    CQDProcs* procs = GetPortGrafProcs(GetWindowPort(window));
    QDRectProcPtr rectProc = procs && procs->rectProc ? procs->rectProc : StdRect;
    rectProc(kQDGrafVerbErase, &bounds);
  }
  // The text commands start again at the top-left of the window they write
  // into.
  shell::taskuser* process = shell::CurrentProcessRecord();
  if (process != nullptr && window == ProcessCurrentWindow()) {
    process->textH = 0;
    process->textV = 0;
  }
}

// TARGET FORM WINDOW.
void Command827(CommandArgs* args, const CommandConstants&) {
  WindowRef window = nullptr;
  if (!ServesWebRequest() && CurrentWindowManagementHooks().targetFormWindow)
    window = CurrentWindowManagementHooks().targetFormWindow();
  SetNumber(args, WindowNumber(window));
}

// RESIZE FORM WINDOW: by the changes, within the form window's limits.
void Command890(CommandArgs* args, const CommandConstants&) {
  if (ServesWebRequest() || !CurrentWindowManagementHooks().targetFormWindow) return;
  WindowRef window = CurrentWindowManagementHooks().targetFormWindow();
  if (!window) return;
  shell::WindowListEntry entry;
  if (!shell::GetWindowListEntryCopy(window, &entry)) {
    // A window the list does not know has no limits of its own.
    entry.sizeLimits[0] = entry.sizeLimits[2] = 0;
    entry.sizeLimits[1] = entry.sizeLimits[3] = 32767;
  }
  SInt16 minWidth = entry.sizeLimits[0];
  SInt16 maxWidth = entry.sizeLimits[1];
  SInt16 minHeight = entry.sizeLimits[2];
  SInt16 maxHeight = entry.sizeLimits[3];
  // A form window keeps within its form's limits.
  if (const auto limits = CurrentWindowManagementHooks().formSizeLimits)
    (void)limits(window, &minWidth, &maxWidth, &minHeight, &maxHeight);
  const Rect now = ContentBounds(window);
  const SInt32 width = now.right - now.left;
  const SInt32 height = now.bottom - now.top;
  SInt32 dw = ParamLong(args, 1);
  SInt32 dh = ParamLong(args, 2);
  if (width + SInt64(dw) > maxWidth)
    dw = maxWidth - width;
  else if (width + SInt64(dw) < minWidth)
    dw = minWidth - width;
  if (height + SInt64(dh) > maxHeight)
    dh = maxHeight - height;
  else if (height + SInt64(dh) < minHeight)
    dh = minHeight - height;
  if (dw == 0 && dh == 0) return;
  SizeWindow(window, SInt16(width + dw), SInt16(height + dh), false);
  if (CurrentWindowManagementHooks().formWindowResized)
    CurrentWindowManagementHooks().formWindowResized(window);
}

void DragWindowUnderMouse() {
  Point mouse;
  GetGlobalMouse(&mouse);
  WindowRef window = nullptr;
  FindWindow(mouse, &window);
  if (!window) return;
  Rect desktop;
  GetRegionBounds(GetGrayRgn(), &desktop);
  DragWindow(window, mouse, &desktop);
}

void RegisterWindowManagementCommands() {
  RegisterCommandRoutine(160, Command160);
  RegisterCommandRoutine(213, Command213);
  RegisterCommandRoutine(435, Command435);
  RegisterCommandRoutine(436, Command436);
  RegisterCommandRoutine(442, Command442);
  RegisterCommandRoutine(443, Command443);
  RegisterCommandRoutine(444, Command444);
  RegisterCommandRoutine(445, Command445);
  RegisterCommandRoutine(446, Command446);
  RegisterCommandRoutine(447, Command447);
  RegisterCommandRoutine(448, Command448);
  RegisterCommandRoutine(449, Command449);
  RegisterCommandRoutine(450, Command450);
  RegisterCommandRoutine(453, Command453);
  RegisterCommandRoutine(454, Command453);
  RegisterCommandRoutine(456, Command456);
  RegisterCommandRoutine(827, Command827);
  RegisterCommandRoutine(890, Command890);
}

}  // namespace language::commands

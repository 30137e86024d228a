/*
 * Opens, closes and writes into a process's windows, reports form and screen sizes, and changes
 * the interface look. Both opening commands map the requested type to a type and class, settle a
 * rectangle and a title, and hand them to OpenProcessWindow, which creates the window and records
 * it for the process. Text output starts at the position kept in the process record and stores the
 * new one there; Command161 moves that same position, and opening a window sets it to zero. Form
 * data comes through a shared table of hooks, tested for null before use.
 */
#include "language/commands/ui/WindowCommands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/data/records/TableState.h"
#include "engine/index/relations/TextReferences.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/SecurityManager.h"
#include "framework/system/PStrings.h"
#include "language/commands/CommandConventions.h"
#include "language/commands/ui/UiCommandFamilies.h"
#include "language/core/CommandParams.h"
#include "language/core/RuntimeErrors.h"
#include "language/ui/ProcessWindowStack.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessContextTable.h"
#include "shell/TaskUser.h"
#include "shell/ui/AppToolBar.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/RememberedWindowRects.h"
#include "shell/ui/WindowList.h"

namespace language::commands {
namespace {

// 154 on a window that is neither a form window nor the top of the stack.
constexpr SInt16 kErrNotTopWindow = 69;
// 367 acts while the structure header's gate byte is below this.
constexpr SInt16 kLookSettingsLimit = 15;
// The reference constants of the windows opened here: the marked-document
// value for type 32, 8 for every other.
constexpr SInt32 kPlainWindowRefCon = 8;
// 675's placement codes.
constexpr SInt32 kPlaceCentredH = 65536;
// The six codes are 65536 times 1 to 6, the first three horizontal and the last three vertical.
// All lie beyond the 16-bit coordinate range, so PlaceFormWindow can take every other value as a
// plain coordinate.
constexpr SInt32 kPlaceLeftEdge = 131072;
constexpr SInt32 kPlaceRightEdge = 196608;
constexpr SInt32 kPlaceCentredV = 262144;
constexpr SInt32 kPlaceTopEdge = 327680;
constexpr SInt32 kPlaceBottomEdge = 393216;
constexpr UInt8 kLoneAsteriskCode = 3;
constexpr ResType kRememberedPositionType = 'POSW';
constexpr SInt16 kWindowTitleLength = 80;

// Numbers in these two ranges must reach the window code unchanged. Without the exception
// MapOpenWindowType would see bit 16 set in 720 and turn it into 708.
bool KeepsTypeNumber(SInt32 magnitude) {
  return (magnitude >= 720 && magnitude <= 735) || (magnitude >= 1984 && magnitude <= 1999);
}

// Clamps instead of wrapping: 40000 becomes 32767, where a bare cast would give a negative
// coordinate.
SInt16 ToWindowCoordinate(SInt64 v) { return SInt16(std::clamp<SInt64>(v, -32768, 32767)); }

shell::taskuser* RunningWindowProcess() { return shell::CurrentProcessRecord(); }

// The process's current window when it is still open.
WindowRef OpenCurrentWindow() {
  // The process may still hold a reference to a window that has since been closed, so it is
  // checked before use; callers need to test only for nullptr.
  WindowRef window = ProcessCurrentWindow();
  return IsValidWindowPtr(window) ? window : nullptr;
}

const shell::MeasuredLine& WindowTextMeasures() { return shell::AppGlobals().windowText; }

// Inside a form dialog (its in-dialog flag set, its dialog-left flag clear)
// a new window goes into the dialog's slot.
bool WorksInFormDialog(const shell::taskuser* process) {
  return process != nullptr && process->inFormDialog != 0 && process->dialogVariablesOn == 0;
}

// The writer of the text output: the window, its size, the start-up
// measures and the text position, which it keeps in the process context.
class ProcessTextWriter {
 public:
  // The window's size is measured once, relative to its own top left corner. Without a process the
  // text starts at 0, 0 and its end position is dropped.
  ProcessTextWriter(WindowRef window, shell::taskuser* process) : process_(process) {
    Rect port;
    GetWindowPortBounds(window, &port);
    right_ = SInt16(port.right - port.left);
    bottom_ = SInt16(port.bottom - port.top);
    h_ = process != nullptr ? process->textH : 0;
    v_ = process != nullptr ? process->textV : 0;
  }
  // Storing in the destructor covers the early returns of Write too, so the next output goes on
  // from wherever this one stopped.
  ~ProcessTextWriter() {
    if (process_ != nullptr) {
      process_->textH = h_;
      process_->textV = v_;
    }
  }
  ProcessTextWriter(const ProcessTextWriter&) = delete;
  ProcessTextWriter& operator=(const ProcessTextWriter&) = delete;

  // Splits the text at carriage returns. For "ab\rcd" it writes "ab", starts a new line and writes
  // "cd" without another one; a return at the very end therefore leaves the position at the start
  // of the next line.
  void Write(const UInt8* text, SInt16 length) {
    const bool theme = shell::AppGlobals().systemVersion10 != 0;
    if (theme) {
      // Under the theme backgrounds the text does not paint its own background, so the area right
      // of and below the text position is cleared first.
      const Rect rest{v_, h_, bottom_, right_};
      EraseRect(&rest);
    }
    // A window at most 10 wide or 12 high gets no text, and the text position stays as it was.
    if (right_ <= 10 || bottom_ <= 12) return;
    SInt16 start = 0;
    while (start < length) {
      SInt16 end = start;
      while (end < length && text[end] != '\r') ++end;
      if (!WritePiece(text + start, SInt16(end - start))) return;
      if (end < length) NewLine();  // the piece ended with a carriage return
      start = SInt16(end + 1);
    }
  }

 private:
  // False when a character is wider than the whole window: it can never be
  // drawn, so the output stops there rather than wrapping forever.
  bool WritePiece(const UInt8* piece, SInt16 length) {
    // Each turn draws what fits on the line and wraps the rest. With a width of 100, the position
    // at 70 and five characters of 10 each, three are drawn, a new line starts and the last two
    // follow at 0.
    while (length > 0) {
      SInt16 count = length;
      bool wrap = false;
      if (h_ + TextWidth(piece, 0, length) > right_) {
        wrap = true;
        count = 0;
        while (count < length && h_ + TextWidth(piece, 0, SInt16(count + 1)) <= right_) ++count;
        // Nothing fitting at the left edge means the character never will. Nothing fitting further
        // right only wraps, and the next turn tries again from 0.
        if (count == 0 && h_ == 0) return false;
      }
      if (count > 0) Draw(piece, count);
      if (wrap) NewLine();
      piece += count;
      length = SInt16(length - count);
    }
    return true;
  }

  void Draw(const UInt8* piece, SInt16 count) {
    const bool theme = shell::AppGlobals().systemVersion10 != 0;
    // v_ is the top of the line while the pen stands on the baseline, hence the added ascent.
    MoveTo(h_, SInt16(v_ + WindowTextMeasures().ascent));
    // Before the theme backgrounds the text paints its own background.
    if (!theme) TextMode(srcCopy);
    DrawText(piece, 0, count);
    if (!theme) TextMode(srcOr);
    // Measured in the same font as the drawing, so the next run starts exactly where this one
    // ended.
    h_ = SInt16(h_ + TextWidth(piece, 0, count));
  }

  // To the start of the next line; past the bottom the window's contents
  // move up one line height and the line stays the last.
  void NewLine() {
    // With a line height of 12 and a bottom of 100, a line at 84 moves to 96; 96 + 12 passes 100,
    // so the contents scroll up by 12 and the position returns to 84.
    const SInt16 line = WindowTextMeasures().height;
    h_ = 0;
    v_ = SInt16(v_ + line);
    if (v_ + line <= bottom_) return;
    const Rect all{0, 0, bottom_, right_};
    RgnHandle freed = NewRgn();
    ScrollRect(&all, 0, SInt16(-line), freed);
    // The region receives the strip uncovered by the scroll. It belongs to this method and is
    // disposed of whether or not the strip was erased.
    if (freed != nullptr) {
      if (shell::AppGlobals().systemVersion10 != 0) {
        Rect strip;
        GetRegionBounds(freed, &strip);
        EraseRect(&strip);
      }
      DisposeRgn(freed);
    }
    v_ = SInt16(v_ - line);
  }

  shell::taskuser* process_;
  SInt16 right_ = 0;
  SInt16 bottom_ = 0;
  SInt16 h_ = 0;
  SInt16 v_ = 0;
};

// Runs the drawing in the window's port with the text state of the output,
// then puts the caller's port back.
class ProcessWindowPort {
 public:
  explicit ProcessWindowPort(WindowRef window) {
    // The caller's port must be saved before the switch, or the destructor would restore the wrong
    // one.
    GetPort(&saved_);
    SetPortWindowPort(window);
  }
  ~ProcessWindowPort() { SetPort(saved_); }
  ProcessWindowPort(const ProcessWindowPort&) = delete;
  ProcessWindowPort& operator=(const ProcessWindowPort&) = delete;

 private:
  GrafPtr saved_ = nullptr;
};

// The numeric result of a window: its reference, 0 for none.
void SetWindowReferenceResult(CommandArgs* args, WindowRef window) {
  // The number comes from WindowToMessage; Command154 turns it back into a window with
  // MessageToWindow.
  SetNumber(args, window != nullptr ? SInt32(WindowToMessage(window)) : 0);
}

// The parameter is the lone asterisk (an operator given alone).
bool IsLoneAsterisk(const CommandArgs* args, SInt16 i) {
  return OperatorMarker(args, i) == kLoneAsteriskCode;
}

// A name or title parameter: empty when absent or given as the asterisk,
// whether the operator or a text holding it alone.
void WindowNameParam(const CommandArgs* args, SInt16 i, Str255 text, SInt16 limit) {
  text[0] = 0;
  if (i > args->count || IsLoneAsterisk(args, i)) return;
  ParamName(args, i, text, limit);
  // The first byte is the Pascal length, so this matches a text of exactly one asterisk; "*a"
  // stays a name.
  if (text[0] == 1 && text[1] == '*') text[0] = 0;
}

// The table 674 and 675 name: a leading table reference, else the default
// table; 0 without either (no error: the commands then do nothing).
SInt16 FormWindowTable(const CommandArgs* args, SInt16* next) {
  // Besides the table, the method reports where the form name stands: parameter 2 after a leading
  // table reference, otherwise 1. A table reference is a field parameter whose field number is 0.
  const CommandParam* first = ArgumentParam(*args, 1);
  if (first != nullptr && first->kind == kParamField && first->field.field == 0 &&
      first->field.table != 0) {
    *next = 2;
    return first->field.table;
  }
  *next = 1;
  return DefaultTable();
}

// False when there is no table, no form name, no hook, or the hook finds nothing. The callers then
// return without an error, so info must not be read after a false result.
bool LoadFormWindowInfo(const CommandArgs* args, SInt16* next, SInt16* table,
                        FormWindowInfo* info) {
  *table = FormWindowTable(args, next);
  Str255 name;
  ParamName(args, *next, name, kFormNameLength);
  auto load = CurrentWindowCommandHooks().loadFormWindowInfo;
  return *table != 0 && name[0] != 0 && load != nullptr && load(*table, name, info);
}

// 675's remembered place of the form: true with the rectangle (brought on
// screen) when the current user has one of positive size. A form without
// the resource gets an empty one, written to the structure file.
bool RememberedFormWindowRect(SInt16 formId, Rect* bounds) {
  Handle entries = GetPseudoResource(kRememberedPositionType, formId, false);
  if (entries == nullptr) {
    // The empty resource only makes room for a later position: this call still returns false and
    // the caller computes the place. The handle is disposed of here only when adding it failed.
    Handle empty = NewHandle(0);
    if (empty == nullptr) return false;
    AddPseudoResource(empty, kRememberedPositionType, formId);
    if (PseudoResError() != noErr) {
      DisposeHandle(empty);
      return false;
    }
    UpdatePseudoResFile(CurPseudoResFile());
    return false;
  }
  Rect found;
  if (!shell::ReadRememberedWindowRect(entries, GetCurrentUserID(), &found)) return false;
  // An empty or inverted rectangle counts as no remembered place, and the caller's bounds stay
  // untouched.
  if (found.right - found.left <= 0 || found.bottom - found.top <= 0) return false;
  *bounds = found;
  return true;
}

// The window's structure is moved so that it touches the menu and tool
// bars (top placement) or the screen's left edge (left placement).
void SnapFormWindowToEdges(WindowRef window, SInt32 hCode, SInt32 vCode) {
  // PlaceFormWindow can only estimate the frame; once the window exists its real structure can be
  // measured and the difference taken out. Other placements are left as computed.
  if (hCode != kPlaceLeftEdge && vCode != kPlaceTopEdge) return;
  Rect frame, content;
  // The shift is measured on the frame but MoveWindow takes the content's corner, so both are
  // needed. With the screen at 0, the frame at 3 and the content at 7, dh is -3 and the content
  // moves to 4.
  GetWindowBounds(window, kWindowStructureRgn, &frame);
  GetWindowBounds(window, kWindowContentRgn, &content);
  const Rect screen = GetMainScreenBounds();
  SInt16 dh = 0;
  SInt16 dv = 0;
  if (hCode == kPlaceLeftEdge) dh = SInt16(screen.left - frame.left);
  if (vCode == kPlaceTopEdge) {
    // The tool bar's height counts only while its window exists; the menu bar's always does.
    const bool toolBarOpen = shell::ToolBarWindowExists();
    const SInt16 bars = SInt16(
        GetMBarHeight() + (toolBarOpen ? shell::GetToolBarHeight(shell::AppToolBar(), -1) : 0));
    dv = SInt16(screen.top + bars - frame.top);
  }
  if (dh != 0 || dv != 0)
    MoveWindow(window, SInt16(content.left + dh), SInt16(content.top + dv), false);
}

// Signed corrections, in pixels, that PlaceFormWindow adds to the coordinate it computes for the
// edge in question. They are not widths of the frame, so negative values are normal.
struct WindowFrameMargins {
  SInt16 left, top, right, bottom;
};

// Takes the type after MapFormWindowType, not the one the caller asked for. Types without an
// entry, such as 32, get no correction.
WindowFrameMargins FormWindowFrameMargins(SInt32 type, bool toolBarOpen) {
  if (type == 4 || type == 8)
    return toolBarOpen ? WindowFrameMargins{3, 1, -4, 6} : WindowFrameMargins{3, -2, -4, -3};
  if (type == 1)
    return toolBarOpen ? WindowFrameMargins{2, 2, 0, 6} : WindowFrameMargins{2, 0, -2, -2};
  if (type == 5)
    return toolBarOpen ? WindowFrameMargins{2, 0, -6, 6} : WindowFrameMargins{2, -2, -2, -1};
  if (type == 720 || type == 1984 || type == 1990)
    return toolBarOpen ? WindowFrameMargins{0, 0, 0, 7} : WindowFrameMargins{2, 0, -2, -2};
  return WindowFrameMargins{0, 0, 0, 0};
}

}  // namespace

// Returns the sixth byte of the header resource, or -1 without a structure file, without the
// resource, or when it is too short to hold that byte. The byte is read unsigned, so 0 to 255
// cannot be confused with -1.
SInt16 ReadInterfaceSettingsByte() {
  if (CurPseudoResFile() == 0) return -1;
  Handle header = GetPseudoResource('PRQ7', 0, false);
  if (header == nullptr || GetHandleSize(header) < 6) return -1;
  return SInt16(reinterpret_cast<const UInt8*>(*header)[5]);
}

// One table shared by the whole program, built on first use. It is returned by reference so that
// hooks can be installed or replaced in place.
WindowCommandHooks& CurrentWindowCommandHooks() {
  static WindowCommandHooks hooks;
  return hooks;
}

// The sign matters only for 2, 3 and the ranges that keep their numbers: 2 gives class 1 and -2
// class 3. Folding bit 16 comes before the choice, so 17 (16 + 1) becomes 5 and gets class 4.
OpenWindowKind MapOpenWindowType(SInt32 type) {
  SInt32 magnitude = std::abs(type);
  // Bit 16 outside the ranges that keep their numbers stands for bit 4.
  if (!KeepsTypeNumber(magnitude) && (magnitude & 16) != 0) magnitude = (magnitude & ~16) | 4;
  const bool negative = type < 0;
  OpenWindowKind kind;
  kind.type = magnitude;
  if (magnitude == 1 || magnitude == 5) {
    kind.windowClass = 4;
  } else if (magnitude == 9) {
    kind.windowClass = 4;
    kind.type = 5;
  } else if (magnitude == 2 || magnitude == 3 || KeepsTypeNumber(magnitude)) {
    kind.windowClass = negative ? 3 : 1;
  } else if (magnitude == 32) {
    kind.windowClass = 8;
  } else if (magnitude == 33 || magnitude == 34) {
    // 33 and 34 ask for a window attached to the current form window: they open as types 1 and 8,
    // and formParent tells the caller to look up the parent.
    kind.windowClass = 4;
    kind.formParent = true;
    kind.type = magnitude == 33 ? 1 : 8;
  } else {
    kind.windowClass = 1;
  }
  return kind;
}

// Here the sign is dropped, and whether the form can be resized picks the variant. The default
// type 8 stays 8 for a resizable form and becomes 4 for a fixed one; 5 becomes 8 with class 4 when
// resizable.
FormWindowKind MapFormWindowType(SInt32 type, bool resizable) {
  const SInt32 t = std::abs(type);
  FormWindowKind kind;
  if (t == 1) {
    kind.type = 1;
  } else if (t == 5) {
    kind.type = resizable ? 8 : 5;
    kind.windowClass = resizable ? 4 : 0;
  } else if (t == 32) {
    kind.type = 32;
    kind.windowClass = 8;
    kind.closeBox = false;
  } else if (t == 33 || t == 34) {
    kind.type = resizable ? 8 : 1;
    kind.windowClass = 4;
    kind.formParent = true;
  } else if (t == 720 || t == 1984) {
    kind.type = resizable ? 1990 : 1984;
  } else {
    kind.type = resizable ? 8 : 4;
  }
  return kind;
}

// Computes the content rectangle from the sizes handed in, without touching a window. Each axis is
// settled on its own, so one may be a placement code and the other a plain coordinate.
Rect PlaceFormWindow(const FormWindowPlace& p) {
  // Halving truncates toward zero, each term on its own.
  const auto half = [](SInt32 v) { return v / 2; };
  const WindowFrameMargins margins = FormWindowFrameMargins(p.type, p.toolBarOpen);
  const bool framed = p.type == 4 || p.type == 5 || p.type == 8;
  const bool tall = p.type == 720 || p.type == 1984 || p.type == 1990;
  SInt32 left = 0;
  SInt32 top = 0;
  switch (p.hCode) {
    // Because each term is halved separately, a width of 301 on a screen of 1024 gives 512 - 150 =
    // 362, not 361.
    case kPlaceCentredH: left = half(p.screenWidth) - half(p.width); break;
    case kPlaceLeftEdge: left = 4 + margins.left; break;
    // For type 4 with a width of 300 on a screen of 1024 the left side is 1024 - 4 - 300 - 4 =
    // 716.
    case kPlaceRightEdge: left = p.screenWidth - 4 - p.width + margins.right; break;
    default: left = p.hCode; break;
  }
  switch (p.vCode) {
    case kPlaceCentredV:
      // Example: screen height 768, menu bar 20, open tool bar 30, form height 400 and type 8 give
      // 384 + 10 + 15 - 200 = 209, and the framed case adds 32, making 241.
      top = half(p.screenHeight) + half(p.menuBar) + half(p.toolBar) - half(p.height);
      if (!p.toolBarOpen) {
        top += 10;
      } else if (framed) {
        top += p.toolBar + 2;
      } else if (tall) {
        top += p.toolBar - 7;
      }
      break;
    case kPlaceTopEdge:
      // With a menu bar of 20, an open tool bar of 30 and type 8 this gives 20 + 4 + 30 + 2 + 1 =
      // 57.
      top = p.menuBar + 4 + p.toolBar + (framed ? 2 : 0) + (tall ? 7 : 0) + margins.top;
      break;
    case kPlaceBottomEdge:
      top = p.screenHeight - p.height - 4 + (p.toolBarOpen ? p.menuBar : 0) + margins.bottom;
      break;
    default: top = p.vCode; break;
  }
  // The far sides are added in 64 bits and then clamped: a left of 32700 with a width of 300 ends
  // at 32767, so the window gets narrower instead of inverted.
  return Rect{ToWindowCoordinate(top), ToWindowCoordinate(left),
              ToWindowCoordinate(SInt64(top) + p.height),
              ToWindowCoordinate(SInt64(left) + p.width)};
}

// Creates the window, records it for the process, prepares its port for text and resets the
// process's text state, in that order. Returns nullptr when the window cannot be created or
// recorded; the text position and the pending values are then unchanged.
WindowRef OpenProcessWindow(const Rect& bounds, SInt32 type, SInt32 windowClass,
                            ConstStr255Param title, ConstStr255Param closeMethod, bool closeBox,
                            WindowRef parent) {
  // A named close method implies a close box, even when closeBox is false.
  const bool named = closeMethod != nullptr && closeMethod[0] != 0;
  const SInt32 refCon = type == 32 ? shell::kMarkedWindowRefCon : kPlainWindowRefCon;
  const unsigned char none[1] = {0};
  WindowRef window =
      shell::NewAppWindow(&bounds, false, title != nullptr ? title : none, true, type, windowClass,
                          parent, WindowRef(-1), closeBox || named, refCon);
  if (window == nullptr) return nullptr;
  shell::taskuser* process = RunningWindowProcess();
  // Inside a form dialog the window goes into the dialog's slot and becomes current without being
  // pushed on the process stack.
  if (WorksInFormDialog(process)) {
    process->dialogWindow = SInt32(WindowToMessage(window));
    SetProcessCurrentWindow(window);
  } else if (PushProcessWindow(window, 0, true, named ? closeMethod : nullptr) != noErr) {
    // A window the process cannot keep track of would outlive it.
    shell::DisposeAppWindow(window);
    return nullptr;
  }
  {
    // The inner block ends the port guard early, so the caller's port is back before the process
    // record is reset.
    ProcessWindowPort port(window);
    TextFont(shell::kWindowTextFont);
    TextSize(shell::kWindowTextSize);
    Rect all;
    GetWindowPortBounds(window, &all);
    EraseRect(&all);
  }
  if (process != nullptr) {
    // The new window starts writing at its top left corner. The pending size and title are used up
    // by one opening; -1 and an empty title mean none is waiting.
    process->textH = 0;
    process->textV = 0;
    process->pendingWidth = -1;
    process->pendingHeight = -1;
    process->pendingTitle[0] = 0;
  }
  return window;
}

// Does nothing without an open current window. The temporary writer is destroyed at the end of its
// statement and the port guard after it, so the position is stored while the window's port is
// still set.
void WriteTextToProcessWindow(const UInt8* text, SInt16 length) {
  WindowRef window = OpenCurrentWindow();
  if (window == nullptr || text == nullptr) return;
  ProcessWindowPort port(window);
  // TextWidth measures in the port's current font, so font, size and face must be set before the
  // writer starts wrapping.
  TextFont(shell::kWindowTextFont);
  TextSize(shell::kWindowTextSize);
  TextFace(normal);
  ProcessTextWriter(window, RunningWindowProcess()).Write(text, length);
}

void Command41TextOutput(CommandArgs* args) {
  Str255 text;
  ParamText(args, 1, text, 255);
  // Byte 0 is the Pascal length and the characters follow it, so one output carries at most 255 of
  // them.
  WriteTextToProcessWindow(text + 1, text[0]);
}

void Command153(CommandArgs* args, const CommandConstants&) {
  shell::taskuser* process = RunningWindowProcess();
  // Without parameters nothing is opened: the current window comes to the front and its reference
  // is the result, or 0 when there is none.
  if (args->count == 0) {
    WindowRef window = OpenCurrentWindow();
    if (window != nullptr) SelectWindow(window);
    SetWindowReferenceResult(args, window);
    return;
  }
  // The parameters come as left, top, right, bottom, while a Rect is filled as top, left, bottom,
  // right.
  Rect bounds{ParamShort(args, 2), ParamShort(args, 1), ParamShort(args, 4), ParamShort(args, 3)};
  // An empty rectangle takes the pending size: 50;60;0;0 with 400 by 300 pending gives right 450
  // and bottom 360. A side whose pending value is -1 keeps what was given.
  if (EmptyRect(&bounds) && process != nullptr) {
    if (process->pendingWidth != -1) bounds.right = SInt16(bounds.left + process->pendingWidth);
    if (process->pendingHeight != -1) bounds.bottom = SInt16(bounds.top + process->pendingHeight);
  }
  const OpenWindowKind kind = MapOpenWindowType(args->count >= 5 ? ParamLong(args, 5) : 1);
  Str255 title;
  WindowNameParam(args, 6, title, 255);
  // A title given in the call wins; the pending one only fills an empty title.
  if (title[0] == 0 && process != nullptr) CopyPString(process->pendingTitle, title, 32);
  Str255 closeMethod;
  WindowNameParam(args, 7, closeMethod, kObjectNameLength);
  WindowRef parent = nullptr;
  if (kind.formParent && CurrentWindowCommandHooks().visibleCurrentFormWindow != nullptr)
    parent = CurrentWindowCommandHooks().visibleCurrentFormWindow();
  SetWindowReferenceResult(args, OpenProcessWindow(bounds, kind.type, kind.windowClass, title,
                                                   closeMethod, false, parent));
}

void Command154(CommandArgs* args, const CommandConstants&) {
  const WindowCommandHooks& hooks = CurrentWindowCommandHooks();
  const SInt16 depth = ProcessWindowStackCount();
  WindowStackEntry top;
  const bool hasTop = GetProcessWindowStackEntry(depth, &top);
  // Closes the top entry by unwinding to one less than the present depth, unless that window shows
  // a form, which is left open. Call it only when hasTop is true, since top is not filled
  // otherwise.
  const auto unwindTop = [&] {
    if (hooks.showsForm != nullptr && hooks.showsForm(top.window)) return;
    UnwindProcessWindowStack(SInt16(depth - 1));
  };
  if (args->count == 0) {
    if (hasTop) unwindTop();
    return;
  }
  WindowRef window = MessageToWindow(UInt32(ParamLong(args, 1)));
  // Form windows go first: when the hook reports that it closed the window, the stack is not
  // consulted.
  if (window != nullptr && hooks.closeFormWindow != nullptr && hooks.closeFormWindow(window))
    return;
  if (window != nullptr && hasTop && window == top.window) {
    unwindTop();
    return;
  }
  // Reached for a reference that names no window, and for a window lower in the stack, since only
  // the top may be closed.
  RaiseArgumentError(kErrNotTopWindow);
}

void Command161(CommandArgs* args, const CommandConstants&) {
  shell::taskuser* process = RunningWindowProcess();
  WindowRef window = OpenCurrentWindow();
  if (process == nullptr || window == nullptr) return;
  Rect port;
  GetWindowPortBounds(window, &port);
  // One axis: the place counted in cells, kept on the last whole cell
  // inside the window.
  const auto place = [](SInt32 count, SInt16 cell, SInt16 limit) -> SInt16 {
    // With cells of 8 in a width of 100, a count of 5 gives 40. A count of 20 would give 160, so
    // it is held at 11 whole cells, 88. Negative counts become 0, and the 64-bit product keeps
    // large counts from overflowing.
    if (cell <= 0) return 0;
    SInt64 at = SInt64(std::max<SInt32>(count, 0)) * cell;
    if (at + cell > limit) at = SInt64((limit - cell) / cell) * cell;
    return ToWindowCoordinate(std::max<SInt64>(at, 0));
  };
  process->textH = place(ParamLong(args, 1), WindowTextMeasures().widestCharacter,
                         SInt16(port.right - port.left));
  process->textV =
      place(ParamLong(args, 2), WindowTextMeasures().height, SInt16(port.bottom - port.top));
}

void Command187(CommandArgs* args, const CommandConstants&) {
  // One routine can answer for two numbers: command 188 gets the bottom side, any other the right
  // one.
  const Rect screen = GetMainScreenBounds();
  SetNumber(args, args->command == 188 ? screen.bottom : screen.right);
}

void Command367(CommandArgs* args, const CommandConstants&) {
  const WindowCommandHooks& hooks = CurrentWindowCommandHooks();
  const SInt16 gate = hooks.interfaceSettingsByte != nullptr ? hooks.interfaceSettingsByte() : -1;
  // A missing hook counts as -1, so the command does nothing without an error both then and when
  // the byte is 15 or more.
  if (gate < 0 || gate >= kLookSettingsLimit) return;
  SInt32 look = ParamLong(args, 1);
  // Values from 0 are stored one higher: 0 becomes 1 and 4 becomes 5, while 5 becomes 6 and is
  // refused below. -1 stays -1, so a stored 0 cannot come from this command.
  if (look >= 0) ++look;
  shell::ApplicationGlobals& app = shell::AppGlobals();
  if (look < -1 || look > 5 || look == SInt8(app.interfaceLook)) return;
  // The field is an unsigned byte, so -1 is kept as 255; the comparison above reads it back
  // through SInt8 for that reason.
  app.interfaceLook = UInt8(SInt8(look));
  if (hooks.selectLook != nullptr) hooks.selectLook(SInt16(look));
  // Only visible windows are marked for redrawing; an unchanged look has already returned, so it
  // causes no repaint.
  for (WindowRef w = GetWindowList(); w != nullptr; w = GetNextWindow(w)) {
    if (!IsWindowVisible(w)) continue;
    Rect all;
    GetWindowPortBounds(w, &all);
    InvalWindowRect(w, &all);
  }
}

void Command674(CommandArgs* args, const CommandConstants&) {
  SInt16 next = 1;
  SInt16 table = 0;
  FormWindowInfo info;
  if (!LoadFormWindowInfo(args, &next, &table, &info)) return;
  const SInt16 count = args->count;
  // The results follow the form name, so after a leading table the width goes to parameter 3. Each
  // has its own count test, so the caller may leave out trailing ones.
  if (count >= next + 1) SetArgumentLong(*args, SInt16(next + 1), info.windowWidth);
  if (count >= next + 2) SetArgumentLong(*args, SInt16(next + 2), info.windowHeight);
  if (count >= next + 3) SetArgumentLong(*args, SInt16(next + 3), info.pages);
  if (count >= next + 4) SetArgumentBoolean(*args, SInt16(next + 4), info.fixedWidth);
  if (count >= next + 5) SetArgumentBoolean(*args, SInt16(next + 5), info.fixedHeight);
  if (count >= next + 6) SetArgumentText(*args, SInt16(next + 6), info.title);
}

void Command675(CommandArgs* args, const CommandConstants&) {
  // Set first, so that every early return below leaves 0 as the result.
  SetNumber(args, 0);
  SInt16 next = 1;
  SInt16 table = 0;
  FormWindowInfo info;
  if (!LoadFormWindowInfo(args, &next, &table, &info)) return;
  bool star = false;
  // The asterisk asking for the remembered place is accepted anywhere after the form name, so all
  // those parameters are searched.
  for (SInt16 i = SInt16(next + 1); i <= args->count; ++i) star = star || IsLoneAsterisk(args, i);
  // A position or type given as the asterisk takes its default.
  const auto given = [&](SInt16 i, SInt32 fallback) {
    return i <= args->count && OperatorMarker(args, i) == 0 ? ParamLong(args, i) : fallback;
  };
  // A form counts as resizable unless both its width and its height are fixed.
  const bool resizable = !(info.fixedWidth && info.fixedHeight);
  const FormWindowKind kind = MapFormWindowType(given(SInt16(next + 1), 8), resizable);
  const SInt32 hCode = given(SInt16(next + 2), kPlaceCentredH);
  const SInt32 vCode = given(SInt16(next + 3), kPlaceCentredV);

  Rect bounds{0, 0, 0, 0};
  bool remembered = false;
  if (star && CurPseudoResFile() != 0) remembered = RememberedFormWindowRect(info.formId, &bounds);
  if (!remembered) {
    const Rect screen = GetMainScreenBounds();
    FormWindowPlace place;
    place.hCode = hCode;
    place.vCode = vCode;
    place.type = kind.type;
    // The window is sized to the form's page, whereas 674 reports the separate windowWidth and
    // windowHeight.
    place.width = info.pageWidth;
    place.height = info.pageHeight;
    place.screenWidth = SInt16(screen.right - screen.left);
    place.screenHeight = SInt16(screen.bottom - screen.top);
    place.menuBar = GetMBarHeight();
    place.toolBar = shell::GetToolBarHeight(shell::AppToolBar(), -1);
    place.toolBarOpen = shell::ToolBarWindowExists();
    bounds = PlaceFormWindow(place);
  }

  Str255 title;
  // The title is expanded inside its buffer, so a copy is made. A table without state is expanded
  // with no record.
  CopyPString(info.title, title, 256);
  const TableState* state = GetTableState(table);
  ExpandWindowTitle(title, kWindowTitleLength, table, state != nullptr ? state->record : nullptr);
  WindowRef parent = nullptr;
  if (kind.formParent && CurrentWindowCommandHooks().visibleCurrentFormWindow != nullptr)
    parent = CurrentWindowCommandHooks().visibleCurrentFormWindow();
  WindowRef window =
      OpenProcessWindow(bounds, kind.type, kind.windowClass, title, nullptr, kind.closeBox, parent);
  if (window == nullptr) return;
  // Only a computed place is snapped; a remembered one stays where the user had it.
  if (!remembered) SnapFormWindowToEdges(window, hCode, vCode);
  SetWindowReferenceResult(args, window);
}

// Ties the numbers to the routines declared with the dispatcher's signature; Command41TextOutput
// takes only the arguments and is not among them.
void RegisterWindowCommands() {
  RegisterCommandRoutine(153, Command153);
  RegisterCommandRoutine(154, Command154);
  RegisterCommandRoutine(161, Command161);
  RegisterCommandRoutine(187, Command187);
  RegisterCommandRoutine(367, Command367);
  RegisterCommandRoutine(674, Command674);
  RegisterCommandRoutine(675, Command675);
}

void ResetWindowCommandsForTests() { CurrentWindowCommandHooks() = WindowCommandHooks{}; }

}  // namespace language::commands

// The debugger window: its views and their layout, its commands and keys,
// the placement and watch list kept in the process and saved per user, and
// the stop of a process before a line.
//
// A process keeps at most one window. It is made at the first stop, stays
// on screen after the stop (taking no events until the next one), is hidden
// and kept when something else is shown, and goes when the process ends or
// when the front window's kind changes under it (its placement kept in the
// process for the next one).
#include "debugger/ui/ADebugWindow.h"

#include <cctype>
#include <cstring>
#include <new>
#include <utility>

#include "debugger/AStack.h"
#include "debugger/DebuggerHooks.h"
#include "debugger/LineBreaks.h"
#include "debugger/ProcessDebugger.h"
#include "debugger/breaks/BreakManager.h"
#include "debugger/ui/ACodeView.h"
#include "debugger/ui/AEventHandler.h"
#include "debugger/ui/AKitKeys.h"
#include "debugger/ui/APixButtonView.h"
#include "debugger/ui/AScrollerView.h"
#include "debugger/ui/ASliderView.h"
#include "debugger/ui/AStackView.h"
#include "debugger/ui/AStaticTextView.h"
#include "debugger/ui/AWatchView.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/SecurityManager.h"
#include "framework/core/VHandleStreamVIT.h"
#include "framework/system/PStrings.h"
#include "framework/system/StringLists.h"
#include "language/core/LineInterpreter.h"
#include "language/core/MethodResources.h"
#include "language/core/TokensToText.h"
#include "language/core/WatchItems.h"
#include "platform/Clock.h"
#include "platform/Endian.h"
#include "platform/Events.h"
#include "platform/Memory.h"
#include "platform/draw/QuickDraw.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessEvents.h"
#include "shell/ProcessTable.h"
#include "shell/ShellServices.h"
#include "shell/TaskUser.h"
#include "shell/ui/AppWindowHelpers.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/Q7MenuBar.h"
#include "shell/ui/WindowList.h"

namespace debugger {

namespace {

// The area the percentages share starts this far below the window's top.
constexpr SInt16 kSplitAreaTop = 30;
// The first button's left, the gap before the fourth, the texts' gaps.
constexpr SInt16 kFirstButtonLeft = 4;
constexpr SInt16 kStepButtonsGap = 5;
constexpr SInt16 kTextLeftGap = 20;
constexpr SInt16 kTextTopGap = 2;
// How close the splitters may come to the window's edges and each other.
constexpr SInt16 kFirstSplitterBottomRoom = 20;
constexpr SInt16 kFirstSplitterLimitBelowBar = 20;
constexpr SInt16 kSecondSplitterEdgeRoom = 10;
constexpr SInt16 kThirdSplitterRoom = 5;
constexpr SInt16 kScrollBarWidth = 16;
constexpr SInt16 kCodeViewScrollRoom = 15;
// The classic window definitions of the window's kinds.
constexpr SInt32 kZoomDocumentProc = 8;
constexpr SInt32 kDocumentProc = 0;
// The Edit menu's items.
enum : SInt16 {
  kEditCutItem = 4,
  kEditCopyItem = 5,
  kEditPasteItem = 6,
  kEditClearItem = 7,
  kEditSelectAllItem = 8,
};
// What Command-asterisk and F9 do: no command number of their own.
constexpr SInt32 kRefreshKeyCommand = kDebugRefreshWatches;

// Shared by all processes: where the last debugger window stood. It serves as the starting place
// when a window has no bounds of its own to offer.
Rect gLastDebugBounds = kDebugDefaultBounds;
DebugWindowHooks gDebugWindowHooks;

const UInt8 kNoTitle[1] = {0};

// The kit's objects come from the program's allocator, which throws when
// it cannot serve: null then.
template <typename T, typename... Args>
T* NewObject(Args&&... args) {
  // Callers must test for null. BuildViews hands the result to its place helper, which passes null
  // through, and the layout code skips views that are missing.
  try {
    return new T(std::forward<Args>(args)...);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool ShiftDown() { return (GetCurrentKeyModifiers() & shiftKey) != 0; }

// The service itself may not be installed, and that counts as no open database.
bool DatabaseIsOpen() {
  auto& open = shell::CurrentShellServices().isDatabaseOpen;
  return open && open();
}

ADebugWindow* ShownWindow(const shell::taskuser* process) {
  return process ? static_cast<ADebugWindow*>(process->debugWindow) : nullptr;
}

ADebugWindow* KeptWindow(const shell::taskuser* process) {
  return process ? static_cast<ADebugWindow*>(process->keptDebugWindow) : nullptr;
}

// Without a hook installed, any code counts as usable.
bool CodeUsable(SInt16 codeId) {
  return !gDebugWindowHooks.isCodeUsable || gDebugWindowHooks.isCodeUsable(codeId);
}

// A Pascal string holds its length in the first byte: 3, 'a', 'b', 'c' gives "abc". The length
// byte is not copied.
std::string FromPascal(ConstStr255Param text) {
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

Rect GlobalBounds(WindowRef window) {
  Rect r = {0, 0, 0, 0};
  if (window) GetWindowBounds(window, kWindowContentRgn, &r);
  return r;
}

SInt16 Width(const Rect& r) { return SInt16(r.right - r.left); }
SInt16 Height(const Rect& r) { return SInt16(r.bottom - r.top); }

// The process's handle replaced by a new one (the old one goes).
void ReplaceKeptHandle(Handle* kept, Handle fresh) {
  // The comparison keeps a handle that is stored over itself from being disposed of while still in
  // use.
  if (*kept && *kept != fresh) DisposeHandle(*kept);
  *kept = fresh;
}

// Writes the block as the user's resource of the type: the content of an
// existing one is replaced, else it is added; the structure is saved.
void WriteUserResource(ResType type, Handle block) {
  // A null block writes nothing and leaves the stored resource as it was. The block's bytes are
  // passed on here, but the handle stays with the caller, which later keeps it in the process.
  if (!block) return;
  (void)StorePseudoResource(type, DebuggerPrefsId(GetCurrentUserID()), *block,
                            GetHandleSize(block));
}

// A copy of the user's resource of the type; null when there is none.
Handle ReadUserResource(ResType type) {
  Handle data = GetPseudoResource(type, DebuggerPrefsId(GetCurrentUserID()), true);
  if (!data) return nullptr;
  // HandToHand overwrites the variable with a new handle, so the resource's own handle is not the
  // one given out. The caller owns the copy.
  Handle copy = data;
  return HandToHand(&copy) == noErr ? copy : nullptr;
}

// The window and its description go; its placement stays in the process.
void GiveUpWindow(shell::taskuser* process, ADebugWindow* window) {
  if (!window) return;
  // The process's end may have closed the window already.
  if (!window->HasLiveWindow()) window->window = nullptr;
  // The order matters from here on: the preferences are read from the views and the window's
  // bounds, so they are saved before either is deleted.
  SaveDebuggerPrefs(window, false);
  // Taken now because the description that holds it is deleted before the system window is
  // disposed of.
  WindowRef ref = window->window;
  if (ref) LastDebugWindowBounds() = GlobalBounds(ref);
  // The process's pointers are cleared only where they name this window, and before the delete, so
  // neither is left pointing at a deleted object.
  if (process->debugWindow == window) process->debugWindow = nullptr;
  if (process->keptDebugWindow == window) process->keptDebugWindow = nullptr;
  // Deleted while the system window still exists, so the destructor can let go of the frame in its
  // views. The system window goes afterwards.
  delete window;
  if (ref) shell::DisposeAppWindow(ref);
}

// The three splitters where the splits put them: across the window, between
// watch list B and the right column, between the call chain and list A.
void SplitterRects(const DebugSplits& splits, SInt16 width, Rect out[3]) {
  // A Rect lists top, left, bottom, right. The first splitter runs the full width; the other two
  // end at or above it, and the third starts at the right edge of the second.
  out[0] = Rect{splits.firstTop, 0, SInt16(splits.firstTop + kSplitterThickness), width};
  out[1] = Rect{kDebugButtonBarHeight, splits.secondLeft, splits.firstTop,
                SInt16(splits.secondLeft + kSplitterThickness)};
  out[2] = Rect{splits.thirdTop, SInt16(splits.secondLeft + kSplitterThickness),
                SInt16(splits.thirdTop + kSplitterThickness), width};
}

// The entries of the process's chain, innermost first, that run a method.
language::MethodRunState* RunOfLevel(AStack* chain, SInt32 fromTop) {
  if (!chain) return nullptr;
  // Counts only the entries that run a method. With a chain of run A, an entry without a run, and
  // run C on top, level 0 is C and level 1 is A.
  SInt32 seen = 0;
  for (SInt32 i = chain->Count() - 1; i >= 0; --i) {
    AStackEntry entry;
    if (!chain->GetEntry(i, &entry) || !entry.run) continue;
    if (seen++ == fromTop) return entry.run;
  }
  return nullptr;
}

}  // namespace

// --- The placement record.

void ReadDebugPlacement(Handle record, DebugPlacement* placement) {
  if (!record || !placement) return;
  // The stream works on a duplicate, so the caller's record keeps its content and its ownership.
  Handle copy = record;
  if (HandToHand(&copy) != noErr) return;
  VHandleStreamVIT stream;
  stream.SetHandle(copy);
  if (stream.ReadHeader() != 0) return;
  SInt16 version = 0;
  if (stream.GetWord(&version) != 0) return;
  // The edges are read in the order top, left, bottom, right, one word each, which has to match
  // what PutRect writes in WriteDebugPlacement.
  SInt16* edges[4] = {&placement->bounds.top, &placement->bounds.left, &placement->bounds.bottom,
                      &placement->bounds.right};
  for (SInt16* edge : edges) {
    // Each word goes through a local, so a failed read leaves that field with the value the caller
    // put there. A record that ends early therefore changes only the fields it still holds.
    SInt16 value = 0;
    if (stream.GetWord(&value) != 0) return;
    *edge = value;
  }
  for (SInt16& share : placement->percent) {
    SInt16 value = 0;
    if (stream.GetWord(&value) != 0) return;
    share = value;
  }
  // Both option words must be present before either is taken. Otherwise hasOptions is left alone,
  // and OpenDebugWindow applies the options only when it is set.
  SInt32 optionsA = 0;
  SInt32 optionsB = 0;
  if (stream.GetLong(&optionsA) != 0 || stream.GetLong(&optionsB) != 0) return;
  placement->optionsA = UInt32(optionsA);
  placement->optionsB = UInt32(optionsB);
  placement->hasOptions = true;
}

Handle WriteDebugPlacement(const DebugPlacement& placement) {
  // The fields are written in the order ReadDebugPlacement reads them: header, version, bounds,
  // three shares, two option words. A change to one function needs the same change in the other.
  VHandleStreamVIT stream;
  SInt32 err = stream.WriteHeader();
  const SInt16 version = kDebugPlacementVersion;
  // Once a step fails, the later ones are skipped and the first error is kept, so the result is a
  // complete record or null.
  if (err == 0) err = stream.PutWord(&version);
  if (err == 0) err = stream.PutRect(&placement.bounds);
  for (const SInt16& share : placement.percent)
    if (err == 0) err = stream.PutWord(&share);
  const SInt32 optionsA = SInt32(placement.optionsA);
  const SInt32 optionsB = SInt32(placement.optionsB);
  if (err == 0) err = stream.PutLong(&optionsA);
  if (err == 0) err = stream.PutLong(&optionsB);
  if (err != 0) return nullptr;
  Handle block = nullptr;
  // Detaching takes the block out of the stream before the stream is destroyed. The caller then
  // owns it.
  stream.DetachHandle(&block);
  return block;
}

SInt16 DebuggerPrefsId(SInt16 userNumber) {
  // Each user's preferences sit under the negative of the user number: user 3 gives -3. Zero or a
  // negative number falls back to -1, the same ID as user 1.
  return userNumber > 0 ? SInt16(-userNumber) : SInt16(-1);
}

DebugSplits SplitsFromPercentages(const SInt16 percent[3], SInt16 width, SInt16 height) {
  DebugSplits splits;
  // The first share is taken of the height below the top area, the third of what lies above the
  // first splitter. With height 530 and shares of 50, firstTop is 30 + 50 * 500 / 100 = 280 and
  // thirdTop is 30 + 50 * 250 / 100 = 155. The third depends on firstTop, so it is worked out
  // after it.
  splits.firstTop = SInt16(kSplitAreaTop + SInt32(percent[0]) * (height - kSplitAreaTop) / 100);
  splits.secondLeft = SInt16(SInt32(percent[1]) * width / 100);
  splits.thirdTop =
      SInt16(kSplitAreaTop + SInt32(percent[2]) * (splits.firstTop - kSplitAreaTop) / 100);
  return splits;
}

void PercentagesFromSplits(const DebugSplits& splits, SInt16 width, SInt16 height,
                           SInt16 percent[3]) {
  // The reverse of SplitsFromPercentages, with the same two bases. A base of zero or less gives
  // the default share, which also avoids dividing by zero.
  const SInt32 area = height - kSplitAreaTop;
  const SInt32 upper = splits.firstTop - kSplitAreaTop;
  percent[0] = area > 0 ? SInt16(SInt32(splits.firstTop - kSplitAreaTop) * 100 / area)
                        : kDebugDefaultPercent;
  // Integer division drops the fraction, so a trip there and back can lose a percent: 50 percent
  // of width 401 is 200, and 200 * 100 / 401 gives 49.
  percent[1] = width > 0 ? SInt16(SInt32(splits.secondLeft) * 100 / width) : kDebugDefaultPercent;
  percent[2] = upper > 0 ? SInt16(SInt32(splits.thirdTop - kSplitAreaTop) * 100 / upper)
                         : kDebugDefaultPercent;
}

DebugWindowHooks& CurrentDebugWindowHooks() { return gDebugWindowHooks; }

Rect& LastDebugWindowBounds() { return gLastDebugBounds; }

// --- The window.

ADebugWindow::ADebugWindow(shell::taskuser* owner) : process(owner) {
  hasGrowBox = true;
  sizeLimits = Rect{200, 200, 10000, 10000};
}

ADebugWindow::~ADebugWindow() {
  // The break manager was given this window by OpenDebugWindow and would otherwise go on sending
  // to a deleted view.
  if (ABreakManager* manager = BreakManager()) manager->RemoveView(this);
  // A window closed with its process's windows is not drawn into again.
  if (!HasLiveWindow()) window = nullptr;
  // Done only while the system window is alive, since giving the views a null frame may make them
  // draw.
  if (window) ForgetFrame();
  // Both watch lists and the call-stack view go with the view list; each
  // stops drawing and deletes its rows in its own destructor.
}

bool ADebugWindow::HasLiveWindow() const {
  // A window reference can outlast its window, and the address may be used again. The reference
  // counts as live only if the window list still knows it and its refcon points back to this
  // object; the cast gives the AWindowDesc address that is compared.
  return window && IsValidWindowPtr(window) &&
         GetWRefCon(window) == reinterpret_cast<SRefCon>(static_cast<const AWindowDesc*>(this));
}

void ADebugWindow::ForgetFrame() {
  // Clears the frame here and in the views that hold it, but leaves shownStamp, so ShowFrame can
  // recognise the same level at the next stop.
  shownFrame = nullptr;
  if (codeView) codeView->SetFrame(nullptr);
  for (AWatchView* list : {watchA, watchB})
    if (list) list->SetFrame(nullptr);
}

bool ADebugWindow::DoCommand(void* sender, SInt32 command, MsgWord word1, MsgWord word2) {
  // A change in the break list only needs the code view redrawn; other commands go to the base
  // class.
  if (command == kBreakListChangedCommand) {
    if (codeAsView_) codeAsView_->Invalidate();
    return true;
  }
  return AWindowDesc::DoCommand(sender, command, word1, word2);
}

language::MethodRunState* ADebugWindow::ShownRun() {
  // The run is looked up in the chain each time instead of being kept, so a frame that has left
  // the chain gives null and not a stale pointer.
  AStack* chain = ProcessCallChain(process);
  AStackEntry entry;
  if (chain && shownFrame && chain->FindEntryByFrame(shownFrame, &entry)) return entry.run;
  return nullptr;
}

void ADebugWindow::AbortMethod() {
  if (AStack* chain = ProcessCallChain(process)) chain->ClearBreakReason();
  if (gDebugWindowHooks.endPrintingIfNeeded) gDebugWindowHooks.endPrintingIfNeeded();
  if (process) {
    // A pending trace is dropped so that it does not cause another stop while the method is being
    // ended.
    process->tracePending = 0;
    // The interpreter turns the request into the stop code after the line.
    process->debuggerAbortRequest = 1;
  }
}

void ADebugWindow::StepOut() {
  AStack* chain = ProcessCallChain(process);
  if (chain) chain->ClearBreakReason();
  // Level 1 is the method that called the running one. With no caller there is nothing to mark,
  // and the process simply runs on.
  if (language::MethodRunState* caller = RunOfLevel(chain, 1)) {
    const SInt16 next = SInt16(caller->currentLine + 1);
    if (next >= 1 && next <= caller->lineCount && caller->code &&
        next <= language::MethodLineCount(caller->code)) {
      Handle line = language::MethodLines(caller->code)[next - 1];
      // The mark is the first two bytes of the line's data, in big-endian order, so a shorter
      // handle is left alone.
      if (line && *line && GetHandleSize(line) >= 2) {
        auto* mark = reinterpret_cast<UInt8*>(*line);
        // A breakpoint's mark stays: the caller's resume-trace flag stops
        // it before its next line just as well, and the breakpoint keeps
        // working in this copy of the code.
        if (SInt16(platform::ReadBE16(mark)) > 0)
          caller->traceRequest = 1;
        else
          platform::WriteBE16(mark, UInt16(kStepOutMark));
      }
    } else {
      // The caller has no following line to mark, so the request goes into its endBreak field
      // instead.
      caller->endBreak = kStepOutMark;
    }
  }
  if (process) process->tracePending = 0;
}

void ADebugWindow::StepOver() {
  AStack* chain = ProcessCallChain(process);
  if (chain) chain->ClearBreakReason();
  language::MethodRunState* top = RunOfLevel(chain, 0);
  // The stop request sits on the innermost run itself and not on the process. The pending trace is
  // cleared so that methods called from this line are not stopped in on its account.
  if (top && top->currentLine >= 1 && top->currentLine <= top->lineCount) {
    top->traceRequest = 1;
    if (process) process->tracePending = 0;
  }
}

void ADebugWindow::RunOn() {
  AStack* chain = ProcessCallChain(process);
  if (chain) chain->ClearBreakReason();
  if (process) process->tracePending = 0;
  // Holding Shift while choosing Run also tells the chain to ignore trace requests.
  if (chain && ShiftDown()) chain->SetIgnoreTrace(true);
}

// With rebuild false the rows stay and are refreshed; ShowFrame passes true when the level shown
// has changed.
void ADebugWindow::RefreshWatchLists(bool rebuild) {
  if (watchA) watchA->RefreshRows(rebuild);
  if (watchB) watchB->RefreshRows(rebuild);
}

void ADebugWindow::AddWatchToListA(language::AWatch* watch) {
  if (!watch) return;
  // The list keeps a copy; the sender gave the item up with the command.
  if (watchA) watchA->AddWatch(watch);
  delete watch;
}

void ADebugWindow::AddWatchTextToListA(const char* text, SInt32 length) {
  // Missing text or a length of zero or less adds nothing, so an empty selection in the code view
  // makes no watch row.
  if (watchA && text && length > 0) watchA->AddWatchText(text, length);
}

bool ADebugWindow::DoMessage(SInt32 message, MsgWord word1, MsgWord word2) {
  // The commands that let the method go on first set the run's or process's flags and then end the
  // modal loop. RunModal in DebugStopAtLine then returns, so the flags must be in place before
  // EndModalLoop.
  switch (message) {
    case kDebugAbort:
      AbortMethod();
      EndModalLoop();
      return true;
    case kDebugTrace:
    case kDebugTraceNewProcess:
      shell::LanguageErrorCode() = 0;
      // Unlike the other stepping commands, tracing leaves tracePending as it is; the others clear
      // it when they set their own kind of stop.
      if (AStack* chain = ProcessCallChain(process)) chain->ClearBreakReason();
      if (message == kDebugTraceNewProcess && process) process->traceNewProcess = 1;
      EndModalLoop();
      return true;
    case kDebugStepOut:
      StepOut();
      EndModalLoop();
      return true;
    case kDebugStepOver:
      StepOver();
      EndModalLoop();
      return true;
    case kDebugRun:
      RunOn();
      EndModalLoop();
      return true;
    case kDebugEditMethod: return true;
    case kDebugShowFrame: ShowFrame(reinterpret_cast<language::MethodFrame*>(word1)); return true;
    case kDebugAddWatchItem:
      AddWatchToListA(reinterpret_cast<language::AWatch*>(word1));
      return true;
    case kDebugAddWatchText: {
      // The sender gives up the text block with the message, so it is disposed of here even if no
      // list took the text.
      Ptr text = reinterpret_cast<Ptr>(word1);
      AddWatchTextToListA(text, SInt32(word2));
      if (text) DisposePtr(text);
      return true;
    }
    case kDebugRefreshWatches: RefreshWatchLists(false); return true;
    case kDebugWatchSelection: {
      if (codeView) {
        // The selection is held in a local string, so the text is added directly; sending it as
        // kDebugAddWatchText would have that case dispose of memory it does not own.
        const std::string selected = codeView->SelectedText();
        AddWatchTextToListA(selected.data(), SInt32(selected.size()));
      }
      return true;
    }
    case kDebugSavePlacement: SaveDebuggerPrefs(this, true); return true;
    default: return AWindowDesc::DoMessage(message, word1, word2);
  }
}

void ADebugWindow::KeyDown(const EventRecord& event) {
  if (window) {
    shell::WindowListEntry entry;
    // The entry is a copy of the window's record. If the window is not in the list, the key is
    // handled as usual.
    if (shell::GetWindowListEntryCopy(window, &entry) && !entry.focused) {
      // A key to a window in the background only brings it forward.
      shell::SelectAppWindow(window);
      return;
    }
  }
  // The low byte of the message is the character and the next byte the key code: 0x284B gives
  // 0x4B, 'K', and key code 0x28. The mask also keeps the value in the range std::toupper accepts.
  const auto character = SInt16(event.message & 0xFF);
  const auto keyCode = UInt8((event.message >> 8) & 0xFF);
  SInt32 command = 0;
  if (event.modifiers & cmdKey) {
    // Raising the case lets Command-k and Command-K do the same, with or without Caps Lock.
    switch (std::toupper(character)) {
      case 'K': command = kDebugAbort; break;
      case 'T': command = kDebugTrace; break;
      case 'U': command = kDebugStepOut; break;
      case 'S': command = kDebugStepOver; break;
      case 'R': command = kDebugRun; break;
      case 'D': command = kDebugWatchSelection; break;
      case 'E': command = kDebugEditMethod; break;
      case '*': command = kRefreshKeyCommand; break;
      // The editing keys act at once and return; they have no command number to send through
      // DoMessage.
      case 'A': SelectAll(); return;
      case 'C': Copy(); return;
      case 'V': Paste(); return;
      case 'X': Cut(); return;
      default: break;
    }
  } else if (character == kFunctionKeyCharacter) {
    // The function keys share one character, so only the key code tells them apart.
    switch (keyCode) {
      case kKeyF5: command = kDebugRun; break;
      case kKeyF6: command = kDebugAbort; break;
      case kKeyF7: command = kDebugStepOut; break;
      case kKeyF8: command = kDebugTrace; break;
      case kKeyF9: command = kRefreshKeyCommand; break;
      case kKeyF4:
      case kKeyF10: command = kDebugStepOver; break;
      case kKeyF2: command = kDebugEditMethod; break;
      case kKeyF3: command = kDebugSavePlacement; break;
      default: break;
    }
  }
  if (command != 0) {
    DoMessage(command);
    return;
  }
  // Keys that gave no command go on to the base class, including Command keys not listed above.
  AWindowDesc::KeyDown(event);
}

bool ADebugWindow::MenuChoice(SInt16 menu, SInt16 item) {
  // Only the five listed Edit items are taken here; other items and menus go to the base class.
  if (menu == shell::kEditMenuID) {
    switch (item) {
      case kEditCutItem: return Cut();
      case kEditCopyItem: return Copy();
      case kEditPasteItem: return Paste();
      case kEditClearItem: return Clear();
      case kEditSelectAllItem: return SelectAll();
      default: break;
    }
  }
  return AWindowDesc::MenuChoice(menu, item);
}

// Closing the window counts as Run: the modal loop ends and the method goes on. The window object
// is not deleted here.
void ADebugWindow::CloseRequested(const EventRecord&) { DoMessage(kDebugRun); }

void ADebugWindow::Layout() {
  // Works from the current size of the window and the present places of the splitters, so it
  // serves after a resize, after a splitter is dragged and after new texts are set. The order is
  // from the outside in: the first splitter bounds the other two, and the panes come last.
  if (!window) return;
  Rect port;
  GetWindowPortBounds(window, &port);
  const SInt16 w = Width(port);
  const SInt16 h = Height(port);
  const SInt16 bar = kDebugButtonBarHeight;
  if (buttonBar) buttonBar->SetBounds(Rect{0, 0, bar, w}, false);

  SInt16 x = kFirstButtonLeft;
  for (int i = 0; i < 7; ++i) {
    // A button that could not be made takes no room, and the next one moves up.
    if (!buttons[i]) continue;
    // The extra gap is added just before the fourth button, which sets it apart from the first
    // three.
    if (i == 3) x = SInt16(x + kStepButtonsGap);
    SInt16 iconWidth = 0, iconHeight = 0;
    buttons[i]->GetIconSize(&iconWidth, &iconHeight);
    // Centres the icon in the bar: a bar 30 high and an icon 20 high would give a top of 5.
    const SInt16 top = SInt16((bar - iconHeight) / 2);
    buttons[i]->SetBounds(Rect{top, x, SInt16(top + iconHeight), SInt16(x + iconWidth)}, false);
    x = buttons[i]->bounds.right;
  }
  // The texts start after the last button, so a change in icon widths moves them along. Their own
  // sizes are kept and only their places change.
  const SInt16 textLeft = SInt16(x + kTextLeftGap);
  SInt16 textBottom = kTextTopGap;
  for (AStaticTextView* text : {methodText, reasonText}) {
    if (!text) continue;
    const Rect& r = text->bounds;
    const SInt16 top = SInt16(textBottom + (text == methodText ? 0 : kTextTopGap));
    text->SetBounds(Rect{top, textLeft, SInt16(top + Height(r)), SInt16(textLeft + Width(r))},
                    false);
    // The bottom is read back after the change, so the reason text goes below the method text as
    // it now stands.
    textBottom = text->bounds.bottom;
  }

  // The first splitter: across the window above the code view.
  Rect first = splitters[0] ? splitters[0]->bounds : Rect{SInt16(h / 2), 0, SInt16(h / 2 + 3), w};
  SInt16 firstTop = first.top;
  // Keeps the splitter above the bottom edge when the window shrinks: at height 300 its top can be
  // at most 280.
  if (firstTop > h - kFirstSplitterBottomRoom) firstTop = SInt16(h - kFirstSplitterBottomRoom);
  if (splitters[0]) {
    splitters[0]->SetBounds(Rect{firstTop, 0, SInt16(firstTop + kSplitterThickness), w}, false);
    // The limits for dragging follow the window's size, so they are set again at each layout.
    splitters[0]->dragLimits = Rect{SInt16(bar + kFirstSplitterLimitBelowBar), 0, h, w};
    first = splitters[0]->bounds;
  }
  firstTop = first.top;

  // The code view and its scroll bars.
  const Rect code = {first.bottom, 0, SInt16(h - kCodeViewScrollRoom),
                     SInt16(w - kCodeViewScrollRoom)};
  // The scroll bars are placed one pixel beyond the code view's edges, so their frames overlap the
  // borders next to them.
  if (codeAsView_) codeAsView_->SetBounds(code, false);
  if (codeVertical)
    codeVertical->SetBounds(
        Rect{code.top, code.right, SInt16(code.bottom + 1), SInt16(code.right + kScrollBarWidth)},
        false);
  if (codeHorizontal)
    codeHorizontal->SetBounds(Rect{code.bottom, SInt16(code.left - 1),
                                   SInt16(code.bottom + kScrollBarWidth), SInt16(code.right + 1)},
                              false);

  // The second splitter: between watch list B and the right column.
  SInt16 secondLeft = splitters[1] ? splitters[1]->bounds.left : SInt16(w / 2);
  // The right-hand limit is applied here even without a drag, since a narrower window can leave
  // the old place outside it: at width 400 the left edge is at most 390.
  if (secondLeft > w - kSecondSplitterEdgeRoom) secondLeft = SInt16(w - kSecondSplitterEdgeRoom);
  Rect second = {bar, secondLeft, firstTop, SInt16(secondLeft + kSplitterThickness)};
  if (splitters[1]) {
    splitters[1]->SetBounds(second, false);
    splitters[1]->dragLimits =
        Rect{bar, kSecondSplitterEdgeRoom, firstTop, SInt16(w - kSecondSplitterEdgeRoom)};
    second = splitters[1]->bounds;
  }

  // The third splitter: between the call chain and watch list A.
  SInt16 thirdTop = splitters[2] ? splitters[2]->bounds.top : SInt16((bar + firstTop) / 2);
  // The upper limit is applied first and the lower one second. When the first splitter leaves too
  // little room for both, the lower limit wins and the third splitter stays above the first.
  if (thirdTop < bar + kThirdSplitterRoom) thirdTop = SInt16(bar + kThirdSplitterRoom);
  if (thirdTop + kSplitterThickness >= firstTop - kThirdSplitterRoom)
    thirdTop = SInt16(firstTop - kThirdSplitterRoom - kSplitterThickness);
  // It starts at the second splitter's right edge, so it has to be placed after that one.
  Rect third = {thirdTop, second.right, SInt16(thirdTop + kSplitterThickness), w};
  if (splitters[2]) {
    splitters[2]->SetBounds(third, false);
    splitters[2]->dragLimits = Rect{SInt16(bar + kThirdSplitterRoom), second.right,
                                    SInt16(firstTop - kThirdSplitterRoom), w};
    third = splitters[2]->bounds;
  }

  // The panes are inset from the splitters, the bar and the window edges by the same amount, which
  // leaves a border around each.
  const SInt16 in = kDebugPaneInset;
  const Rect paneB = {SInt16(bar + in), in, SInt16(firstTop - in), SInt16(second.left - in)};
  const Rect paneStack = {SInt16(bar + in), SInt16(second.right + in), SInt16(third.top - in),
                          SInt16(w - in)};
  const Rect paneA = {SInt16(third.bottom + in), SInt16(second.right + in), SInt16(firstTop - in),
                      SInt16(w - in)};
  if (watchBAsView_) watchBAsView_->SetBounds(paneB, false);
  if (stackAsView_) stackAsView_->SetBounds(paneStack, false);
  if (watchAAsView_) watchAAsView_->SetBounds(paneA, false);
  // The code view arranges its own parts last, after its bounds and its scroll bars are set.
  if (codeView) codeView->Layout(false);
}

SInt32 ADebugWindow::BuildViews(const Rect& bounds) {
  // Takes ownership of the view. When Init fails, the view is deleted and null comes back, so each
  // member set from it is either a working view or null.
  auto place = [this](AView* view, const Rect& rect, ConstStr255Param title) -> AView* {
    if (!view) return nullptr;
    if (view->Init(this, rect, true, title, nullptr, -1) < 0) {
      delete view;
      return nullptr;
    }
    return view;
  };
  const SInt16 w = Width(bounds);
  const SInt16 h = Height(bounds);
  buttonBar = place(NewObject<AView>(), Rect{0, 0, kDebugButtonBarHeight, w}, kNoTitle);
  for (int i = 0; i < 7; ++i) {
    // The table fixes the order of the seven buttons, and Layout relies on that order for its gap.
    // They start empty and get their size from the icon in Layout.
    const DebugButtonSpec& spec = kDebugButtons[i];
    buttons[i] = static_cast<APixButtonBG*>(
        place(NewObject<APixButtonBG>(spec.icon, spec.command, kDebugButtonTipList, spec.tipItem),
              Rect{0, 0, 0, 0}, kNoTitle));
  }
  methodText = static_cast<AStaticTextView*>(
      place(NewObject<AStaticTextView>(), Rect{0, 0, 0, 0}, kNoTitle));
  reasonText = static_cast<AStaticTextView*>(
      place(NewObject<AStaticTextView>(), Rect{0, 0, 0, 0}, kNoTitle));

  // The splitters start where the percentages put them.
  Rect splitterRects[3];
  // Uses the percent values as they are now, so OpenDebugWindow copies the saved shares in before
  // it attaches the window.
  SplitterRects(SplitsFromPercentages(percent, w, h), w, splitterRects);
  for (int i = 0; i < 3; ++i)
    splitters[i] =
        static_cast<ASliderView*>(place(NewObject<ASliderView>(), splitterRects[i], kNoTitle));

  {
    auto* code = NewObject<ACodeView>(nullptr);
    codeAsView_ = place(code, Rect{0, 0, 0, 0}, kNoTitle);
    // The typed pointer is set only if placing worked, because a failed view has already been
    // deleted. The same pattern is used for the stack view and both watch lists.
    codeView = codeAsView_ ? code : nullptr;
  }
  // The starting rectangles give only a shape: 100 high and 16 wide for the vertical bar, the
  // reverse for the horizontal one. Layout gives them their real bounds.
  codeVertical = static_cast<AScrollerView*>(
      place(NewObject<AScrollerView>(), Rect{0, 0, 100, kScrollBarWidth}, kNoTitle));
  codeHorizontal = static_cast<AScrollerView*>(
      place(NewObject<AScrollerView>(), Rect{0, 0, kScrollBarWidth, 100}, kNoTitle));
  if (codeAsView_) {
    if (codeVertical) codeAsView_->AttachVerticalScroller(codeVertical);
    if (codeHorizontal) codeAsView_->AttachHorizontalScroller(codeHorizontal);
  }
  {
    auto* stack = NewObject<AStackView>();
    stackAsView_ = place(stack, Rect{0, 0, 0, 0}, kNoTitle);
    stackView = stackAsView_ ? stack : nullptr;
  }
  {
    auto* listA = NewObject<AWatchView>(true, false);
    watchAAsView_ = place(listA, Rect{0, 0, 0, 0}, kNoTitle);
    watchA = watchAAsView_ ? listA : nullptr;
    auto* listB = NewObject<AWatchView>(false, true);
    watchBAsView_ = place(listB, Rect{0, 0, 0, 0}, kNoTitle);
    watchB = watchBAsView_ ? listB : nullptr;
  }
  // Both lists follow the running process: the window's own while it is
  // stopped.
  for (AWatchView* list : {watchA, watchB})
    if (list) list->SetProcess(0);
  if (watchB) watchB->BuildTopLevel();
  // From here on CurrentPercentages reads the splitters' real places; before this it answers the
  // stored shares.
  splittersPlaced_ = true;
  return 0;
}

void ADebugWindow::GetInitialBounds(Rect* rect, SInt16* width, SInt16* height) {
  *rect = LastDebugWindowBounds();
  // Bounds that are too small grow to the right and downward, so the top left corner stays where
  // it was.
  if (Width(*rect) < kDebugMinimumWidth) rect->right = SInt16(rect->left + kDebugMinimumWidth);
  if (Height(*rect) < kDebugMinimumHeight) rect->bottom = SInt16(rect->top + kDebugMinimumHeight);
  *width = Width(*rect);
  *height = Height(*rect);
}

bool ADebugWindow::HandleKey(SInt16 message, UInt16 modifiers) {
  // Escape is reported as handled without doing anything, so it does not reach the base class.
  if (message == kEscapeKey) return true;
  return AWindowDesc::HandleKey(message, modifiers);
}

// Events are taken only while the process is stopped. DebugStopAtLine switches that state on
// around RunModal, and between stops the window stays visible but idle.
bool ADebugWindow::CanHandleEvents() { return process && process->inDebugger; }

void ADebugWindow::CollectStackRows(std::vector<std::string>* rows) {
  AStack* chain = ProcessCallChain(process);
  if (!chain) return;
  // Goes from the end of the chain to its start, so the innermost call comes first. Entries
  // without a descriptor have no name and are left out.
  for (SInt32 i = chain->Count() - 1; i >= 0; --i) {
    AStackEntry entry;
    if (!chain->GetEntry(i, &entry) || !entry.descriptor) continue;
    Str255 name = {0};
    entry.descriptor->GetDisplayName(name, 256, false);
    rows->push_back(FromPascal(name));
  }
}

void ADebugWindow::CollectWatchRows(std::vector<std::string>* rows) {
  if (!watchA) return;
  std::vector<std::pair<std::string, std::string>> texts;
  watchA->CollectRowTexts(&texts);
  // A row labelled x with the value 5 becomes "x = 5".
  for (const auto& [label, value] : texts) rows->push_back(label + " = " + value);
}

std::string ADebugWindow::CurrentLineText() {
  language::MethodRunState* run = ShownRun();
  // The line must exist both in the run and in the code it points to, since it is used as an index
  // just below.
  if (!run || !run->code || run->currentLine < 1 || run->currentLine > run->lineCount ||
      run->currentLine > language::MethodLineCount(run->code))
    return std::string();
  Handle line = language::MethodLines(run->code)[run->currentLine - 1];
  Handle text = nullptr;
  SInt32 start = -1, length = -1;
  if (!line ||
      language::CodeLineToText(run->defaultTable, line, &text, -1, &start, &length) != noErr ||
      !text)
    return std::string();
  // The text handle has no closing zero, so its length is taken from the handle's size. The handle
  // belongs to this method and is disposed of once copied.
  std::string out(*text, size_t(GetHandleSize(text)));
  DisposeHandle(text);
  return out;
}

void ADebugWindow::GetModalTexts(std::vector<std::string>* texts) {
  Str255 title = {0};
  if (window) GetWTitle(window, title);
  texts->push_back(FromPascal(title));
  // A text view that is missing still adds an empty string, so the title, method, reason and
  // current line keep the first four places in the list. The stack rows and watch rows follow.
  for (AStaticTextView* text : {methodText, reasonText}) {
    Str255 s = {0};
    if (text) text->GetText(s);
    texts->push_back(FromPascal(s));
  }
  texts->push_back(CurrentLineText());
  CollectStackRows(texts);
  CollectWatchRows(texts);
}

SInt32 ADebugWindow::GetModalDefaultItem() { return kDebugRun; }

std::string ADebugWindow::GetModalSource() { return kDebugQuestionSource; }

bool ADebugWindow::ModalTextsFromStructure() { return true; }

void ADebugWindow::ShowFrame(language::MethodFrame* frame) {
  AStack* chain = ProcessCallChain(process);
  AStackEntry entry;
  // A frame that is no longer in the chain is refused before anything changes, so the window goes
  // on showing what it did.
  if (!frame || !chain || !chain->FindEntryByFrame(frame, &entry)) return;
  const SInt16 codeId = entry.descriptor ? entry.descriptor->CodeId() : SInt16(0);
  // An entry that is running is judged by its run's method ID; one without a run is judged by its
  // descriptor's code ID.
  if (!CodeUsable(entry.run ? entry.run->methodId : codeId)) return;
  // The stamp names the level: a frame forgotten after the last stop may
  // come back at the same address as another level.
  const bool levelChanged = !hasShownLevel_ || entry.stamp != shownStamp;
  shownFrame = frame;
  if (levelChanged) {
    hasShownLevel_ = true;
    shownCodeId = codeId;
    shownStamp = entry.stamp;
  }
  closeState = kWindowRunning;
  if (process) process->traceNewProcess = 0;
  // The code view gets the run while the watch lists get the frame. An entry without a run hands
  // the code view null.
  if (codeView) codeView->SetFrame(entry.run);
  for (AWatchView* list : {watchA, watchB}) {
    if (!list) continue;
    list->SetFrame(frame);
    // Rows are rebuilt only when another level is shown. A further stop in the same level
    // refreshes their values and keeps the rows.
    list->RefreshRows(levelChanged);
  }
  if (stackView) stackView->RefreshIfChanged();
  if (levelChanged && methodText && entry.descriptor) {
    Str255 name = {0};
    entry.descriptor->GetDisplayName(name, 256, false);
    methodText->SetText(name);
  }
  if (reasonText) {
    Str255 reason = {0};
    // The reason is fetched at every call, even in the same level, because each stop can have its
    // own.
    chain->GetBreakReason(reason, 256);
    reasonText->SetText(reason);
  }
  Layout();
}

void ADebugWindow::CurrentPercentages(SInt16 out[3]) const {
  // Until the window and all three splitters exist, the stored shares are the only ones known, so
  // they are answered unchanged.
  if (!window || !splittersPlaced_ || !splitters[0] || !splitters[1] || !splitters[2]) {
    for (int i = 0; i < 3; ++i) out[i] = percent[i];
    return;
  }
  Rect port;
  GetWindowPortBounds(window, &port);
  DebugSplits splits;
  splits.firstTop = splitters[0]->bounds.top;
  splits.secondLeft = splitters[1]->bounds.left;
  splits.thirdTop = splitters[2]->bounds.top;
  PercentagesFromSplits(splits, Width(port), Height(port), out);
}

void ADebugWindow::SetPercentages(const SInt16 shares[3]) {
  // Stored first, so that a call made before the views are built still counts when BuildViews
  // places the splitters.
  for (int i = 0; i < 3; ++i) percent[i] = shares[i];
  if (!window || !splitters[0] || !splitters[1] || !splitters[2]) return;
  Rect port;
  GetWindowPortBounds(window, &port);
  const SInt16 w = Width(port);
  Rect rects[3];
  SplitterRects(SplitsFromPercentages(percent, w, Height(port)), w, rects);
  for (int i = 0; i < 3; ++i) splitters[i]->SetBounds(rects[i], false);
  // Layout applies the edge limits to the new places and fits the panes to them.
  Layout();
}

// --- Placement and watch list.

void SaveDebuggerPrefs(ADebugWindow* window, bool toStructure) {
  if (!window || !window->process) return;
  DebugPlacement placement;
  // Without a live window there are no bounds to read, so the last ones noted are saved.
  // GiveUpWindow relies on this when the process's end has closed the window.
  placement.bounds = window->window ? GlobalBounds(window->window) : LastDebugWindowBounds();
  window->CurrentPercentages(placement.percent);
  Handle watchList = nullptr;
  if (window->watchA) {
    placement.optionsA = window->watchA->GetDisplayOptions();
    watchList = window->watchA->SaveList(false);
  }
  if (window->watchB) placement.optionsB = window->watchB->GetDisplayOptions();
  placement.hasOptions = true;
  Handle record = WriteDebugPlacement(placement);
  // The record always goes into the process; only when asked is it also written for the user. The
  // resources are written first because the process takes over the handles below.
  if (toStructure) {
    WriteUserResource(kDebugPlacementType, record);
    WriteUserResource(kDebugWatchListType, watchList);
  }
  // What could not be written keeps what the process last kept.
  if (record) ReplaceKeptHandle(&window->process->debuggerPlacement, record);
  if (watchList) ReplaceKeptHandle(&window->process->debuggerWatchList, watchList);
}

Handle LoadDebuggerPrefs(shell::taskuser* process) {
  if (!process) return nullptr;
  // The user's resources are read only while the process has no placement of its own, so what
  // SaveDebuggerPrefs kept there takes precedence. The process owns the handle returned, and the
  // caller must not dispose of it.
  if (!process->debuggerPlacement) {
    process->debuggerPlacement = ReadUserResource(kDebugPlacementType);
    ReplaceKeptHandle(&process->debuggerWatchList, ReadUserResource(kDebugWatchListType));
  }
  return process->debuggerPlacement;
}

// --- Showing, hiding, the stop.

namespace {

ADebugWindow* OpenDebugWindow(shell::taskuser* process, language::MethodFrame* frame, SInt32 kind) {
  Str255 title = {0};
  GetIndStringText(title, kDebugWindowTitleList, 1);
  AStackEntry entry;
  AStack* chain = ProcessCallChain(process);
  // A descriptor of this kind supplies its own display name for the title; otherwise the process's
  // name is used.
  if (chain && chain->FindEntryByFrame(frame, &entry) && entry.descriptor &&
      entry.descriptor->Kind() == kDBProcDescKind) {
    Str255 name = {0};
    entry.descriptor->GetDisplayName(name, 256, false);
    ConcatPStrings(title, 256, {title, name});
  } else {
    ConcatPStrings(title, 256, {title, process->name});
  }

  // Shift held while the window opens leaves out the saved placement, display options and watch
  // list for this window, but does not erase them. The placement then keeps its default values.
  const bool shift = ShiftDown();
  DebugPlacement placement;
  Handle saved = LoadDebuggerPrefs(process);
  if (saved && !shift) ReadDebugPlacement(saved, &placement);

  Rect bounds = placement.bounds;
  WindowRef ref =
      shell::NewAppWindow(&bounds, true, title, false,
                          kind == shell::kLayerDocument ? kZoomDocumentProc : kDocumentProc, kind,
                          nullptr, reinterpret_cast<WindowRef>(-1), true, 0);
  if (!ref) return nullptr;
  // The real bounds are noted, since the window may not have been placed exactly as asked.
  LastDebugWindowBounds() = GlobalBounds(ref);
  auto* window = NewObject<ADebugWindow>(process);
  if (!window) {
    // The system window has no description yet, so it is disposed of directly; GiveUpWindow needs
    // an ADebugWindow.
    shell::DisposeAppWindow(ref);
    return nullptr;
  }
  for (int i = 0; i < 3; ++i) window->percent[i] = placement.percent[i];
  process->debugWindow = window;
  window->Attach(ref);
  // The window's own keys come before the menu bar's (Command-S steps
  // over, it saves nothing).
  if (window->handler) window->handler->menuKeys = false;
  // Done after Attach, because the watch lists must exist. The options are set before the saved
  // list is loaded.
  if (placement.hasOptions) {
    if (window->watchA) window->watchA->SetDisplayOptions(placement.optionsA);
    if (window->watchB) window->watchB->SetDisplayOptions(placement.optionsB);
  }
  if (!shift && process->debuggerWatchList && window->watchA)
    window->watchA->LoadList(process->debuggerWatchList);
  if (ABreakManager* manager = BreakManager()) manager->AddView(window);
  // The views are filled before the window is shown and brought forward.
  window->ShowFrame(frame);
  shell::ShowAppWindow(ref);
  shell::SelectAppWindow(ref);
  return window;
}

}  // namespace

ADebugWindow* ShowDebugWindowForFrame(language::MethodFrame* frame) {
  shell::taskuser* process = shell::CurrentProcessRecord();
  if (!process || !frame) return nullptr;
  ADebugWindow* window = ShownWindow(process);
  // Noted before ShowProcess runs, since that call may change what is visible. It decides at the
  // end whether the window is brought to the front.
  const bool wasVisible = window && window->window && IsWindowVisible(window->window);
  shell::ShowProcess(shell::GetCurrentProcessNumber());
  // A window hidden earlier is taken back with its views and watch list, and moves from the kept
  // field to the shown one so that only one of them names it.
  if (!window && KeptWindow(process)) {
    window = KeptWindow(process);
    process->debugWindow = window;
    process->keptDebugWindow = nullptr;
  }
  WindowRef front = nullptr;
  const SInt32 kind = shell::GetFrontVisibleAppWindow(&front);
  if (window &&
      (!window->HasLiveWindow() || shell::GetRegisteredWindowLayer(window->window) != kind)) {
    GiveUpWindow(process, window);
    window = nullptr;
  }
  if (!window) return OpenDebugWindow(process, frame, kind);
  window->ShowFrame(frame);
  shell::ShowAppWindow(window->window);
  // Selected only if it was not visible before, so stepping with the window already on screen does
  // not change which window is in front.
  if (!wasVisible) shell::SelectAppWindow(window->window);
  return window;
}

void HideDebugWindow(shell::taskuser* process) {
  ADebugWindow* window = ShownWindow(process);
  if (!window) return;
  // A process that is still stopped keeps its window on screen; only its end overrides this.
  if (!process->ended && process->inDebugger) return;
  GrafPtr port = nullptr;
  GetPort(&port);
  if (window->HasLiveWindow()) LastDebugWindowBounds() = GlobalBounds(window->window);
  // Both fields are cleared first. The kept one is set again below only if the window can be used
  // later.
  process->debugWindow = nullptr;
  process->keptDebugWindow = nullptr;
  if (process->ended || !window->HasLiveWindow()) {
    GiveUpWindow(process, window);
  } else {
    process->keptDebugWindow = window;
    if (window->window) shell::HideAppWindow(window->window);
  }
  SetPort(port);
}

void DismissRunningDebugWindow() {
  if (!DatabaseIsOpen()) return;
  HideDebugWindow(shell::CurrentProcessRecord());
}

void DebugStopAtLine(SInt16 line, language::MethodRunState* run) {
  (void)line;
  shell::taskuser* process = shell::CurrentProcessRecord();
  // A run without a frame cannot be shown, so the method goes on without stopping.
  if (!process || !run || !run->frame) return;
  // Inside an application dialog that is up, the program's own code runs.
  if (process->dialogVariablesOn && !process->dialogVariablesSuspended) return;
  if (!CodeUsable(run->methodId)) return;
  // Input waiting from before the stop is dropped, so that keys or clicks meant for the program do
  // not act on the debugger's commands.
  shell::FlushProcessInputEvents();
  GrafPtr port = nullptr;
  GetPort(&port);
  ADebugWindow* window = ShowDebugWindowForFrame(run->frame);
  if (window) {
    // The old value is kept instead of assuming 0, since the stop may happen while the process is
    // already in a modal dialog.
    const UInt8 wasModal = process->inModalDialog;
    process->inModalDialog = 1;
    // Set before RunModal because CanHandleEvents refuses events until the process counts as being
    // in the debugger.
    shell::SetProcessInDebugger(0, true);
    RunModal(window);
    // The frame lives only as long as its method: the window keeps no
    // pointer into it between stops.
    if (process->debugWindow == window) window->ForgetFrame();
    shell::SetProcessInDebugger(0, false);
    process->inModalDialog = wasModal;
    // Records when the stop ended, in ticks, after the process has left the debugger state.
    process->lastDebuggerStopEnd = UInt32(TickCount());
  }
  SetPort(port);
}

void ReleaseDebugWindow(shell::taskuser* process) {
  if (!process) return;
  // The window may be on screen or hidden and kept; the process has at most one, so the first
  // found is the one to release.
  ADebugWindow* window = ShownWindow(process);
  if (!window) window = KeptWindow(process);
  if (!window) return;
  // The lists the window's code view changed stay with the structure.
  if (DatabaseIsOpen()) {
    if (ABreakManager* manager = BreakManager()) {
      // Breaks and catches are stored in the structure, so they are saved only while a database is
      // open. The window itself is given up either way.
      manager->SaveBreaks();
      manager->SaveCatches();
    }
  }
  GiveUpWindow(process, window);
  process->debugWindow = nullptr;
  process->keptDebugWindow = nullptr;
}

void InstallDebugWindow() {
  // Connects the window to the interpreter's line breaks and to the end of a process. Until this
  // runs, none of these hooks leads to a window.
  LineBreakHooks& hooks = CurrentLineBreakHooks();
  hooks.stopAtLine = DebugStopAtLine;
  hooks.dismissDebugWindow = DismissRunningDebugWindow;
  CurrentDebuggerHooks().releaseDebugWindow = ReleaseDebugWindow;
}

void RemoveDebugWindow() {
  // Undoes InstallDebugWindow hook by hook, so a hook added there has to be cleared here too. The
  // remembered bounds go back to the default; windows already open are not closed.
  LineBreakHooks& hooks = CurrentLineBreakHooks();
  hooks.stopAtLine = nullptr;
  hooks.dismissDebugWindow = nullptr;
  CurrentDebuggerHooks().releaseDebugWindow = nullptr;
  LastDebugWindowBounds() = kDebugDefaultBounds;
}

}  // namespace debugger

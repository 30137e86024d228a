// ADebugWindow: the debugger window of a process stopped before a line.
//
// It shows where the process stands (the method's code with its current
// line, the call chain, the user's watch list A and the category tree of
// watch list B, the method's name and why the process stopped) and turns
// its buttons and keys into how the process goes on. A process has at most
// one: the process context keeps the window shown at its stops and, between
// them, the one kept hidden, with the placement record and watch list the
// window was last saved with.
//
// While the process waits in the window's modal loop and nothing is queued,
// the loop asks the Responder one question (kind kModalDialog, source
// "Debugger"): its texts are the window's title, the method's name, the
// reason of the stop, the text of the current line, one text per call-chain
// row and one per row of watch list A ("label = value"); the answer is one
// of the commands that end the loop (1, 2, 3, 4, 5, 8), the default 8 being
// the close box's: the daemon's policy runs the process on.
//
// Placement record ('dbpr', stream header first): version word 1, the
// window's global bounds (top, left, bottom, right), the three split
// percentages, then watch list A's and watch list B's display options
// (longs). The saved watch list ('dbws') is watch list A's contents as its
// view writes them. Both are structure resources whose id is minus the
// current user's number, or -1 when that number is not positive.
#pragma once

#include <string>
#include <vector>

#include "debugger/LineBreaks.h"
#include "debugger/ui/AWindowDesc.h"
#include "platform/MacTypes.h"

namespace shell {
class taskuser;
}
namespace language {
struct MethodFrame;
struct MethodRunState;
class AWatch;
}  // namespace language

namespace debugger {

class ACodeView;
class AStackView;
class AWatchView;
class ASliderView;
class APixButtonBG;
class AStaticTextView;
class AScrollerView;

// The window's commands (DoMessage).
enum DebugWindowCommand : SInt32 {
  kDebugAbort = 1,
  kDebugTrace = 2,
  kDebugTraceNewProcess = 3,
  kDebugStepOut = 4,
  kDebugStepOver = 5,
  kDebugEditMethod = 6,  // reaches the window, which does nothing with it
  kDebugRun = 8,
  kDebugShowFrame = 9,      // word1: the language::MethodFrame*
  kDebugAddWatchItem = 10,  // word1: a language::AWatch* the window takes
  kDebugAddWatchText = 11,  // word1: a Ptr the window frees, word2: its length
  kDebugRefreshWatches = 24,
  kDebugWatchSelection = 26,
  kDebugSavePlacement = 34,
};

// closeState of a window whose command ended the modal loop.
inline constexpr SInt32 kClosedByDebugCommand = 2;
// The language error of a method aborted from the window.
inline constexpr SInt16 kDebugAbortError = -1000;

// Resources.
inline constexpr ResType kDebugPlacementType = 'dbpr';
inline constexpr ResType kDebugWatchListType = 'dbws';
inline constexpr SInt16 kDebugPlacementVersion = 1;
inline constexpr SInt16 kDebugWindowTitleList = 77;  // item 1 starts the title
inline constexpr SInt16 kDebugButtonTipList = 863;
// The question's source.
inline constexpr const char* kDebugQuestionSource = "Debugger";

// Geometry.
inline constexpr SInt16 kDebugButtonBarHeight = 35;
inline constexpr SInt16 kDebugPaneInset = 6;
inline constexpr SInt16 kDebugMinimumWidth = 400;
inline constexpr SInt16 kDebugMinimumHeight = 300;
inline constexpr Rect kDebugDefaultBounds = {50, 50, 600, 600};
inline constexpr SInt16 kDebugDefaultPercent = 50;

// One button of the bar, left to right.
struct DebugButtonSpec {
  SInt16 icon;
  SInt32 command;
  SInt16 tipItem;
};
inline constexpr DebugButtonSpec kDebugButtons[7] = {
    {856, kDebugRun, 4},      {853, kDebugAbort, 1}, {850, kDebugSavePlacement, 9},
    {855, kDebugStepOver, 7}, {854, kDebugTrace, 5}, {876, kDebugTraceNewProcess, 6},
    {863, kDebugStepOut, 8},
};

// A placement: bounds (global), the three split percentages, both lists'
// display options, and whether the record held the options (read to its end).
struct DebugPlacement {
  Rect bounds = kDebugDefaultBounds;
  SInt16 percent[3] = {kDebugDefaultPercent, kDebugDefaultPercent, kDebugDefaultPercent};
  UInt32 optionsA = 0;
  UInt32 optionsB = 0;
  bool hasOptions = false;
};

// Reads a record field by field over what *placement holds: a record that
// ends early keeps the defaults of the fields it lacks, and the options
// count only when both were read. The version word is read, not tested.
void ReadDebugPlacement(Handle record, DebugPlacement* placement);
// A new record in its stream form; null when memory runs out.
Handle WriteDebugPlacement(const DebugPlacement& placement);
// The resource id of the user's placement and watch list.
SInt16 DebuggerPrefsId(SInt16 userNumber);

// The split percentages turned into splitter places in a port of that size
// and back (divisions truncate; a zero span gives the default share).
struct DebugSplits {
  SInt16 firstTop = 0;    // the horizontal splitter above the code view
  SInt16 secondLeft = 0;  // the vertical splitter between watch list B and the right column
  SInt16 thirdTop = 0;    // the horizontal splitter between the call chain and watch list A
};
DebugSplits SplitsFromPercentages(const SInt16 percent[3], SInt16 width, SInt16 height);
void PercentagesFromSplits(const DebugSplits& splits, SInt16 width, SInt16 height,
                           SInt16 percent[3]);

// What the window needs from above: whether the module manager lets the code of a code id be shown
// (app/DebugWindowServices.cpp installs it), and the end of a printing job the process has open
// (not wired: the headless server opens no debugger window). Empty: usable, nothing to end.
struct DebugWindowHooks {
  bool (*isCodeUsable)(SInt16 codeId) = nullptr;
  void (*endPrintingIfNeeded)() = nullptr;
};
DebugWindowHooks& CurrentDebugWindowHooks();

class ADebugWindow : public AWindowDesc {
 public:
  explicit ADebugWindow(shell::taskuser* process);
  // Leaves the break manager's views, empties both watch lists and the
  // call-stack view's rows, then the base goes.
  ~ADebugWindow() override;

  // Command 4242 from the break manager: the code view redraws.
  bool DoCommand(void* sender, SInt32 command, MsgWord word1 = 0, MsgWord word2 = 0) override;
  bool DoMessage(SInt32 message, MsgWord word1 = 0, MsgWord word2 = 0) override;
  void KeyDown(const EventRecord& event) override;
  bool MenuChoice(SInt16 menu, SInt16 item) override;
  // Runs on, as command 8.
  void CloseRequested(const EventRecord& event) override;
  void Layout() override;
  SInt32 BuildViews(const Rect& bounds) override;
  // The last debugger-window bounds, at least 400 by 300.
  void GetInitialBounds(Rect* rect, SInt16* width, SInt16* height) override;
  // Escape is ignored; other keys go to the base.
  bool HandleKey(SInt16 message, UInt16 modifiers) override;
  // Only while the process is stopped in the debugger.
  bool CanHandleEvents() override;
  void GetModalTexts(std::vector<std::string>* texts) override;
  SInt32 GetModalDefaultItem() override;
  std::string GetModalSource() override;
  bool ModalTextsFromStructure() override;

  // Shows the frame (see the .cpp); nothing for a frame whose code may not
  // be shown or that is on no level of the process's chain.
  void ShowFrame(language::MethodFrame* frame);
  // The views let go of the shown frame (its method may end); the level's
  // stamp is kept, so the next stop on that level is no change of level.
  void ForgetFrame();
  // Whether the window is still the one this description was attached to
  // (a process's end closes its windows before its debugger goes).
  bool HasLiveWindow() const;
  // The splitters' current places as percentages.
  void CurrentPercentages(SInt16 percent[3]) const;
  // Applies the percentages (the splitters move there) and lays out.
  void SetPercentages(const SInt16 percent[3]);
  // The texts of the question's rows.
  void CollectStackRows(std::vector<std::string>* rows);
  void CollectWatchRows(std::vector<std::string>* rows);
  std::string CurrentLineText();

  shell::taskuser* process = nullptr;
  // The shown level: its frame, the code id of its method, the chain stamp.
  language::MethodFrame* shownFrame = nullptr;
  SInt16 shownCodeId = 0;
  UInt32 shownStamp = 0;
  SInt16 percent[3] = {kDebugDefaultPercent, kDebugDefaultPercent, kDebugDefaultPercent};

  // The views (owned by the view list).
  AView* buttonBar = nullptr;
  ACodeView* codeView = nullptr;
  AScrollerView* codeVertical = nullptr;
  AScrollerView* codeHorizontal = nullptr;
  AStackView* stackView = nullptr;
  AWatchView* watchA = nullptr;
  AWatchView* watchB = nullptr;
  ASliderView* splitters[3] = {};
  APixButtonBG* buttons[7] = {};
  AStaticTextView* methodText = nullptr;
  AStaticTextView* reasonText = nullptr;

 private:
  // The process's call chain entry of the shown frame.
  language::MethodRunState* ShownRun();
  void EndModalLoop() { closeState = kClosedByDebugCommand; }
  void AbortMethod();
  void StepOut();
  void StepOver();
  void RunOn();
  void RefreshWatchLists(bool rebuild);
  void AddWatchToListA(language::AWatch* watch);
  void AddWatchTextToListA(const char* text, SInt32 length);
  bool splittersPlaced_ = false;
  bool hasShownLevel_ = false;
  // The same views as the kit sees them.
  AView* codeAsView_ = nullptr;
  AView* stackAsView_ = nullptr;
  AView* watchAAsView_ = nullptr;
  AView* watchBAsView_ = nullptr;
};

// The program-wide last bounds of a debugger window (global).
Rect& LastDebugWindowBounds();

// The process's debugger window shown on the frame, opened when it has
// none; null when no window could be made (see the .cpp).
ADebugWindow* ShowDebugWindowForFrame(language::MethodFrame* frame);
// Before something else is shown: with a database open, the running
// process's window is hidden. The program calls DismissDebugWindow
// (LineBreaks.h), which reaches this through its hook.
void DismissRunningDebugWindow();
// The process's shown window hidden and kept (disposed for an ended
// process); nothing while the live process is stopped in the debugger.
void HideDebugWindow(shell::taskuser* process);
// The window's placement and watch list A into new handles the process
// keeps (its earlier ones go; one that cannot be made keeps the earlier);
// with toStructure also written as the user's 'dbpr' and 'dbws'.
void SaveDebuggerPrefs(ADebugWindow* window, bool toStructure);
// Once per process (while it has no placement handle): copies of the
// user's 'dbpr' and 'dbws' into the process; the placement handle (the
// process's), null when none.
Handle LoadDebuggerPrefs(shell::taskuser* process);

// The stop before a line: the window shown on the run's frame and its modal
// loop run, the process marked as stopped in the debugger meanwhile.
void DebugStopAtLine(SInt16 line, language::MethodRunState* run);
// A process's end: its window (shown or kept) goes, the break and catch
// lists saved and the placement kept in the process.
void ReleaseDebugWindow(shell::taskuser* process);

// Fills the line interpreter's stop and dismiss hooks and the process
// debugger's release hook with the window's; empties them.
void InstallDebugWindow();
void RemoveDebugWindow();

}  // namespace debugger

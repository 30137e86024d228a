// The runtime explorer's dialog: its opening rules, its pages and process
// list, what its objects do, and its closing.
#include "debugger/ui/explorer/RuntimeExplorer.h"

#include <algorithm>
#include <string>

#include "debugger/breaks/BreakManager.h"
#include "debugger/ui/ABreakListView.h"
#include "debugger/ui/AView.h"
#include "debugger/ui/AWatchView.h"
#include "debugger/ui/AWindowDesc.h"
#include "debugger/ui/TreeCalls.h"
#include "debugger/ui/explorer/MonitorCellView.h"
#include "debugger/ui/explorer/MonitorPlugIn.h"
#include "debugger/ui/explorer/ProcessCommands.h"
#include "engine/structure/SecurityManager.h"
#include "framework/core/VString.h"
#include "framework/core/VUniString.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VResourceFile.h"
#include "framework/ui/WindowRects.h"
#include "framework/ui/controls/commands/DialogAreaEvents.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Responder.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessControl.h"
#include "shell/ProcessCreation.h"
#include "shell/ProcessTable.h"
#include "shell/TaskUser.h"

namespace explorer {
namespace {

RuntimeExplorerState gState;

// The process buttons, in the order of their commands 27 to 33.
constexpr const char* kProcessButtons[] = {"bPause", "bResume",       "bTrace", "bHide",
                                           "bShow",  "bBringToFront", "bAbort"};

// Messages to the list views.
enum : SInt32 {
  kListDeleteAll = 12,
  kListDeleteSelected = 21,
  kListToggleSelected = 22,
  kListAddRow = 23,
};

std::string NameOf(const VString& name) {
  char bytes[256] = {};
  name.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
  return bytes;
}

void LoadExplorerText(VString& out, SInt16 list, SInt16 item) {
  out.Clear();
  if (VResourceFile* app = Framework().resFile) out.LoadIndString(app, list, item, nullptr);
}

// The process's name as the process table keeps it (at most 31
// characters), length-prefixed.
void ProcessName(SInt16 n, Str255 out) {
  out[0] = 0;
  const shell::taskuser* context = shell::GetProcessContext(n);
  if (!context) return;
  const UInt8 length = std::min<UInt8>(context->name[0], 31);
  out[0] = length;
  for (UInt8 i = 1; i <= length; ++i) out[i] = context->name[i];
}

// The three list areas, in the order their views are placed at loading,
// with the page each one's scroll bar is drawn with.
struct ListArea {
  const char* name;
  SInt16 page;
};
constexpr ListArea kListAreas[] = {{"xBreaks", 3}, {"xCatches", 4}, {"xWatches", 1}};

debugger::AView* ViewOfArea(const std::string& name) {
  if (name == "xWatches") return gState.watchView;
  if (name == "xBreaks") return gState.breakView;
  if (name == "xCatches") return gState.catchView;
  return nullptr;
}

// The handler of the three list areas: the start of an area answers its
// view in the area's private word; every other event goes to the view the
// area's name gives (never to what the private word holds, which the view
// may have outlived).
void ListAreaProc(void** privateData, const unsigned char* areaName, intptr_t,
                  HostAreaEvent* event) {
  if (!event || !areaName) return;
  const std::string name(reinterpret_cast<const char*>(areaName) + 1, areaName[0]);
  debugger::AView* view = ViewOfArea(name);
  if (event->what == kAreaEventStart || event->what == kAreaEventStartAlt) {
    if (privateData) *privateData = view;
    return;
  }
  if (!view) return;
  Rect area{};
  if (gState.window) (void)gState.window->GetObjectRect(name.c_str(), &area);
  if (const UInt32 answer = RuntimeExplorerAreaEvent(view, event, area)) event->message = answer;
}

bool ProcessHasEnded(SInt16 n) {
  return shell::GetProcessState(n) == shell::kProcessEnded ||
         shell::GetProcessState(n) == shell::kProcessNoSuch;
}

}  // namespace

RuntimeExplorerState& RuntimeExplorer() { return gState; }

// ---- The dialog.

TRDialBreakList::TRDialBreakList(RETask* owner)
    : VDialQ7(nullptr, kExplorerFormName, true), ownerTask(owner), sampler(TickCount()) {
  place = ReadExplorerPlace();
  savedPage = place.page;
  const Rect shown = EnsureWindowRectVisible(place.content);
  SetWindowBounds(shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top);
  gState.refreshRate = refreshRate;
  gState.watchView = nullptr;
  gState.breakView = nullptr;
  gState.catchView = nullptr;
  knownProcessCount = shell::GetProcessCount();
  nativeCode = NativeCodeModuleRuns();
  // The monitor has rows for every process from the start, so that row 1
  // can be selected at loading.
  monitorRows.Grow(knownProcessCount);
}

TRDialBreakList::~TRDialBreakList() {
  // The views are the window description's and go with it; the globals
  // must not outlive them.
  gState.watchView = nullptr;
  gState.breakView = nullptr;
  gState.catchView = nullptr;
  if (gState.window == this) {
    gState.window = nullptr;
    gState.opening = 0;
  }
}

bool TRDialBreakList::OnInit() {
  // The tabs: four pages, two while a native code module runs.
  tabList.items.clear();
  const SInt16 pages = nativeCode ? 2 : kExplorerPageCount;
  for (SInt16 i = 1; i <= pages; ++i) tabList.items.push_back({i, SInt16(519 + i), true});
  if (savedPage > pages) savedPage = 1;
  tabList.selected = SInt16(savedPage);
  ClearStringArray("fTab");
  for (SInt16 i = 1; i <= pages; ++i) {
    VStr<255> label;
    LoadExplorerText(label, kExplorerTabNames, i);
    SetArrayText("fTab", i, label);
  }
  SetLong("fTab", savedPage);
  EnableButton("fTab", true);

  // The three list views; they wait here until loading places them in the
  // window's description, which then owns them.
  unplacedViews.clear();
  auto watches = std::make_unique<debugger::AWatchView>(true, false);
  auto breaks = std::make_unique<debugger::ABreakListView>();
  auto catches = std::make_unique<debugger::ACatchListView>();
  gState.watchView = watches.get();
  gState.breakView = breaks.get();
  gState.catchView = catches.get();
  unplacedViews.push_back(std::move(breaks));
  unplacedViews.push_back(std::move(catches));
  unplacedViews.push_back(std::move(watches));
  for (const ListArea& area : kListAreas) SetObjectHandler(area.name, ListAreaProc, 0);
  // The monitor's area takes the dialogs' own area procedure, which asks
  // NewAreaFrame for its plug-in: without it the area would have no
  // procedure in a running form and the monitor would never be made.
  SetObjectHandler(kMonitorAreaName, nullptr, 0);

  // The process list: every user process but this one.
  ClearStringArray("ar_ProcessName");
  processNumbers.clear();
  processNames.clear();
  for (SInt16 n : ListExplorerProcesses()) ListProcess(n);
  GotoPage(savedPage);
  return true;
}

bool TRDialBreakList::OnLoad() {
  for (const char* button : kProcessButtons) ShowObject(button, false);
  ShowObjectByName("RE@", false);
  SetLong("vRefreshRate", refreshRate);
  SetLong("thSpeed", 1);
  sampler.SetSpeed(1);
  if (GetSelectedProcess() == 0) SelectProcessRow(1);
  UpdateProcessButtons();
  SetLong("ar_ProcessName", 1);
  currentProcess = processNumbers.empty() ? SInt16(0) : processNumbers.front();
  EnableButton("bTrace", !nativeCode);
  if (!gState.window) gState.window = this;
  PlaceListViews();
  if (savedPage == kProcessesPage) SetTimer(kExplorerTimerTicks, 0);
  return true;
}

void TRDialBreakList::PlaceListViews() {
  static const unsigned char kNoTitle[1] = {0};
  windowDesc = std::make_unique<debugger::ADialWindowDesc>(this);
  std::vector<std::unique_ptr<debugger::AView>> waiting = std::move(unplacedViews);
  unplacedViews.clear();
  for (size_t i = 0; i < waiting.size() && i < std::size(kListAreas); ++i) {
    std::unique_ptr<debugger::AView>& view = waiting[i];
    Rect rect{};
    // A form without the area (no rectangle, or an empty one) places
    // nothing there.
    const bool found = GetObjectRect(kListAreas[i].name, &rect) && rect.right > rect.left &&
                       rect.bottom > rect.top;
    if (!found || view->Init(windowDesc.get(), rect, true, kNoTitle, nullptr, -1) < 0) {
      // Not placed: the explorer keeps it, and it goes with the dialog.
      unplacedViews.push_back(std::move(view));
      continue;
    }
    auto* placed = static_cast<debugger::ATreeListView*>(view.release());
    if (auto add = CurrentRuntimeExplorerHooks().addExternalControl)
      if (ControlRef bar = debugger::TreeGetScrollBar(placed->treeView))
        add(GetHostDialog(), bar, kListAreas[i].page);
  }
  if (gState.watchView) {
    gState.watchView->SetRefreshPeriod(UInt32(gState.refreshRate) * 60);
    gState.watchView->lastRefreshTick = 0;
    gState.watchView->SetProcess(currentProcess);
    gState.watchView->BuildTopLevel();
  }
}

void TRDialBreakList::OnClose() {
  // The views go with the description.
  gState.watchView = nullptr;
  gState.breakView = nullptr;
  gState.catchView = nullptr;
  windowDesc.reset();
  unplacedViews.clear();
}

void TRDialBreakList::OnDestroy() {
  if (gState.window == this) gState.window = nullptr;
  gState.opening = 0;
  SInt32 left = 0, top = 0, width = 0, height = 0;
  GetWindowBounds(left, top, width, height);
  ExplorerPlace closing;
  if (width > 0 && height > 0)
    closing.content = Rect{SInt16(top), SInt16(left), SInt16(top + height), SInt16(left + width)};
  else
    closing.content = place.content;
  closing.page = SInt16(savedPage);
  if (OSErr e = WriteExplorerPlace(closing); e != noErr)
    platform::Log(platform::LogLevel::kWarning,
                  "the runtime explorer's place was not saved: error " + std::to_string(e));
  if (debugger::ABreakManager* breaks = debugger::BreakManager()) {
    (void)breaks->SaveBreaks();
    (void)breaks->SaveCatches();
  }
  if (ownerTask) {
    // Only marked as ending: the task's own loop sees it within its wait
    // and the task goes with its process. VTask::Stop would wait, from
    // another process, on a task that deletes itself.
    RETask* task = ownerTask;
    ownerTask = nullptr;
    task->VTask_Root::Stop();
  }
}

VObject* TRDialBreakList::NewAreaFrame(const VString& areaName, DialogAreaParams* params) {
  if (!params || NameOf(areaName) != kMonitorAreaName || monitor) return nullptr;
  EventRecord event{};
  AreaSetupRecord setup = DialogAreaSetup(*params, event);
  monitor = new TRPlugIn(this, areaName, &setup, &monitorRows, &sampler);
  monitorCells = monitor->GetCells();
  return monitor;
}

void TRDialBreakList::ForgetMonitor(const TRPlugIn* gone) {
  if (!gone || gone != monitor) return;
  monitor = nullptr;
  monitorCells = nullptr;
}

void TRDialBreakList::ListProcess(SInt16 number) {
  Str255 name;
  ProcessName(number, name);
  processNumbers.push_back(number);
  processNames.emplace_back(reinterpret_cast<const char*>(name + 1), name[0]);
  SetArrayString("ar_ProcessName", SInt32(processNumbers.size()), name);
}

void TRDialBreakList::JoinNewProcesses() {
  const auto listed = [this](SInt16 n) {
    return std::find(processNumbers.begin(), processNumbers.end(), n) != processNumbers.end();
  };
  // The processes that started since: their entries. Taking only the
  // newest would leave out for good every other one that started between
  // two events (the count moves past them).
  const SInt16 count = shell::GetProcessCount();
  for (SInt16 n = SInt16(knownProcessCount + 1); n <= count; ++n)
    if (shell::IsProcessAlive(n) && !listed(n)) ListProcess(n);
  if (count > knownProcessCount) knownProcessCount = count;
  // The table gives an ended process's number to the next one made: past
  // the count alone, such a process would never be listed, and one that
  // took a listed number would show the ended one's name.
  for (SInt16 n : ListExplorerProcesses())
    if (!listed(n)) ListProcess(n);
  for (size_t i = 0; i < processNumbers.size(); ++i) {
    if (!shell::IsProcessAlive(processNumbers[i])) continue;
    Str255 name;
    ProcessName(processNumbers[i], name);
    const std::string now(reinterpret_cast<const char*>(name + 1), name[0]);
    if (now == processNames[i]) continue;
    processNames[i] = now;
    SetArrayString("ar_ProcessName", SInt32(i + 1), name);
  }
}

void TRDialBreakList::SelectProcessRow(SInt16 k) {
  if (monitorCells)
    (void)monitorCells->SelectProcessRow(k, true);
  else
    (void)monitorRows.SelectProcessRow(k);
}

void TRDialBreakList::UpdateProcessButtons() {
  for (SInt32 i = 0; i < 7; ++i)
    EnableButton(kProcessButtons[i],
                 IsProcessCommandEnabled(GetSelectedProcess(), kProcessCommandPause + i));
}

void TRDialBreakList::ChooseProcess() {
  SInt32 index = GetLong("ar_ProcessName");
  SInt16 p = index >= 1 && size_t(index) <= processNumbers.size()
                 ? processNumbers[size_t(index) - 1]
                 : SInt16(-1);
  if (p > 0 && ProcessHasEnded(p)) {
    platform::Question question;
    question.label = "alert";
    question.source = kExplorerFormName;
    VStr<255> message;
    LoadExplorerText(message, kExplorerMessages, 1);
    question.texts.push_back(NameOf(message));
    (void)platform::Ask(question);
    SetLong("ar_ProcessName", 1);
    p = processNumbers.empty() ? SInt16(-1) : processNumbers.front();
  }
  if (p < 0) return;
  if (p != currentProcess) {
    currentProcess = p;
    if (gState.watchView) gState.watchView->SetProcess(p);
  }
}

void TRDialBreakList::OnObjectEvent(const VString& objectName, SInt16 page) {
  JoinNewProcesses();
  const SInt16 shown = tabList.selected;
  if (shown == kProcessesPage) {
    if (GetSelectedProcess() == 0) SelectProcessRow(1);
    UpdateProcessButtons();
  } else if (shown == 3 && gState.breakView) {
    const bool selected = gState.breakView->GetFirstSelectedRow() != -1;
    EnableButton("bToggleBreak", selected);
    EnableButton("bDeleteBreak", selected);
  } else if (shown == 4 && gState.catchView) {
    const bool selected = gState.catchView->GetFirstSelectedRow() != -1;
    EnableButton("bToggleCatch", selected);
    EnableButton("bDeleteCatch", selected);
  }
  const std::string name = NameOf(objectName);
  const auto toBreaks = [](SInt32 message) {
    if (gState.breakView) gState.breakView->DoMessage(message);
  };
  const auto toCatches = [](SInt32 message) {
    if (gState.catchView) gState.catchView->DoMessage(message);
  };
  if (name == "vRefreshRate") {
    refreshRate = std::clamp<SInt32>(GetLong("vRefreshRate"), 0, 86400);
    gState.refreshRate = refreshRate;
    if (gState.watchView) {
      gState.watchView->SetRefreshPeriod(UInt32(refreshRate) * 60);
    }
  } else if (name == "ar_ProcessName") {
    ChooseProcess();
  } else if (name == "bToggleBreak") {
    toBreaks(kListToggleSelected);
  } else if (name == "bDeleteBreak") {
    toBreaks(kListDeleteSelected);
  } else if (name == "bDeleteAllBreak") {
    toBreaks(kListDeleteAll);
  } else if (name == "bAddCatch") {
    toCatches(kListAddRow);
  } else if (name == "bToggleCatch") {
    toCatches(kListToggleSelected);
  } else if (name == "bDeleteCatch") {
    toCatches(kListDeleteSelected);
  } else if (name == "bDeleteAllCatch") {
    toCatches(kListDeleteAll);
  } else if (name == "bSpeed") {
    sampler.SetSpeed(GetLong("thSpeed"));
  } else if (name == "fTab") {
    const SInt32 chosen = GetLong("fTab");
    if (chosen >= 1 && size_t(chosen) <= tabList.items.size()) tabList.selected = SInt16(chosen);
    savedPage = tabList.selected;
    GotoPage(savedPage);
    if (savedPage == kProcessesPage)
      SetTimer(kExplorerTimerTicks, 0);
    else
      KillTimer();
  }
  (void)page;
}

void TRDialBreakList::OnTimer(SInt16) {
  if (!sampler.Sample(TickCount(), shell::GetProcessCount())) return;
  const std::vector<ProcessTrace>& traces = sampler.Traces();
  const bool grown = monitorRows.Grow(SInt16(traces.size()));
  for (size_t i = 0; i < traces.size(); ++i) {
    SInt16 state = 0;
    SInt32 ticks = 0;
    if (!traces[i].SampleBefore(0, &state, &ticks)) continue;
    if (MonitorRowFollower* row = monitorRows.Follower(SInt16(2 * i + 1))) row->state = state;
  }
  if (monitor) {
    monitor->SampleTaken();
  } else if (monitorCells) {
    if (grown) monitorCells->UpdateRows(false);
    monitorCells->Invalidate(kInvalPending);
  }
}

// ---- Its task.

namespace {

void ExplorerProcessName(Str255 out) {
  VStr<255> name;
  LoadExplorerText(name, kProcessStateNames, kExplorerProcessNameItem);
  if (name.GetLength() == 0) name.FromCString("Runtime Explorer", kCharSetMacRoman);
  name.ToPString(out, 31, kCharSetMacRoman);
}

struct TaskName {
  Str255 text = {0};
  TaskName() { ExplorerProcessName(text); }
};

}  // namespace

RETask::RETask()
    : VTask(nullptr, TaskName().text, shell::GetProcessStackSize(kExplorerStackKind), false) {
  fWaitTicks = kExplorerWaitTicks;
  fEventLoop = 1;
  // The task ends with its dialog (OnDestroy stops it inside its own
  // process) and goes with its process.
  fDeleteWhenDone = 1;
  gState.task = this;
}

RETask::~RETask() {
  if (gState.task == this) gState.task = nullptr;
}

void RETask::OnStart() {
  if (shell::taskuser* self = shell::CurrentProcessRecord()) self->startFlag = 0;
  if (gState.window) return;
  auto* dialog = new TRDialBreakList(this);
  gState.window = dialog;
  dialog->SetWindowType(kExplorerWindowKind, true, false, true);
  if (!dialog->OpenModeless(0, true) && gState.window == dialog) {
    // The form could not open: nothing is left of it, and the task ends.
    gState.window = nullptr;
    gState.opening = 0;
    delete dialog;
    Stop();
  }
}

void RETask::OnEnd() {}

// ---- Opening and closing.

bool MayOpenRuntimeExplorer() {
  // Without security everyone is the designer, user 1.
  return GetCurrentUserID() <= 2;
}

void OpenRuntimeExplorer(bool inOwnProcess) {
  if (!MayOpenRuntimeExplorer()) return;
  if (gState.window) {
    gState.window->BringToFront();
    return;
  }
  if (gState.opening) return;
  gState.opening = 1;
  if (inOwnProcess) {
    auto* task = new RETask();
    task->Start();
    // A task whose process ran to its end is gone already (it clears
    // RuntimeExplorer().task as it goes).
    if (gState.task == task && task->GetProcessNumber() == 0) {
      // No process could be made: nothing opens.
      platform::Log(platform::LogLevel::kWarning, "the runtime explorer's process was not made");
      gState.opening = 0;
      delete task;
    }
    return;
  }
  auto* dialog = new TRDialBreakList(nullptr);
  gState.window = dialog;
  if (!dialog->OpenModeless(0, true) && gState.window == dialog) {
    gState.window = nullptr;
    gState.opening = 0;
    delete dialog;
  }
}

bool IsRuntimeExplorerOpen() { return gState.window != nullptr; }

bool CloseRuntimeExplorer() {
  if (!gState.window) return false;
  gState.window->Cancel();
  return true;
}

UInt32 RuntimeExplorerAreaEvent(debugger::AView* view, HostAreaEvent* event, const Rect& area) {
  if (!view || !event) return 0;
  const Point where{event->whereV, event->whereH};
  switch (event->what) {
    case 0: view->Idle(); return 0;
    case 1:
    case 2: view->Click(where, event->modifiers, event->what == 2); return 301;
    case 3:
    case 5: {
      const char c = char(event->message & 0xFF);
      if (event->modifiers & cmdKey) {
        if (c == 'C' || c == 'c') view->DoMessage(-3);
        if (c == 'V' || c == 'v') view->DoMessage(-4);
        if (c == 'X' || c == 'x') view->DoMessage(-2);
      } else {
        view->HandleKey(SInt16(UInt8(c)), event->modifiers);
      }
      return 301;
    }
    case 6:
      view->SetBounds(area, false);
      view->DrawContent();
      return 0;
    case 18: view->AdjustCursor(where); return 301;
    case 20: return 101;
    case 21: view->FocusChanged(true); return 0;
    case 22: view->FocusChanged(false); return 0;
    case 30: view->DoMessage(-1); return 0;
    case 31: view->DoMessage(-2); return 0;
    case 32: view->DoMessage(-3); return 0;
    case 33: view->DoMessage(-4); return 0;
    case 34: view->DoMessage(-6); return 0;
    case 35: view->DoMessage(-5); return 0;
    case 39: view->WheelMoved(SInt32(SInt16(event->message & 0xFFFF)), event->modifiers); return 0;
    default: return 0;
  }
}

}  // namespace explorer

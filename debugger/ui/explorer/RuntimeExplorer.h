// The runtime explorer: one modeless dialog of the application's form
// "RuntimeInfos" that shows, while the database runs, the user processes
// with their states and CPU monitor, and on its other pages the watch list
// and the break and catch lists. Only one exists in the program, and only
// the designer or an administrator opens it.
//
// Pages ("fTab"): 1 watches, 2 processes, 3 breakpoints, 4 catches (only
// the first two while a native code module runs the database). The dialog
// timer runs on page 2 only and drives the monitor's sampler.
//
// Its place and page are kept per user in 'exru' (ExplorerPlace.h),
// written when it closes; the break and catch lists are saved then too.
//
// It asks no one anything but the Responder (the alert of a chosen ended
// process): nothing of it waits for a person, and no wire request opens it.
// It opens only from the console's key (Shift and Command or Control with
// virtual key code 101) or the server window's command.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "debugger/ui/explorer/ExplorerPlace.h"
#include "debugger/ui/explorer/MonitorRows.h"
#include "debugger/ui/explorer/MonitorSamples.h"
#include "framework/ui/VTask.h"
#include "framework/ui/views/dialogs/VDialQ7.h"
#include "platform/MacTypes.h"

namespace debugger {
class ADialWindowDesc;
class AView;
class ATreeListView;
class AWatchView;
}  // namespace debugger

namespace explorer {

inline constexpr const char* kExplorerFormName = "RuntimeInfos";
inline constexpr OSType kExplorerDialogType = 'RtEx';
// The window kind the explorer opens with: a floating dialog with close
// and grow boxes.
inline constexpr SInt16 kExplorerWindowKind = 6;
// The stack of the explorer's own process: that of process kind 9.
inline constexpr SInt16 kExplorerStackKind = 9;
// The task's longest wait for an event.
inline constexpr SInt32 kExplorerWaitTicks = 30;
// The dialog timer on the processes page.
inline constexpr SInt32 kExplorerTimerTicks = 60;
// Seconds between two refreshes of the watch list at opening.
inline constexpr SInt32 kExplorerRefreshSeconds = 2;
inline constexpr SInt16 kProcessesPage = 2;

class RETask;
class TRCellView;
class TRPlugIn;

// The tab control's list: one item per page.
struct ExplorerTab {
  SInt32 reference = 0;
  SInt16 iconId = 0;
  bool enabled = true;
};
struct ExplorerTabList {
  std::vector<ExplorerTab> items;
  SInt16 selected = 1;
};

class TRDialBreakList : public VDialQ7 {
 public:
  // Reads the running user's place; ownerTask is the task that opened it
  // (null when it runs in the caller's process).
  explicit TRDialBreakList(RETask* ownerTask);
  ~TRDialBreakList() override;

  // -- VDialQ7 hooks --
  bool OnInit() override;
  bool OnLoad() override;
  void OnClose() override;
  // The end of the modeless dialog: the place and the lists are saved and
  // the owner task is stopped (OnDestroy).
  void SaveWindowState() override { OnDestroy(); }
  // The process monitor (TRPlugIn) for the area "vZoneScript"; null for
  // any other area.
  VObject* NewAreaFrame(const VString& areaName, DialogAreaParams* params) override;
  void OnObjectEvent(const VString& objectName, SInt16 page) override;
  void OnTimer(SInt16 page) override;
  OSType GetDialogType() override { return kExplorerDialogType; }

  // Writes 'exru' for the running user (no place is saved when its
  // record cannot be written), saves the break and catch lists (nothing
  // while a native code module runs), clears the program-wide state and
  // stops the owner task.
  virtual void OnDestroy();

  // Makes process k's main row the monitor's selected row (and the
  // selected row of its cell view, when it has one); nothing when process
  // k has no row.
  void SelectProcessRow(SInt16 k);
  // The monitor's selected process: (selected row + 1) / 2, 0 for none.
  SInt16 GetSelectedProcess() const { return monitorRows.SelectedProcess(); }
  // The process numbers shown in "ar_ProcessName", in order.
  const std::vector<SInt16>& GetProcessNumbers() const { return processNumbers; }
  SInt16 GetCurrentProcess() const { return currentProcess; }
  SInt32 GetRefreshRate() const { return refreshRate; }
  SInt32 GetSavedPage() const { return savedPage; }
  const ExplorerTabList& GetTabList() const { return tabList; }
  const ExplorerPlace& GetPlace() const { return place; }
  MonitorSampler& GetSampler() { return sampler; }
  // The monitor's rows, grown and given their states at each sample.
  const MonitorRows& GetMonitorRows() const { return monitorRows; }
  MonitorRows& GetMonitorRows() { return monitorRows; }
  // The cell view that shows the monitor's rows (made over
  // GetMonitorRows()), or null; it follows their growth and the selection.
  // Not owned: its owner takes it away (null) before deleting it.
  void SetMonitorCells(TRCellView* cells) { monitorCells = cells; }
  // The monitor plug-in of the form's area, or null; it tells the explorer
  // when it goes (ForgetMonitor).
  TRPlugIn* GetMonitor() const { return monitor; }
  void ForgetMonitor(const TRPlugIn* gone);
  RETask* GetOwnerTask() const { return ownerTask; }

 private:
  // Places the three list views at their areas in the window's
  // description (which then owns them), registers their scroll bars as
  // external controls of their pages and starts the watch list.
  void PlaceListViews();
  // The buttons of the process commands follow the selected process.
  void UpdateProcessButtons();
  // Appends a process to "ar_ProcessName" and processNumbers.
  void ListProcess(SInt16 number);
  // Lists the live processes the list lacks and renames the entries whose
  // number another process took since.
  void JoinNewProcesses();
  void ChooseProcess();

  SInt32 refreshRate = kExplorerRefreshSeconds;
  SInt16 currentProcess = 0;
  ExplorerTabList tabList;
  SInt16 knownProcessCount = 0;
  std::vector<SInt16> processNumbers;
  // The names "ar_ProcessName" shows, one for each of processNumbers.
  std::vector<std::string> processNames;
  std::unique_ptr<debugger::ADialWindowDesc> windowDesc;
  // The list views made at OnInit that no area has placed yet (breaks,
  // catches, watches while waiting).
  std::vector<std::unique_ptr<debugger::AView>> unplacedViews;
  RETask* ownerTask;
  SInt32 savedPage = 1;
  ExplorerPlace place;
  MonitorSampler sampler;
  MonitorRows monitorRows;
  TRCellView* monitorCells = nullptr;
  TRPlugIn* monitor = nullptr;
  bool nativeCode = false;
};

// The explorer's own process: a framework task named by 'STR#' 205 item 8,
// with the stack of process kind 9, that waits at most 30 ticks per event.
class RETask : public VTask {
 public:
  RETask();
  ~RETask() override;
  // Clears its context's start flag (as the system's processes do) and,
  // when no explorer is open, opens one in this process.
  void OnStart() override;
  void OnIdle() override {}
  void OnEnd() override;
};

// The program-wide state of the one explorer.
struct RuntimeExplorerState {
  TRDialBreakList* window = nullptr;  // ExplorerWindow
  UInt8 opening = 0;                  // ExplorerOpening
  RETask* task = nullptr;             // the live task, while it lives
  debugger::AWatchView* watchView = nullptr;
  debugger::ATreeListView* breakView = nullptr;
  debugger::ATreeListView* catchView = nullptr;
  SInt32 refreshRate = kExplorerRefreshSeconds;
};
RuntimeExplorerState& RuntimeExplorer();

// Whether the running process's user may open the explorer: the designer
// or an administrator (user number 2 or below, or no security).
bool MayOpenRuntimeExplorer();
// Opens the explorer, or brings an open one to the front; nothing for a
// user who may not, or while it is being opened. inOwnProcess: in a task of
// its own (the key and the server window), else in the calling process.
void OpenRuntimeExplorer(bool inOwnProcess);
bool IsRuntimeExplorerOpen();
// Cancels an open explorer, which then closes; false when none is open.
bool CloseRuntimeExplorer();

// The area events of the three list areas, mapped onto the hosted view;
// answers the word the host reads (0 for none).
UInt32 RuntimeExplorerAreaEvent(debugger::AView* view, HostAreaEvent* event, const Rect& area);

}  // namespace explorer

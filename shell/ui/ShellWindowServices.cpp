/*
 * Implements the window services that the process code calls, mostly by forwarding to the free
 * functions of the window code. Work on one process's windows goes through ProcessWindows, which
 * filters the platform's window list by the owner in each entry. One static object serves the
 * whole program, and its address also tells whether these services are installed.
 */
#include "shell/ui/ShellWindowServices.h"

#include <vector>

#include "shell/ProcessTable.h"
#include "shell/WindowServices.h"
#include "shell/ui/Alerts.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/EventRouting.h"
#include "shell/ui/Q7MenuBar.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace shell {
namespace {

// The windows of process n, front to back.
std::vector<WindowRef> ProcessWindows(SInt16 n) {
  // Callers get a copy of the list, so they can hide, show or reorder windows without disturbing
  // the walk.
  std::vector<WindowRef> out;
  for (WindowRef w = GetWindowList(); w; w = GetNextWindow(w)) {
    WindowListEntry* e = nullptr;
    if (GetWindowListEntry(w, &e, false) && e->owner == n) out.push_back(w);
  }
  return out;
}

class ShellWindowServices : public WindowServices {
 public:
  SInt16 RouteEventToProcess(const EventRecord& event) override {
    // The shell:: prefix is needed: without it the name would find this method again and recurse
    // without end.
    return shell::RouteEventToProcess(event);
  }
  void RecomputeMenuOwner() override { shell::RecomputeMenuOwner(); }
  // With no window to own the bar (a headless server shows none), what is
  // meant for the menu owner reaches process 1, as quit requests must.
  SInt16 GetMenuOwnerProcess(bool recompute) override {
    const SInt16 owner = shell::GetMenuOwnerProcess(recompute);
    if (owner != 0) return owner;
    return IsProcessAlive(1) ? 1 : 0;
  }
  void TrackFrontWindows(const EventRecord&, bool) override { UpdateFloatingWindows(false); }
  void CloseProcessWindows(SInt16 n) override { shell::CloseProcessWindows(n); }
  // Moves the window's update region into the shell's own pending list. The region is recorded
  // before it is validated, since validating clears it; without validation the platform would keep
  // reporting the same update.
  void AddPendingUpdate(const EventRecord& updateEvent) override {
    WindowRef window = MessageToWindow(updateEvent.message);
    if (!window) return;
    RgnHandle rgn = NewRgn();
    if (!rgn) return;
    GetWindowUpdateRgn(window, rgn);
    AddWindowUpdateRegion(window, rgn);
    ValidWindowRgn(window, rgn);
    DisposeRgn(rgn);
  }
  SInt16 FirstPendingUpdateOwner() override {
    return WindowUpdates().pending ? WindowUpdates().pending->owner : 0;
  }
  VQ7Event* MakeUpdateEvent(SInt16 n) override { return shell::MakeUpdateEvent(n); }
  bool WindowExists(UInt32 window) override { return MessageToWindow(window) != nullptr; }
  // Either the recorded modal window belongs to the process, or one of its visible windows lies in
  // the modal layer.
  bool ProcessShowsDialog(SInt16 n) override {
    if (WindowList().modalWindow && GetWindowProcess(WindowList().modalWindow) == n) return true;
    for (WindowRef w : ProcessWindows(n))
      if (IsWindowVisible(w) && GetRegisteredWindowLayer(w) == kLayerModal) return true;
    return false;
  }
  void HideProcessWindows(SInt16 n) override {
    for (WindowRef w : ProcessWindows(n))
      if (IsWindowVisible(w)) HideAppWindow(w);
  }
  void ShowProcessWindows(SInt16 n) override {
    for (WindowRef w : ProcessWindows(n)) {
      WindowListEntry* e = nullptr;
      // Windows that their owner hid stay hidden when the process is shown again. A window with a
      // link is shown as a sheet on the linked window.
      if (GetWindowListEntry(w, &e, false) && !e->hiddenByOwner && !IsWindowVisible(w)) {
        if (e->link)
          ShowSheetWindow(w, e->link);
        else
          ShowWindow(w);
      }
    }
  }
  void ReportStackOverflow() override {
    WindowServices::ReportStackOverflow();
    ShowStackOverflowAlert();
  }
  void BringProcessWindowsToFront(SInt16 n) override {
    // Raised from back to front, which keeps their order: for A, B, C the calls go C, B, A, and A
    // ends up in front.
    const std::vector<WindowRef> windows = ProcessWindows(n);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
      if (IsWindowVisible(*it)) BringToFront(*it);
  }
};

ShellWindowServices gServices;

}  // namespace

void InstallShellWindowServices() {
  // A capacity of 0 means there is no list yet, so an existing one survives a repeated call.
  if (GetWindowListCapacity() == 0) InitWindowList();
  SetWindowServices(&gServices);
  // Every process entry made from now on holds a menu bar of its own.
  MenuBarHooks().newMenuBar = []() -> VQ7MenuBar* { return new VQ7MenuBar; };
  // Gives up the reference the bar was created with; the bar is deleted when no other remains.
  MenuBarHooks().releaseMenuBar = [](VQ7MenuBar* bar) { bar->Release(); };
}

bool ShellWindowServicesInstalled() { return &CurrentWindowServices() == &gServices; }

// The services are taken out before the list is freed, so that no service call works on a freed
// list.
void RemoveShellWindowServices() {
  SetWindowServices(nullptr);
  DisposeWindowList();
  Routing().menuOwnerProcess = 0;
}

}  // namespace shell

// A fixture for the window code: the scheduler fixture with the window
// services installed, some processes to own windows, and helpers to make
// windows and read what reached a process's queue.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/draw/QuickDraw.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Windows.h"
#include "shell/ProcessControl.h"
#include "shell/Q7Event.h"
#include "shell/Scheduler.h"
#include "shell/ShellTestSupport.h"
#include "shell/ui/AppToolBar.h"
#include "shell/ui/AppWindows.h"
#include "shell/ui/EventRouting.h"
#include "shell/ui/ResetUiForTests.h"
#include "shell/ui/ShellWindowServices.h"
#include "shell/ui/WindowList.h"
#include "shell/ui/WindowUpdates.h"

namespace shell::test {

class WindowFixture : public SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    InstallShellWindowServices();
    // Processes 1 to 4, each yielding forever.
    for (int i = 0; i < 4; ++i) StartCounting(&runs_[i]);
  }
  void TearDown() override {
    platform::sim::ResetWindows();
    platform::sim::ResetPorts();
    RemoveShellWindowServices();
    ResetUiForTests();
    SchedulerFixture::TearDown();
    platform::sim::ResetMenus();
  }

  // A visible platform window of the class registered for process n.
  WindowRef Window(SInt16 n, WindowClass c = kDocumentWindowClass,
                   Rect bounds = Rect{100, 100, 300, 400}, SInt32 layer = 0) {
    WindowRef w = nullptr;
    EXPECT_EQ(CreateNewWindow(c, kWindowCloseBoxAttribute, &bounds, &w), noErr);
    RegisterAppWindow(w, n, layer, nullptr, 0);
    ShowWindow(w);
    SelectWindow(w);
    return w;
  }

  // The events queued for process n (copies).
  std::vector<EventRecord> Queue(SInt16 n) {
    std::vector<EventRecord> out;
    ProcessEntry* e = GetProcessEntry(n);
    if (!e || !e->eventQueue) return out;
    for (VQ7Event* q = e->eventQueue->Head(); q; q = q->next) out.push_back(q->ToRecord());
    return out;
  }
  void ClearQueue(SInt16 n) {
    ProcessEntry* e = GetProcessEntry(n);
    VQ7EventIterator it(e->eventQueue, 0xFFFF);
    while (it.Current()) ReleaseEventNode(it.RemoveCurrent());
  }

  int runs_[4] = {0, 0, 0, 0};
};

}  // namespace shell::test

// Test support of the mouse, key, menu and font commands: the English
// pack's commands with the screen families registered, a scheduler on
// virtual time with four processes that own windows, and readers of their
// event queues. Header only: linked into tests alone.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "language/commands/CommandTestSupport.h"
#include "language/commands/ui/UiCommands.h"
#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Windows.h"
#include "shell/ProcessTable.h"
#include "shell/Q7Event.h"
#include "shell/Scheduler.h"
#include "shell/ui/ResetUiForTests.h"
#include "shell/ui/ShellWindowServices.h"
#include "shell/ui/WindowList.h"

namespace language::commands::test {

class ScreenInputFixture : public PackCommandFixture {
 protected:
  ScreenInputFixture() : source_(clock_) {}
  void SetUp() override {
    PackCommandFixture::SetUp();
    RegisterLanguageUiCommands();
    platform::SetClock(&clock_);
    platform::SetEventSource(&source_);
    platform::sim::ResetEvents();
    shell::InitScheduler();
    shell::InstallShellWindowServices();
    // Processes 1 to 4, never run: they own windows and receive events.
    for (int i = 0; i < 4; ++i) {
      const SInt16 n = shell::NewProcessEntry(
          [] {
            for (;;) shell::YieldToMainFiber();
          },
          1, 0, 0);
      ASSERT_EQ(n, i + 1);
    }
  }
  void TearDown() override {
    platform::sim::ResetWindows();
    platform::sim::ResetPorts();
    platform::sim::ResetInputState();
    shell::RemoveShellWindowServices();
    shell::ResetUiForTests();
    platform::sim::ResetMenus();
    PackCommandFixture::TearDown();
    platform::SetEventSource(nullptr);
    platform::SetClock(nullptr);
  }

  // A visible window owned by process n, its content at `bounds`.
  WindowRef Window(SInt16 n, Rect bounds) {
    WindowRef w = nullptr;
    EXPECT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &w), noErr);
    shell::RegisterAppWindow(w, n, 0, nullptr, 0);
    ShowWindow(w);
    SelectWindow(w);
    return w;
  }
  // The events queued for process n, taken out of its queue.
  std::vector<EventRecord> TakeQueue(SInt16 n) {
    std::vector<EventRecord> out;
    shell::ProcessEntry* e = shell::GetProcessEntry(n);
    if (e == nullptr || e->eventQueue == nullptr) return out;
    shell::VQ7EventIterator it(e->eventQueue, 0xFFFF);
    while (shell::VQ7Event* q = it.Current()) {
      out.push_back(q->ToRecord());
      shell::ReleaseEventNode(it.RemoveCurrent());
    }
    return out;
  }

  platform::ManualClock clock_;
  platform::sim::ManualEventSource source_;
};

}  // namespace language::commands::test

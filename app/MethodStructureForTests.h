// An in-memory structure file for tests that store methods and run them in
// processes: the process debugger is installed so that each run has its
// call chain. Open in SetUp, Close in TearDown.
#pragma once

#include <gtest/gtest.h>

#include "debugger/ProcessDebugger.h"
#include "debugger/breaks/DebuggerMethodsForTests.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "language/core/ResetForTests.h"
#include "shell/ShellServices.h"

namespace apptest {

class MethodStructureForTests {
 public:
  void Open() {
    SetPseudoResVolume(&volume_);
    InitPseudoResources();
    ASSERT_NE(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
    auto& s = shell::CurrentShellServices();
    startBefore_ = s.startProcessDebugger;
    releaseBefore_ = s.releaseProcessDebugger;
    s.startProcessDebugger = debugger::InitProcessDebugger;
    s.releaseProcessDebugger = debugger::ReleaseProcessDebugger;
  }
  void Close() {
    // The next test's processes must not get call chains that its own
    // teardown never releases.
    auto& s = shell::CurrentShellServices();
    s.startProcessDebugger = startBefore_;
    s.releaseProcessDebugger = releaseBefore_;
    debugger::test::CloseMethodStructure();
  }

 private:
  MemoryPseudoResVolume volume_;
  decltype(shell::ShellServices::startProcessDebugger) startBefore_ = nullptr;
  decltype(shell::ShellServices::releaseProcessDebugger) releaseBefore_ = nullptr;
};

}  // namespace apptest

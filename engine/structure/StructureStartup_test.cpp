// Start-up wiring of the structure layer.
#include "engine/structure/StructureStartup.h"

#include <gtest/gtest.h>

#include "engine/data/base/EngineYield.h"
#include "engine/structure/DataFileOpening.h"
#include "engine/structure/StructureServices.h"
#include "shell/ProcessTable.h"

namespace {

TEST(StructureStartupTest, EditLocksFollowTheRunningProcess) {
  ConnectStructureServices();
  const SInt16 before = shell::GetCurrentProcessNumber();
  for (SInt16 n : {SInt16(0), SInt16(3), SInt16(7)}) {
    shell::SetCurrentProcessNumber(n);
    EXPECT_EQ(structure::CurrentProcessNumber(), n);
  }
  shell::SetCurrentProcessNumber(before);
  // With the hook empty the number falls back to 1, which shows that the values checked above came
  // through the installed hook. This and the reset below also keep the wiring from reaching later
  // tests.
  YieldHooks().processNumber = nullptr;
  EXPECT_EQ(structure::CurrentProcessNumber(), 1);
  OpeningHooks() = DataFileOpeningHooks{};
}

}  // namespace

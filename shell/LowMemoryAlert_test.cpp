#include "shell/LowMemoryAlert.h"

#include <gtest/gtest.h>

#include <string_view>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/LowMemoryHandler.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/ResponderTestSupport.h"
#include "shell/ProcessControl.h"
#include "shell/ShellTestSupport.h"

namespace shell {
namespace {

class LowMemoryAlertTest : public test::SchedulerFixture {
 protected:
  void TearDown() override {
    framework::ResetForTests();
    SetGrowZone(nullptr);
    platform::sim::ResetMemoryHooks();
    SchedulerFixture::TearDown();
  }
};

// A loud allocation that memory cannot satisfy gives up the emergency
// reserve and puts dialog 900 to the Responder, from inside the process that
// allocated; the dialog stays up until its OK item is hit, and the process
// gets its memory.
TEST_F(LowMemoryAlertTest, ALoudAllocationShortOfMemoryAsksDialog900) {
  ArmLowMemoryHandler();
  clock_.AdvanceTicks(kReserveRenewalTicks + 1);
  RenewEmergencyReserve();
  ASSERT_TRUE(HasEmergencyReserve());

  platform::test::ScriptedResponder responder;
  responder.Expect(platform::QuestionKind::kModalDialog, "DLOG 900", platform::ItemAnswer(2))
      .Expect(platform::QuestionKind::kModalDialog, "DLOG 900",
              platform::ItemAnswer(kLowMemoryAlertOKItem));
  static Handle sGot;
  sGot = nullptr;
  const SInt16 process = NewProcessEntry(
      [] {
        platform::sim::SetMemoryBudget(platform::sim::LiveBlockBytes() + 1000);
        sGot = AllocHandle(50000);
      },
      1, 0, 0);
  ASSERT_GT(process, 0);
  Walk(3);
  responder.Check();
  EXPECT_NE(sGot, nullptr) << "the released reserve made room";
  EXPECT_TRUE(EmergencyReserveReleased());
  EXPECT_EQ(Scheduler().holdProcess, 0) << "the hold is as it was before the dialog";
  EXPECT_EQ(Scheduler().holdWithoutLimit, 0);
  EXPECT_EQ(ModalNestingCount, 0);
  if (sGot) FreeHandle(sGot);
}

// While the question is up every other process is held and none is in
// front; the log line of the question is written while it is asked.
TEST_F(LowMemoryAlertTest, TheOtherProcessesAreHeldWhileTheDialogIsUp) {
  struct Seen {
    SInt16 hold = -1, front = -1;
    UInt8 withoutLimit = 0;
    int nesting = 0;
  };
  static Seen sSeen;
  static SInt16 sSelf;
  sSeen = Seen{};
  platform::SetLogSink([](platform::LogLevel, std::string_view line) {
    if (line.find("DLOG 900") == std::string_view::npos) return;
    sSeen = Seen{Scheduler().holdProcess, GetFrontProcessNumber(), Scheduler().holdWithoutLimit,
                 ModalNestingCount};
  });
  const SInt16 process = NewProcessEntry(
      [] {
        sSelf = GetCurrentProcessNumber();
        ShowLowMemoryAlert();
      },
      1, 0, 0);
  ASSERT_GT(process, 0);
  SetFrontProcessNumber(process);
  Walk(2);
  platform::SetLogSink(nullptr);
  EXPECT_EQ(sSeen.hold, sSelf) << "only the process that asked may run";
  EXPECT_EQ(sSeen.withoutLimit, 1);
  EXPECT_EQ(sSeen.front, 0);
  EXPECT_EQ(sSeen.nesting, 1);
  EXPECT_EQ(GetFrontProcessNumber(), process) << "the front process is restored";
  EXPECT_EQ(Scheduler().holdProcess, 0);
  EXPECT_EQ(ModalNestingCount, 0);
}

}  // namespace
}  // namespace shell

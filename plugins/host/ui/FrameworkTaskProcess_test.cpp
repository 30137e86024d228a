// A framework task's process made by the host's selector 158 on the
// scheduler, as the framework asks for it.
#include <gtest/gtest.h>

#include <string>

#include "framework/system/FrameworkGlobals.h"
#include "framework/ui/VTask.h"
#include "plugins/host/HostEntryPoint.h"
#include "shell/ProcessContextTable.h"
#include "shell/ProcessTable.h"
#include "shell/ShellTestSupport.h"
#include "shell/TaskUser.h"

namespace plugins {
namespace {

class FrameworkTaskProcessTest : public shell::test::SchedulerFixture {
 protected:
  void TearDown() override {
    HostHooks().hostCallback = nullptr;
    SchedulerFixture::TearDown();
  }
};

// A framework task started through the host as the framework asks: its body
// runs in a process of its own named after the task, the creator waits for
// its start and gets the number, and a stop from the creator ends it.
TEST_F(FrameworkTaskProcessTest, AFrameworkTaskStartsInAProcessOfItsOwn) {
  HostHooks().hostCallback = HostEntryPoint;
  struct Tools : VTask {
    Tools() : VTask(nullptr, reinterpret_cast<const unsigned char*>("\x05Tools"), 0, false) {}
    void OnStart() override { started = true; }
    bool started = false;
  } task;
  SInt32 number = 0;
  std::string name;
  const bool ended = RunToEnd(
      reinterpret_cast<const unsigned char*>("\x07creator"),
      [&] {
        task.Start();
        number = task.GetProcessNumber();
        if (number > 0) {
          const shell::taskuser* context = shell::GetProcessContext(SInt16(number));
          if (context)
            name.assign(reinterpret_cast<const char*>(context->name + 1), context->name[0]);
        }
        task.Stop();
      },
      100);
  HostHooks().hostCallback = nullptr;
  EXPECT_TRUE(ended);
  EXPECT_TRUE(task.started) << "the creator waited for the body's start";
  EXPECT_GT(number, 0);
  EXPECT_EQ(name, "Tools");
  EXPECT_EQ(task.GetProcessNumber(), 0) << "stopped: its process ended";
}

}  // namespace
}  // namespace plugins

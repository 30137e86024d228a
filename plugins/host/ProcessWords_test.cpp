#include "plugins/host/ProcessWords.h"

#include <gtest/gtest.h>

#include "plugins/host/HostEntryPoint.h"
#include "plugins/loading/PluginCalling.h"
#include "shell/ShellTestSupport.h"

namespace plugins {
namespace {

class ProcessWordsTest : public shell::test::SchedulerFixture {
 protected:
  void TearDown() override {
    PluginCalls() = PluginCallState{};
    ResetHostSelectorsForTests();
    SchedulerFixture::TearDown();
  }
  static HostParamBlock Serve(SInt32 selector) {
    HostParamBlock block;
    block.longs[0] = -77;
    block.handleOrPtr = &block;
    block.text[0] = 5;
    HostEntryPoint(selector, &block);
    return block;
  }
};

TEST_F(ProcessWordsTest, TheCallingPluginsIdOrNone) {
  EXPECT_EQ(Serve(23).longs[0], 0) << "no plug-in is being called";
  PluginCalls().currentPluginResourceId = 15100;
  EXPECT_EQ(Serve(23).longs[0], 15100);
}

TEST_F(ProcessWordsTest, TheRunningProcesssEventQueue) {
  EXPECT_EQ(Serve(561).handleOrPtr, nullptr) << "outside a process";
  void* seen = &seen;
  void* own = nullptr;
  ASSERT_TRUE(RunToEnd(reinterpret_cast<const unsigned char*>("\x06"
                                                              "events"),
                       [&] {
                         seen = Serve(561).handleOrPtr;
                         own = shell::GetProcessEntry(shell::GetCurrentProcessNumber())->eventQueue;
                       }));
  EXPECT_NE(own, nullptr);
  EXPECT_EQ(seen, own);
}

TEST_F(ProcessWordsTest, NoUserHasAnEmptyName) { EXPECT_EQ(Serve(403).text[0], 0); }

}  // namespace
}  // namespace plugins

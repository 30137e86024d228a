/*
 * Runs host selectors 23, 403 and 561 through the real entry point, outside a process and, for the
 * queue, inside one. Serve fills a fresh block with values that are wrong answers and returns the
 * block after the call, so a selector that writes nothing cannot pass. The process tests collect
 * results in outer locals while the process runs and compare most of them once RunToEnd is back.
 */
#include "plugins/host/ProcessWords.h"

#include <gtest/gtest.h>

#include "framework/system/VQ7Event.h"
#include "plugins/host/HostEntryPoint.h"
#include "plugins/loading/PluginCalling.h"
#include "shell/ProcessEvents.h"
#include "shell/ProcessTable.h"
#include "shell/Q7Event.h"
#include "shell/ShellTestSupport.h"

namespace plugins {
namespace {

class ProcessWordsTest : public shell::test::SchedulerFixture {
 protected:
  void TearDown() override {
    // The call state and the host selectors outlive a test, so both are reset here before the
    // scheduler is taken down.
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
  // Starts non-null and different from `own`, so a body that never ran cannot look like a match.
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

TEST_F(ProcessWordsTest, TheQueueAnswersTheNodeOfTheEventTheProcessHandles) {
  VQ7Event* node = nullptr;
  VQ7Event* before = reinterpret_cast<VQ7Event*>(&node);  // overwritten by the answer
  VQ7Event* during = nullptr;
  SInt32 references = 0;
  ASSERT_TRUE(RunToEnd(reinterpret_cast<const unsigned char*>("\x05"
                                                              "nodes"),
                       [&] {
                         shell::YieldToMainFiber();  // alive after the first run
                         const EventRecord record{mouseDown, 7, 0, Point{3, 4}, 0};
                         node = new VQ7Event(nullptr, &record);
                         // As selector 560 queues it (plugins/host/ui).
                         auto* carrier = new shell::VQ7Event(node);
                         shell::QueueEventForProcess(carrier, shell::GetCurrentProcessNumber());
                         // Drops the creator's reference to the carrier; the event must still
                         // arrive below.
                         shell::ReleaseEventNode(carrier);
                         auto* queue = static_cast<VQ7EventNodeSource*>(Serve(561).handleOrPtr);
                         // The event is queued but not yet fetched, so the queue must still answer
                         // nil.
                         before = queue->GetHandledEventNode();
                         EventRecord got{};
                         // Fetching is what makes the node the handled one. A failure here leaves
                         // only the lambda; `during` then stays nil and the checks after RunToEnd
                         // fail.
                         ASSERT_NE(shell::GetNextProcessEvent(everyEvent, &got, 1), 0);
                         EXPECT_EQ(got.what, mouseDown);
                         EXPECT_EQ(got.message, 7u);
                         during = queue->GetHandledEventNode();
                         // Read before the release below, while this test's own reference still
                         // keeps the node alive.
                         references = node->refCount;
                         ReleaseEventNode(node);
                       }));
  EXPECT_EQ(before, nullptr);
  EXPECT_EQ(during, node);
  EXPECT_EQ(references, 2);  // the creator's and the current event's
}

TEST_F(ProcessWordsTest, NoUserHasAnEmptyName) { EXPECT_EQ(Serve(403).text[0], 0); }

}  // namespace
}  // namespace plugins

// The plug-in table of 60 served in-process: the client gets the table the
// plug-in host makes for it, and its process keeps a copy of that list until
// the next 60 replaces it or the process ends.
#include "server/clients/SemaphoreRequests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/Memory.h"
#include "server/clients/ClientProcessTestSupport.h"
#include "shell/ApplicationSteps.h"
#include "shell/TaskUser.h"

namespace server {
namespace {

using Bytes = std::vector<UInt8>;

Bytes& PluginListTable() {
  static Bytes table;
  return table;
}

// The list a process keeps, as bytes; empty when it keeps none.
Bytes PluginListKept(shell::taskuser* context) {
  if (context == nullptr || context->connectionPlugins == nullptr) return {};
  Handle kept = static_cast<Handle>(context->connectionPlugins);
  return Bytes(reinterpret_cast<const UInt8*>(*kept),
               reinterpret_cast<const UInt8*>(*kept) + GetHandleSize(kept));
}

class PluginListTest : public test::ClientProcessFixture {
 protected:
  void SetUp() override {
    ClientProcessFixture::SetUp();
    InstallSemaphoreRequests();
    PluginHost().tableForClient = [] { return PluginListTable(); };
    channel_ = ConnectAccepted();
    MarkLoggedIn(channel_);
  }
  void TearDown() override {
    ReleaseConnectionPlugins(ContextOf(channel_));
    PluginHost() = PluginHostHooks{};
    PluginListTable().clear();
    ClientProcessFixture::TearDown();
  }

  SInt32 channel_ = 0;
};

TEST_F(PluginListTest, TheProcessKeepsTheLastListItsClientGot) {
  Bytes two(2 * 158);
  for (size_t i = 0; i < two.size(); ++i) two[i] = UInt8(i * 7);
  Bytes one(158, 0x11);
  struct Step {
    const char* name;
    Bytes table;
  };
  const Step steps[] = {
      {"two plug-ins", two},
      {"a second request replaces the list", one},
      {"no plug-in leaves no list", {}},
      {"a list again after none", two},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    PluginListTable() = step.table;
    const test::ClientReply reply = Request(channel_, 60);
    EXPECT_EQ(reply.error, 0);
    EXPECT_EQ(reply.data, step.table);
    EXPECT_EQ(PluginListKept(ContextOf(channel_)), step.table);
  }
  // The process-end step frees it once; a second run finds nothing to free.
  ReleaseConnectionPlugins(ContextOf(channel_));
  EXPECT_EQ(ContextOf(channel_)->connectionPlugins, nullptr);
  ReleaseConnectionPlugins(ContextOf(channel_));
  EXPECT_EQ(ContextOf(channel_)->connectionPlugins, nullptr);
}

// A new connection of a machine takes the list another connection of that
// machine was given, as a copy of its own; another machine's does not.
TEST_F(PluginListTest, ANewConnectionOfAMachineTakesTheListItsGroupHolds) {
  // Each process frees its own list as it ends, as in the server.
  shell::SetProcessEndStep(
      shell::ProcessEndStep::kReleaseConnectionPlugins,
      [](shell::taskuser* context, SInt16) { ReleaseConnectionPlugins(context); });
  const SInt32 machine = MachineOf(channel_);
  const SInt32 before = ConnectAccepted(machine);
  EXPECT_EQ(PluginListKept(ContextOf(before)), Bytes{}) << "no list in the group yet";

  const Bytes first(158, 0x21), second(2 * 158, 0x42);
  PluginListTable() = first;
  EXPECT_EQ(Request(channel_, 60).data, first);
  const SInt32 sameMachine = ConnectAccepted(machine);
  const SInt32 otherMachine = ConnectAccepted();
  EXPECT_EQ(PluginListKept(ContextOf(sameMachine)), first);
  EXPECT_NE(ContextOf(sameMachine)->connectionPlugins, ContextOf(channel_)->connectionPlugins);
  EXPECT_EQ(PluginListKept(ContextOf(otherMachine)), Bytes{});
  EXPECT_EQ(PluginListKept(ContextOf(before)), Bytes{}) << "only a new process takes it";

  // The last member that holds a list gives it.
  PluginListTable() = second;
  EXPECT_EQ(Request(sameMachine, 60).data, second);
  const SInt32 third = ConnectAccepted(machine);
  EXPECT_EQ(PluginListKept(ContextOf(third)), second);

  // The giver ends and frees its list; the copies stay whole.
  CloseLoopbackChannel(channel_);
  ASSERT_TRUE(StepUntil([&] { return ProcessEnded(channel_); }));
  EXPECT_EQ(PluginListKept(ContextOf(sameMachine)), second);
  EXPECT_EQ(PluginListKept(ContextOf(third)), second);
  for (const SInt32 channel : {before, sameMachine, otherMachine, third}) {
    CloseLoopbackChannel(channel);
    ASSERT_TRUE(StepUntil([&] { return ProcessEnded(channel); }));
  }
}

}  // namespace
}  // namespace server

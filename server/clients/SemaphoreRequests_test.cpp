// The plug-in table of 60 served in-process: the client gets the table the
// plug-in host makes for it, and its process keeps a copy of that list until
// the next 60 replaces it or the process ends.
#include "server/clients/SemaphoreRequests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/Memory.h"
#include "server/clients/ClientProcessTestSupport.h"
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

}  // namespace
}  // namespace server

// The plug-in table of 60 served in-process: the client gets the table the
// plug-in host makes for it, and its process keeps a copy of that list until
// the next 60 replaces it or the process ends.
#include "server/clients/SemaphoreRequests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Memory.h"
#include "server/clients/ClientProcessTestSupport.h"
#include "server/clients/RequestDispatcher.h"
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

// What the plug-in host was asked for 109 and 110, one line per message.
struct DataExchangeSeen {
  std::vector<std::string> lines;
  const void* given = nullptr;  // the data the plug-in gave for -205
};
DataExchangeSeen& ExchangeSeen() {
  static DataExchangeSeen seen;
  return seen;
}

// A plug-in host with one plug-in, id 7: it gives "out<value>" for a
// value other than 0.
bool FakeExchange(SInt16 id, SInt16 message, PluginDataCall* call) {
  static std::string given;
  std::string line = std::to_string(message) + " " + std::to_string(id) + " " +
                     std::to_string(call->value) + " " + std::to_string(call->shortValue);
  if (call->data != nullptr)
    line += " " + std::string(static_cast<const char*>(call->data), size_t(call->length));
  if (message == -207 && call->data != nullptr)
    line += call->data == ExchangeSeen().given ? " (same)" : " (other)";
  ExchangeSeen().lines.push_back(line);
  if (id != 7) return false;
  if (message == -205 && call->value != 0) {
    given = "out" + std::to_string(call->value);
    call->data = given.data();
    call->length = SInt32(given.size());
    ExchangeSeen().given = call->data;
  }
  return true;
}

Bytes DataBody(SInt16 id, SInt32 value, SInt16 shortValue, const std::string& data = {}) {
  Bytes body = {UInt8(id >> 8),    UInt8(id),    UInt8(value >> 24),     UInt8(value >> 16),
                UInt8(value >> 8), UInt8(value), UInt8(shortValue >> 8), UInt8(shortValue)};
  body.insert(body.end(), data.begin(), data.end());
  return body;
}

TEST_F(PluginListTest, DataGoesToAndFromThePluginNamedByItsId) {
  PluginHost().callPlugin = FakeExchange;
  struct Case {
    const char* what;
    SInt16 request;
    Bytes body;
    SInt16 error;
    std::string reply;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"109: the data given, then released once sent",
       109,
       DataBody(7, 12, 3),
       0,
       "out12",
       {"-205 7 12 3", "-207 7 12 3 out12 (same)"}},
      {"109: a plug-in that gives nothing",
       109,
       DataBody(7, 0, 3),
       0,
       "",
       {"-205 7 0 3", "-207 7 0 3"}},
      {"109: no such plug-in, nothing to release", 109, DataBody(8, 12, 3), 0, "", {"-205 8 12 3"}},
      {"110: the bytes after the two values",
       110,
       DataBody(7, -2, 5, "in bytes"),
       0,
       "",
       {"-206 7 -2 5 in bytes"}},
      {"110: no such plug-in still succeeds", 110, DataBody(9, 1, 1, "x"), 0, "", {"-206 9 1 1 x"}},
      {"109: a body too short", 109, Bytes{0, 7, 0, 0}, kShortBodyError, "", {}},
      {"110: a body too short", 110, Bytes{0, 7}, kShortBodyError, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExchangeSeen() = DataExchangeSeen{};
    const test::ClientReply reply = Request(channel_, c.request, c.body);
    EXPECT_EQ(reply.error, c.error);
    EXPECT_EQ(std::string(reply.data.begin(), reply.data.end()), c.reply);
    EXPECT_EQ(ExchangeSeen().lines, c.lines);
  }
}

}  // namespace
}  // namespace server

// The connection methods as the client processes run them: the method the
// database-method table names, its three longint parameters, its place on
// the call chain, and what its result does to the connection.
#include "app/ClientMethodServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/MethodStructureForTests.h"
#include "debugger/ACodeDesc.h"
#include "debugger/ProcessDebugger.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/structure/PseudoResStorage.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/ResetForTests.h"
#include "framework/system/HandleUtilities.h"
#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/MethodCalls.h"
#include "language/core/MethodFrame.h"
#include "language/core/MethodResources.h"
#include "language/core/ResetForTests.h"
#include "language/core/TokenizedCode.h"
#include "language/ui/ProcessWindowStack.h"
#include "platform/Memory.h"
#include "platform/ui/Windows.h"
#include "server/clients/ClientGroups.h"
#include "server/clients/ClientProcess.h"
#include "server/clients/ClientProcessTestSupport.h"
#include "server/clients/ClientReplies.h"
#include "shell/ShellServices.h"
#include "shell/ui/WindowList.h"

namespace app {
namespace {

// One run of a connection method as the stand-in interpreter saw it.
struct ConnectionMethodRun {
  SInt16 methodId = 0;
  // The connection method's slot plus one, as pushed on the call chain; it stays 0 when the top
  // entry is not a database method's.
  SInt16 descriptorIndex = 0;
  SInt16 parameterCount = 0;
  // $1 onward, in order; a value that did not arrive as a longint is recorded as -1.
  std::vector<SInt32> parameters;
};
std::vector<ConnectionMethodRun> gConnectionRuns;
// Windows each connection method opens, and those opened so far.
SInt16 gWindowsOpenedByMethod = 0;
// Kept after the windows are closed, so a test can check which of them are still valid.
std::vector<WindowRef> gWindowsOfMethods;
// What each method puts in $0 (by method id).
SInt32 gConnectionOpenResult = 0;
// Only the method with this id gets gConnectionOpenResult in $0. SetUp does not reset it, so a
// test with an open method sets it before connecting.
SInt16 gConnectionOpenMethodId = 0;

// Takes the interpreter's place through the interpretedRunner seam: it records the call as the
// method would see it, sets $0 for the open method, then opens the windows the test asked for.
void RunConnectionMethodLines(language::MethodFrame* frame, SInt16 methodId, Handle, SInt16) {
  ConnectionMethodRun run;
  run.methodId = methodId;
  debugger::AStackEntry top;
  debugger::AStack* chain = debugger::RunningCallChain();
  // RunConnectionMethod pushes its descriptor just before the call, so the running method's entry
  // is the last one in the chain.
  if (chain && chain->GetEntry(chain->Count() - 1, &top) && top.descriptor)
    if (auto* db = dynamic_cast<debugger::ADBProcDesc*>(top.descriptor))
      run.descriptorIndex = db->Index();
  run.parameterCount = frame->parameterCount;
  // The block holds $0 first and the parameters after it, so the loop below starts at 1 and runs
  // up to and including parameterCount.
  auto* values = frame->parameters ? reinterpret_cast<LangValue*>(*frame->parameters) : nullptr;
  for (SInt16 i = 1; values && i <= frame->parameterCount; ++i)
    run.parameters.push_back(values[i].type == kLongintType ? values[i].longint : -1);
  // RunConnectionMethod reads $0 from this same block after the call, so writing here is what
  // returns a result.
  if (values && methodId == gConnectionOpenMethodId) {
    values[0].type = kLongintType;
    values[0].longint = gConnectionOpenResult;
  }
  gConnectionRuns.push_back(run);
  // A method that opens windows: each becomes the process's current one.
  for (SInt16 i = 0; i < gWindowsOpenedByMethod; ++i) {
    WindowRef window = nullptr;
    const Rect bounds{100, 100, 300, 400};
    if (CreateNewWindow(kDocumentWindowClass, kWindowCloseBoxAttribute, &bounds, &window) != noErr)
      return;
    (void)shell::RegisterAppWindow(window, shell::GetCurrentProcessNumber(), shell::kLayerDocument,
                                   nullptr, 0);
    gWindowsOfMethods.push_back(window);
    (void)language::PushProcessWindow(window, 0, true);
  }
}

// What the client process holds while it serves a request.
struct ServingState {
  // The -1 values show that the probe request has not run, since neither a real depth nor a count
  // of endings is negative.
  SInt16 windowStackDepth = -1;
  WindowRef currentWindow = nullptr;
  SInt32 printingEnds = -1;
};
ServingState gServing;
SInt32 gPrintingEnds = 0;
constexpr SInt16 kProbeRequest = 24;  // served before log-in

void RecordServingState() {
  // The state is read before the unwinding below, which would otherwise leave a depth of 0 and no
  // current window.
  gServing = {language::ProcessWindowStackCount(), language::ProcessCurrentWindow(), gPrintingEnds};
  // The test's own clean-up: the process leaves with no window.
  language::UnwindProcessWindowStack(0);
  server::SendClientReply(nullptr, 0, noErr);
}

// Runs client processes against an open structure with the real connection-method hook installed,
// while RunConnectionMethodLines stands in for the interpreter.
class ClientMethodServicesTest : public server::test::ClientProcessFixture {
 protected:
  void SetUp() override {
    ClientProcessFixture::SetUp();
    gConnectionRuns.clear();
    gConnectionOpenResult = 0;
    gWindowsOpenedByMethod = 0;
    gWindowsOfMethods.clear();
    shell::InitWindowList();
    structure_.Open();
    language::MethodCallSeams().interpretedRunner = RunConnectionMethodLines;
    InstallClientMethodServices();
  }
  void TearDown() override {
    // The hook is removed first, so nothing in the later steps can start a connection method once
    // the structure is closed.
    RemoveClientMethodServices();
    ClientProcessFixture::TearDown();
    structure_.Close();
    shell::DisposeWindowList();
    platform::sim::ResetWindows();
  }
  static SInt16 StoreMethod() { return language::test::StoreOneLineMethod(); }
  // The database-method table: ten ids, -1 for none.
  static void SetDatabaseMethods(SInt16 open, SInt16 close) {
    // Ten ids of two bytes each; filling with 0xFF makes every slot read -1, so only the two slots
    // written below can name a method.
    Handle table = NewHandle(20);
    std::memset(*table, 0xFF, 20);
    auto* bytes = reinterpret_cast<UInt8*>(*table);
    for (auto [slot, id] : {std::pair{server::kConnectionOpenMethodSlot, open},
                            std::pair{server::kConnectionCloseMethodSlot, close}}) {
      // Ids are stored high byte first whatever the machine's own order: 300 is 0x012C and becomes
      // 0x01, 0x2C.
      bytes[2 * slot] = UInt8(UInt16(id) >> 8);
      bytes[2 * slot + 1] = UInt8(id);
    }
    AddPseudoResource(table, 'DBPR', 0);
    ASSERT_EQ(PseudoResError(), noErr);
  }

  apptest::MethodStructureForTests structure_;
};

TEST_F(ClientMethodServicesTest, TheOpenAndCloseMethodsRunWithTheConnectionsValues) {
  gConnectionOpenMethodId = StoreMethod();
  const SInt16 closeId = StoreMethod();
  SetDatabaseMethods(gConnectionOpenMethodId, closeId);

  const SInt32 channel = ConnectAccepted();
  const SInt32 node = MachineOf(channel);
  ASSERT_EQ(gConnectionRuns.size(), 1u);
  EXPECT_EQ(gConnectionRuns[0].methodId, gConnectionOpenMethodId);
  EXPECT_EQ(gConnectionRuns[0].descriptorIndex, server::kConnectionOpenMethodSlot + 1);
  EXPECT_EQ(gConnectionRuns[0].parameterCount, 3);
  EXPECT_EQ(gConnectionRuns[0].parameters, (std::vector<SInt32>{node, channel, 29}));

  // The close method runs as the process winds down, so its run is checked only after the process
  // has ended.
  server::CloseLoopbackChannel(channel);
  ASSERT_TRUE(StepUntil([&] { return ProcessEnded(channel); }));
  ASSERT_EQ(gConnectionRuns.size(), 2u);
  EXPECT_EQ(gConnectionRuns[1].methodId, closeId);
  EXPECT_EQ(gConnectionRuns[1].descriptorIndex, server::kConnectionCloseMethodSlot + 1);
  EXPECT_EQ(gConnectionRuns[1].parameters, (std::vector<SInt32>{node, channel, 29}));
}

TEST_F(ClientMethodServicesTest, TheOpenMethodsResultDecidesTheStatusWord) {
  struct Case {
    SInt32 result;
    // The status is a big-endian signed word: 0xFFF4 is 65524 - 65536 = -12. Any nonzero result
    // refuses here, whether positive or negative.
    std::vector<UInt8> status;
  } cases[] = {{0, {0x00, 0x00}}, {1, {0xFF, 0xF4}}, {-1, {0xFF, 0xF4}}};
  gConnectionOpenMethodId = StoreMethod();
  SetDatabaseMethods(gConnectionOpenMethodId, StoreMethod());
  for (const Case& c : cases) {
    // Cleared for each case so that the count below covers one connection: open and close make 2,
    // a refused open makes 1.
    gConnectionRuns.clear();
    gConnectionOpenResult = c.result;
    const SInt32 channel = ConnectClient();
    std::vector<UInt8> status;
    ASSERT_TRUE(ReadRawMessage(channel, &status)) << c.result;
    EXPECT_EQ(status, c.status) << c.result;
    server::CloseLoopbackChannel(channel);
    ASSERT_TRUE(StepUntil([&] { return ProcessEnded(channel); })) << c.result;
    // A refused connection never runs the close method.
    EXPECT_EQ(gConnectionRuns.size(), c.result == 0 ? 2u : 1u) << c.result;
  }
}

TEST_F(ClientMethodServicesTest, WithoutConnectionMethodsEveryConnectionIsAccepted) {
  for (const bool table : {false, true}) {
    // The first pass has no table at all. The second has one whose slots hold -1 and 0, both of
    // which RunConnectionMethod takes as no method, answering 0 without a call.
    if (table) SetDatabaseMethods(-1, 0);
    const SInt32 channel = ConnectClient();
    std::vector<UInt8> status;
    ASSERT_TRUE(ReadRawMessage(channel, &status));
    EXPECT_EQ(status, (std::vector<UInt8>{0, 0}));
    server::CloseLoopbackChannel(channel);
    ASSERT_TRUE(StepUntil([&] { return ProcessEnded(channel); }));
    EXPECT_TRUE(gConnectionRuns.empty());
  }
}

TEST_F(ClientMethodServicesTest, AfterTheOpenMethodTheProcessServesFromItsFirstWindow) {
  gConnectionOpenMethodId = StoreMethod();
  SetDatabaseMethods(gConnectionOpenMethodId, StoreMethod());
  gWindowsOpenedByMethod = 3;
  // Replaces the print hook that SetUp installed; TearDown clears it again with the other seams.
  ConnectionMethodSeams().endProcessPrinting = [] { ++gPrintingEnds; };
  gPrintingEnds = 0;
  InstallHandlers({{kProbeRequest, RecordServingState}});

  const SInt32 channel = ConnectAccepted();
  ASSERT_EQ(gWindowsOfMethods.size(), 3u);
  // The probe handler runs inside the client process, so it sees what the open method left behind
  // there.
  EXPECT_EQ(Request(channel, kProbeRequest).error, noErr);
  // Three windows were pushed and the stack was unwound to 1, so the first stays current and the
  // other two are gone.
  EXPECT_EQ(gServing.windowStackDepth, 1);
  EXPECT_EQ(gServing.currentWindow, gWindowsOfMethods[0]);
  EXPECT_EQ(gServing.printingEnds, 1) << "the method's print job ended once";
  EXPECT_FALSE(IsValidWindowPtr(gWindowsOfMethods[1]));
  EXPECT_FALSE(IsValidWindowPtr(gWindowsOfMethods[2]));

  // The close method ends its printing the same way.
  gWindowsOpenedByMethod = 0;
  server::CloseLoopbackChannel(channel);
  ASSERT_TRUE(StepUntil([&] { return ProcessEnded(channel); }));
  EXPECT_EQ(gConnectionRuns.size(), 2u);
  // One ending after the open method and one after the close method, though the latter opened no
  // windows.
  EXPECT_EQ(gPrintingEnds, 2);
}

}  // namespace
}  // namespace app

/*
 * Runs the calling code against two loaded plug-in bundles, Sum and Echo, and a fake host entry
 * point. The bundles write the messages they get into one record file, which the tests read back
 * to check who was called, in what order and with which values. The fixture loads both but sends
 * no start message, so tests that expect later messages send it first. The fake entry point notes
 * the switched state it finds and then upsets it, which shows whether the call puts it back.
 */
#include "plugins/loading/PluginCalling.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/system/FrameworkGlobals.h"
#include "framework/system/HandleUtilities.h"
#include "framework/system/HostCallback.h"
#include "framework/system/LowMemoryHandler.h"
#include "language/core/PluginCalls.h"
#include "language/core/PluginRoutines.h"
#include "platform/Endian.h"
#include "platform/ProcessGlobals.h"
#include "plugins/loading/PluginTestSupport.h"
#include "server/clients/DebugLog.h"
#include "server/clients/SemaphoreRequests.h"
#include "shell/ErrorReporting.h"
#include "shell/ProcessCreation.h"
#include "shell/QuitApplication.h"
#include "shell/ShellServices.h"
#include "shell/TaskUser.h"

namespace plugins {
namespace {

using test::PluginFixture;

// What the host entry point saw while a plug-in called it back.
struct SeenByHost {
  SInt32 selector = 0;
  SInt16 resourceFile = 0;
  UInt8 callActive = 0;
  // Starts at 1, so that a 0 can only come from the fake entry point having read the flag.
  UInt8 lowMemoryAlert = 1;
  SInt16 resourceId = 0;
  int calls = 0;
  void* portToLeave = nullptr;  // made current by the service, when set
};
SeenByHost& Seen() {
  static SeenByHost seen;
  return seen;
}

// The current port as the screen hooks of these tests keep it.
void*& CurrentTestPort() {
  static void* port = nullptr;
  return port;
}

// Notes the state first and disturbs it afterwards: the current file and, if asked, the port are
// left changed, so a call that failed to restore them would show.
void FakeHostEntry(int32_t selector, HostParamBlock* block) {
  SeenByHost& seen = Seen();
  seen.selector = selector;
  seen.resourceFile = CurResFile();
  seen.callActive = PluginCalls().pluginCallActive;
  seen.lowMemoryAlert = LowMemoryAlertFlag;
  seen.resourceId = PluginCalls().currentPluginResourceId;
  ++seen.calls;
  // What a service may leave behind is the caller's to undo, not the plug-in's.
  UseResFile(shell::AppGlobals().applicationResFile);
  if (seen.portToLeave != nullptr) CurrentTestPort() = seen.portToLeave;
  // CallHost gives this word back as the command's answer, which is why its test expects 0.
  block->error = 0;
}

class PluginCallingTest : public PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    Seen() = SeenByHost{};
    HostHooks().hostCallback = FakeHostEntry;
    record_ = root_ + "/record.txt";
    // Both bundles write to this one file, so its lines show the order across plug-ins and not
    // just within one.
    setenv("Q7_TEST_PLUGIN_RECORD", record_.c_str(), 1);
    CopyBuiltBundle("SumPlugin");
    CopyBuiltBundle("EchoPlugin");
    ASSERT_EQ(LoadPlugins(), noErr);
    sum_ = PluginNamed("Sum");
    echo_ = PluginNamed("Echo");
    // The expected orders below rest on Echo standing before Sum in the table.
    ASSERT_GT(sum_, echo_);
    // The tag is written into each loaded bundle's own buffer and starts its lines in the shared
    // record.
    std::strcpy(Exported<char>(sum_, "TestPluginTag"), "sum");
    std::strcpy(Exported<char>(echo_, "TestPluginTag"), "echo");
  }
  void TearDown() override {
    unsetenv("Q7_TEST_PLUGIN_RECORD");
    HostHooks().hostCallback = nullptr;
    PluginFixture::TearDown();
  }
  // The plug-ins' script: the version each writes at +16 and its answer
  // to -1 and to every other message.
  void Script(SInt16 plugin, SInt32 version, SInt32 startAnswer, SInt32 answer = -1) {
    *Exported<int32_t>(plugin, "TestPluginVersion") = version;
    *Exported<int32_t>(plugin, "TestPluginStartAnswer") = startAnswer;
    *Exported<int32_t>(plugin, "TestPluginMessageAnswer") = answer;
  }
  // The lines of the shared record file since the last call.
  std::vector<std::string> Record() {
    std::vector<std::string> lines;
    std::ifstream in(record_);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    // Removing the file makes each reading start afresh; while no line has been written since, the
    // file does not open and the list is empty.
    std::remove(record_.c_str());
    return lines;
  }
  SInt16 RoutineNamed(const char* name) {
    Str255 pascal;
    pascal[0] = UInt8(std::strlen(name));
    std::memcpy(pascal + 1, name, pascal[0]);
    return language::FindPluginRoutineByName(pascal, false);
  }

  std::string record_;
  SInt16 sum_ = 0;
  SInt16 echo_ = 0;
};

std::string Hex(const void* address) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", address);
  return text;
}

// The rows run in order and build on each other: the start row marks both plug-ins initialized and
// stores their versions and low-memory wish, without which the later rows would reach neither.
TEST_F(PluginCallingTest, EachMessageReachesThePluginsThatAskedForItInItsOrder) {
  // Sum reports 6.5 and asks for low memory; Echo reports 6.0 and does not.
  Script(sum_, 0x0650, kWantsLowMemory);
  Script(echo_, 0x0600, 0);
  struct Row {
    const char* what;
    void (*send)();
    std::vector<std::string> record;
  };
  const std::string start = "start " + Hex(reinterpret_cast<const void*>(&FakeHostEntry));
  const Row rows[] = {
      {"start, in table order, with the entry point",
       [] { (void)SendMessageToPlugins(kMessageStart, 0); },
       {"echo: " + start, "sum: " + start}},
      {"a process starts: 6.5 only, with its number",
       [] {
         // The shell's hook carries only the message; the process number is read from this slot.
         // Echo reported 6.0, so only Sum hears of process 7.
         shell::Creation().currentContextSlot = 7;
         shell::CurrentShellServices().sendPluginMessage(kMessageProcessStarts);
       },
       {"sum: process-starts 7"}},
      {"a process ends",
       [] {
         shell::Creation().currentContextSlot = 9;
         shell::CurrentShellServices().sendPluginMessage(kMessageProcessEnds);
       },
       {"sum: process-ends 9"}},
      {"low memory: only who answered 1022",
       [] { (void)CurrentLowMemoryStages().sendPluginsLowMemory(); },
       {"sum: low-memory"}},
      {"the end, last registered first", [] { shell::UnloadPlugins(); }, {"sum: end", "echo: end"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.send();
    EXPECT_EQ(Record(), row.record);
  }
  // 0x0650 is not below 0x0650 but is below 0x0660, so api65 is set and api66 is not; Echo's
  // 0x0600 sets api60 alone.
  EXPECT_EQ(PluginAt(sum_)->api65, 1);
  EXPECT_EQ(PluginAt(sum_)->api66, 0);
  EXPECT_EQ(PluginAt(echo_)->api60, 1);
  EXPECT_EQ(PluginAt(echo_)->api65, 0);
}

// The fourth row ends at 0 because 0 is an answer, unlike -1: Sum says 5, then Echo's 0 replaces
// it. The fifth sends low memory to Echo first, and Sum's -1 replaces its 5.
TEST_F(PluginCallingTest, TheCombinedResultIsTheLastAnswerThatSaidSomething) {
  struct Row {
    SInt32 message;
    SInt32 sumAnswer;
    SInt32 echoAnswer;
    SInt32 combined;
  };
  // -2 calls Sum, then Echo; -10 calls Echo, then Sum.
  const Row rows[] = {
      {kMessageEnd, 5, -1, 5}, {kMessageEnd, -1, 7, 7},        {kMessageEnd, -1, -1, -1},
      {kMessageEnd, 5, 0, 0},  {kMessageLowMemory, -1, 5, -1}, {kMessageLowMemory, 3, -1, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message()
                 << row.message << " " << row.sumAnswer << " " << row.echoAnswer);
    // Both plug-ins must answer 1022 to a start message, or the low-memory rows would pass them
    // over.
    Script(sum_, 0x0650, kWantsLowMemory, row.sumAnswer);
    Script(echo_, 0x0650, kWantsLowMemory, row.echoAnswer);
    (void)SendMessageToPlugins(kMessageStart, 0);
    EXPECT_EQ(SendMessageToPlugins(row.message, 0), row.combined);
  }
}

TEST_F(PluginCallingTest, AClientsTableIsWhatItsUserMayUseAndItsPluginsHearOfIt) {
  (void)SendMessageToPlugins(kMessageStart, 0);
  (void)Record();
  // Echo is taken out of use before the copy is made, so its enabled byte is 0 and neither client
  // message reaches it.
  PluginAt(echo_)->inUse = 0;
  shell::taskuser client;
  client.slot = 6;
  client.connectionRef = 77;
  platform::gProcessGlobals.processContext = &client;
  const std::vector<UInt8> table = PluginTableForClient();
  // The process context points at a local variable, so it is taken back before the test ends.
  platform::gProcessGlobals.processContext = nullptr;
  ASSERT_EQ(table.size(), size_t(CountPlugins()) * 158);
  struct Row {
    SInt16 plugin;
    const char* name;
    UInt8 enabled;
  };
  // The chart module is enabled though it has no code: the byte depends on the in-use flag and the
  // access group alone.
  const Row rows[] = {
      {1, "Q7 Chart", 1}, {2, "Q7 Name-Only Commands", 0}, {echo_, "Echo", 0}, {sum_, "Sum", 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const UInt8* entry = table.data() + size_t(row.plugin - 1) * 158;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry + 1), entry[0]), row.name);
    EXPECT_EQ(SInt16(platform::ReadBE16(entry + 32)), PluginAt(row.plugin)->pluginId);
    EXPECT_EQ(entry[49], row.enabled);
    EXPECT_EQ(platform::ReadBE32(entry + 44), 0u) << "no address leaves the server";
  }
  // Only plug-ins enabled in the copy hear of the client, with its record.
  EXPECT_EQ(Record(), std::vector<std::string>{"sum: client-list 77 6"});
  EXPECT_EQ(client.pluginCallFlag, 1) << "cleared during the message, then restored";
  // The end message goes over the same copy, not the live table, so it reaches the plug-ins that
  // were told of the client.
  SendClientMessage(kMessageClientEnds, &client, table);
  EXPECT_EQ(Record(), std::vector<std::string>{"sum: client-ends 77 6"});
}

TEST_F(PluginCallingTest, AClientExchangesDataWithThePluginOfAnId) {
  (void)SendMessageToPlugins(kMessageStart, 0);
  (void)Record();
  shell::taskuser client;
  client.slot = 6;
  client.connectionRef = 77;
  platform::gProcessGlobals.processContext = &client;
  const SInt16 id = PluginAt(sum_)->pluginId;

  // 109: the plug-in gives its text, and hears once it was sent.
  server::PluginDataCall out;
  // The 12 comes back in the plug-in's text, "data 12": 7 characters, the 7 that the data-sent
  // line shows.
  out.value = 12;
  out.shortValue = 3;
  ASSERT_TRUE(ExchangeClientData(id, kHostMessageSendData, &out));
  ASSERT_NE(out.data, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(out.data), size_t(out.length)), "data 12");
  // The same record is passed again, so the plug-in gets back the pointer and length it left.
  EXPECT_TRUE(ExchangeClientData(id, kHostMessageDataSent, &out));
  // 110: the client's bytes.
  const std::string bytes = "from the client";
  server::PluginDataCall in;
  in.value = -4;
  in.shortValue = 9;
  in.data = bytes.data();
  in.length = SInt32(bytes.size());
  EXPECT_TRUE(ExchangeClientData(id, kHostMessageTakeData, &in));
  // A plug-in that gives nothing leaves no data.
  server::PluginDataCall none;
  // With value 0 the plug-in leaves no data; the call is still true, since a plug-in with the id
  // exists.
  EXPECT_TRUE(ExchangeClientData(id, kHostMessageSendData, &none));
  EXPECT_EQ(none.data, nullptr);
  EXPECT_EQ(none.length, 0);
  // No plug-in has that id.
  server::PluginDataCall lost;
  EXPECT_FALSE(ExchangeClientData(4321, kHostMessageSendData, &lost));
  platform::gProcessGlobals.processContext = nullptr;

  // The data-out line lists value, short value, process slot and connection: 12 3 6 77. The
  // unknown id adds no line.
  EXPECT_EQ(Record(), (std::vector<std::string>{"sum: data-out 12 3 6 77", "sum: data-sent 7 1",
                                                "sum: data-in -4 9 6 from the client",
                                                "sum: data-out 0 0 6 77"}));
  EXPECT_EQ(client.pluginCallFlag, 1) << "cleared during the message, then restored";
}

TEST_F(PluginCallingTest, WithNoDatabaseOpenOnlyAMessageToOnePluginIsSent) {
  (void)SendMessageToPlugins(kMessageStart, 0);
  (void)Record();
  // A broadcast now answers 0 instead of the usual -1 for nobody answering, while a message to one
  // numbered plug-in passes the check.
  shell::AppGlobals().databaseOpen = 0;
  EXPECT_EQ(SendMessageToPlugins(kMessageEnd, 0), 0);
  EXPECT_TRUE(Record().empty());
  (void)SendMessageToPlugins(kMessageEnd, sum_);
  EXPECT_EQ(Record(), std::vector<std::string>{"sum: end"});
}

TEST_F(PluginCallingTest, ACommandRunsWithItsBuffersAndAnswersThroughTheWord) {
  (void)SendMessageToPlugins(kMessageStart, 0);
  // Sum gets addresses, not values: 3 + 4 answers 7 in the word. Twice then changes `a` in place
  // from 3 to 6.
  SInt32 a = 3;
  SInt32 b = 4;
  void* buffers[] = {&a, &b};
  uintptr_t word = 2;
  // Through the language's hook, as the interpreter and module code call it.
  ASSERT_EQ(language::PluginCallHooks().call(RoutineNamed("Sum"), buffers, 2, &word), noErr);
  EXPECT_EQ(intptr_t(word), 7);
  word = 0;
  ASSERT_TRUE(CallPluginRoutineByIndex(RoutineNamed("Twice"), buffers, &word, false));
  EXPECT_EQ(a, 6) << "a buffer the plug-in changed";
  EXPECT_NE(RecordOf(sum_).find("command 1\ncommand 2\n"), std::string::npos);
}

TEST_F(PluginCallingTest, APluginThatMayNotBeCalledRaisesItsErrorUnlessQuiet) {
  struct Row {
    const char* what;
    SInt16 plugin;
    SInt16 command;
    bool quiet;
    SInt16 error;
  };
  // Sum stays loaded with its code, so the refusal comes from the in-use flag alone.
  PluginAt(sum_)->inUse = 0;
  const Row rows[] = {
      {"a plug-in not in use", sum_, 1, false, kErrPluginNotCallable},
      {"quietly", sum_, 1, true, 0},
      {"the name-only registration", 2, 1, false, kErrBuiltInNotCallable},
      {"the chart module without its code", 1, 1, false, kErrBuiltInNotCallable},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Set back to 0 for each row, or the quiet row would still show the error of the row before
    // it.
    shell::LanguageErrorCode() = 0;
    uintptr_t word = 1;
    EXPECT_FALSE(CallPluginRoutine(row.plugin, row.command, nullptr, &word, row.quiet));
    EXPECT_EQ(shell::LanguageErrorCode(), row.error);
  }
  EXPECT_EQ(RecordOf(sum_).find("command"), std::string::npos);
  shell::LanguageErrorCode() = 0;
}

TEST_F(PluginCallingTest, TheCallSwitchesItsStateAndPutsBackWhatItFound) {
  (void)SendMessageToPlugins(kMessageStart, 0);
  const SInt16 before = CurResFile();
  // Only the addresses of these two matter; they serve as two different ports.
  int callersPort = 0, servicePort = 0;
  PluginCallScreen().saveGraphicsWorld = [] {
    return SavedGraphicsWorld{CurrentTestPort(), nullptr};
  };
  PluginCallScreen().restoreGraphicsWorld = [](const SavedGraphicsWorld& world) {
    CurrentTestPort() = world.port;
  };
  CurrentTestPort() = &callersPort;
  Seen().portToLeave = &servicePort;
  SInt32 selector = 91;
  void* buffers[] = {&selector};
  uintptr_t word = 2;
  ASSERT_TRUE(CallPluginRoutineByIndex(RoutineNamed("CallHost"), buffers, &word, false));
  EXPECT_EQ(CurrentTestPort(), &callersPort) << "the caller's port is current again";
  // The hooks are program-wide and would otherwise stay in place for later tests.
  PluginCallScreen() = PluginCallScreenHooks{};
  EXPECT_EQ(intptr_t(word), 0) << "the block's error word";
  const SeenByHost& seen = Seen();
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.selector, 91);
  // Sum's own file was current inside the call; FakeHostEntry then left the application's, and the
  // call still ends with the file from before.
  EXPECT_EQ(seen.resourceFile, PluginAt(sum_)->resourceFile);
  EXPECT_EQ(seen.callActive, 1);
  EXPECT_EQ(seen.lowMemoryAlert, 0);
  EXPECT_EQ(seen.resourceId, PluginAt(sum_)->namesListId);
  EXPECT_EQ(CurResFile(), before);
  EXPECT_EQ(PluginCalls().pluginCallActive, 0);
  EXPECT_EQ(LowMemoryAlertFlag, 1);
  EXPECT_EQ(PluginCalls().currentPluginResourceId, 0);
}

TEST_F(PluginCallingTest, ByIdSharedIdsMatchWithTheCurrentListEntrysFile) {
  (void)SendMessageToPlugins(kMessageStart, 0);
  // List entry 0 has no file and entry 1 has Sum's, so the shared id 15100 matches Sum only while
  // the current index is 1.
  language::PluginRoutineTables().structureVariants = {-1, PluginAt(sum_)->resourceFile};
  struct Row {
    const char* what;
    SInt16 listIndex;
    SInt16 id;
    SInt16 command;
    bool called;
  };
  const Row rows[] = {
      {"the list entry of Sum's file", 1, 15100, 1, true},
      {"a list entry without a file", 0, 15100, 1, false},
      {"no current entry", -1, 15100, 1, false},
      {"id 0", 1, 0, 1, false},
      {"a command past the plug-in's", 1, 15100, 9, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    PluginCalls().currentListIndex = row.listIndex;
    shell::LanguageErrorCode() = 0;
    SInt32 a = 20;
    SInt32 b = 22;
    void* buffers[] = {&a, &b};
    uintptr_t word = 2;
    EXPECT_EQ(CallPluginRoutineById(row.id, row.command, buffers, &word), row.called);
    EXPECT_EQ(shell::LanguageErrorCode(), row.called ? 0 : kErrPluginNotFound);
    if (row.called) {
      EXPECT_EQ(intptr_t(word), 42);
    }
  }
  shell::LanguageErrorCode() = 0;
}

TEST_F(PluginCallingTest, TheDebugLogNamesPluginsAndTheirCommands) {
  const server::DebugLogSubjectHooks& subjects = server::DebugLogSubjects();
  ASSERT_NE(subjects.pluginCount, nullptr);
  EXPECT_EQ(subjects.pluginCount(), CountPlugins());
  EXPECT_TRUE(subjects.pluginInUse(sum_));
  EXPECT_FALSE(subjects.pluginInUse(2));
  Str255 name;
  subjects.pluginName(sum_, name);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Sum");
  subjects.pluginCommandName(sum_, 1, name);
  // The command name is the names list's text as it stands, parameter declaration included.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Sum(&L;&L):L");
  EXPECT_EQ(subjects.currentPlugin(), 0);
}

}  // namespace
}  // namespace plugins

// The system and database information commands over a real data file, run
// as the interpreter runs method lines.
#include "language/commands/SystemInfoCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/DataFile.h"
#include "engine/data/log/LogFile.h"
#include "engine/data/log/LogFileSelection.h"
#include "engine/data/log/ResetForTests.h"
#include "language/commands/CommandTestSupport.h"
#include "language/commands/EngineCommandTestSupport.h"
#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "platform/Files.h"
#include "platform/Gestalt.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/SystemInfo.h"
#include "shell/AppFolders.h"

namespace language::commands {
namespace {

using language::test::MakeLongint;
using language::test::MakeReal;
using language::test::MakeText;
using language::test::MakeTextArray;
using language::test::TextOf;

// The path the structure file hook answers. It lives at namespace scope because the hook's lambda
// captures nothing.
std::string gSiStructureFile;

// Keeps the first segment's file and its folder, so that the tests can name further segments, a
// structure file and a log file beside it. Run executes a whole line; Result and Text wrap a
// function call in an assignment to r and read r back.
class SystemInfoCommandsTest : public test::EngineCommandFixture {
 protected:
  void SetUp() override {
    EngineCommandFixture::SetUp();
    // A fatal failure in the base set-up returns only from that function. Without this check the
    // lines below would go on with an engine that may not have started.
    if (HasFatalFailure()) return;
    test::StartPackCommands();
    ASSERT_FALSE(DataFile().segments.empty());
    segment1_ = DataFile().segments[0].file;
    ASSERT_EQ(FSGetParentRef(segment1_, &folder_), noErr);
  }
  // The log file is shut before the engine stops. The log sink, the simulated selectors and the
  // structure file hook outlive a fixture object, so they are cleared here or the next test would
  // inherit them. EXPECT instead of ASSERT lets the remaining clean-up run after a failure.
  void TearDown() override {
    EXPECT_EQ(ShutLogFile(), noErr);
    engine_log::ResetForTests();
    platform::SetLogSink(nullptr);
    platform::sim::ResetGestalt();
    shell::CurrentAppFolderHooks().structureFile = nullptr;
    StopEngineAndLanguage();
  }

  SInt16 Run(const std::string& line) { return test::RunPackLine(line, &frame_); }
  FSRef InFolder(const std::string& name) {
    FSRef ref;
    EXPECT_EQ(FSMakeChildRef(folder_, name, &ref), noErr);
    return ref;
  }
  // Runs `r:=<call>` with r holding `start`, and answers r.
  LangValue Result(const std::string& call, LangValue start = MakeLongint(0)) {
    // Overwriting r first means an answer left by an earlier call cannot pass for this one; with
    // the default longint, Text also sees by the type that the command stored a text.
    Put("r", start);
    EXPECT_EQ(Run("r:=" + call), 0) << call;
    return Get("r");
  }
  std::string Text(const std::string& call) {
    const LangValue r = Result(call);
    EXPECT_EQ(r.type, kTextType) << call;
    return TextOf(r);
  }

  // Any type but longint is read as a real, so pass numbers only.
  static double Number(const LangValue& v) {
    return v.type == kLongintType ? double(v.longint) : v.real;
  }

  FSRef segment1_;
  FSRef folder_;
};

TEST_F(SystemInfoCommandsTest, DataFileSegmentsByNumberAndAsAList) {
  const std::string first = FSRefGetColonPath(segment1_);
  EXPECT_EQ(Text("DATA FILE"), first);
  EXPECT_EQ(Text("DATA FILE(1)"), first);
  // With one segment, 1 is the only valid number; the others answer an empty text and raise no
  // error.
  for (const char* call : {"DATA FILE(0)", "DATA FILE(2)", "DATA FILE(-1)"})
    EXPECT_EQ(Text(call), "") << call;

  // After this 2 is a valid number and 3 becomes the first one beyond the list.
  ASSERT_EQ(AddDataSegmentFile(InFolder("Base.2"), 0), noErr);
  const std::string second = FSRefGetColonPath(InFolder("Base.2"));
  EXPECT_EQ(Text("DATA FILE(2)"), second);
  EXPECT_EQ(Text("DATA FILE(3)"), "");

  // The array is replaced whole, whatever it held.
  Put("paths", MakeTextArray({"old 1", "old 2", "old 3"}));
  ASSERT_EQ(Run("GET DATA SEGMENT LIST(paths)"), 0);
  const LangValue paths = Get("paths");
  ASSERT_EQ(paths.type, kTextArrayType);
  ASSERT_EQ(paths.array.count, 2);
  EXPECT_EQ(language::test::ElementText(paths, 1), first);
  EXPECT_EQ(language::test::ElementText(paths, 2), second);
}

// Memory that runs out while the list is built: reported with -108, the
// variable keeps its old array; or the list arrives whole.
TEST_F(SystemInfoCommandsTest, SegmentListMemoryFailureKeepsTheOldArray) {
  // Each round moves the simulated failure to a later allocation. Small counts strike while the
  // list is being built; once the count lies beyond the command's last allocation, the call
  // succeeds and the whole list is expected.
  ASSERT_EQ(AddDataSegmentFile(InFolder("Base.2"), 0), noErr);
  int failures = 0;
  for (SInt32 n = 1; n <= 12; ++n) {
    SCOPED_TRACE(n);
    // Rebuilt in each round, as a successful one replaces the array.
    Put("paths", MakeTextArray({"old"}));
    test::CaseSlots slots;
    std::vector<CommandSlot> params = {slots(language::test::VariableParam("paths"))};
    platform::sim::FailAllocationAfter(n);
    // The routine is called directly with parameters prepared beforehand, so no line has to be
    // tokenized while the failure is armed.
    const SInt16 error = test::CallRegisteredRoutine(527, params, nullptr, &frame_);
    // Reset before the variable is read back, so that a failure still pending cannot strike the
    // checks.
    platform::sim::ResetMemoryHooks();
    const LangValue paths = Get("paths");
    ASSERT_EQ(paths.type, kTextArrayType);
    if (error == 0) {
      EXPECT_EQ(paths.array.count, 2);
      EXPECT_EQ(language::test::ElementText(paths, 2), FSRefGetColonPath(InFolder("Base.2")));
      continue;
    }
    ++failures;
    EXPECT_EQ(error, memFullErr);
    EXPECT_EQ(paths.array.count, 1);
    EXPECT_EQ(language::test::ElementText(paths, 1), "old");
  }
  // Without this, a loop in which no allocation ever failed would pass on the success branch
  // alone.
  EXPECT_GT(failures, 0);
}

TEST_F(SystemInfoCommandsTest, StructureAndLogFilePaths) {
  gSiStructureFile = FSRefGetColonPath(InFolder("Base.Q7S"));
  // No hook is set yet, and the command then answers an empty text.
  EXPECT_EQ(Text("STRUCTURE FILE"), "");
  shell::CurrentAppFolderHooks().structureFile = [](FSRef* file) {
    return FSMakeRefFromColonPath(gSiStructureFile, file) == noErr;
  };
  EXPECT_EQ(Text("STRUCTURE FILE"), gSiStructureFile);

  // No log: empty, OK 0; with one, its path and OK 1.
  ProcessOKValue() = 7;
  EXPECT_EQ(Text("LOG FILE"), "");
  EXPECT_EQ(ProcessOKValue(), 0);
  ASSERT_EQ(SelectNewLogFile("Base.Q7L"), noErr);
  EXPECT_EQ(Text("LOG FILE"), FSRefGetColonPath(InFolder("Base.Q7L")));
  EXPECT_EQ(ProcessOKValue(), 1);
}

// Without the star only the low 16 bits are shown, so F0010805 shortens to 0805. Digits are taken
// from the highest four bits down and zeros are kept: 0x0A0B0C0D gives 0, C, 0, D in the short
// form.
TEST_F(SystemInfoCommandsTest, VersionDigits) {
  EXPECT_EQ(Text("APPLICATION VERSION"), "0805");
  EXPECT_EQ(Text("APPLICATION VERSION(*)"), "F0010805");
  EXPECT_EQ(VersionWordText(0x0A0B0C0D, true), "0A0B0C0D");
  EXPECT_EQ(VersionWordText(0x0A0B0C0D, false), "0C0D");
}

// The function result is the error code; the response goes to the second argument, which keeps its
// numeric type. Only the first four characters form the selector, so "q7ttextra" answers like
// "q7tt". An unknown selector stores 0 over the 9, whereas a text that is too short returns before
// the variable is touched.
TEST_F(SystemInfoCommandsTest, SystemSelectorAnswersAndResponses) {
  platform::sim::SetGestalt('q7tt', 1234);
  struct Case {
    std::string selector;
    LangValue before;  // what the answer variable holds first
    SInt32 result;
    UInt8 answerType;  // the type the answer variable holds afterwards
    double answer;
  };
  const Case cases[] = {
      {"q7tt", MakeLongint(9), 0, kLongintType, 1234},
      {"q7ttextra", MakeReal(9), 0, kRealType, 1234},
      {"zzzz", MakeLongint(9), gestaltUndefSelectorErr, kLongintType, 0},
      // Fewer than four characters: -1, the variable left alone.
      {"q7t", MakeLongint(9), -1, kLongintType, 9},
      {"", MakeReal(9), -1, kRealType, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    Put("s", MakeText(c.selector));
    Put("a", c.before);
    EXPECT_EQ(Number(Result("SYSTEM SELECTOR(s;a)")), c.result);
    const LangValue a = Get("a");
    ASSERT_EQ(a.type, c.answerType);
    EXPECT_EQ(Number(a), c.answer);
  }
}

// GET SYSTEM PROPERTIES fills only the variables given, each as a longint
// or a real as it is; from system 10.0 on (what the platform answers) the
// machine type is 406 whatever 'mach' says.
TEST_F(SystemInfoCommandsTest, SystemPropertiesFillTheVariablesGiven) {
  platform::sim::SetGestalt('sysa', 2);
  // A value other than 406, so that the expected 406 cannot have come from this selector.
  platform::sim::SetGestalt('mach', 53);
  SInt32 version = 0;
  ASSERT_EQ(Gestalt('sysv', &version), noErr);
  // Below 0x1000 the command would answer the 53 set above, and the expected values would not
  // hold.
  ASSERT_GE(version, 0x1000);
  struct Case {
    const char* line;
    std::vector<double> expected;  // a, b, c, d; 9 untouched
  } cases[] = {
      {"GET SYSTEM PROPERTIES(a)", {2, 9, 9, 9}},
      {"GET SYSTEM PROPERTIES(a;b)", {2, 406, 9, 9}},
      {"GET SYSTEM PROPERTIES(a;b;c)", {2, 406, double(version), 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The variables are refilled for each case, so a 9 afterwards proves that one was not written.
    // b starts as a real to show that storing a number keeps the variable's type.
    Put("a", MakeLongint(9));
    Put("b", MakeReal(9));
    Put("c", MakeLongint(9));
    Put("d", MakeLongint(9));
    ASSERT_EQ(Run(c.line), 0);
    EXPECT_EQ(Get("a").type, kLongintType);
    EXPECT_EQ(Get("b").type, kRealType);
    const char* names[] = {"a", "b", "c", "d"};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(Number(Get(names[i])), c.expected[i]) << names[i];
  }
  // The dialect code is a byte.
  ASSERT_EQ(Run("GET SYSTEM PROPERTIES(a;b;c;d)"), 0);
  // Only the range is checked, since the code depends on the international settings in force; it
  // is masked to eight bits, and 0 stands for no manager.
  EXPECT_GE(Number(Get("d")), 0);
  EXPECT_LE(Number(Get("d")), 255);
}

TEST_F(SystemInfoCommandsTest, MachineAndUserNamesAreTheSystemsInTheProgramsCharacters) {
  std::string machine;
  std::string user;
  ASSERT_TRUE(platform::GetMachineName(&machine));
  EXPECT_EQ(Text("COMPUTER NAME"), machine);
  // The system may have no user name to give; the comparison is then left out.
  if (platform::GetEffectiveUserName(&user)) {
    EXPECT_EQ(Text("LOGIN NAME"), user);
  }
  for (const char* line : {"r:=COMPUTER NAME", "r:=LOGIN NAME", "r:=APPLICATION VERSION",
                           "r:=DATA FILE", "r:=STRUCTURE FILE", "r:=SYSTEM SELECTOR(\"q7tt\")",
                           "GET DATA SEGMENT LIST(paths)", "LOG EVENT(\"x\")"}) {
    SCOPED_TRACE(line);
    // OK is watched in two places, the process value and the language variable, with different
    // numbers so that neither can be mistaken for the other. LOG FILE is not in the list, because
    // it does set OK.
    ProcessOKValue() = 5;
    Put("OK", MakeLongint(6));
    ASSERT_EQ(Run(line), 0);
    EXPECT_EQ(ProcessOKValue(), 5);
    EXPECT_EQ(Get("OK").longint, 6);
  }
}

TEST_F(SystemInfoCommandsTest, LogEventGoesToTheLogWithItsCode) {
  // Static because the sink's lambda captures nothing; it therefore outlives the test and is
  // cleared before use.
  static std::vector<std::pair<platform::LogLevel, std::string>> logged;
  logged.clear();
  platform::SetLogSink([](platform::LogLevel level, std::string_view text) {
    // The text arrives as a view, so a copy is stored for the checks after the call.
    logged.emplace_back(level, std::string(text));
  });
  struct Case {
    std::string call;
    platform::LogLevel level;
    const char* code;
  };
  // The top two bits of the code choose the level: 0x80000006 gives 2, a warning; 0xC0000007 gives
  // 3, an error; 0x40000008 gives 1, information. A kind that is left out and an unknown one such
  // as 7 both end in the last.
  const Case cases[] = {
      {"LOG EVENT(\"disk \" + \"low\")", platform::LogLevel::kInfo, "40000008"},
      {"LOG EVENT(\"disk low\";1)", platform::LogLevel::kWarning, "80000006"},
      {"LOG EVENT(\"disk low\";2)", platform::LogLevel::kError, "C0000007"},
      {"LOG EVENT(\"disk low\";7)", platform::LogLevel::kInfo, "40000008"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    logged.clear();
    ASSERT_EQ(Run(c.call), 0);
    // One command writes exactly one entry, so nothing else may reach the sink during the call.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].first, c.level);
    EXPECT_NE(logged[0].second.find(c.code), std::string::npos) << logged[0].second;
    EXPECT_NE(logged[0].second.find("disk low"), std::string::npos) << logged[0].second;
  }
  // The method's characters come out as UTF-8.
  logged.clear();
  // Byte 8E is e with an acute accent in Mac Roman; the log must show its UTF-8 form, the two
  // bytes C3 A9.
  Put("m", MakeText("caf\x8E"));
  ASSERT_EQ(Run("LOG EVENT(m)"), 0);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].second.find("caf\xC3\xA9"), std::string::npos) << logged[0].second;
}

}  // namespace
}  // namespace language::commands

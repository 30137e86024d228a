// The running q7server carries out the built-in commands of its methods: the
// command's arguments are matched against the application's command syntax,
// and the command runs and reports as it does in place of any stand-in.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/NewStructureForTests.h"
#include "app/ServerFixturesForTests.h"
#include "engine/structure/PseudoResources.h"
#include "language/core/CommandCalls.h"
#include "language/core/LineBuilderForTests.h"
#include "language/core/MethodResources.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"

namespace {

using apptest::ServerChild;
using language::test::LineBuilder;
using language::test::MethodBuilder;

constexpr SInt16 kNot = 34;
constexpr SInt16 kTrue = 214;
constexpr SInt16 kFalse = 215;
constexpr SInt16 kClearNamedSelection = 333;
constexpr SInt16 kStartupMethodCode = 300;

class CommandServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7commands.");
    ASSERT_FALSE(dir_.empty());
    chmod(dir_.c_str(), 0755);
  }
  void TearDown() override { ASSERT_TRUE(platform::test::RemoveTempFolder(dir_)); }

  // A new structure whose server start-up method is the lines given.
  std::string MakeStructure(const std::string& name, std::vector<LineBuilder>& lines) {
    const std::string colonPath = platform::ColonPathFromPosix(dir_) + ":" + name;
    InitPseudoResources();
    EXPECT_TRUE(apptest::MakeNewStructure(colonPath));
    const SInt16 ref = OpenPseudoResFile(colonPath, false);
    EXPECT_GT(ref, 0);
    Handle methods = NewHandle(20);  // ten database methods: the start-up one only
    std::memset(*methods, 0xFF, 20);
    reinterpret_cast<UInt8*>(*methods)[2] = UInt8(kStartupMethodCode >> 8);
    reinterpret_cast<UInt8*>(*methods)[3] = UInt8(kStartupMethodCode & 0xFF);
    AddPseudoResource(methods, 'DBPR', 0);
    MethodBuilder method;
    for (LineBuilder& line : lines) method.Add(line);
    Handle bytes = method.ResourceData();
    EXPECT_NE(bytes, nullptr);
    AddPseudoResource(bytes, language::kMethodCodeType, kStartupMethodCode);
    EXPECT_EQ(PseudoResError(), noErr);
    ClosePseudoResFile(ref, true);
    const std::string path = dir_ + "/" + name;
    chmod(path.c_str(), 0666);
    return path;
  }

  std::string dir_;
};

// If (Not(False or True))
//   CLEAR NAMED SELECTION without the parentheses its name needs, which the
//   running server reports as a runtime error
// End if
TEST_F(CommandServerTest, ACommandsResultSteersTheStartupMethod) {
  struct Case {
    const char* name;
    SInt16 notOf;
    bool branchRuns;
  };
  const Case cases[] = {{"Not(False)", kFalse, true}, {"Not(True)", kTrue, false}};
  const std::string refused = "dialog (s_mess)";
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<LineBuilder> lines(3);
    lines[0].If().Open().Command(kNot).Open().Command(c.notOf).Close().Close();
    lines[1].Command(kClearNamedSelection);
    lines[2].EndIf();
    const std::string structure = MakeStructure("Base" + std::to_string(++n) + ".Q7B", lines);
    ServerChild server({structure});
    ASSERT_TRUE(server.WaitFor("serving " + structure)) << server.output();
    if (c.branchRuns) {
      EXPECT_TRUE(server.WaitFor(refused)) << server.output();
    }
    EXPECT_EQ(server.Stop(), 0) << server.output();
    const std::string& out = server.output();
    EXPECT_EQ(out.find(refused) != std::string::npos, c.branchRuns) << out;
    EXPECT_EQ(out.find("command syntax"), std::string::npos) << out;
  }
}

}  // namespace

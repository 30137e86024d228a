// The application's method names as the server's start-up loads them from
// the application's resources and its quit sequence releases them.
#include "app/MethodLookupServices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/PseudoResources.h"
#include "language/core/MethodLookup.h"
#include "language/core/ResetForTests.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/ResetForTests.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ApplicationSteps.h"
#include "shell/ResetForTests.h"

namespace app {
namespace {

// Gives each test an empty resource file in the role of the application's own, with the start-up
// and quit steps installed.
class MethodLookupServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::test::MakeTempFolder("q7appmethods-");
    ASSERT_FALSE(dir_.empty());
    path_ = dir_ + "/app.rsrc";
    ASSERT_EQ(platform::CreateResFileAtPath(path_), noErr);
    SInt16 file = platform::OpenResFileAtPath(path_, fsRdWrPerm);
    ASSERT_GT(file, 0);
    // The file stays open for the whole test: the tests add their resources to it, and the
    // start-up step reads them back from there.
    shell::AppGlobals().applicationResFile = file;
    InstallMethodLookupServices();
  }
  void TearDown() override {
    RemoveMethodLookupServices();
    // The language state goes before the resource files are closed, because closing a file also
    // releases the resource handles loaded from it.
    language::ResetForTests();
    platform::CloseAllResFiles();
    shell::ResetForTests();
    platform::ResetForTests();
    // The file goes first, since rmdir removes only an empty folder.
    unlink(path_.c_str());
    rmdir(dir_.c_str());
  }
  std::string dir_, path_;
};

TEST_F(MethodLookupServicesTest, StartUpLoadsTheNameTableAndQuittingReleasesItsCode) {
  unsigned char entry[language::kMethodEntrySize] = {0};
  // The entry holds length byte 6, "Helper" and code id 500, the id the 'CCQ7' resource below is
  // added under.
  entry[0] = 6;
  std::memcpy(entry + 1, "Helper", 6);
  platform::WriteBE16(entry + language::kMethodEntryCodeId, 500);
  Handle list = nullptr;
  ASSERT_EQ(PtrToHand(entry, &list, sizeof entry), noErr);
  AddResource(list, 'TPQ7', 0, nullptr);
  // One line of one command token: the 8-byte header, N = 1, then the
  // line's length and its 16-byte header, token and slack.
  unsigned char code[10 + 2 + 22] = {0};
  // The counts are big-endian words, so the small values go into their low bytes: the line count
  // at 8 and 9, the line's length at 10 and 11. The line starts at 12, and its 22 bytes end the
  // 34-byte array.
  code[9] = 1;
  code[11] = 22;
  code[12 + 3] = 4;
  // The token follows the line's 16-byte header, so it starts at byte 28 of the code.
  code[12 + 16] = 1;
  code[12 + 19] = 7;
  Handle codeHandle = nullptr;
  ASSERT_EQ(PtrToHand(code, &codeHandle, sizeof code), noErr);
  AddResource(codeHandle, 'CCQ7', 500, nullptr);

  shell::RunStartupStep(shell::StartupStep::kLoadMethodNameTable);
  auto* table = language::ApplicationMethods().table;
  ASSERT_NE(table, nullptr);
  SInt16 lines = 0, id = 0;
  // Upper case on purpose: the stored name is "Helper", so the lookup has to ignore case.
  const unsigned char name[] = "\006HELPER";
  // Counted after the table is loaded, so the rise by two below comes from the lookup alone, which
  // loads the method's code. The quit step has to bring the count back to this number.
  SInt32 handlesBefore = platform::sim::LiveHandleCount();
  ASSERT_NE(language::FindApplicationMethod(table, name, &lines, &id), nullptr);
  EXPECT_EQ(id, 500);
  EXPECT_EQ(platform::sim::LiveHandleCount(), handlesBefore + 2);

  shell::RunQuitStep(shell::QuitStep::kDeleteMethodNames, true);
  EXPECT_EQ(language::ApplicationMethods().table, nullptr);
  EXPECT_EQ(platform::sim::LiveHandleCount(), handlesBefore);
}

// With no 'TPQ7' in the file the start-up step leaves the table null, and the quit step must cope
// with that.
TEST_F(MethodLookupServicesTest, AnApplicationWithoutMethodsStartsWithNoTable) {
  shell::RunStartupStep(shell::StartupStep::kLoadMethodNameTable);
  EXPECT_EQ(language::ApplicationMethods().table, nullptr);
  shell::RunQuitStep(shell::QuitStep::kDeleteMethodNames, true);
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// A structure's method list: 44-byte entries, the name first, the code id
// at 32.
Handle ProjectMethodListImage(const std::vector<std::string>& names) {
  // Cleared, so the bytes of an entry that the loop does not write are zero. The ids count up from
  // 100 in list order.
  Handle h = NewHandleClear(Size(names.size()) * language::kMethodEntrySize);
  for (size_t i = 0; i < names.size(); ++i) {
    UInt8* entry = reinterpret_cast<UInt8*>(*h) + i * language::kMethodEntrySize;
    entry[0] = UInt8(names[i].size());
    std::memcpy(entry + 1, names[i].data(), names[i].size());
    platform::WriteBE16(entry + language::kMethodEntryCodeId, UInt16(100 + i));
  }
  return h;
}

class ProjectMethodsOpeningTest : public pseudorestest::PseudoResTest {
 protected:
  void TearDown() override {
    // The list belongs to the structure file, so it is let go before the base class takes its
    // files down. After a test that has already closed it, this call finds an empty list.
    CloseProjectMethods();
    language::ResetForTests();
    PseudoResTest::TearDown();
  }
};

TEST_F(ProjectMethodsOpeningTest, TheStructuresListIsIndexedByNameUntilItCloses) {
  ASSERT_GT(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
  AddPseudoResource(ProjectMethodListImage({"Zeta", "alpha", "Mid"}), 'TPQ7', 0);
  ASSERT_EQ(PseudoResError(), noErr);

  ASSERT_EQ(OpenProjectMethods(), noErr);
  // A reference to the shared state, so the checks after the closing see the emptied list and not
  // a copy.
  auto& methods = language::ProjectMethodList();
  EXPECT_EQ(methods.count, 3);
  ASSERT_NE(methods.allIndex, nullptr);
  // The octal escape ends after three digits, where a hexadecimal one would take the A into the
  // number. The answer 2 is the place of "alpha" in the stored list, counted from 1; in
  // alphabetical order it would be 1.
  const unsigned char name[] = "\005ALPHA";
  EXPECT_EQ(language::FindMethodByName(methods.table, methods.count, name, true), 2);

  CloseProjectMethods();
  EXPECT_EQ(methods.table, nullptr);
  EXPECT_EQ(methods.count, 0);
  EXPECT_EQ(methods.allIndex, nullptr);
  EXPECT_EQ(methods.availableIndex, nullptr);
}

TEST_F(ProjectMethodsOpeningTest, AStructureWithoutAListHasNoProjectMethods) {
  ASSERT_GT(CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5'), 0);
  // A missing list counts as success: the opening answers noErr and leaves the state that the
  // closing call at its start had emptied.
  ASSERT_EQ(OpenProjectMethods(), noErr);
  EXPECT_EQ(language::ProjectMethodList().table, nullptr);
  EXPECT_EQ(language::ProjectMethodList().count, 0);
}

}  // namespace
}  // namespace app

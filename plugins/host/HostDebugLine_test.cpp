// The entry point's line in the debug log: the selector as the caller
// passed it, written only while the log is on and a plug-in calls.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "framework/system/AppResourcesFixture.h"
#include "platform/Clock.h"
#include "platform/ProcessGlobals.h"
#include "platform/TestTempFolder.h"
#include "plugins/host/HostEntryPoint.h"
#include "server/clients/DebugLog.h"
#include "shell/AppFolders.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ProcessTable.h"
#include "shell/TaskUser.h"

namespace plugins {
namespace {

// At namespace scope so that the captureless structureFile lambda in SetUp can read it; the
// fixture's folder_ would need a capture.
std::string gHostDebugStructurePath;

class HostDebugLineTest : public AppResourcesTest {
 protected:
  void SetUp() override {
    AppResourcesTest::SetUp();
    folder_ = platform::test::MakeTempFolder("q7hostlog");
    ASSERT_FALSE(folder_.empty());
    gHostDebugStructurePath = folder_ + "/Base.Q7S";
    std::ofstream(gHostDebugStructurePath) << "structure";
    shell::CurrentAppFolderHooks().structureFile = [](FSRef* file) {
      *file = FSRef{gHostDebugStructurePath};
      return true;
    };
    clock_.AdvanceMicroseconds(5000000);
    // The clock is a member of the fixture, so TearDown must take it out again with
    // SetClock(nullptr) before the fixture is destroyed.
    platform::SetClock(&clock_);
    shell::AppGlobals().databaseOpen = 1;
    server::DebugLogSubjectHooks& subjects = server::DebugLogSubjects();
    subjects.pluginCount = [] { return SInt16(1); };
    subjects.pluginInUse = [](SInt16) { return true; };
    // A Pascal string: the length byte 4 and four letters, so five bytes are copied and no
    // terminator.
    subjects.pluginName = [](SInt16, Str255 name) { std::memcpy(name, "\x04Sums", 5); };
    subjects.currentPlugin = [] { return SInt16(1); };
    platform::gProcessGlobals.processContext = &process_;
    // This number is the "[4]" the test expects in the log line.
    shell::SetCurrentProcessNumber(4);
    SetHostSelector(500, [](HostParamBlock*) {});
  }
  void TearDown() override {
    ResetHostSelectorsForTests();
    // The log is reset while its folder still exists; the folder hook and the folder itself go
    // later.
    server::ResetDebugLogForTests();
    server::DebugLogSubjects() = server::DebugLogSubjectHooks{};
    platform::gProcessGlobals.processContext = nullptr;
    shell::SetCurrentProcessNumber(0);
    shell::AppGlobals().databaseOpen = 0;
    platform::SetClock(nullptr);
    shell::CurrentAppFolderHooks() = shell::AppFolderHooks{};
    platform::test::RemoveTempFolder(folder_);
    AppResourcesTest::TearDown();
  }
  std::string ReadLog() const {
    // Binary mode keeps "\r\n" as two characters on every platform, as the search for the whole
    // line needs.
    std::ifstream in(folder_ + "/" + server::kDebugLogFileName, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string folder_;
  platform::ManualClock clock_;
  shell::taskuser process_;
};

TEST_F(HostDebugLineTest, TheLineCarriesTheSelectorAsPassed) {
  HostParamBlock b;
  HostEntryPoint(500, &b);  // the log is off: nothing
  server::VDebugLogger::Open(2);
  // -500 keeps its sign because the selector is logged before the entry point takes its magnitude.
  // 607 lies past the table and answers -1, but the line is written before that check.
  for (SInt32 selector : {500, -500, 607}) {
    HostParamBlock c;
    HostEntryPoint(selector, &c);
  }
  const std::string log = ReadLog();
  EXPECT_NE(log.find("[4] \tplugInName: Sums; externCall: 500.\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("externCall: -500."), std::string::npos);
  EXPECT_NE(log.find("externCall: 607."), std::string::npos) << "refused selectors too";
  server::VDebugLogger::Close();
  // The file already holds a line for 500 from the loop, so a search would prove nothing; only an
  // unchanged size shows that no line was added.
  const size_t before = ReadLog().size();
  HostEntryPoint(500, &b);
  EXPECT_EQ(ReadLog().size(), before) << "off again: no line";
}

}  // namespace
}  // namespace plugins

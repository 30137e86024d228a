#include "reports/quickreport/ui/CEnvironmentRestorer.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Resources.h"
#include "reports/quickreport/ui/QRUiTestSupport.h"

namespace quickreport {
namespace {

class EnvironmentRestorerTest : public test::QRScreenTest {};

// Without a process (the main fiber) the port and the resource file go back;
// the record state is the in-process server test's (app/).
TEST_F(EnvironmentRestorerTest, ThePortAndTheResourceFileGoBack) {
  MakeWorld(20, 20);
  GWorldPtr caller = world_;
  const SInt16 callerFile = CurResFile();
  GWorldPtr other = nullptr;
  const Rect bounds{0, 0, 10, 10};
  ASSERT_EQ(NewGWorld(&other, 32, &bounds, nullptr, nullptr, 0), noErr);
  {
    CEnvironmentRestorer guard(1);
    EXPECT_FALSE(guard.Saved().hadProcess);
    EXPECT_EQ(guard.Saved().table, 0) << "no table state without a process";
    SetGWorld(other, nullptr);
    // Opening a resource file makes it current.
    const char* framework = std::getenv("Q7_FRAMEWORK_RESOURCE_FILE");
    ASSERT_NE(framework, nullptr);
    ASSERT_GT(platform::OpenResFileAtPath(framework, fsRdPerm), 0);
    ASSERT_NE(CurResFile(), callerFile);
  }
  GrafPtr port = nullptr;
  GetPort(&port);
  EXPECT_EQ(port, reinterpret_cast<GrafPtr>(caller));
  EXPECT_EQ(CurResFile(), callerFile);
  DisposeGWorld(other);
}

}  // namespace
}  // namespace quickreport

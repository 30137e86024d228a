// The list of open form dialogs the framework keeps from its start to its
// end: made empty by the start, gone with the end, which reports a dialog
// its owner never destroyed and leaves that object alone.
#include "framework/system/FrameworkGlobals.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VChainListOf.h"
#include "framework/core/VObject.h"
#include "platform/Log.h"

namespace {

class OpenDialogListTest : public FrameworkTest {
 protected:
  void TearDown() override {
    platform::SetLogSink(nullptr);
    FrameworkTest::TearDown();
  }
};

// Counts its own destruction, so that the test sees the end leave it alone.
class Leftover : public VObject {
 public:
  explicit Leftover(int* destroyed) : destroyed_(destroyed) {}
  ~Leftover() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

TEST_F(OpenDialogListTest, TheStartMakesItEmptyAndACleanEndSaysNothing) {
  ASSERT_NE(OpenDialogList(), nullptr);
  EXPECT_TRUE(OpenDialogList()->IsEmpty());
  std::string log;
  platform::SetLogSink([&log](platform::LogLevel, std::string_view line) { log.append(line); });
  TermFramework();
  EXPECT_EQ(OpenDialogList(), nullptr);
  EXPECT_EQ(log.find("form dialogs"), std::string::npos) << log;
}

TEST_F(OpenDialogListTest, ADialogLeftOpenIsReportedAtTheEndAndNotTouched) {
  int destroyed = 0;
  auto* left = new Leftover(&destroyed);
  OpenDialogList()->AddTail(left);
  std::string log;
  platform::SetLogSink([&log](platform::LogLevel, std::string_view line) { log.append(line); });
  TermFramework();
  EXPECT_NE(log.find("1 form dialogs were still open when the framework ended"), std::string::npos)
      << log;
  EXPECT_EQ(OpenDialogList(), nullptr);
  EXPECT_EQ(destroyed, 0);
  delete left;
}

}  // namespace

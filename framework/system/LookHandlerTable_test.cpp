#include "framework/system/LookHandlerTable.h"

#include <gtest/gtest.h>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VUniString.h"

namespace {

class LookHandlerTableStartTest : public FrameworkTest {};

// The framework's start empties the painter's procedure record and its end
// disposes of the rotated-text world and empties the record again.
TEST_F(LookHandlerTableStartTest, TheFrameworksStartAndEndLookAfterThePaintersDrawingResources) {
  TermFramework();
  SetStdCProcs(&FrameworkQDProcs());  // left filled by a run before
  ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
  EXPECT_EQ(FrameworkQDProcs().textProc, nullptr);
  EXPECT_EQ(FrameworkQDProcs().rectProc, nullptr);

  SetStdCProcs(&FrameworkQDProcs());
  FrameworkQDProcs().rectProc = NoDrawRectProc;
  const Rect bounds{0, 0, 10, 10};
  ASSERT_EQ(NewGWorld(&FrameworkOffscreenWorld(), 32, &bounds, nullptr, nullptr, 0), noErr);
  GWorldPtr world = FrameworkOffscreenWorld();
  TermFramework();
  EXPECT_EQ(FrameworkOffscreenWorld(), nullptr);
  EXPECT_FALSE(IsValidPort(world));  // disposed, not just forgotten
  EXPECT_EQ(FrameworkQDProcs().textProc, nullptr);
  EXPECT_EQ(FrameworkQDProcs().rectProc, nullptr);
}

TEST_F(LookHandlerTableStartTest, TheBaseHandlerAnswersNothingSoCallersTakeTheirOwn) {
  VLookHandler base;
  VStr<80> name("Kept");
  SInt16 size = 3;
  bool isBold = true, isItalic = true;
  EXPECT_FALSE(base.DrawBox(nullptr, 2, 0, 0, 0, 10, 10, nullptr, nullptr));
  EXPECT_EQ(base.GetColor(10), kNoPackedRGB);
  EXPECT_FALSE(base.GetSystemFont(nullptr, 5, name, size, isBold, isItalic));
  EXPECT_EQ(size, 3);
  EXPECT_EQ(base.GetMetric(1), 0);
  // With nothing registered the default look has no handler.
  FakeHost::Instance().defaultLook = -1;
  EXPECT_EQ(GetDefaultLookHandler(), nullptr);
  auto* six = new VLookHandler;
  SetLookHandler(6, six);
  EXPECT_EQ(GetDefaultLookHandler(), six);  // -1 counts as 6
  FakeHost::Instance().defaultLook = 255;
  EXPECT_EQ(GetDefaultLookHandler(), six);
}

}  // namespace

#include "language/core/CodeLineEditing.h"

#include <gtest/gtest.h>

#include <string>

#include "language/core/LineBuilderForTests.h"
#include "language/core/TokenTextTestSupport.h"

namespace language {
namespace {

class CodeLineEditingTest : public test::TokenTextFixture {
 protected:
  void SetUp() override {
    test::TokenTextFixture::SetUp();
    const Rect bounds{0, 0, 100, 100};
    ASSERT_EQ(NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), noErr);
  }
  void TearDown() override {
    if (te_) TEDispose(te_);
    SetGWorld(nullptr, nullptr);
    DisposeGWorld(world_);
    platform::sim::ResetPorts();
    test::TokenTextFixture::TearDown();
  }
  static std::string TextOf(TEHandle te) {
    return std::string(*TEGetText(te), size_t((*te)->teLength));
  }

  GWorldPtr world_ = nullptr;
  TEHandle te_ = nullptr;
};

TEST_F(CodeLineEditingTest, TheLineGoesIntoARecordWithItsTokenSelectedAndNothingDrawn) {
  // a:=b+1 : tokens end at 4, 6, 10, 14, 28.
  test::LineBuilder line;
  line.Var("a").Assign().Var("b").Op(0).Real(1);
  SetGWorld(world_, nullptr);
  const Rect clip{10, 10, 60, 60};
  ClipRect(&clip);
  ASSERT_EQ(DrawCodeLine(nullptr, line.Get(), &te_, 5, true), noErr);
  ASSERT_NE(te_, nullptr);
  EXPECT_EQ(TextOf(te_), "a:=b+1");
  EXPECT_EQ((*te_)->destRect.top, 5);
  EXPECT_EQ((*te_)->destRect.left, 10);
  EXPECT_EQ((*te_)->destRect.bottom, 50);
  EXPECT_EQ((*te_)->destRect.right, 50);
  EXPECT_EQ((*te_)->inPort, world_);
  EXPECT_EQ((*te_)->selStart, 1);
  EXPECT_EQ((*te_)->selEnd, 3);

  // An active record redraws its selection as it changes: none of it shows.
  TEActivate(te_);
  platform::sim::ClearPortDrawLog(world_);
  ASSERT_EQ(DrawCodeLine(nullptr, line.Get(), &te_, 14, false), noErr);
  EXPECT_EQ((*te_)->selStart, 4);
  EXPECT_EQ((*te_)->selEnd, 5);
  const auto log = platform::sim::PortDrawLog(world_);
  EXPECT_FALSE(log.empty());
  for (const auto& op : log) {
    for (const Rect& r : op.clip) EXPECT_TRUE(EmptyRect(&r));
  }
  // The port's clip and the current port are as they were.
  RgnHandle now = NewRgn();
  GetClip(now);
  Rect bounds{};
  GetRegionBounds(now, &bounds);
  EXPECT_EQ(bounds.top, 10);
  EXPECT_EQ(bounds.right, 60);
  DisposeRgn(now);
  GrafPtr current = nullptr;
  GetPort(&current);
  EXPECT_EQ(current, world_);

  // No token at the position: nothing selected, the caret at the end.
  ASSERT_EQ(DrawCodeLine(nullptr, line.Get(), &te_, -1, false), noErr);
  EXPECT_EQ((*te_)->selStart, 6);
  EXPECT_EQ((*te_)->selEnd, 6);
}

TEST_F(CodeLineEditingTest, WithoutARecordOrAPortNothingIsMade) {
  test::LineBuilder line;
  line.Var("a");
  SetGWorld(world_, nullptr);
  EXPECT_EQ(DrawCodeLine(nullptr, line.Get(), nullptr, 0, true), paramErr);
  EXPECT_EQ(DrawCodeLine(nullptr, line.Get(), &te_, 0, false), paramErr);
  SetPort(nullptr);
  EXPECT_EQ(DrawCodeLine(nullptr, line.Get(), &te_, 0, true), paramErr);
  EXPECT_EQ(te_, nullptr);
}

}  // namespace
}  // namespace language

// The read-out cursor of the oscilloscope: how it moves, which sample it
// reads, and that its feedback, drawn over a real trace, leaves the trace's
// pixels as they were once it goes.
#include "debugger/ui/explorer/MonitorReadOut.h"

#include <gtest/gtest.h>

#include <string>

#include "debugger/ui/explorer/MonitorDrawing.h"
#include "debugger/ui/explorer/ProcessCommands.h"
#include "framework/ui/views/VClic.h"
#include "framework/ui/views/VFrame.h"
#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "platform/draw/PortImages.h"

namespace explorer {
namespace {

TEST(ReadOutCursorTest, TheCursorStaysOnTheTraceAndStopsShortOfItsLeftEdge) {
  struct Case {
    SInt32 x, dh, limit, after;
  } cases[] = {
      {50, 10, 100, 60},
      {95, 10, 100, 100},
      {100, 1, 100, 100},
      {50, -60, 100, 6},
      {8, -5, 100, 6},
      {3, -1, 100, 3},
      {6, -1, 100, 6},
      {120, 0, 100, 100},
      {50, 5, -3, 0},
      {0, 7, 100, 7},
      {40, 0x7FFFFFFF, 100, 100},
      {40, -0x7FFFFFFF, 100, 6},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MoveReadOutCursor(c.x, c.dh, c.limit), c.after)
        << c.x << " by " << c.dh << " within " << c.limit;
}

TEST(ReadOutCursorTest, TheCursorReadsTheSecondUnderItAndNoSampleBeyondTheTrace) {
  // States 1, 2, 3 in three seconds, the newest (3) at 100 - 9 = 91.
  ProcessTrace trace;
  for (SInt16 state : {1, 2, 3}) trace.Push(state, 10);
  struct Case {
    SInt32 x;
    SInt16 state;
  } cases[] = {{91, 3},
               {90, 2},
               {89, 1},
               {88, kNoSampleState},
               {92, kNoSampleState},
               {-5000, kNoSampleState}};
  for (const Case& c : cases) EXPECT_EQ(ReadOutState(trace, 100, c.x), c.state) << c.x;

  // A ring that wrapped: 1024 seconds are kept, the 1025th back is gone.
  ProcessTrace full;
  for (int i = 0; i < kTraceRingSize + 6; ++i) full.Push(SInt16(i % 6), 1);
  const SInt32 width = kTraceRingSize + 9;
  EXPECT_EQ(ReadOutState(full, width, width - 9), SInt16((kTraceRingSize + 5) % 6));
  EXPECT_EQ(ReadOutState(full, width, 1), SInt16(6 % 6)) << "the oldest kept second";
  EXPECT_EQ(ReadOutState(full, width, 0), kNoSampleState) << "1024 seconds back";
}

class ReadOutDragTest : public views::test::ViewsTest {};

TEST_F(ReadOutDragTest, TheFeedbackFollowsTheCursorAndLeavesTheTraceAsItWas) {
  ProcessTrace trace;
  for (int i = 0; i < 30; ++i) trace.Push(SInt16(i < 20 ? 0 : 5), 20);
  constexpr SInt32 kWidth = 120, kHeight = 50;
  GWorldPtr world = MakeWorld(kWidth, kHeight);
  ASSERT_NE(world, nullptr);
  VFrame source(nullptr, nullptr);
  source.ResizeTo(kWidth, kHeight, false);
  VPainter painter(world, true);
  SInt16 phase = 0;
  DrawProcessOscilloscope(&painter, kWidth, kHeight, kWidth, trace, 1, &phase, 1);
  platform::RGBImage before;
  ASSERT_EQ(platform::draw::ReadPortImage(world, &before), noErr);

  // Pressed 5 seconds before the newest sample (111 - 5).
  VClic click;
  click.Set(106, 20);
  TRItemDragger dragger(&source, &click, &trace, kWidth, 1);
  EXPECT_EQ(dragger.GetCursor(), 106);
  EXPECT_EQ(dragger.GetLimit(), kWidth - 9);
  // The label is the state label of the sample under the cursor.
  const auto text = [](const VString& v) {
    char bytes[256] = {};
    v.ToCString(bytes, sizeof bytes, kCharSetMacRoman);
    return std::string(bytes);
  };
  const auto labelOf = [&text](SInt16 state) {
    VStr<255> label;
    SInt16 colour = 0;
    GetProcessStateLabel(label, state, 1, &colour, true);
    return text(label);
  };
  EXPECT_EQ(text(dragger.GetLabel()), labelOf(5));
  dragger.BeginFeedback(&painter, nullptr);
  EXPECT_TRUE(dragger.IsShown());
  platform::RGBImage shown;
  ASSERT_EQ(platform::draw::ReadPortImage(world, &shown), noErr);
  EXPECT_NE(shown.rgb, before.rgb) << "the cursor and its label show";

  // Ten seconds further left: still executing (state 0).
  dragger.MoveFeedback(&painter, nullptr, nullptr, -10, 0, nullptr);
  EXPECT_EQ(dragger.GetCursor(), 96);
  EXPECT_EQ(text(dragger.GetLabel()), labelOf(0));
  // Far left: it stops at 6, where no sample lies.
  dragger.MoveFeedback(&painter, nullptr, nullptr, -500, 0, nullptr);
  EXPECT_EQ(dragger.GetCursor(), kReadOutLeftStop);
  EXPECT_EQ(text(dragger.GetLabel()), labelOf(kNoSampleState));
  // A move that changes nothing draws nothing.
  platform::RGBImage atStop;
  ASSERT_EQ(platform::draw::ReadPortImage(world, &atStop), noErr);
  dragger.MoveFeedback(&painter, nullptr, nullptr, -1, 0, nullptr);
  platform::RGBImage still;
  ASSERT_EQ(platform::draw::ReadPortImage(world, &still), noErr);
  EXPECT_EQ(still.rgb, atStop.rgb);

  dragger.EndDrag(&painter, nullptr, nullptr);
  EXPECT_FALSE(dragger.IsShown());
  platform::RGBImage after;
  ASSERT_EQ(platform::draw::ReadPortImage(world, &after), noErr);
  EXPECT_EQ(after.rgb, before.rgb) << "every pixel the feedback covered is given back";
  EXPECT_EQ(painter.GetDrawingMode(), patCopy);
}

}  // namespace
}  // namespace explorer

// The frame part of a list box's chunk, the frame's copy, and the update
// accumulator over a window of the layout.
#include "forms/layout/ui/VLayoutFrame.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "forms/layout/IFFChunkFilesForTests.h"
#include "platform/ui/Windows.h"
#include "shell/ui/WindowUpdates.h"

namespace forms::frame_test {
namespace {

constexpr platform::ByteOrder kBig = platform::kBigEndianOrder;
constexpr platform::ByteOrder kLittle = platform::kLittleEndianOrder;

// A frame to test: the list box object gives these answers in its own code.
class TestFrame : public VLayoutFrame {
 public:
  using VLayoutFrame::VLayoutFrame;
  SInt16 GetObjectKind() const override { return 37; }
  UInt8 GetRecordKind() const override { return 22; }
  Handle MakeObjectRecord() override { return nullptr; }
  LayoutObject* Clone() const override { return new TestFrame(*this); }
  // The base's copy constructor is protected, so this public default is what lets Clone copy a
  // frame; what is carried over is decided in the base.
  TestFrame(const TestFrame& other) = default;
};

// Gives the bytes to ReadChunk from a heap block of their own. The reader is told body.size(), not
// the spare byte, and the memcpy is skipped for an empty body, whose data() may be null.
SInt32 ReadFrame(TestFrame* frame, const std::vector<UInt8>& body, platform::ByteOrder order) {
  std::unique_ptr<UInt8[]> exact(new UInt8[body.size() + 1]);
  if (!body.empty()) std::memcpy(exact.get(), body.data(), body.size());
  ChunkBodyReader in(exact.get(), Size(body.size()), order);
  return frame->ReadChunk(LayoutReadState{}, in);
}

test::ChunkBytes FramePart(bool little, UInt8 mode) {
  test::ChunkBytes c(little);
  // Rect, then the name as a length byte and its two characters, then look 3, lookOption 4,
  // recordOptionA 5 and layer 6. The values differ so that a field read from the wrong place
  // shows.
  c.U16(1).U16(2).U16(50).U16(90).U8(2).U8('L').U8('B').U16(3).U16(4).U8(5).U8(6);
  // The count leaves out the closing 0: a count of 2 is followed by three units.
  c.U32(2).U16('a').U16(0x00E9).U16(0);
  c.U8(mode);
  return c;
}

TEST(VLayoutFrameTest, TheFrameModeByteReadsAsOneUnlessItIsTwo) {
  struct Case {
    UInt8 stored;
    SInt32 expected;
  };
  // Even 10, the mode a new frame starts with, reads back as 1, so a frame never given another
  // mode does not keep it through a write and a read.
  const Case cases[] = {{0, 1}, {7, 1}, {1, 1}, {2, 2}, {10, 1}};
  for (bool little : {false, true})
    for (const Case& t : cases) {
      // A fresh frame for each case starts at mode 10, so an expected 1 can only come from the
      // read.
      TestFrame frame;
      EXPECT_EQ(frame.frameMode, kFrameModeNew);
      ASSERT_EQ(ReadFrame(&frame, FramePart(little, t.stored).b, little ? kLittle : kBig), 0);
      EXPECT_EQ(frame.frameMode, t.expected) << int(t.stored) << " little " << little;
      EXPECT_EQ(frame.GetLook(), 3) << "a 16-bit look";
      EXPECT_EQ(frame.GetLookOption(), 4);
      EXPECT_EQ(frame.recordOptionA, 5);
      EXPECT_EQ(frame.layer, 6);
      EXPECT_EQ(frame.frameName.GetLength(), 2);
    }
}

TEST(VLayoutFrameTest, TheFramePartWritesWhatItReadsAndAnEmptyNameAsACountAlone) {
  for (bool little : {false, true}) {
    const platform::ByteOrder order = little ? kLittle : kBig;
    // Mode 2 survives the round trip; a stored 0, 7 or 10 would read as 1 and be written back as a
    // different byte.
    const test::ChunkBytes golden = FramePart(little, 2);
    TestFrame frame;
    ASSERT_EQ(ReadFrame(&frame, golden.b, order), 0);
    ChunkBodyWriter out(order);
    WriteFrameHead(frame, out);
    EXPECT_EQ(out.Data(), golden.b) << little;

    TestFrame empty;
    ChunkBodyWriter none(order);
    WriteFrameHead(empty, none);
    test::ChunkBytes expected(little);
    // A new frame: 19 bytes of zeros, the name count included, then mode 10. No closing unit
    // follows the zero count.
    expected.U16(0).U16(0).U16(0).U16(0).U8(0).U16(0).U16(0).U8(0).U8(0).U32(0).U8(10);
    EXPECT_EQ(none.Data(), expected.b) << "a count of 0 and nothing else";
    TestFrame back;
    ASSERT_EQ(ReadFrame(&back, none.Data(), order), 0);
    EXPECT_EQ(back.frameName.GetLength(), 0);
  }
  // A name count passing the chunk is damage, found before any copy.
  test::ChunkBytes cut;
  // The count is the largest signed 32-bit value, so n + 1 no longer fits that type, while a
  // single unit follows it.
  cut.U16(1).U16(2).U16(50).U16(90).U8(0).U16(0).U16(0).U8(0).U8(0).U32(0x7FFFFFFF).U16('a');
  TestFrame frame;
  EXPECT_EQ(ReadFrame(&frame, cut.b, kBig), kLayoutChunkDamaged);
}

TEST(VLayoutFrameTest, ACopyKeepsTheNameAndModeButNoViewOrCount) {
  TestFrame frame;
  frame.frameName.FromCString("Grid", kCharSetMacRoman);
  frame.frameMode = 2;
  BumpFrameChangeCount(&frame);
  EXPECT_EQ(frame.changeCount, 1);
  frame.SetRect(Rect{0, 0, 10, 10});
  // Scaling by 200 percent with scaleSize set would take the right side from 10 to 20.
  frame.ScaleRect(200, true);
  EXPECT_EQ(frame.Bounds().right, 10) << "frames keep their size";
  std::unique_ptr<LayoutObject> copy(frame.Clone());
  auto* c = static_cast<TestFrame*>(copy.get());
  EXPECT_EQ(c->frameMode, 2);
  EXPECT_EQ(c->frameName.GetLength(), 4);
  // The source's count is 1 here, so 0 shows that the copy starts its own.
  EXPECT_EQ(c->changeCount, 0);
  EXPECT_EQ(c->view, nullptr);
  EXPECT_TRUE(c->IsFrame());
  EXPECT_EQ(c->GetFieldType(), 5);
  const std::vector<UInt8> block(10, 0);
  EXPECT_EQ(c->ReadFromBlock(block.data(), 10), 0);
}

class LayoutUpdatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Rect bounds{100, 100, 300, 400};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window_), noErr);
  }
  void TearDown() override {
    // The update record is looked up by the window, so it goes while the window still exists.
    shell::DropWindowUpdateRecord(window_);
    DisposeWindow(window_);
  }
  // The bounds of the pending region, or an empty rect when the window has none.
  Rect Pending() {
    Rect r{0, 0, 0, 0};
    if (RgnHandle rgn = shell::GetWindowUpdateRegion(window_)) GetRegionBounds(rgn, &r);
    return r;
  }
  WindowRef window_ = nullptr;
};

TEST_F(LayoutUpdatesTest, TheAccumulatorGrowsEachRectAndFlushesTheUnionOnce) {
  LayoutUpdateAccumulator acc;
  acc.window = window_;
  FlushUpdateRect(&acc);
  EXPECT_FALSE(shell::WindowHasPendingUpdate(window_)) << "no rect, nothing to redraw";
  acc.h = 10;
  acc.v = 20;
  // Rect lists top, left, bottom, right: in order this is 40, 50, 60, 80. The accumulator's v
  // moves top and bottom, its h left and right.
  AddUpdateRect(&acc, Rect{60, 80, 40, 50});  // sides out of order
  EXPECT_EQ(acc.rect.top, 40 + 20 - 5);
  EXPECT_EQ(acc.rect.left, 50 + 10 - 5);
  EXPECT_EQ(acc.rect.bottom, 60 + 20 + 5);
  EXPECT_EQ(acc.rect.right, 80 + 10 + 5);
  // Becomes 115, 105, 135, 125 after offset and growth, so the union with the first rect is 55,
  // 55, 135, 125.
  AddUpdateRect(&acc, Rect{100, 100, 110, 110});
  EXPECT_EQ(acc.rect.bottom, 110 + 20 + 5);
  FlushUpdateRect(&acc);
  EXPECT_TRUE(shell::WindowHasPendingUpdate(window_));
  const Rect r = Pending();
  EXPECT_EQ(r.top, 55 - 16);
  EXPECT_EQ(r.left, 55 - 16);
  EXPECT_EQ(r.bottom, 135 + 16);
  EXPECT_EQ(r.right, 125 + 16);
}

TEST_F(LayoutUpdatesTest, ObjectsOfALayoutRedrawThroughItsScreen) {
  Layout layout;
  TestFrame frame(&layout);
  frame.SetRect(Rect{10, 10, 20, 30});
  // Without a screen nothing happens and the clip is empty.
  InvalidateObjectRect(frame);
  EXPECT_FALSE(shell::WindowHasPendingUpdate(window_));
  // Starts non-empty, so the zero width must come from the call.
  VRect clip(1, 1, 5, 5);
  ClipRectToLayout(frame, &clip);
  EXPECT_EQ(clip.GetWidth(), 0);

  LayoutScreen screen;
  screen.window = window_;
  screen.zoom = 2.0;
  screen.origin = Point{5, 5};
  screen.visible = VRect(0, 0, 50, 40);
  layout.screen = &screen;
  // Left and top are 10 * 2 + 5 = 25. The right side, 30 * 2 + 5 = 65, is cut at 50, and the
  // bottom, 20 * 2 + 5 = 45, at 40.
  ClipRectToLayout(frame, &clip);
  EXPECT_EQ(clip.GetLeft(), 25);
  EXPECT_EQ(clip.GetTop(), 25);
  EXPECT_EQ(clip.GetWidth(), 25) << "cut at the visible area's right edge";
  EXPECT_EQ(clip.GetHeight(), 15) << "cut at the visible area's bottom";
  InvalidateObjectRect(frame);
  EXPECT_TRUE(shell::WindowHasPendingUpdate(window_));
  // Locals are destroyed in reverse order, so the screen goes before the frame and the layout;
  // clearing the pointer keeps them from holding a dangling one.
  layout.screen = nullptr;
}

TEST(LayoutToWindowPointTest, TheZoomRoundsAwayFromZeroByAHundredth) {
  LayoutScreen screen;
  screen.zoom = 0.333;
  // Origin, scroll and margin use different decimal places, so an offset left out or taken from
  // the wrong axis changes the sum.
  screen.origin = Point{1, 2};
  screen.scroll = Point{10, 20};
  screen.margin = Point{100, 200};
  Point out;
  // Point lists v first. For h, -30 * 0.333 = -9.99 moves by -0.01 to -10, where plain truncation
  // would give -9.
  LayoutToWindowPoint(&out, screen, Point{30, -30});
  EXPECT_EQ(out.v, 10 + 1 + 10 + 100) << "9.99 + 0.01 truncates to 10";
  EXPECT_EQ(out.h, -10 + 2 + 20 + 200);
}

}  // namespace
}  // namespace forms::frame_test

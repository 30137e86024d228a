/*
 * Checks the rotation at two levels. RotateBits is fed sources whose pixels carry their own
 * position, so a result can be traced back to the column and row it came from. Rotated text is
 * drawn through VPainter and compared with a golden image, or, when its offscreen cannot be made,
 * looked up in the port's drawing log.
 */
#include "framework/ui/views/PainterRotation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/ui/views/VPainter.h"
#include "framework/ui/views/ViewsTestFixture.h"
#include "platform/Memory.h"
#include "platform/draw/GoldenImages.h"

namespace {

using views::test::ViewsTest;

// A 32-bit source whose every pixel is its own number (row * 100 + column
// + 1), so any misplaced pixel shows.
struct NumberedPixels {
  // Each row has 8 spare bytes, so code that took rows to be packed would read the wrong pixels.
  // Numbers are unique up to 100 columns and never 0, which keeps them apart from a zero fill.
  NumberedPixels(SInt32 w, SInt32 h) : width(w), height(h), rowBytes(w * 4 + 8) {
    bytes.assign(size_t(rowBytes) * size_t(h), 0);
    for (SInt32 r = 0; r < h; ++r)
      for (SInt32 c = 0; c < w; ++c) Set(c, r, UInt32(r * 100 + c + 1));
  }
  void Set(SInt32 c, SInt32 r, UInt32 v) {
    std::memcpy(&bytes[size_t(r * rowBytes + c * 4)], &v, 4);
  }
  SInt32 width, height, rowBytes;
  std::vector<UInt8> bytes;
};

// Owns the block that RotateBits answers and disposes of it at the end of the scope. It is handed
// around by pointer, because a copy would dispose of the same block twice.
struct Rotated {
  Ptr buffer = nullptr;
  SInt32 left = 0, top = 0, columns = 0, rows = 0, rowBytes = 0;
  UInt32 At(SInt32 c, SInt32 r) const {
    UInt32 v;
    std::memcpy(&v, buffer + r * rowBytes + c * 4, 4);
    return v;
  }
  ~Rotated() {
    if (buffer) DisposePtr(buffer);
  }
};

void Rotate(const NumberedPixels& source, float angle, Rotated* out, UInt8 fill = 0) {
  out->buffer =
      RotateBits(angle, source.bytes.data(), source.rowBytes, 0, 0, source.width, source.height,
                 &out->left, &out->top, &out->columns, &out->rows, 32, 16, fill);
  // Rows are padded to 16 bytes, matching the alignment passed above: 10 columns take 40 bytes and
  // are stored in 48.
  out->rowBytes = (out->columns * 4 + 15) / 16 * 16;
}

UInt32 Number(SInt32 column, SInt32 row) { return UInt32(row * 100 + column + 1); }

// A 40 x 10 source makes swapped sides visible, and three corners are enough to tell a turn from a
// mirror image. 450 and -270 must act as 90, and 90.005 lies within the tolerance that counts as
// exact.
TEST(RotateBitsTest, ExactAnglesCopyEveryPixelToItsPlace) {
  const NumberedPixels source(40, 10);
  struct Case {
    float angle;
    SInt32 columns, rows;
    // Output (0, 0), (columns - 1, 0) and (0, rows - 1) come from these.
    SInt32 c00, r00, c10, r10, c01, r01;
  } cases[] = {
      {90, 10, 40, 39, 0, 39, 9, 0, 0},  // the rightmost column becomes the top row
      {450, 10, 40, 39, 0, 39, 9, 0, 0},
      {90.005f, 10, 40, 39, 0, 39, 9, 0, 0},
      {-270, 10, 40, 39, 0, 39, 9, 0, 0},
      {180, 40, 10, 39, 9, 0, 9, 39, 0},  // rows and pixels within rows reversed
      {270, 10, 40, 0, 9, 0, 0, 39, 9},
  };
  for (const Case& c : cases) {
    Rotated out;
    Rotate(source, c.angle, &out);
    ASSERT_NE(out.buffer, nullptr) << c.angle;
    EXPECT_EQ(out.columns, c.columns) << c.angle;
    EXPECT_EQ(out.rows, c.rows) << c.angle;
    EXPECT_EQ(out.At(0, 0), Number(c.c00, c.r00)) << c.angle;
    EXPECT_EQ(out.At(out.columns - 1, 0), Number(c.c10, c.r10)) << c.angle;
    EXPECT_EQ(out.At(0, out.rows - 1), Number(c.c01, c.r01)) << c.angle;
  }
}

// At 45 degrees the half diagonal of 14.14 rounds to 14, so the result is 28 pixels each way and
// its four corners have no source pixel.
TEST(RotateBitsTest, OtherAnglesSampleAndLeaveTheCornersAtTheFill) {
  const NumberedPixels source(20, 20);
  Rotated at45;
  Rotate(source, 45, &at45, 0x5A);
  ASSERT_NE(at45.buffer, nullptr);
  EXPECT_EQ(at45.columns, 28);
  EXPECT_EQ(at45.rows, 28);
  const UInt32 fill = 0x5A5A5A5A;
  EXPECT_EQ(at45.At(0, 0), fill);
  EXPECT_EQ(at45.At(27, 0), fill);
  EXPECT_EQ(at45.At(0, 27), fill);
  EXPECT_EQ(at45.At(27, 27), fill);
  // Centred exactly: the middle comes from the middle.
  const UInt32 middle = at45.At(14, 14);
  EXPECT_TRUE(middle == Number(10, 10) || middle == Number(9, 10) || middle == Number(10, 9) ||
              middle == Number(9, 9))
      << middle;

  // -30 is 330.
  Rotated minus30, at330;
  Rotate(source, -30, &minus30);
  Rotate(source, 330, &at330);
  ASSERT_NE(minus30.buffer, nullptr);
  ASSERT_EQ(minus30.rows, at330.rows);
  // Whole rows are compared, padding included; this works because the rotation clears its block
  // first.
  EXPECT_EQ(std::memcmp(minus30.buffer, at330.buffer, size_t(minus30.rows * minus30.rowBytes)), 0);
  // 0 takes the sampling path and gives the source back.
  Rotated at0;
  Rotate(source, 0, &at0);
  // Sampling at 0 degrees lands on whole indices: column 0 is -9.5 from the centre, and -9.5 + 10
  // - 0.5 is 0 again.
  ASSERT_EQ(at0.columns, 20);
  for (SInt32 r = 0; r < 20; ++r)
    for (SInt32 c = 0; c < 20; ++c) ASSERT_EQ(at0.At(c, r), Number(c, r)) << c << "," << r;
}

TEST(RotateBitsTest, NoMemoryAndOtherDepthsGiveNothing) {
  const NumberedPixels source(8, 8);
  SInt32 l, t, w, h;
  // Refuses the block for the rotated pixels, so the null comes from memory, not from the
  // arguments.
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(
      RotateBits(90, source.bytes.data(), source.rowBytes, 0, 0, 8, 8, &l, &t, &w, &h, 32, 16, 0),
      nullptr);
  platform::sim::FailAllocationAfter(0);
  // A depth of 8 is turned away before any block is asked for, so this null does not depend on
  // memory.
  EXPECT_EQ(
      RotateBits(90, source.bytes.data(), source.rowBytes, 0, 0, 8, 8, &l, &t, &w, &h, 8, 16, 0),
      nullptr);
}

class RotatedTextTest : public ViewsTest {};

// The four turns share one world and one golden image. Drawing turned text must not advance the
// text position, so each case reads back exactly what it set.
TEST_F(RotatedTextTest, TurnedTextMatchesTheGoldenAndLeavesThePositionAlone) {
  GWorldPtr world = MakeWorld(64, 64);
  VPainter painter(world, true);
  painter.SetTextColorRGB(Packed(0x0000FF));
  struct Case {
    float angle;
    double x, y;
  } cases[] = {{90, 12, 56}, {45, 26, 50}, {180, 60, 14}, {270, 52, 20}};
  for (const Case& c : cases) {
    painter.SetTextAngle(c.angle);
    painter.SetTextPosition(c.x, c.y);
    painter.DrawText("Q7ab", 4, VPainter::kMacRomanChars, 1.0);
    double x, y;
    painter.GetTextPosition(&x, &y);
    EXPECT_EQ(x, c.x) << c.angle;
    EXPECT_EQ(y, c.y) << c.angle;
  }
  // The world stays for the next rotated text; the framework's end takes it.
  EXPECT_NE(FrameworkOffscreenWorld(), nullptr);
  platform::draw::test::ExpectPortMatchesGolden(world, "painter-rotated-text",
                                                views::test::kViewsGoldenFolder);
}

// When BeginRotatedText answers false the text still has to appear, once and horizontally, instead
// of being lost.
TEST_F(RotatedTextTest, WithoutItsOffscreenTheTextIsDrawnUnrotatedAtItsPosition) {
  GWorldPtr world = MakeWorld(64, 64);
  VPainter painter(world, true);
  painter.SetTextAngle(90);
  painter.PushOrigin(4, 4);
  painter.SetTextPosition(10, 30);
  painter.PrepareText();
  platform::sim::ClearPortDrawLog(world);
  // The budget equals what is in use now, so any further block is refused, temporary memory
  // included.
  platform::sim::SetMemoryBudget(platform::sim::LiveBlockBytes());
  painter.DrawText("bb", 2, VPainter::kMacRomanChars, 1.0);
  platform::sim::SetMemoryBudget(-1);
  EXPECT_EQ(FrameworkOffscreenWorld(), nullptr);
  std::vector<platform::sim::DrawOperation> texts;
  for (const auto& op : platform::sim::PortDrawLog(world))
    if (op.kind == platform::sim::DrawKind::kText) texts.push_back(op);
  // Exactly one text operation: the fallback neither drops the text nor draws it twice.
  ASSERT_EQ(texts.size(), 1u);
  // The pushed origin adds to the text position: 4 + 10 is 14 across and 4 + 30 is 34 down.
  EXPECT_EQ(texts[0].pen.pnLoc.h, 14);
  EXPECT_EQ(texts[0].pen.pnLoc.v, 34);
}

}  // namespace

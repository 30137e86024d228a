// Offscreen images: sizes and refusals, memory paths, copies, drawing into
// and out of them, the white-margin trim and the pixel-by-pixel rotation
// (goldens of a 40 x 10 image in chart/editor/testdata/golden).
#include "chart/editor/ChartOffscreenImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "chart/base/ChartCoordinates.h"
#include "chart/base/ChartGlobals.h"
#include "platform/Memory.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/QuickDraw.h"

namespace {

constexpr const char* kEditorGoldens = "chart/editor/testdata/golden";

// Fixture with its own globals and chart area for each test. gChartGlobals points at globals_ for
// as long as the test runs, and handles_ is the live-handle baseline that the tests compare with
// at their end to show that nothing leaked.
class OffscreenImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::sim::ResetMemoryHooks();
    globals_ = std::make_unique<ChartGlobals>();
    globals_->colorQD = 1;
    globals_->displayDepth = 1;
    // The global pointer has to be set before RebuildOffscreenPort, which stores the port and the
    // display depth in the globals.
    gChartGlobals = globals_.get();
    RebuildOffscreenPort();
    area_ = std::make_unique<ChartArea>();
    ChartInitCoordinates(area_.get());
    // Counted last, so that handles made by the set-up itself belong to the baseline and are not
    // taken for leaks.
    handles_ = platform::sim::LiveHandleCount();
  }
  void TearDown() override {
    // The port is reached through the globals, so it goes before the pointer is cleared and the
    // record dies with the fixture.
    if (globals_->offscreenPort) DisposeGWorld(globals_->offscreenPort);
    gChartGlobals = nullptr;
    platform::sim::ResetMemoryHooks();
    platform::sim::ResetPorts();
  }
  ChartArea* area() { return area_.get(); }
  // Reads one pixel of a 1-bit image. x and y count from the top left pixel, not in imageBounds
  // coordinates; x = 9 is bit 6 of the row's second byte.
  static bool Bit(const ChartOffscreenImage& image, int x, int y) {
    const auto* row = reinterpret_cast<const UInt8*>(*image.pixels) + y * image.rowBytes;
    return (row[x / 8] >> (7 - x % 8)) & 1;
  }
  // Blackens one pixel of a 1-bit image; x = 10 sets 0x20 in the second byte. It only ORs, so it
  // cannot whiten a pixel, and it does not check its coordinates against the bounds.
  static void SetBit(ChartOffscreenImage* image, int x, int y) {
    auto* row = reinterpret_cast<UInt8*>(*image->pixels) + y * image->rowBytes;
    row[x / 8] = UInt8(row[x / 8] | (0x80 >> (x % 8)));
  }
  // A 40 x 10 1-bit image: a 10 x 10 block at the left, a line along the
  // top and one pixel at the bottom right, so every turn shows its sense.
  ChartOffscreenImage Marker() {
    // The pattern has 131 black pixels: 100 in the block, 30 more along the top and the one in the
    // corner. It relies on the new image being cleared, and the caller has to dispose of it.
    // EXPECT is used because a gtest ASSERT cannot stand in a function that returns a value.
    ChartOffscreenImage image;
    EXPECT_EQ(NewOffscreenImage(area(), false, 1, Rect{0, 0, 10, 40}, &image), noErr);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) SetBit(&image, x, y);
    for (int x = 0; x < 40; ++x) SetBit(&image, x, 0);
    SetBit(&image, 39, 9);
    return image;
  }
  // Takes the size from the difference of the bounds' edges, so it also counts turned images whose
  // bounds need not start at 0, 0.
  int BlackCount(const ChartOffscreenImage& image) {
    int n = 0;
    const Rect& b = image.imageBounds;
    for (int y = 0; y < b.bottom - b.top; ++y)
      for (int x = 0; x < b.right - b.left; ++x) n += Bit(image, x, y);
    return n;
  }
  std::unique_ptr<ChartGlobals> globals_;
  std::unique_ptr<ChartArea> area_;
  SInt32 handles_ = 0;
};

// Row sizes round up to whole 16-bit words: 100 one-bit pixels need 7 words, 14 bytes, and 17 need
// 2 words, 4 bytes. A width of 0 still gets one word. The limit is met from both sides: 2047
// pixels of 32 bits make 8188 bytes and pass, 2048 make 8192 and are refused, as are 8191 bytes,
// which would round up to 8192.
TEST_F(OffscreenImageTest, RowsAreWholeWordsAndTooWideARowIsRefused) {
  struct Case {
    SInt16 depth;
    SInt16 width;
    OSErr error;
    SInt16 rowBytes;
  } cases[] = {
      {1, 100, noErr, 14},    {8, 100, noErr, 100}, {32, 2048, 25, 0},
      {8, 8190, noErr, 8190}, {8, 8191, 25, 0},     {1, 0, noErr, 2},
      {1, 16, noErr, 2},      {1, 17, noErr, 4},    {32, 2047, noErr, 8188},
  };
  for (const Case& c : cases) {
    ChartOffscreenImage image;
    // A mark that must come through the allocation, since the allocator fills in the other fields
    // but not this one.
    image.spare = 7;
    const OSErr err = NewOffscreenImage(area(), false, c.depth, Rect{0, 0, 2, c.width}, &image);
    EXPECT_EQ(err, c.error) << c.depth << " x " << c.width;
    if (err != noErr) {
      EXPECT_EQ(image.pixels, nullptr);
      EXPECT_EQ(platform::sim::LiveHandleCount(), handles_) << "nothing allocated";
      continue;
    }
    EXPECT_EQ(image.rowBytes, c.rowBytes) << c.depth << " x " << c.width;
    // Each case is two rows high, so the block is twice the row size.
    EXPECT_EQ(image.byteSize, c.rowBytes * 2);
    EXPECT_EQ(image.pixelDepth, c.depth);
    EXPECT_EQ(image.spare, 7) << "the allocator leaves the spare byte";
    DisposeOffscreenImage(area(), &image);
    EXPECT_EQ(image.pixels, nullptr);
  }
  EXPECT_EQ(platform::sim::LiveHandleCount(), handles_);
}

// The temp column tells which memory the pixels came from. Temporary memory needs both the
// caller's wish and the globals' permission. In the fourth case the first allocation is refused
// and the second, from ordinary memory, succeeds, so the error is noErr and temp is 0; in the last
// there is no second attempt and the error comes back.
TEST_F(OffscreenImageTest, TemporaryMemoryIsTakenWhenPreferredAndAllowedWithAFallback) {
  struct Case {
    bool prefer;
    UInt8 allowed;
    SInt32 failAfter;  // 0: no failure
    OSErr error;
    UInt8 temp;
  } cases[] = {
      {true, 1, 0, noErr, 1},       {true, 0, 0, noErr, 0}, {false, 1, 0, noErr, 0},
      {true, 1, 1, noErr, 0},  // temporary memory refused: ordinary memory
      {false, 0, 1, memFullErr, 0},
  };
  for (const Case& c : cases) {
    platform::sim::ResetMemoryHooks();
    globals_->useTempMemory = c.allowed;
    if (c.failAfter) platform::sim::FailAllocationAfter(c.failAfter);
    ChartOffscreenImage image;
    const OSErr err = NewOffscreenImage(area(), c.prefer, 1, Rect{0, 0, 8, 8}, &image);
    // The hooks are reset before the checks, so that a failure still pending cannot hit an
    // allocation outside the call under test.
    platform::sim::ResetMemoryHooks();
    EXPECT_EQ(err, c.error);
    EXPECT_EQ(image.tempMemory, c.temp);
    if (err == noErr) {
      LockOffscreenImage(area(), &image);
      EXPECT_TRUE(IsHandleLocked(image.pixels));
      UnlockOffscreenImage(area(), &image);
      EXPECT_FALSE(IsHandleLocked(image.pixels));
    } else {
      EXPECT_EQ(image.pixels, nullptr) << "the record is untouched";
    }
    // Runs for the refused case too, where the record has no pixels; disposing of an empty image
    // must leave the handle count alone.
    DisposeOffscreenImage(area(), &image);
    EXPECT_EQ(platform::sim::LiveHandleCount(), handles_);
  }
}

// Covers the three outcomes of a duplicate: its own pixels with equal contents, an empty copy
// after a refused allocation, and an empty source, which is no error.
TEST_F(OffscreenImageTest, ADuplicateOwnsItsPixelsAndAFailedOneIsEmpty) {
  ChartOffscreenImage source = Marker();
  ChartOffscreenImage copy;
  ASSERT_EQ(DuplicateOffscreenImage(area(), source, &copy), noErr);
  ASSERT_NE(copy.pixels, source.pixels);
  EXPECT_EQ(std::memcmp(*copy.pixels, *source.pixels, size_t(source.byteSize)), 0);
  EXPECT_EQ(copy.rowBytes, source.rowBytes);
  DisposeOffscreenImage(area(), &copy);

  platform::sim::FailAllocationAfter(1);
  EXPECT_NE(DuplicateOffscreenImage(area(), source, &copy), noErr);
  platform::sim::ResetMemoryHooks();
  // The copy starts as a plain copy of the source's record. If the source's handle stayed in it
  // after a failure, disposing of both would free the same pixels twice.
  EXPECT_EQ(copy.pixels, nullptr);
  EXPECT_TRUE(Bit(source, 0, 0)) << "the source unchanged";

  ChartOffscreenImage empty;
  EXPECT_EQ(DuplicateOffscreenImage(area(), empty, &copy), noErr);
  EXPECT_EQ(copy.pixels, nullptr);
  DisposeOffscreenImage(area(), &source);
  EXPECT_EQ(platform::sim::LiveHandleCount(), handles_);
}

TEST_F(OffscreenImageTest, TrimmingMovesEachEdgeByItsWhiteMargin) {
  ChartOffscreenImage image;
  ASSERT_EQ(NewOffscreenImage(area(), false, 1, Rect{0, 0, 20, 40}, &image), noErr);
  BitMap bits;
  // The view refers to the image's own pixels, so the bits set further down are seen through it by
  // the second trim.
  OffscreenImageBitMap(area(), image, &bits);
  Rect untouched{100, 100, 200, 200};
  TrimRectToBits(&untouched, bits);
  EXPECT_EQ(untouched.left, 100) << "no black pixel: the rectangle stays";
  EXPECT_EQ(untouched.bottom, 200);
  for (int y = 5; y <= 6; ++y)
    for (int x = 10; x <= 19; ++x) SetBit(&image, x, y);
  // The block covers columns 10 to 19 and rows 5 to 6 of a 40 x 20 image, which leaves margins of
  // 10 left, 20 right, 5 above and 13 below. They are taken off as plain pixels, whatever the size
  // of the rectangle: 200 - 20 = 180 and 200 - 13 = 187.
  Rect r{100, 100, 200, 200};
  TrimRectToBits(&r, bits);
  EXPECT_EQ(r.left, 110);
  EXPECT_EQ(r.right, 180);
  EXPECT_EQ(r.top, 105);
  EXPECT_EQ(r.bottom, 187);
  DisposeOffscreenImage(area(), &image);
}

// The object is 40 x 20. At 30 degrees the width is 40 cos 30 + 20 sin 30 = 44.6 and the height 40
// sin 30 + 20 cos 30 = 37.3, so 45 and 37 are expected; the tolerance of one pixel leaves room for
// rounding.
TEST_F(OffscreenImageTest, TurnedBoundsFollowTheAngle) {
  struct Case {
    SInt16 angle;
    SInt16 width, height;  // of the turned bounds
  } cases[] = {{0, 40, 20},   {90, 20, 40},  {180, 40, 20}, {270, 20, 40},
               {360, 40, 20}, {-90, 20, 40}, {30, 45, 37}};
  for (const Case& c : cases) {
    ChartRotationGeometry steps;
    RotationSteps(c.angle, 40, 20, &steps);
    EXPECT_NEAR(steps.bounds.right - steps.bounds.left, c.width, 1) << c.angle;
    EXPECT_NEAR(steps.bounds.bottom - steps.bounds.top, c.height, 1) << c.angle;
  }
  // Without a turn the bounds are centred on 0, 0, so left and top are minus half the size.
  // 0x10000 is 1.0 in Fixed; the column step is negative, a sign that code using these steps has
  // to allow for.
  ChartRotationGeometry flat;
  RotationSteps(0, 40, 20, &flat);
  EXPECT_EQ(flat.bounds.left, -20);
  EXPECT_EQ(flat.bounds.top, -10);
  EXPECT_EQ(flat.rowX, 0x10000);
  EXPECT_EQ(flat.rowY, 0);
  EXPECT_EQ(flat.columnY, -0x10000);
}

// At 90 degrees the top right pixel (39, 0) lands at (0, 0) and the top left one at (0, 39), which
// is a counter-clockwise turn as seen on the screen.
TEST_F(OffscreenImageTest, QuarterTurnsMoveEveryPixelExactly) {
  ChartOffscreenImage source = Marker();
  const Rect r = source.imageBounds;
  struct Case {
    SInt16 angle;
    // Where source pixel (x, y) of the 40 x 10 image lands (counter-clockwise,
    // y down on the screen).
    int (*tx)(int x, int y);
    int (*ty)(int x, int y);
  } cases[] = {
      {0, [](int x, int) { return x; }, [](int, int y) { return y; }},
      {90, [](int, int y) { return y; }, [](int x, int) { return 39 - x; }},
      {180, [](int x, int) { return 39 - x; }, [](int, int y) { return 9 - y; }},
      {270, [](int, int y) { return 9 - y; }, [](int x, int) { return x; }},
  };
  for (const Case& c : cases) {
    ChartOffscreenImage turned;
    RotateOffscreenImage(area(), c.angle, r, r, &source, &turned);
    ASSERT_NE(turned.pixels, nullptr) << c.angle;
    // The loop below looks only at pixels that are black in the source. Equal counts add the other
    // half: no pixel is black in the result without a source pixel that maps there.
    EXPECT_EQ(BlackCount(turned), BlackCount(source)) << c.angle;
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 40; ++x)
        if (Bit(source, x, y)) {
          ASSERT_TRUE(Bit(turned, c.tx(x, y), c.ty(x, y))) << c.angle;
        }
    DisposeOffscreenImage(area(), &turned);
  }
  DisposeOffscreenImage(area(), &source);
  EXPECT_EQ(platform::sim::LiveHandleCount(), handles_);
}

// Adds a slanted turn, which has no exact pixel mapping to test against, and takes each result
// through DrawOffscreenImage into a 32-bit world.
TEST_F(OffscreenImageTest, TurnsDrawAsTheirGoldens) {
  ChartOffscreenImage source = Marker();
  const Rect r = source.imageBounds;
  struct Case {
    SInt16 angle;
    const char* golden;
  } cases[] = {{0, "chart-turn-0"},
               {90, "chart-turn-90"},
               {180, "chart-turn-180"},
               {270, "chart-turn-270"},
               {30, "chart-turn-30"}};
  for (const Case& c : cases) {
    ChartOffscreenImage turned;
    RotateOffscreenImage(area(), c.angle, r, r, &source, &turned);
    ASSERT_NE(turned.pixels, nullptr) << c.angle;
    GWorldPtr world = nullptr;
    const Rect canvas{0, 0, 48, 48};
    ASSERT_EQ(NewGWorld(&world, 32, &canvas, nullptr, nullptr, 0), noErr);
    SetGWorld(world, nullptr);
    EraseRect(&canvas);
    const Rect& b = turned.imageBounds;
    const SInt16 w = SInt16(b.right - b.left), h = SInt16(b.bottom - b.top);
    // Centres the image on the 48 x 48 canvas at its own size, so nothing is scaled. The unturned
    // 40 x 10 image goes to left 4, top 19, right 44, bottom 29.
    const Rect target{SInt16(24 - h / 2), SInt16(24 - w / 2), SInt16(24 - h / 2 + h),
                      SInt16(24 - w / 2 + w)};
    DrawOffscreenImage(area(), &turned, b, target, srcCopy, nullptr);
    platform::draw::test::ExpectPortMatchesGolden(world, c.golden, kEditorGoldens);
    DisposeGWorld(world);
    DisposeOffscreenImage(area(), &turned);
  }
  DisposeOffscreenImage(area(), &source);
}

// A half turn of an 8 x 4 image sends (x, y) to (7 - x, 3 - y). At 4 bits two pixels share a byte,
// so the turn also has to swap the halves: 0x5A at the start comes back as 0xA5 at the end.
TEST_F(OffscreenImageTest, DeepPixelsKeepTheirValuesThroughATurn) {
  // 4-bit: every non-white value survives; 32-bit: values are copied.
  for (SInt16 depth : {SInt16(4), SInt16(32)}) {
    ChartOffscreenImage source;
    ASSERT_EQ(NewOffscreenImage(area(), false, depth, Rect{0, 0, 4, 8}, &source), noErr);
    auto* base = reinterpret_cast<UInt8*>(*source.pixels);
    if (depth == 4) {
      base[0] = 0x5A;                        // pixels 0 and 1 of row 0: 5 and 10
      base[source.rowBytes * 3 + 3] = 0x0F;  // pixel 7 of row 3: 15
    } else {
      // All ones is white in direct colour, so the two marked pixels stand alone on a white
      // ground.
      std::memset(base, 0xFF, size_t(source.byteSize));
      const UInt32 marks[] = {0x00112233, 0x00445566};
      std::memcpy(base, &marks[0], 4);
      // Pixel 7 of row 3, the last one: 7 x 4 = 28 bytes into the row.
      std::memcpy(base + source.rowBytes * 3 + 28, &marks[1], 4);
    }
    const Rect r = source.imageBounds;
    ChartOffscreenImage turned;
    RotateOffscreenImage(area(), 180, r, r, &source, &turned);
    ASSERT_NE(turned.pixels, nullptr);
    const auto* out = reinterpret_cast<const UInt8*>(*turned.pixels);
    if (depth == 4) {
      // (0,0)->(7,3), (1,0)->(6,3), (7,3)->(0,0)
      EXPECT_EQ(out[turned.rowBytes * 3 + 3], 0xA5);
      EXPECT_EQ(out[0] >> 4, 0xF);
    } else {
      // Written and read back with memcpy as whole values, so the check does not depend on the
      // host's byte order.
      UInt32 v = 0;
      std::memcpy(&v, out + turned.rowBytes * 3 + 28, 4);
      EXPECT_EQ(v, 0x00112233u);
      std::memcpy(&v, out, 4);
      EXPECT_EQ(v, 0x00445566u);
    }
    DisposeOffscreenImage(area(), &turned);
    DisposeOffscreenImage(area(), &source);
  }
  EXPECT_EQ(platform::sim::LiveHandleCount(), handles_);
}

// Moves the refused allocation one further on each round, so that each failure path of the turn is
// taken before the round that succeeds.
TEST_F(OffscreenImageTest, ATurnWithoutMemoryMakesNothingAndKeepsNothing) {
  ChartOffscreenImage source = Marker();
  const Rect r = source.imageBounds;
  const Rect wider{0, 0, 20, 80};  // a scaled working copy first
  // Every allocation of the turn refused in turn, until one succeeds: with
  // the object's own size (the result first) and with a working copy.
  for (const Rect& object : {r, wider}) {
    SInt32 failures = 0;
    for (SInt32 n = 1; n < 64; ++n) {
      platform::sim::FailAllocationAfter(n);
      ChartOffscreenImage turned;
      // If the turn returned early without setting the result, this stale handle would look like
      // success below and the source would be freed.
      turned.pixels = source.pixels;  // overwritten: the result is always set
      RotateOffscreenImage(area(), 30, r, object, &source, &turned);
      platform::sim::ResetMemoryHooks();
      if (turned.pixels) {
        DisposeOffscreenImage(area(), &turned);
        break;
      }
      ++failures;
      // The source accounts for the one handle above the baseline; a working copy or a half-made
      // result left behind would raise the count.
      EXPECT_EQ(platform::sim::LiveHandleCount(), handles_ + 1) << "only the source lives: " << n;
    }
    // Without at least one failure the hook would not have reached the turn's allocations and the
    // loop would have proved nothing.
    EXPECT_GE(failures, 1);
  }
  DisposeOffscreenImage(area(), &source);
}

// Rect lists top, left, bottom, right, and right and bottom are exclusive: the block blackens
// columns 3 to 8 and rows 2 to 5. The pixel checks in the next test depend on these numbers.
void PaintBlock(ChartArea*, void*) {
  const Rect whole{0, 0, 8, 16};
  EraseRect(&whole);
  const Rect block{2, 3, 6, 9};
  PaintRect(&block);
}

TEST_F(OffscreenImageTest, DrawingGoesIntoImagesOfOneBitOrTheScreensDepth) {
  struct Case {
    SInt16 screenDepth;
    SInt16 imageDepth;
    bool drawn;
  } cases[] = {{1, 1, true}, {32, 1, true}, {32, 32, true}, {32, 8, false}};
  for (const Case& c : cases) {
    // Overrides the depth found by RebuildOffscreenPort, so the screen's depth can be chosen for
    // each case.
    globals_->displayDepth = c.screenDepth;
    ChartOffscreenImage image;
    ASSERT_EQ(NewOffscreenImage(area(), false, c.imageDepth, Rect{0, 0, 8, 16}, &image), noErr);
    // The caller's port, whose pen and text state the drawing takes.
    GWorldPtr caller = nullptr;
    // Smaller than the painted block on purpose: were the caller's port bounds carried into the
    // drawing, pixels such as (8, 5) would be missing.
    const Rect small{0, 0, 4, 4};
    ASSERT_EQ(NewGWorld(&caller, 32, &small, nullptr, nullptr, 0), noErr);
    SetGWorld(caller, nullptr);
    CGrafPtr before = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&before, &device);
    DrawIntoOffscreenImage(area(), &image, nullptr, PaintBlock);
    CGrafPtr after = nullptr;
    GetGWorld(&after, &device);
    EXPECT_EQ(after, before) << "the caller's port is current again";
    // Drawn: the block's pixels differ from the erased corner's.
    const auto* base = reinterpret_cast<const UInt8*>(*image.pixels);
    const int bytes = c.imageDepth / 8;
    // For deeper images the erased pixel (0, 0) is compared with the painted pixel (3, 2). In the
    // 8-bit case neither is drawn, so both still have their cleared value and compare equal.
    const bool drawn =
        c.imageDepth == 1 ? Bit(image, 3, 2) && !Bit(image, 0, 0)
                          : std::memcmp(base, base + 2 * image.rowBytes + 3 * bytes, size_t(bytes));
    EXPECT_EQ(drawn, c.drawn) << c.screenDepth << "/" << c.imageDepth;
    // The last black pixel of the block and its first white neighbours to the right and below,
    // which shows that neither edge is off by one.
    if (c.imageDepth == 1) {
      EXPECT_TRUE(Bit(image, 3, 2));
      EXPECT_TRUE(Bit(image, 8, 5));
      EXPECT_FALSE(Bit(image, 9, 5));
      EXPECT_FALSE(Bit(image, 3, 6));
    }
    DisposeOffscreenImage(area(), &image);
    DisposeGWorld(caller);
  }
}

TEST_F(OffscreenImageTest, CopiesScaleBetweenImagesOfOneDepthOnly) {
  ChartOffscreenImage source = Marker();
  ChartOffscreenImage twice, deep;
  ASSERT_EQ(NewOffscreenImage(area(), false, 1, Rect{0, 0, 20, 80}, &twice), noErr);
  ASSERT_EQ(NewOffscreenImage(area(), false, 8, Rect{0, 0, 10, 40}, &deep), noErr);
  CopyOffscreenImage(area(), &source, &twice, source.imageBounds, twice.imageBounds, srcCopy,
                     nullptr);
  // Each source pixel becomes a 2 x 2 square, so 131 black pixels become 524, and the corner pixel
  // (39, 9) fills columns 78 to 79 and rows 18 to 19.
  EXPECT_EQ(BlackCount(twice), 4 * BlackCount(source));
  EXPECT_TRUE(Bit(twice, 79, 19));
  EXPECT_TRUE(Bit(twice, 78, 18));
  CopyOffscreenImage(area(), &source, &deep, source.imageBounds, deep.imageBounds, srcCopy,
                     nullptr);
  const auto* d = reinterpret_cast<const UInt8*>(*deep.pixels);
  bool any = false;
  // A new image is cleared to zero bytes, so one non-zero byte would mean that something was
  // copied.
  for (SInt32 i = 0; i < deep.byteSize; ++i) any = any || d[i] != 0;
  EXPECT_FALSE(any) << "another depth: nothing copied";
  DisposeOffscreenImage(area(), &deep);
  DisposeOffscreenImage(area(), &twice);
  DisposeOffscreenImage(area(), &source);
  EXPECT_EQ(platform::sim::LiveHandleCount(), handles_);
}

}  // namespace

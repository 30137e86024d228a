/*
 * Draws into a 100 x 100 world that stands for a window's port and reads single pixels back, to
 * pin down when buffered drawing reaches the port and where picture tiles land. One fixture makes
 * that world current with buffering on; a second builds on it with a two-colour tile, a blue
 * ground and a narrowed clip. Since the copy happens at the outermost end, checks before and after
 * an end tell buffered from direct drawing. The buffering state is program-wide, so teardown
 * resets it before the world goes. The last test covers the cached bitmaps' hook to the running
 * process's dialog flags.
 */
#include "shell/OffscreenDrawing.h"

#include <gtest/gtest.h>

#include "framework/system/CachedBitmaps.h"
#include "platform/Memory.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/Regions.h"
#include "shell/ShellTestSupport.h"

namespace shell {
namespace {

// The colour of a pixel of the port, leaving the current port as it was.
RGBColor PortPixel(CGrafPtr port, SInt16 h, SInt16 v) {
  // GetCPixel reads the current port, so the port is made current for the read and the saved world
  // put back. Without that, a check between a begin and its end would leave the target current,
  // and later drawing would miss the buffer.
  CGrafPtr saved = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&saved, &device);
  SetGWorld(port, nullptr);
  RGBColor c;
  GetCPixel(h, v, &c);
  SetGWorld(saved, device);
  return c;
}

// Takes the horizontal coordinate first, as GetCPixel does, while a Rect lists top and left first:
// (42, 32) lies inside the rectangle {30, 40, 35, 45}.
bool IsBlackAt(CGrafPtr port, SInt16 h, SInt16 v) {
  const RGBColor c = PortPixel(port, h, v);
  return c.red == 0 && c.green == 0 && c.blue == 0;
}

// A 100 x 100 world standing for a window's port, current, with the
// buffering mode on.
class OffscreenDrawingTest : public test::SchedulerFixture {
 protected:
  void SetUp() override {
    SchedulerFixture::SetUp();
    const Rect bounds{0, 0, 100, 100};
    ASSERT_EQ(NewGWorld(&target_, 32, &bounds, nullptr, nullptr, 0), noErr);
    // BeginOffscreenDraw takes no port and buffers for the current one, so the tests that use it
    // rely on this line.
    SetGWorld(target_, nullptr);
    SetOffscreenDrawingMode(kOffscreenModeTemporary);
  }
  void TearDown() override {
    // Reset comes before the disposal: a test that stopped between a begin and its end leaves this
    // world recorded in the state as the target port.
    ResetOffscreenDrawing();
    DisposeGWorld(target_);
    platform::sim::ResetMemoryHooks();
    SchedulerFixture::TearDown();
  }
  GWorldPtr target_ = nullptr;
};

TEST_F(OffscreenDrawingTest, ModeMinusFourIsStoredAsZero) {
  SetOffscreenDrawingMode(kOffscreenModeOff);
  // The answer is the mode stored before the call, -3 here. The next setter call answers 0 and not
  // -4, which shows what this one stored.
  EXPECT_EQ(SetOffscreenDrawingMode(kOffscreenModeKept), kOffscreenModeOff);
  EXPECT_EQ(GetOffscreenDrawingMode(), 0);
  EXPECT_EQ(SetOffscreenDrawingMode(kOffscreenModeOff), 0);
  // The mode in force follows only at the next outermost begin.
  EXPECT_EQ(GetCurrentOffscreenMode(), 0);
  const Rect r{10, 10, 20, 20};
  BeginOffscreenDrawInPort(&r, target_);
  // The begin takes over the requested mode even though, with -3, it makes no buffer.
  EXPECT_EQ(GetCurrentOffscreenMode(), kOffscreenModeOff);
  EndOffscreenDraw();
}

TEST_F(OffscreenDrawingTest, ModeOffOwnsNothingAndDrawsStraightIntoThePort) {
  SetOffscreenDrawingMode(kOffscreenModeOff);
  const Rect r{10, 10, 20, 20};
  BeginOffscreenDrawInPort(&r, target_);
  EXPECT_EQ(GetActiveOffscreen(), nullptr);
  EXPECT_EQ(OffscreenDrawing().owner, -1);
  EXPECT_EQ(OffscreenDrawing().nesting, 0);
  PaintRect(&r);
  EXPECT_TRUE(IsBlackAt(target_, 12, 12));
  // This end has no counted begin to undo, so nesting must stay 0 instead of falling to -1.
  EndOffscreenDraw();
  EXPECT_EQ(OffscreenDrawing().owner, -1);
  EXPECT_EQ(OffscreenDrawing().nesting, 0);
}

// The buffer holds the rectangle alone, in the port's own coordinates: a
// strip far from the port's origin costs the strip, and what is drawn at a
// point of it lands at that point of the port.
TEST_F(OffscreenDrawingTest, TheBufferCoversTheRectangleInThePortsCoordinates) {
  const Rect r{10, 20, 50, 80};
  BeginOffscreenDrawInPort(&r, target_);
  GWorldPtr buffer = GetActiveOffscreen();
  ASSERT_NE(buffer, nullptr);
  Rect bounds;
  GetPortBounds(buffer, &bounds);
  // The bounds equal r itself, 40 high and 60 wide, instead of starting at 0, 0. Drawing code can
  // therefore keep the port's coordinates.
  EXPECT_EQ(bounds.top, 10);
  EXPECT_EQ(bounds.left, 20);
  EXPECT_EQ(bounds.bottom, 50);
  EXPECT_EQ(bounds.right, 80);
  EXPECT_EQ(GetRealPortForOffscreen(buffer), target_);
  EXPECT_EQ(GetRealPortForOffscreen(target_), target_);
  const Rect spot{30, 40, 35, 45};
  PaintRect(&spot);
  EndOffscreenDraw();
  EXPECT_TRUE(IsBlackAt(target_, 42, 32));
  // Right and bottom are exclusive, so the spot covers columns 40 to 44 and rows 30 to 34. This
  // point lies below it and the next one to its right, both inside the copied rectangle: a copy
  // shifted two pixels down or right would blacken one of them.
  EXPECT_FALSE(IsBlackAt(target_, 42, 36));
  EXPECT_FALSE(IsBlackAt(target_, 46, 32));
}

TEST_F(OffscreenDrawingTest, NestedBeginsShareOneBufferAndTheOutermostEndCopies) {
  const Rect r{10, 10, 40, 40};
  BeginOffscreenDrawInPort(&r, target_);
  GWorldPtr buffer = GetActiveOffscreen();
  ASSERT_NE(buffer, nullptr);
  BeginOffscreenDrawInPort(&r, target_);
  EXPECT_EQ(GetActiveOffscreen(), buffer);
  // One for the begin that made the buffer and one for the nested begin that reused it.
  EXPECT_EQ(OffscreenDrawing().activeCount, 2);
  PaintRect(&r);
  EXPECT_FALSE(IsBlackAt(target_, 20, 20)) << "drawn into the buffer, not yet the port";
  // Undoes the nested begin alone: the buffer stays the same pointer and the port keeps its pixel,
  // because the copy waits for the outermost end.
  EndOffscreenDraw();
  EXPECT_EQ(GetActiveOffscreen(), buffer);
  EXPECT_FALSE(IsBlackAt(target_, 20, 20));
  EndOffscreenDraw();
  EXPECT_EQ(GetActiveOffscreen(), nullptr);
  EXPECT_TRUE(IsBlackAt(target_, 20, 20));
  EXPECT_FALSE(IsBlackAt(target_, 45, 45)) << "only the buffered rectangle is copied";
  CGrafPtr now = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&now, &device);
  EXPECT_EQ(now, target_);
  EXPECT_EQ(OffscreenDrawing().owner, -1);
}

// Begun for a port that is not current: the buffer's image goes to that
// port, and drawing returns to the world that was current.
TEST_F(OffscreenDrawingTest, TheEndReturnsToTheWorldCurrentAtTheBegin) {
  GWorldPtr other = nullptr;
  // Ends at 10, 10, where r starts, so drawing that went into this world by mistake would be cut
  // off entirely and the target would stay unpainted.
  const Rect small{0, 0, 10, 10};
  ASSERT_EQ(NewGWorld(&other, 32, &small, nullptr, nullptr, 0), noErr);
  SetGWorld(other, nullptr);
  const Rect r{10, 10, 40, 40};
  BeginOffscreenDrawInPort(&r, target_);
  PaintRect(&r);
  EndOffscreenDraw();
  CGrafPtr now = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&now, &device);
  EXPECT_EQ(now, other);
  EXPECT_TRUE(IsBlackAt(target_, 20, 20));
  DisposeGWorld(other);
}

TEST_F(OffscreenDrawingTest, CancelDiscardsTheBufferedDrawing) {
  const Rect r{10, 10, 40, 40};
  BeginOffscreenDraw(&r);
  PaintRect(&r);
  CancelOffscreenDraw();
  // The paint went into the buffer alone, so without a copy the port's pixel is unchanged. The
  // owner must still be released, or later begins of other processes would go on drawing
  // unbuffered.
  EXPECT_FALSE(IsBlackAt(target_, 20, 20));
  EXPECT_EQ(GetActiveOffscreen(), nullptr);
  EXPECT_EQ(OffscreenDrawing().owner, -1);
}

TEST_F(OffscreenDrawingTest, TheBufferTakesThePortsTextAndColours) {
  // Set before the begin, since the buffer takes these over when it is made. The values differ
  // from the zeros of a fresh port, so a buffer that took nothing over would fail the checks.
  TextFont(3);
  TextSize(14);
  TextFace(bold);
  const RGBColor red{0xFFFF, 0, 0};
  RGBForeColor(&red);
  const Rect r{0, 0, 10, 10};
  BeginOffscreenDraw(&r);
  GWorldPtr buffer = GetActiveOffscreen();
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(GetPortTextFont(buffer), 3);
  EXPECT_EQ(GetPortTextSize(buffer), 14);
  EXPECT_EQ(GetPortTextFace(buffer), bold);
  RGBColor fore;
  // Reads the current port, which between begin and end is the buffer.
  GetForeColor(&fore);
  EXPECT_EQ(fore.red, 0xFFFF);
  EXPECT_EQ(fore.green, 0);
  CancelOffscreenDraw();
}

TEST_F(OffscreenDrawingTest, ABufferThatCannotBeMadeLeavesDrawingInThePort) {
  // The simulated failure surrounds the begin alone, so that the painting and the checks after it
  // do not depend on it.
  platform::sim::FailAllocationAfter(1);
  const Rect r{10, 10, 40, 40};
  BeginOffscreenDrawInPort(&r, target_);
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(GetActiveOffscreen(), nullptr);
  EXPECT_EQ(OffscreenDrawing().owner, -1);
  EXPECT_EQ(OffscreenDrawing().nesting, 0);
  PaintRect(&r);
  EXPECT_TRUE(IsBlackAt(target_, 20, 20));
  // Callers pair each begin with an end without asking whether a buffer was made, so this one must
  // find nothing to undo and leave the owner at -1.
  EndOffscreenDraw();
  EXPECT_EQ(OffscreenDrawing().owner, -1);
}

// Process A begins and yields with the buffer owned; B begins, draws, ends;
// A then ends. B's drawing reaches the port at once and B's end leaves A's
// buffer alone.
TEST_F(OffscreenDrawingTest, AnotherProcessDrawsStraightIntoItsPortWhileOneOwnsTheBuffer) {
  // What the two processes record for the checks at the end. The stage is their handshake: 1 once
  // A has drawn into its buffer, 2 once B has ended, 3 once A has ended. The other starting values
  // fail their expectations, so a process that never ran cannot pass.
  struct Seen {
    SInt16 ownerWhileB = 0;
    bool bActive = true;
    bool bDrawnAtOnce = false;
    bool aStillBuffered = false;
    bool aCopiedAtEnd = false;
    int stage = 0;
  };
  // Static because the process entries are lambdas without captures, which can reach neither the
  // test's locals nor target_.
  static Seen seen;
  static GWorldPtr target;
  // Statics outlive the test body, so a repeated run would otherwise start with the stage at 3 and
  // skip the loop of walks.
  seen = Seen{};
  target = target_;
  const SInt16 a = NewProcessEntry(
      [] {
        SetGWorld(target, nullptr);
        const Rect r{0, 0, 30, 30};
        BeginOffscreenDraw(&r);
        PaintRect(&r);
        seen.stage = 1;
        while (seen.stage != 2) YieldToMainFiber();
        // Runs after B's whole begin and end: A must still have its buffer, and its black square
        // must not have reached the port.
        seen.aStillBuffered = GetActiveOffscreen() != nullptr && !IsBlackAt(target, 5, 5);
        EndOffscreenDraw();
        seen.aCopiedAtEnd = IsBlackAt(target, 5, 5);
        seen.stage = 3;
        for (;;) YieldToMainFiber();
      },
      1, 0, 0);
  const SInt16 b = NewProcessEntry(
      [] {
        while (seen.stage != 1) YieldToMainFiber();
        SetGWorld(target, nullptr);
        // Lies clear of A's rectangle, which ends at 30, so A's copy can neither cause nor cover
        // the pixel checked at 55, 55.
        const Rect r{50, 50, 60, 60};
        BeginOffscreenDraw(&r);
        seen.ownerWhileB = OffscreenDrawing().owner;
        // Null although a buffer exists, because GetActiveOffscreen answers with it only while its
        // owner runs.
        seen.bActive = GetActiveOffscreen() != nullptr;
        PaintRect(&r);
        seen.bDrawnAtOnce = IsBlackAt(target, 55, 55);
        EndOffscreenDraw();
        seen.stage = 2;
        for (;;) YieldToMainFiber();
      },
      1, 0, 0);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  // Bounded at 20 walks, so a handshake that gets stuck fails the next check instead of looping
  // for ever.
  for (int i = 0; i < 20 && seen.stage != 3; ++i) Walk();
  ASSERT_EQ(seen.stage, 3);
  EXPECT_EQ(seen.ownerWhileB, a);
  EXPECT_FALSE(seen.bActive);
  EXPECT_TRUE(seen.bDrawnAtOnce);
  EXPECT_TRUE(seen.aStillBuffered);
  EXPECT_TRUE(seen.aCopiedAtEnd);
  EXPECT_EQ(OffscreenDrawing().owner, -1);
}

}  // namespace
}  // namespace shell

namespace shell {
namespace {

struct Rgb {
  UInt8 r, g, b;
  bool operator==(const Rgb&) const = default;
};
constexpr Rgb kTileBlack{0, 0, 0};
constexpr Rgb kTileRed{255, 0, 0};
constexpr Rgb kTileWhite{255, 255, 255};
// Differs from the three tile colours, so one pixel tells which part of a tile was drawn there or
// that the ground was left alone.
constexpr Rgb kGround{0, 0, 255};

Rgb PixelOf(CGrafPtr port, SInt16 h, SInt16 v) {
  const RGBColor c = PortPixel(port, h, v);
  // Keeps the high byte of each 16-bit component: 0xFFFF becomes 255, which makes the blue painted
  // by PaintGround equal to kGround.
  return Rgb{UInt8(c.red >> 8), UInt8(c.green >> 8), UInt8(c.blue >> 8)};
}

// A 16 x 16 tile: columns 0-7 black, 8-15 red, except a white top row.
Handle HalvesTile() {
  platform::RGBImage image;
  image.width = image.height = 16;
  for (SInt32 y = 0; y < 16; ++y)
    for (SInt32 x = 0; x < 16; ++x) {
      // The row is tested first, so the top row is white across both halves: (3, 0) is white, (3,
      // 1) black and (8, 1) red. The white row is what the transparent cases look at.
      const Rgb c = y == 0 ? kTileWhite : x < 8 ? kTileBlack : kTileRed;
      image.rgb.insert(image.rgb.end(), {c.r, c.g, c.b});
    }
  Handle h = nullptr;
  // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void. The
  // caller owns the handle.
  EXPECT_EQ(platform::WritePixelPict(image, &h), noErr);
  return h;
}

// Tiles over r = (0, 0)-(40, 100) of a blue world whose clip starts 40
// right of r's left edge: the first visible tile starts at 32 (the grid
// stays anchored at r), so column 40 shows the red half and 48 the black.
class TilePictureTest : public OffscreenDrawingTest {
 protected:
  void SetUp() override {
    OffscreenDrawingTest::SetUp();
    tile_ = HalvesTile();
    PaintGround();
  }
  void TearDown() override {
    DisposeHandle(tile_);
    OffscreenDrawingTest::TearDown();
  }
  void PaintGround() {
    SetGWorld(target_, nullptr);
    const Rect all{0, 0, 100, 100};
    // The clip is opened first because an earlier call leaves it starting at column 40, and the
    // ground left of that would keep its old pixels.
    ClipRect(&all);
    const RGBColor blue{0, 0, 0xFFFF};
    RGBForeColor(&blue);
    PaintRect(&all);
    // CopyBits tints what it copies with the foreground colour, so blue must not stay set for the
    // tiles.
    ForeColor(blackColor);
    const Rect visible{0, 40, 100, 100};
    ClipRect(&visible);
  }
  Handle tile_ = nullptr;
};

TEST_F(TilePictureTest, TheGridStaysAnchoredAtTheRectangleWhateverTheWay) {
  struct Case {
    const char* name;
    bool buffered;
    bool transparent;
  };
  for (const Case& c :
       {Case{"tile and area worlds", false, false},
        Case{"cached bitmap into the active buffer", true, false}, Case{"transparent", false, true},
        Case{"transparent into the active buffer", true, true}}) {
    PaintGround();
    const Rect r{0, 0, 40, 100};
    if (c.buffered) {
      // The buffer covers the whole world and not r alone, so the end also copies parts no tile
      // touched. Their white replaces the blue ground, which is why some expected colours below
      // depend on c.buffered.
      const Rect all{0, 0, 100, 100};
      BeginOffscreenDraw(&all);
      ASSERT_NE(GetActiveOffscreen(), nullptr);
      const Rect visible{0, 40, 100, 100};
      // The buffer is current now, so this narrows its clip and not the target's.
      ClipRect(&visible);
    }
    TilePicture(reinterpret_cast<PicHandle>(tile_), &r, c.transparent, false);
    if (c.buffered) EndOffscreenDraw();
    // Holds for the buffered cases too: the target's own clip still starts at column 40 and cuts
    // the copy made by the end.
    EXPECT_EQ(PixelOf(target_, 39, 5), kGround) << c.name << ": left of the clip";
    EXPECT_EQ(PixelOf(target_, 40, 5), kTileRed) << c.name;
    EXPECT_EQ(PixelOf(target_, 47, 5), kTileRed) << c.name;
    EXPECT_EQ(PixelOf(target_, 48, 5), kTileBlack) << c.name;
    // The tile at 80 has its red half at 88 to 95. The next starts at 96, so column 99 is in its
    // black half.
    EXPECT_EQ(PixelOf(target_, 91, 39), kTileRed) << c.name;
    EXPECT_EQ(PixelOf(target_, 99, 39), kTileBlack) << c.name << ": the last tile, cut";
    // Row 40 falls inside the tile row that starts at 32, so a tile not cut at r's bottom would
    // show black here.
    EXPECT_EQ(PixelOf(target_, 50, 40), c.buffered ? kTileWhite : kGround) << c.name << ": below r";
    // Row 16 is the white top row of the second row of tiles. Drawn transparently it leaves what
    // lay beneath: the blue ground in the port, white in the buffer.
    EXPECT_EQ(PixelOf(target_, 50, 16),
              c.transparent ? (c.buffered ? kTileWhite : kGround) : kTileWhite)
        << c.name << ": a tile's white top row";
  }
}

// Into a port that records a picture, the tiles are copied one by one into
// the recording (nothing is drawn meanwhile); played back, the picture
// shows the same grid.
TEST_F(TilePictureTest, TilesIntoARecordingAreCopiedOneByOne) {
  const Rect all{0, 0, 100, 100};
  const OpenCPicParams header{all, 0x00480000, 0x00480000, -2, 0, 0};
  PicHandle recorded = OpenCPicture(&header);
  ASSERT_NE(recorded, nullptr);
  const Rect visible{0, 40, 100, 100};
  ClipRect(&visible);
  const Rect r{0, 0, 40, 100};
  TilePicture(reinterpret_cast<PicHandle>(tile_), &r, false, false);
  ClosePicture();
  EXPECT_EQ(PixelOf(target_, 45, 5), kGround) << "recording draws nothing";
  // With the port's clip open, the blue expected at column 39 has to come from the recording
  // itself.
  ClipRect(&all);
  // Played into the same rectangle it was recorded with, so nothing is scaled and the coordinates
  // match those of direct drawing.
  DrawPicture(recorded, &all);
  EXPECT_EQ(PixelOf(target_, 39, 5), kGround);
  EXPECT_EQ(PixelOf(target_, 40, 5), kTileRed);
  EXPECT_EQ(PixelOf(target_, 48, 5), kTileBlack);
  EXPECT_EQ(PixelOf(target_, 50, 16), kTileWhite);
  EXPECT_EQ(PixelOf(target_, 50, 40), kGround);
  KillPicture(recorded);
}

TEST_F(TilePictureTest, NothingIsDrawnOutsideTheVisiblePartOrWithoutAPicture) {
  const Rect hidden{0, 0, 40, 40};  // wholly left of the clip
  TilePicture(reinterpret_cast<PicHandle>(tile_), &hidden, false, false);
  TilePicture(nullptr, &hidden, false, false);
  // Column 39 is inside the rectangle but clipped; column 45 is visible but outside the rectangle.
  // Neither may change.
  EXPECT_EQ(PixelOf(target_, 39, 5), kGround);
  EXPECT_EQ(PixelOf(target_, 45, 5), kGround);
  RgnHandle clip = NewRgn();
  GetClip(clip);
  Rect bounds;
  GetRegionBounds(clip, &bounds);
  EXPECT_EQ(bounds.left, 40) << "the clip is put back";
  DisposeRgn(clip);
}

}  // namespace
}  // namespace shell

namespace shell {
namespace {

// The cached bitmaps read the running process's dialog flags through the
// hook start-up fills; the main fiber has none set.
TEST_F(OffscreenDrawingTest, TheBitmapCacheSeesTheRunningProcesssDialogFlags) {
  StartCachedBitmaps();
  ASSERT_NE(ResBitmapCache(), nullptr);
  // Checked fatally, because the next line calls through the pointer.
  ASSERT_NE(CurrentDialogFlagsHook().runningProcessFlags, nullptr);
  const ProcessDialogFlags outside = CurrentDialogFlagsHook().runningProcessFlags();
  EXPECT_EQ(outside.dialogVariablesOn, 0);
  static ProcessDialogFlags seen;
  seen = ProcessDialogFlags{};
  // A Pascal string, its first byte the length 6. The literal is split because the d of "dialog"
  // is a hexadecimal digit and would be read as part of the escape.
  ASSERT_TRUE(RunToEnd(reinterpret_cast<const unsigned char*>("\x06"
                                                              "dialog"),
                       [] {
                         taskuser* self = CurrentProcessRecord();
                         // Leaves the lambda alone, not the test. The flags seen then stay zero
                         // and the expectations after the run fail.
                         ASSERT_NE(self, nullptr);
                         self->inFormDialog = 1;
                         self->dialogVariablesOn = 1;
                         self->dialogVariablesSuspended = 1;
                         seen = CurrentDialogFlagsHook().runningProcessFlags();
                       }));
  EXPECT_EQ(seen.inFormDialog, 1);
  EXPECT_EQ(seen.dialogVariablesOn, 1);
  EXPECT_EQ(seen.dialogVariablesSuspended, 1);
  EndCachedBitmaps();
  EXPECT_EQ(ResBitmapCache(), nullptr);
  EXPECT_EQ(CurrentDialogFlagsHook().runningProcessFlags, nullptr);
}

}  // namespace
}  // namespace shell

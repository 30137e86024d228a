/*
 * Checks offscreen worlds against simulated memory, ports and screens: row sizes, first contents,
 * cleanup after failed allocations, switching of the current port, choice of depth, colour tables
 * and pixel layout. A typical case makes a world, makes it current with SetGWorld, works through
 * calls that act on the current port, and disposes it. Memory counters, hooks, ports and devices
 * are shared by the tests, so leak checks compare with a baseline read beforehand, and the fixture
 * resets the state after each test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/Memory.h"
#include "platform/ProcessGlobals.h"
#include "platform/draw/PixelOps.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/StandardColors.h"

namespace {

// Owns no worlds: the tests dispose the ones they make. It only undoes the simulator's shared
// state, which would otherwise carry over into the next test.
class GWorldsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Hooks go first, so that a failure or budget a test left armed cannot hit the resets that
    // follow.
    platform::sim::ResetMemoryHooks();
    platform::sim::ResetPorts();
    platform::sim::ResetDevices();
  }
};

bool SameColor(const RGBColor& a, const RGBColor& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

TEST_F(GWorldsTest, RowBytesAreAlignedAndWorldsBeyondTheRowLimitAreRefused) {
  struct Case {
    SInt16 depth;
    SInt16 width;
    OSErr result;
    SInt32 rowBytes;  // without the flag
  };
  // Rows are padded to 16 bytes: 9 pixels of 16 bits need 18 bytes and get 32, and 65 pixels of 2
  // bits need 17 and also get 32. The widest accepted row, 4,092 pixels of 4 bytes, is exactly
  // 16,368; each refused width would round up to 16,384, one more than 14 bits can hold.
  const Case cases[] = {
      {1, 10, noErr, 16},
      {8, 1, noErr, 16},
      {32, 8, noErr, 32},
      {16, 9, noErr, 32},
      {2, 65, noErr, 32},
      {4, 33, noErr, 32},
      {32, 4092, noErr, 16368},
      // 4,095 pixels of 4 bytes round up past the 14-bit row limit: refused,
      // never truncated.
      {32, 4095, cNoMemErr, 0},
      {16, 8190, cNoMemErr, 0},
      {8, 16383, cNoMemErr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.depth << " bits, " << c.width << " wide");
    const SInt32 handles = platform::sim::LiveHandleCount();
    const Rect bounds{0, 0, 3, c.width};
    GWorldPtr world = nullptr;
    EXPECT_EQ(NewGWorld(&world, c.depth, &bounds, nullptr, nullptr, 0), c.result);
    // A refusal must leave the caller's pointer null and the handle count at its baseline; there
    // is then no world to inspect or dispose.
    if (c.result != noErr) {
      EXPECT_EQ(world, nullptr);
      EXPECT_EQ(platform::sim::LiveHandleCount(), handles);
      continue;
    }
    PixMapHandle pm = GetGWorldPixMap(world);
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(UInt16((**pm).rowBytes), UInt16(c.rowBytes | kPixMapRowBytesFlag));
    EXPECT_EQ(GetPixRowBytes(pm), c.rowBytes);
    EXPECT_EQ(GetPixDepth(pm), c.depth);
    EXPECT_EQ((**pm).pixelType, c.depth >= 16 ? RGBDirect : 0);
    // Only indexed depths carry a colour table; at 16 and 32 bits the pixel holds the colour
    // itself.
    EXPECT_EQ((**pm).pmTable != nullptr, c.depth <= 8);
    DisposeGWorld(world);
    EXPECT_EQ(platform::sim::LiveHandleCount(), handles);
  }
}

TEST_F(GWorldsTest, ANewWorldIsWhiteAtEveryDepth) {
  for (SInt16 depth : {1, 2, 4, 8, 16, 32}) {
    SCOPED_TRACE(depth);
    // Top -2, left 5, bottom 9, right 20: an origin away from 0,0 shows that pixels are addressed
    // in the world's own coordinates, and 15 columns end a 1-bit row in the middle of a byte.
    const Rect bounds{-2, 5, 9, 20};
    GWorldPtr world = nullptr;
    ASSERT_EQ(NewGWorld(&world, depth, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world, nullptr);
    for (SInt16 v = bounds.top; v < bounds.bottom; ++v)
      for (SInt16 h = bounds.left; h < bounds.right; ++h) {
        // Starts black, so a GetCPixel that wrote nothing would fail the check for white.
        RGBColor c{0, 0, 0};
        GetCPixel(h, v, &c);
        ASSERT_TRUE(SameColor(c, RGBColor{0xFFFF, 0xFFFF, 0xFFFF})) << h << "," << v;
      }
    Rect portRect;
    GetPortBounds(world, &portRect);
    EXPECT_TRUE(EqualRect(&portRect, &bounds));
    DisposeGWorld(world);
  }
}

TEST_F(GWorldsTest, EveryFailedAllocationLeavesNothingBehind) {
  const Rect bounds{0, 0, 20, 30};
  const SInt32 handles = platform::sim::LiveHandleCount();
  const SInt32 ptrs = platform::sim::LivePtrCount();
  const SInt64 bytes = platform::sim::LiveBlockBytes();
  int failures = 0;
  // Fails the first request, then the second, and so on until a run gets through and the world is
  // made. The bound of 50 only keeps the loop finite.
  for (SInt32 n = 1; n < 50; ++n) {
    platform::sim::FailAllocationAfter(n);
    GWorldPtr world = nullptr;
    OSErr err = noErr;
    try {
      err = NewGWorld(&world, 8, &bounds, nullptr, nullptr, 0);
    } catch (const std::bad_alloc&) {
      err = cNoMemErr;
    }
    // Disarmed before the result is looked at, so the disposal and the checks run with normal
    // allocation.
    platform::sim::FailAllocationAfter(0);
    if (err == noErr) {
      DisposeGWorld(world);
      break;
    }
    ++failures;
    EXPECT_EQ(err, cNoMemErr);
    EXPECT_EQ(world, nullptr);
    EXPECT_EQ(platform::sim::LiveHandleCount(), handles) << "failing request " << n;
    EXPECT_EQ(platform::sim::LivePtrCount(), ptrs) << "failing request " << n;
    EXPECT_EQ(platform::sim::LiveBlockBytes(), bytes) << "failing request " << n;
  }
  // Record, pixels and colour table are each asked for: each failure counted.
  EXPECT_GE(failures, 3);
  // A byte budget too small for the pixels refuses the world the same way.
  platform::sim::SetMemoryBudget(bytes + 500);
  // 20 rows of 30 pixels at 4 bytes need at least 2,400 bytes, far beyond the 500 left in the
  // budget.
  GWorldPtr world = nullptr;
  EXPECT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), cNoMemErr);
  EXPECT_EQ(platform::sim::LiveHandleCount(), handles);
}

TEST_F(GWorldsTest, SetGWorldOverWorldsAndTheProcessSwitchKeepsWorldAndDevice) {
  const Rect bounds{0, 0, 4, 4};
  GWorldPtr a = nullptr, b = nullptr;
  ASSERT_EQ(NewGWorld(&a, 8, &bounds, nullptr, nullptr, 0), noErr);
  ASSERT_EQ(NewGWorld(&b, 32, &bounds, nullptr, nullptr, 0), noErr);
  GDHandle second = platform::sim::AddScreenDevice(Rect{0, 1024, 600, 1824});
  // The two processes differ in both port and device, so restoring only one of the pair would be
  // noticed.
  SetGWorld(a, GetMainDevice());
  platform::ProcessGlobals first;
  platform::SaveProcessGlobals(&first);
  SetGWorld(b, second);
  platform::ProcessGlobals other;
  platform::SaveProcessGlobals(&other);
  platform::RestoreProcessGlobals(first);
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  EXPECT_EQ(port, a);
  EXPECT_EQ(device, GetMainDevice());
  platform::RestoreProcessGlobals(other);
  GetGWorld(&port, &device);
  EXPECT_EQ(port, b);
  EXPECT_EQ(device, second);
  // A disposed world leaves none current.
  DisposeGWorld(a);
  // World b was current until here, so the null port shows that asking for the disposed world does
  // not simply leave b in place.
  SetGWorld(a, nullptr);
  GetGWorld(&port, &device);
  EXPECT_EQ(port, nullptr);
  DisposeGWorld(b);
}

TEST_F(GWorldsTest, DepthZeroTakesTheDeepestScreenMeetingTheBounds) {
  // The screens get different depths, 8 and 16 bits, so the depth of a new world tells which one
  // was chosen.
  ASSERT_EQ(SetDepth(GetMainDevice(), 8, 1, 1), noErr);
  GDHandle right = platform::sim::AddScreenDevice(Rect{0, 1024, 600, 1824});
  ASSERT_EQ(SetDepth(right, 16, 1, 1), noErr);
  struct Case {
    Rect bounds;
    SInt16 depth;
    GDHandle device;
  };
  // Rect runs top, left, bottom, right. The third case spans columns 1000 to 1100 and so crosses
  // the second screen's left edge at 1024.
  const Case cases[] = {
      {Rect{10, 10, 20, 20}, 8, GetMainDevice()},
      {Rect{10, 1100, 20, 1200}, 16, right},
      {Rect{10, 1000, 20, 1100}, 16, right},               // across both: the deeper
      {Rect{-900, -900, -800, -800}, 8, GetMainDevice()},  // on none: the main one
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetMaxDevice(&c.bounds), c.device);
    GWorldPtr world = nullptr;
    ASSERT_EQ(NewGWorld(&world, 0, &c.bounds, nullptr, nullptr, 0), noErr);
    EXPECT_EQ(GetPixDepth(GetGWorldPixMap(world)), c.depth);
    DisposeGWorld(world);
  }
  // Each screen has pixels of its own at its depth and bounds.
  PixMapHandle pm = GetGDevPixMap(right);
  ASSERT_NE(pm, nullptr);
  EXPECT_EQ(GetPixDepth(pm), 16);
  Rect r;
  GetPixBounds(pm, &r);
  EXPECT_EQ(r.left, 1024);
  EXPECT_EQ(GetPixDepth(GetGDevPixMap(GetMainDevice())), 8);
}

TEST_F(GWorldsTest, TheStandardEightBitTableIsPinned) {
  // GIF output and the picture operators read indices through this table:
  // a change here changes every file they write.
  const ColorTable& t = platform::draw::StandardColorTable(8);
  // ctSize is the last index, not the count: 255 for 256 entries.
  ASSERT_EQ(t.ctSize, 255);
  struct Entry {
    int index;
    UInt16 r, g, b;
  };
  // The cube entries follow 36 * r + 6 * g + b, where each step from 0 to 5 lowers its component
  // by 0x3333. Pure green is r = 5, g = 0, b = 5, so 180 + 0 + 5 = 185. Index 215 would be the
  // cube's black; the red ramp starts there instead, followed by green at 225, blue at 235 and
  // grey at 245, with ten entries each.
  const Entry entries[] = {
      {0, 0xFFFF, 0xFFFF, 0xFFFF},   {1, 0xFFFF, 0xFFFF, 0xCCCC},
      {5, 0xFFFF, 0xFFFF, 0x0000},   {6, 0xFFFF, 0xCCCC, 0xFFFF},
      {35, 0xFFFF, 0x0000, 0x0000},  {36, 0xCCCC, 0xFFFF, 0xFFFF},
      {185, 0x0000, 0xFFFF, 0x0000}, {210, 0x0000, 0x0000, 0xFFFF},
      {214, 0x0000, 0x0000, 0x3333}, {215, 0xEEEE, 0, 0},
      {224, 0x1111, 0, 0},           {225, 0, 0xEEEE, 0},
      {235, 0, 0, 0xEEEE},           {245, 0xEEEE, 0xEEEE, 0xEEEE},
      {254, 0x1111, 0x1111, 0x1111}, {255, 0, 0, 0},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.index);
    EXPECT_EQ(t.ctTable[e.index].value, e.index);
    EXPECT_TRUE(SameColor(t.ctTable[e.index].rgb, RGBColor{e.r, e.g, e.b}));
  }
  // Black only at the end: the cube leaves it out.
  for (int i = 0; i < 255; ++i) {
    const RGBColor& c = t.ctTable[i].rgb;
    EXPECT_FALSE(c.red == 0 && c.green == 0 && c.blue == 0) << i;
  }
  for (SInt16 depth : {1, 2, 4}) {
    const ColorTable& small = platform::draw::StandardColorTable(depth);
    EXPECT_EQ(small.ctSize, (1 << depth) - 1);
    EXPECT_TRUE(SameColor(small.ctTable[0].rgb, RGBColor{0xFFFF, 0xFFFF, 0xFFFF}));
    EXPECT_TRUE(SameColor(small.ctTable[small.ctSize].rgb, RGBColor{0, 0, 0}));
  }
}

TEST_F(GWorldsTest, ColoursMapToTheNearestEntryTiesToTheLowerOne) {
  const Rect bounds{0, 0, 2, 2};
  GWorldPtr world = nullptr;
  ASSERT_EQ(NewGWorld(&world, 8, &bounds, nullptr, nullptr, 0), noErr);
  SetGWorld(world, nullptr);
  struct Case {
    RGBColor color;
    SInt32 index;
  };
  const Case cases[] = {
      {{0xFFFF, 0xFFFF, 0xFFFF}, 0},
      {{0, 0, 0}, 255},
      {{0xFFFF, 0, 0}, 35},
      {{0xFE00, 0x0100, 0x0000}, 35},  // near red
      {{0x1111, 0x1111, 0x1111}, 254},
      {{0x1000, 0x1000, 0x1200}, 254},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Color2Index(&c.color), c.index)
        << std::hex << c.color.red << " " << c.color.green << " " << c.color.blue;
    RGBColor back;
    Index2Color(c.index, &back);
    // The way back gives the table's entry, not the colour asked for: 0xFE00, 0x0100, 0 maps to 35
    // and returns as pure red.
    EXPECT_TRUE(SameColor(back, platform::draw::StandardColor(8, UInt32(c.index))));
  }
  DisposeGWorld(world);
  // A made table: its own entries, disposed by its caller.
  CTabHandle grey = GetCTable(36);  // 4-bit greys
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ((**grey).ctSize, 15);
  EXPECT_TRUE(SameColor((**grey).ctTable[15].rgb, RGBColor{0, 0, 0}));
  ASSERT_EQ(NewGWorld(&world, 4, &bounds, grey, nullptr, 0), noErr);
  DisposeCTable(grey);  // the world keeps a copy
  SetGWorld(world, nullptr);
  const RGBColor mid{0x8000, 0x8000, 0x8000};
  // In an even ramp falling by 0x1111, entry 7 is 0x8888 and entry 8 is 0x7777. They lie 0x888 and
  // 0x889 from 0x8000, so 7 wins by one.
  EXPECT_EQ(Color2Index(&mid), 7);
  EXPECT_EQ(GetCTable(3), nullptr);
  DisposeGWorld(world);
  // Two entries equally far: the lower one.
  CTabHandle tie = GetCTable(2);
  ASSERT_NE(tie, nullptr);
  (**tie).ctSeed = 4242;
  (**tie).ctTable[1].rgb = RGBColor{0x6000, 0x6000, 0x6000};
  (**tie).ctTable[2].rgb = RGBColor{0xA000, 0xA000, 0xA000};
  // Entries 1 and 2 are now both 0x2000 from the middle grey, so only the tie rule decides between
  // them.
  ASSERT_EQ(NewGWorld(&world, 2, &bounds, tie, nullptr, 0), noErr);
  DisposeCTable(tie);
  SetGWorld(world, nullptr);
  EXPECT_EQ(Color2Index(&mid), 1);
  DisposeGWorld(world);
}

TEST_F(GWorldsTest, PixelsOfEachDepthSitWhereTheFormatSays) {
  const Rect bounds{0, 0, 1, 3};
  struct Case {
    SInt16 depth;
    RGBColor color;
    std::vector<UInt8> bytes;  // the first row's first bytes after SetCPixel at h = 1
  };
  // Pixel 0 stays white and pixel 1 is set, so each row shows both. At 32 bits a zero byte
  // precedes the high byte of each component. At 16 bits red is 31 << 10 and blue 0x8000 >> 11 =
  // 16, giving 0x7C10. Below 8 bits the leftmost pixel takes the highest bits: black at 2 bits is
  // 3 << 4 = 0x30, and at 1 bit it is 0x40.
  const Case cases[] = {
      {32, {0x1234, 0x5678, 0x9ABC}, {0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x12, 0x56, 0x9A}},
      {16, {0xFFFF, 0x0000, 0x8000}, {0x7F, 0xFF, 0x7C, 0x10}},
      {8, {0xFFFF, 0, 0}, {0x00, 35}},
      {4, {0, 0, 0}, {0x0F}},
      {2, {0, 0, 0}, {0x30}},
      {1, {0, 0, 0}, {0x40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    GWorldPtr world = nullptr;
    ASSERT_EQ(NewGWorld(&world, c.depth, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world, nullptr);
    SetCPixel(1, 0, &c.color);
    const UInt8* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(GetGWorldPixMap(world)));
    // Compares just the leading bytes listed for the case; the rest of the padded row is not
    // looked at.
    EXPECT_EQ(std::vector<UInt8>(base, base + c.bytes.size()), c.bytes);
    DisposeGWorld(world);
  }
}

}  // namespace

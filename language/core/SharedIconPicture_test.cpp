/*
 * Checks that an icon resource turns into a picture that keeps the icon's mask, and that a failed
 * lookup leaves the holder's old data in place. The fixture writes one small icon into a fresh
 * resource file. The picture made from it is played over a blue background and read back pixel by
 * pixel, which tells masked pixels from untouched ones.
 */
#include "language/core/SharedIconPicture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/IconCache.h"
#include "framework/core/ResListeners.h"
#include "framework/system/VImageData.h"
#include "platform/ColorIconTestSupport.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"

namespace language {
namespace {

class SharedIconPictureTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    dir_ = platform::test::MakeTempFolder("q7iconpict-");
    ASSERT_FALSE(dir_.empty());
    const std::string path = dir_ + "/icons.rsrc";
    ASSERT_EQ(platform::CreateResFileAtPath(path), noErr);
    ASSERT_GT(platform::OpenResFileAtPath(path, fsRdWrPerm), 0);
    // An 8 x 2 icon, red in its first two columns and white elsewhere,
    // whose mask covers its left half.
    platform::test::ColorIconSpec s;
    s.width = 8;
    s.height = 2;
    s.rowBytes = 8;
    // Each mask row takes two bytes, and 0xF0 in the first sets the leftmost four of the eight
    // pixels.
    s.bitsRowBytes = 2;
    s.mask = {0xF0, 0, 0xF0, 0};
    s.image = s.mask;
    s.colors = {{0xFFFF, 0xFFFF, 0xFFFF}, {0xFFFF, 0, 0}};
    // Each pixel is an index into `colors`: 1 is red, 0 is white.
    s.pixels = {1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0};
    const std::vector<UInt8> bytes = platform::test::BuildColorIconResource(s);
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    const Str255 name = {3, 'r', 'e', 'd'};
    // From here the resource map owns the handle, so the test does not dispose of it.
    AddResource(h, 'cicn', 140, name);
    ASSERT_EQ(ResError(), noErr);
  }
  void TearDown() override {
    framework::ResetResListenersForTests();
    platform::sim::ResetPorts();
    platform::CloseAllResFiles();
    platform::test::RemoveTempFolder(dir_);
    FrameworkTest::TearDown();
  }
  std::string dir_;
};

// The picture played at its own size into a blue 32-bit world: each pixel
// of the first row, 'R' red, 'W' white, 'B' blue, '?' anything else.
std::string PlayedRow(const VPictData& picture) {
  GWorldPtr world = nullptr;
  const Rect bounds{0, 0, 2, 8};
  EXPECT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
  CGrafPtr saved = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&saved, &device);
  SetGWorld(world, nullptr);
  const RGBColor blue{0, 0, 0xFFFF};
  RGBForeColor(&blue);
  // Blue is neither of the icon's colours, so a pixel the mask leaves out stays recognisable.
  PaintRect(&bounds);
  // The target is 8 by 2 like the icon, so no scaling blurs the columns.
  DrawPicture(reinterpret_cast<PicHandle>(picture.GetHandle()), &bounds);
  std::string row;
  for (SInt16 h = 0; h < 8; ++h) {
    RGBColor c;
    // GetCPixel reads the current port, so the pixels must be read before the saved world is set
    // again.
    GetCPixel(h, 0, &c);
    const bool red = c.red == 0xFFFF, green = c.green == 0xFFFF, blue = c.blue == 0xFFFF;
    row += red && green && blue                 ? 'W'
           : red && !green && c.blue == 0       ? 'R'
           : blue && c.red == 0 && c.green == 0 ? 'B'
                                                : '?';
  }
  // The old port is restored first, because a world must not be disposed of while it is the
  // current port.
  SetGWorld(saved, device);
  DisposeGWorld(world);
  return row;
}

TEST_F(SharedIconPictureTest, TheIconsPictureCarriesItsMask) {
  VPictData holder;
  const SInt32 position = GetSharedIconPicture(&holder, 140);
  ASSERT_GE(position, 0);
  ASSERT_TRUE(holder.HasData());
  EXPECT_TRUE(holder.OwnsData());
  EXPECT_EQ(holder.GetWidth(), 8);
  EXPECT_EQ(holder.GetHeight(), 2);
  // The icon's white inside its mask is kept; outside, what lay there.
  EXPECT_EQ(PlayedRow(holder), "RRWWBBBB");

  // The icon stays cached, unused, at the same position.
  AIconArray& icons = GetIconList()->Icons();
  EXPECT_EQ(icons.IndexOfId(140), position);
  EXPECT_EQ(icons.EntryAt(position).useCount, 0);
  VPictData again;
  // Releasing the icon left its entry in the list, so a second request finds it instead of adding
  // another.
  EXPECT_EQ(GetSharedIconPicture(&again, 140), position);
}

TEST_F(SharedIconPictureTest, AnIconThatCannotBeHadLeavesTheHolder) {
  const std::vector<UInt8> old = {0, 10, 0, 0, 0, 0, 0, 1, 0, 1};
  VPictData holder(old.data(), SInt32(old.size()));
  // The fixture adds icon 140 only. For 141 the lookup answers a negative index and returns before
  // the holder is touched.
  EXPECT_LT(GetSharedIconPicture(&holder, 141), 0);
  ASSERT_TRUE(holder.HasData());
  EXPECT_EQ(holder.GetDataSize(), SInt32(old.size()));
}

}  // namespace
}  // namespace language

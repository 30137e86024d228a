// The bit-image hooks: face-coloured pixels recoloured at each depth,
// installed into and removed from ports with and without procedures of
// their own, never into the printing port.
#include "framework/system/BitImageHooks.h"

#include <gtest/gtest.h>

#include "framework/system/IconTestResources.h"
#include "framework/system/InterfaceColors.h"
#include "framework/system/PrintPortAccess.h"

namespace {

CGrafPtr gHookPrintingPort = nullptr;

class BitImageHooksTest : public IconResourcesTest {
 protected:
  void TearDown() override {
    SetPortGrafProcs(world_, nullptr);
    CurrentPrintPortAccess() = PrintPortAccess{};
    IconResourcesTest::TearDown();
  }
  // The source pixels 0 (face) and 1 (red) of a world of that depth, copied
  // into the test's world at 10, 10 through its bottleneck.
  void CopyFaceAndRed(SInt16 depth, UInt16 rowFlags, RGBColor* copied0, RGBColor* source0) {
    GWorldPtr source = nullptr;
    const Rect bounds{0, 0, 1, 2};
    ASSERT_EQ(NewGWorld(&source, depth, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(source, nullptr);
    SetCPixel(0, 0, &InterfaceColors().face);
    const RGBColor red{0xFFFF, 0, 0};
    SetCPixel(1, 0, &red);
    PixMap map = **GetGWorldPixMap(source);
    map.rowBytes = SInt16((map.rowBytes & 0x3FFF) | rowFlags);
    SetGWorld(world_, nullptr);
    const Rect at{10, 10, 11, 12};
    CopyBits(reinterpret_cast<const BitMap*>(&map), GetPortBitMapForCopyBits(world_), &bounds, &at,
             srcCopy, nullptr);
    *copied0 = Pixel(10, 10);
    EXPECT_EQ(Pixel(11, 10).red >> 8, 0xFF) << "red is never recoloured";
    SetGWorld(source, nullptr);
    *source0 = Pixel(0, 0);
    SetGWorld(world_, nullptr);
    DisposeGWorld(source);
  }
};

TEST_F(BitImageHooksTest, FaceColouredPixelsTakeTheShadeBetweenFaceAndShadow) {
  // (0x8888 + 0xDDDD) / 512 and / 2 both keep 0xB3 as their high byte.
  constexpr UInt16 kShade = 0xB3;
  constexpr UInt16 kFace = 0xDD;
  struct Case {
    const char* what;
    SInt16 depth;
    UInt16 rowFlags;
    UInt16 copied;      // high byte of the copy's red
    UInt16 sourceLeft;  // high byte of the source's red afterwards
  };
  const Case cases[] = {
      {"32 bits: recoloured in the image itself", 32, 0xC000, kShade, kShade},
      {"16 bits: left alone", 16, 0xC000, 0xDE, 0xDE},
      {"8 bits: through a copy of the table", 8, 0xC000, kShade, kFace},
      {"a map without flag bit 14: left alone", 32, 0x8000, kFace, kFace},
  };
  for (const Case& c : cases) {
    BitsHookSaver saver;
    InstallFaceRecolorBits(&saver);
    RGBColor copied{}, source{};  // as they stay when the copy stops early
    CopyFaceAndRed(c.depth, c.rowFlags, &copied, &source);
    RemoveFaceRecolorBits(&saver);
    EXPECT_EQ(copied.red >> 8, c.copied) << c.what << ": " << Hex(copied);
    EXPECT_EQ(source.red >> 8, c.sourceLeft) << c.what << ": " << Hex(source);
  }
}

TEST_F(BitImageHooksTest, HooksGoInAndComeOutAsThePortHadThem) {
  BitsHookSaver saver;
  InstallFaceRecolorBits(&saver);
  ASSERT_NE(GetPortGrafProcs(world_), nullptr);
  EXPECT_EQ(GetPortGrafProcs(world_)->bitsProc, FaceRecolorBits);
  RemoveFaceRecolorBits(&saver);
  EXPECT_EQ(GetPortGrafProcs(world_), nullptr);

  CQDProcs own;
  SetStdCProcs(&own);
  SetPortGrafProcs(world_, &own);
  InstallTransparentBits(&saver);
  EXPECT_EQ(GetPortGrafProcs(world_), &own);
  EXPECT_EQ(own.bitsProc, TransparentBits);
  RemoveTransparentBits(&saver);
  EXPECT_EQ(own.bitsProc, StdBits);
  SetPortGrafProcs(world_, nullptr);

  gHookPrintingPort = world_;
  CurrentPrintPortAccess().printingPort = [] { return gHookPrintingPort; };
  InstallFaceRecolorBits(&saver);
  EXPECT_EQ(GetPortGrafProcs(world_), nullptr) << "the printing port is never hooked";
  RemoveFaceRecolorBits(&saver);
  EXPECT_EQ(GetPortGrafProcs(world_), nullptr);
}

}  // namespace

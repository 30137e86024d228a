// Finding pictures (the resource chain, the structure, its library), the
// trailer after picture data, and drawing pictures quietly, transparently
// and through a mask.
#include "framework/system/PictureResources.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "framework/system/HandleUtilities.h"
#include "framework/system/IconTestResources.h"
#include "framework/system/InterfaceColors.h"

namespace {

// The structure as the hook shows it: its pictures by id and its library.
struct FakeStructure {
  // The test fills this with handles it makes itself; TearDown disposes them.
  std::map<SInt16, Handle> pictures;
  // Maps a name to a picture number, which the lookup then resolves through pictures.
  std::map<std::string, SInt16> library;
};
// The hooks are plain function pointers, so their lambdas cannot capture the fixture and reach the
// structure through this global.
FakeStructure* gStructure = nullptr;

// A Pascal string keeps its length in byte 0 and its characters from byte 1.
std::string NameOf(ConstStr255Param name) {
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

// Puts a fake structure behind the hooks for the length of one test. The drawing port and the
// helpers such as Add, Record and Pixel come from the base fixture.
class PictureResourcesTest : public IconResourcesTest {
 protected:
  void SetUp() override {
    IconResourcesTest::SetUp();
    gStructure = &structure_;
    CurrentStructurePictureAccess().structurePicture = [](SInt16 id) -> Handle {
      const auto it = gStructure->pictures.find(id);
      return it == gStructure->pictures.end() ? nullptr : it->second;
    };
    CurrentStructurePictureAccess().libraryPictureNumber = [](ConstStr255Param name) -> SInt32 {
      const auto it = gStructure->library.find(NameOf(name));
      return it == gStructure->library.end() ? -1 : it->second;
    };
  }
  void TearDown() override {
    // The hooks go first, so no lookup can reach the handles disposed next.
    CurrentStructurePictureAccess() = StructurePictureAccess{};
    for (auto& [id, h] : structure_.pictures) DisposeHandle(h);
    gStructure = nullptr;
    // Put back to 1 because the quiet drawing test sets it to 0 as well.
    LowMemoryAlertFlag = 1;
    IconResourcesTest::TearDown();
  }
  // Makes a handle of n equal bytes; the tests compare handles, so the content hardly matters.
  static Handle Bytes(size_t n, UInt8 fill) {
    Handle h = NewHandle(Size(n));
    std::memset(*h, fill, n);
    return h;
  }
  // Paints the 40 by 40 test area in one colour by erasing with it as the back colour, then sets
  // the back colour to white for the drawing under test.
  void Fill(const RGBColor& color) {
    const Rect all{0, 0, 40, 40};
    RGBBackColor(&color);
    EraseRect(&all);
    RGBBackColor(&InterfaceColors().white);
  }
  FakeStructure structure_;
};

// The names are chosen to lead elsewhere than the ids: "logo" is 7 in the chain and 9 in the
// library, so a result of picture 5 proves that the id was tried first.
TEST_F(PictureResourcesTest, PicturesAreFoundByIdBeforeName) {
  Handle chain5 = Add('PICT', 5, {1}, "other");
  Handle chainNamed = Add('PICT', 7, {2}, "logo");
  structure_.pictures[5] = Bytes(1, 3);
  structure_.pictures[9] = Bytes(1, 4);
  structure_.library["logo"] = 9;
  structure_.library["five"] = 5;
  const Handle none = nullptr;
  struct Case {
    const char* what;
    SInt16 id;
    const char* name;
    Handle expected;
  };
  const Case cases[] = {
      {"-5: the chain's 'PICT' 5 before the name", -5, "logo", chain5},
      {"-6: the chain's picture of the name", -6, "logo", chainNamed},
      {"-6 and a name no picture has", -6, "none", none},
      {"5: the structure's 'PICT' 5 before the library", 5, "logo", structure_.pictures[5]},
      {"6: the library's entry of the name", 6, "logo", structure_.pictures[9]},
      {"6 and a name the library lacks", 6, "none", none},
  };
  for (const Case& c : cases) {
    // Builds the Pascal string: the length goes into byte 0 and the characters follow it.
    Str255 name{};
    name[0] = UInt8(std::strlen(c.name));
    std::memcpy(name + 1, c.name, name[0]);
    EXPECT_EQ(GetPictureResource(c.id, name), c.expected) << c.what;
  }
  // With the hooks emptied, id 5 finds nothing although the structure still holds a picture 5.
  CurrentStructurePictureAccess() = StructurePictureAccess{};
  EXPECT_EQ(GetPictureResource(5, nullptr), nullptr) << "no structure: none";
}

// Each case starts with a byte that is not part of the trailer, except the short one. That leading
// 9 must come through unchanged, which shows that the swap touches the last six bytes alone.
TEST_F(PictureResourcesTest, TrailersAreReadInEitherByteOrderAndNeverPastAShortPicture) {
  struct Case {
    const char* what;
    std::vector<UInt8> bytes;
    SInt16 word;
    Point point;
    std::vector<UInt8> after;
  };
  const Case cases[] = {
      {"in the file's order", {9, 0, 1, 0, 2, 0, 3}, 3, {1, 2}, {9, 0, 1, 0, 2, 0, 3}},
      {"written the other way: swapped in place",
       {9, 1, 0, 2, 0, 3, 0},
       3,
       {1, 2},
       {9, 0, 1, 0, 2, 0, 3}},
      {"shorter than a trailer: zeros", {3, 0, 0, 3, 0}, 0, {0, 0}, {3, 0, 0, 3, 0}},
  };
  for (const Case& c : cases) {
    Handle h = NewHandle(Size(c.bytes.size()));
    std::memcpy(*h, c.bytes.data(), c.bytes.size());
    // The outputs start at -1, so the zeros expected for the short handle must have been written
    // by the call.
    SInt16 word = -1;
    Point point{-1, -1};
    GetPictureTrailer(h, &word, &point);
    EXPECT_EQ(word, c.word) << c.what;
    EXPECT_EQ(point.v, c.point.v) << c.what;
    EXPECT_EQ(point.h, c.point.h) << c.what;
    // Compares the whole handle, since the swap is made in the handle itself and not in a copy.
    EXPECT_EQ(std::vector<UInt8>(*h, *h + GetHandleSize(h)), c.after) << c.what;
    DisposeHandle(h);
  }
}

TEST_F(PictureResourcesTest, DrawPictureQuietDrawsCorrectedAndLeavesTheAlertFlagAsItFoundIt) {
  const Rect frame{0, 0, 10, 10};
  const RGBColor red{0xFFFF, 0, 0};
  PicHandle picture = Record(frame, [&] {
    RGBForeColor(&red);
    PaintRect(&frame);
  });
  ASSERT_NE(picture, nullptr);
  // Both flag values are tried, because a call that merely forced one of them would pass with that
  // one.
  for (UInt8 flag : {UInt8(0), UInt8(1)}) {
    Fill(InterfaceColors().white);
    LowMemoryAlertFlag = flag;
    // The 10 by 10 picture goes to 20..30 both ways: (25, 25) lies inside it, and (15, 15) outside
    // must stay white.
    const Rect at{20, 20, 30, 30};
    DrawPictureQuiet(picture, &at);
    EXPECT_EQ(LowMemoryAlertFlag, flag);
    EXPECT_EQ(Pixel(25, 25).green, 0) << "drawn in red";
    EXPECT_EQ(Pixel(15, 15).green, 0xFFFF) << "only into the rectangle";
  }
  // A picture whose direct pixels claim 16-bit components is corrected first.
  const std::vector<UInt8> bytes = DirectPixelsPicture(16, true);
  Handle direct = NewHandle(Size(bytes.size()));
  std::memcpy(*direct, bytes.data(), bytes.size());
  const Rect at{0, 0, 1, 10};
  DrawPictureQuiet(reinterpret_cast<PicHandle>(direct), &at);
  // The component size, given as 16 when the picture was made, must now read 8 in the handle
  // itself. The offset counts the clip opcode that stands before the pixels.
  EXPECT_EQ(UInt8((*direct)[kDirectPixelsComponentSize + kClipOpcodeSize]), 8);
  DisposeHandle(direct);
}

// The image goes through an offscreen world and CopyBits so that the recorded picture holds
// pixels, not a painted rectangle; the transparent mode acts on images.
TEST_F(PictureResourcesTest, TransparentPicturesLeaveTheirWhitePixelsOut) {
  // A picture of an image: white on the left, red on the right.
  GWorldPtr image = nullptr;
  const Rect bounds{0, 0, 10, 10};
  ASSERT_EQ(NewGWorld(&image, 32, &bounds, nullptr, nullptr, 0), noErr);
  SetGWorld(image, nullptr);
  const RGBColor red{0xFFFF, 0, 0};
  RGBForeColor(&red);
  const Rect right{0, 5, 10, 10};
  PaintRect(&right);
  SetGWorld(world_, nullptr);
  // The recording keeps its own copy of the pixels, so the offscreen world can go before the
  // picture is drawn.
  PicHandle picture = Record(bounds, [&] {
    CopyBits(GetPortBitMapForCopyBits(image), GetPortBitMapForCopyBits(world_), &bounds, &bounds,
             srcCopy, nullptr);
  });
  DisposeGWorld(image);
  ASSERT_NE(picture, nullptr);
  const RGBColor green{0, 0xFFFF, 0};
  for (bool transparent : {false, true}) {
    Fill(green);
    DrawPictureTransparent(picture, &bounds, transparent);
    // The port is green beneath. Drawn plainly, the white half covers it and red reads 0xFF; drawn
    // transparently, the green shows and red reads 0.
    EXPECT_EQ(Pixel(2, 2).red >> 8, transparent ? 0 : 0xFF) << transparent;
    // The red half must appear in both modes.
    EXPECT_EQ(Pixel(7, 2).red >> 8, 0xFF) << transparent;
    EXPECT_EQ(GetPortGrafProcs(world_), nullptr) << "the hook is taken out again";
  }
}

// The mask is black on its left half only. Drawn at 10..20, the picture's red shows at (12, 12),
// the port's green stays at (17, 12), and (5, 5) lies outside the rectangle.
TEST_F(PictureResourcesTest, APictureThroughItsMaskShowsWhereTheMaskIsBlack) {
  const Rect frame{0, 0, 10, 10};
  const RGBColor red{0xFFFF, 0, 0};
  PicHandle picture = Record(frame, [&] {
    RGBForeColor(&red);
    PaintRect(&frame);
  });
  PicHandle mask = Record(frame, [&] {
    RGBForeColor(&InterfaceColors().foreground);
    const Rect left{0, 0, 10, 5};
    PaintRect(&left);
  });
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(mask, nullptr);
  const RGBColor green{0, 0xFFFF, 0};
  Fill(green);
  const Rect at{10, 10, 20, 20};
  DrawPictureWithMask(picture, mask, &at, false);
  EXPECT_EQ(Hex(Pixel(12, 12)), "FFFF 0000 0000");
  EXPECT_EQ(Hex(Pixel(17, 12)), "0000 FFFF 0000");
  EXPECT_EQ(Hex(Pixel(5, 5)), "0000 FFFF 0000");
}

}  // namespace

// Pictures from outside (fields, resources, documents, the scrap, clients)
// played into a 32-bit and an 8-bit world, scaled, and read as a picture of
// one pixel opcode: no read outside the bytes, no crash, nothing leaked.
//
// The seeds are pictures written opcode by opcode (every family of drawing
// opcodes, both versions, each stored form of pixels, a compressed image),
// one of one pixel opcode, one the recorder made, and one compressed image
// of each codec the player decodes (the older movie codecs encoded by
// libavcodec's encoders, as test fixtures are);
// the checked-in corpus was made from them by running this target on an
// empty folder.
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/Memory.h"
#include "platform/draw/CompressedPicturesForTests.h"
#include "platform/draw/ImageCompression.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/PictureBytesForTests.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/QuickDraw.h"

namespace {

using platform::test::PictBuilder;

// Takes left, top, right, bottom, while Rect stores top, left, bottom, right, so the arguments are
// reordered here. Box(2, 2, 38, 28) is 36 wide and 26 high.
Rect Box(int l, int t, int r, int b) { return Rect{SInt16(t), SInt16(l), SInt16(b), SInt16(r)}; }

// Takes ownership of the handle: its bytes are copied into the seed, then it is disposed, so a
// caller must not use it afterwards. A null handle adds nothing, which lets callers pass on the
// result of a step that failed.
void AddPictureSeed(fuzz::NamedSeeds* seeds, const char* name, Handle h) {
  if (!h) return;
  seeds->emplace_back(name, std::vector<UInt8>(reinterpret_cast<UInt8*>(*h),
                                               reinterpret_cast<UInt8*>(*h) + GetHandleSize(h)));
  DisposeHandle(h);
}

// A codec that fails to encode leaves its seed out rather than stopping the run, so the number of
// seeds can vary with the encoders at hand.
void AddCompressedImageSeeds(fuzz::NamedSeeds* seeds) {
  namespace t = platform::draw::test;
  const platform::RGBImage image = t::CodecTestImage(16, 12);
  struct Encoded {
    const char* name;
    CodecType codec;
    SInt16 depth;
  };
  for (const Encoded& e :
       {Encoded{"codec-rle-16", kAnimationCodecType, 16},
        Encoded{"codec-rle-24", kAnimationCodecType, 24},
        Encoded{"codec-rle-32", kAnimationCodecType, 32},
        Encoded{"codec-rpza", kVideoCodecType, 16}, Encoded{"codec-cvid", kCinepakCodecType, 24}}) {
    PicHandle p = nullptr;
    if (t::NewEncodedPicture(e.codec, e.depth, image, &p) == noErr)
      AddPictureSeed(seeds, e.name, reinterpret_cast<Handle>(p));
  }
  PicHandle smc = nullptr;
  if (t::NewEncodedPicture(t::IndexedCodecTestImage(16, 12), &smc) == noErr)
    AddPictureSeed(seeds, "codec-smc", reinterpret_cast<Handle>(smc));
  Handle pixels = nullptr, jpeg = nullptr;
  // The JPEG picture is made in two steps: the image becomes an uncompressed pixel picture, which
  // CompressPicture then rewrites into a second handle. On success that handle passes to jpeg; on
  // failure it is disposed here and jpeg stays null, which AddPictureSeed skips.
  if (platform::WritePixelPict(image, &pixels) == noErr) {
    PicHandle out = reinterpret_cast<PicHandle>(NewHandle(0));
    if (CompressPicture(reinterpret_cast<PicHandle>(pixels), out, codecNormalQuality,
                        kJPEGCodecType) == noErr)
      jpeg = reinterpret_cast<Handle>(out);
    else
      DisposeHandle(reinterpret_cast<Handle>(out));
    DisposeHandle(pixels);
  }
  AddPictureSeed(seeds, "codec-jpeg", jpeg);
  platform::draw::ImageDescription raw;
  raw.codecType = kRawCodecType;
  raw.width = 3;
  raw.height = 2;
  raw.depth = 8;
  raw.clutID = 0;
  raw.colorTable = {RGBColor{0, 0xFFFF, 0}, RGBColor{0xFFFF, 0, 0}};
  // Two rows of three colour indexes, each row padded to four bytes: 1 0 1 and 0 0 1, where 0 is
  // green and 1 is red in the table above.
  const UInt8 rows[] = {1, 0, 1, 0, 0, 0, 1, 0};
  Handle rawPicture = nullptr;
  if (platform::draw::WriteCompressedImagePicture(raw, rows, sizeof rows, &rawPicture) == noErr)
    AddPictureSeed(seeds, "codec-raw-8", rawPicture);
}

fuzz::NamedSeeds Seeds() {
  fuzz::NamedSeeds seeds;
  {
    PictBuilder p(Box(0, 0, 40, 30));
    // The region's size word counts itself: 2 bytes plus 8 for the bounding rectangle make 10, a
    // plain rectangular region.
    p.Op(0x0001).W(10).RectOf(Box(0, 0, 40, 30));
    p.Op(0x0007).W(2).W(2).Op(0x001A).W(0xFFFF).W(0).W(0).Op(0x0030).RectOf(Box(2, 2, 20, 20));
    p.Op(0x000B).W(4).W(4).Op(0x0041).RectOf(Box(4, 4, 30, 20)).Op(0x0059);
    p.Op(0x0062).RectOf(Box(0, 0, 10, 10)).W(0).W(180).Op(0x006B).W(10).W(20);
    // The short line's offsets are signed bytes, so 0xFB is -5.
    p.Op(0x0020).W(1).W(1).W(20).W(30).Op(0x0021).W(5).W(5).Op(0x0022).W(3).W(3).B(5).B(0xFB);
    p.Op(0x0023).B(2).B(2);
    // The polygon's size also counts itself: 2 for the size word, 8 for the bounds and 12 for
    // three points make 22. The opcode after it carries no shape and reuses this polygon, so it
    // has to follow it.
    p.Op(0x0071).W(22).RectOf(Box(1, 1, 9, 9)).W(1).W(1).W(9).W(5).W(1).W(9).Op(0x007C);
    p.Op(0x0081).W(10).RectOf(Box(3, 3, 7, 7)).Op(0x008B);
    p.Op(0x000C).W(2).W(3).Op(0x0031).RectOf(Box(5, 5, 8, 8));
    seeds.emplace_back("shapes", p.Bytes());
  }
  {
    PictBuilder p(Box(0, 0, 40, 30));
    p.Op(0x0003).W(1).Op(0x0004).B(1).Op(0x000D).W(10).Op(0x0005).W(srcOr);
    p.Op(0x0028).W(12).W(2).Text("Pict").Op(0x0029).B(30).Text("x").Op(0x002A).B(9).Text("y");
    p.Op(0x002B).B(3).B(3).Text("z").Op(0x002C).W(7).W(3).Text("Hello");
    p.Op(0x0010).W(2).W(1).W(1).W(1).Op(0x0028).W(25).W(2).Text("Big");
    p.Op(0x00A0).W(130).Op(0x00A1).W(100).W(4).Raw({1, 2, 3, 4});
    // Reserved opcodes still have a defined data length that a player must skip. Some carry a
    // length, as a word or a long; 0x0300 has none, and its data is twice its high byte, 2 * 3 = 6
    // bytes, written as a long and a word.
    p.Op(0x0024).W(2).Raw({0, 0}).Op(0x00B1).Op(0x00D1).L(2).Raw({0, 0}).Op(0x0300).L(0).W(0);
    seeds.emplace_back("text-and-reserved", p.Bytes());
  }
  {
    // Version 1 opcodes are single bytes, hence B where the other pictures use Op.
    PictBuilder p(Box(0, 0, 20, 20), 1);
    p.B(0x01).W(10).RectOf(Box(0, 0, 20, 20)).B(0x04).B(1).B(0x31).RectOf(Box(2, 2, 8, 8));
    p.B(0x28).W(10).W(2).Text("v1").B(0x90).W(2).RectOf(Box(0, 0, 9, 2)).RectOf(Box(0, 0, 9, 2));
    // Nine one-bit pixels need two bytes a row, so two rows take four bytes. Rows under eight
    // bytes are stored unpacked, without a byte count.
    p.RectOf(Box(0, 0, 9, 2)).W(0).Raw({0xAA, 0x80, 0x55, 0x00});
    seeds.emplace_back("version1", p.Bytes());
  }
  {
    PictBuilder p(Box(0, 0, 10, 4));
    // The top bit of the row bytes marks a pixel map rather than a bitmap; the row itself is 10
    // bytes.
    p.Op(0x0098).W(0x8000 | 10).RectOf(Box(0, 0, 10, 2));
    p.W(0).W(0).L(0).L(0x480000).L(0x480000).W(0).W(8).W(1).W(8).L(0).L(0).L(0);
    p.L(77).W(0).W(1).W(0).W(0).W(0xFFFF).W(0).W(1).W(0xFFFF).W(0).W(0);
    p.RectOf(Box(0, 0, 10, 2)).RectOf(Box(0, 0, 10, 4)).W(0);
    // Each row is a byte count and then packed runs. In the first, 0xF7 is -9 and repeats 0 ten
    // times; in the second, 0 introduces one literal byte, 1, and 0xF8 repeats 0 nine times. Both
    // unpack to 10 bytes.
    p.B(2).B(0xF7).B(0).B(4).B(0).B(1).B(0xF8).B(0);
    const Rect mask = Box(0, 0, 4, 2);
    p.Direct(Box(0, 0, 2, 2), 32, 4, 3, Box(0, 0, 4, 4), &mask);
    // Rows hold one colour plane after another. The 5 introduces six literal bytes: red FF 0,
    // green 0 0, blue 0 FF, so the first row is a red and a blue pixel.
    p.B(7).Raw({5, 0xFF, 0, 0, 0, 0, 0xFF}).B(7).Raw({5, 0, 0xFF, 0xFF, 0xFF, 0, 0xFF});
    // Here runs count 16-bit pixels, not bytes: 0xFD is -3 and repeats 0x7C00, red, across the
    // four pixels.
    p.Direct(Box(0, 0, 4, 1), 16, 3, 3, Box(0, 0, 10, 4)).B(3).Raw({0xFD, 0x7C, 0x00});
    p.Direct(Box(0, 0, 2, 1), 32, 2, 3, Box(0, 0, 10, 4)).Raw({0xFF, 0, 0, 0, 0, 0xFF});
    p.Op(0x0014).W(2).Raw({0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0}).W(0).W(0).W(0xFFFF);
    p.Op(0x0034).RectOf(Box(0, 0, 10, 4));
    seeds.emplace_back("pixels", p.Bytes());
  }
  {
    PictBuilder p(Box(0, 0, 20, 20), 2, Box(0, 0, 40, 40));
    p.Compressed('jpeg', Box(0, 0, 20, 20)).Op(0x0031).RectOf(Box(30, 30, 40, 40));
    seeds.emplace_back("compressed", p.Bytes());
  }
  {
    platform::RGBImage image{12, 3, std::vector<UInt8>(12 * 3 * 3)};
    // The values wrap at 256: byte 37 is 259, stored as 3.
    for (size_t i = 0; i < image.rgb.size(); ++i) image.rgb[i] = UInt8(i * 7);
    Handle h = nullptr;
    if (platform::WritePixelPict(image, &h) == noErr) {
      seeds.emplace_back("one-pixel-opcode",
                         std::vector<UInt8>(reinterpret_cast<UInt8*>(*h),
                                            reinterpret_cast<UInt8*>(*h) + GetHandleSize(h)));
      DisposeHandle(h);
    }
  }
  {
    // Recorded by the recorder on a port of no pixels.
    CGrafPtr saved = nullptr;
    GDHandle device = nullptr;
    // The current port and device are saved because recording changes the port; they are put back
    // once the recording port is gone.
    GetGWorld(&saved, &device);
    CGrafPtr port = CreateNewPort();
    SetPort(port);
    PortSize(40, 30);
    OpenCPicParams params{Box(0, 0, 40, 30), 0x00480000, 0x00480000, -2, 0, 0};
    PicHandle pic = OpenCPicture(&params);
    const RGBColor red{0xFFFF, 0, 0};
    RGBForeColor(&red);
    // std::data on a braced list points into a temporary array that lives until the end of the
    // full expression, long enough for the call but not to be kept.
    ClipRect(std::data({Box(2, 2, 38, 28)}));
    PaintRoundRect(std::data({Box(0, 0, 20, 14)}), 6, 6);
    PenSize(2, 2);
    FrameOval(std::data({Box(10, 5, 30, 25)}));
    MoveTo(3, 20);
    DrawString(reinterpret_cast<ConstStr255Param>("\x04Seed"));
    GWorldPtr small = nullptr;
    // The 9 by 3 source is copied to an 18 by 6 area, so the recorded copy is scaled by two.
    if (NewGWorld(&small, 8, std::data({Box(0, 0, 9, 3)}), nullptr, nullptr, 0) == noErr) {
      CopyBits(GetPortBitMapForCopyBits(small), GetPortBitMapForCopyBits(port),
               std::data({Box(0, 0, 9, 3)}), std::data({Box(20, 20, 38, 26)}), srcCopy, nullptr);
      DisposeGWorld(small);
    }
    ClosePicture();
    DisposePort(port);
    SetGWorld(saved, device);
    if (pic) {
      auto h = reinterpret_cast<Handle>(pic);
      seeds.emplace_back("recorded",
                         std::vector<UInt8>(reinterpret_cast<UInt8*>(*h),
                                            reinterpret_cast<UInt8*>(*h) + GetHandleSize(h)));
      KillPicture(pic);
    }
  }
  AddCompressedImageSeeds(&seeds);
  return seeds;
}

// Aborts on failure, so callers can use the world without a null check.
GWorldPtr World(SInt16 depth) {
  const Rect bounds = Box(0, 0, 48, 32);
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, depth, &bounds, nullptr, nullptr, 0) != noErr) std::abort();
  return world;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::SeedCorpusWith(argc, argv, Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Both worlds are made on the first input and kept for the life of the process, so what one
  // input draws is still there for the next.
  static GWorldPtr deep = World(32);
  static GWorldPtr indexed = World(8);
  Handle h = nullptr;
  // The handle is a separate copy of the input: DrawPicture plays the copy, while ReadPixelPict
  // below reads the original bytes.
  if (PtrToHand(data, &h, Size(size)) != noErr) return 0;
  auto picture = reinterpret_cast<PicHandle>(h);
  CGrafPtr saved = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&saved, &device);
  const Rect fit = Box(0, 0, 48, 32);
  // Runs from -20 to 70 across a world 48 wide, so drawing is both scaled and cut off at the left
  // and right edges.
  const Rect stretched = Box(-20, 5, 70, 25);
  SetGWorld(deep, nullptr);
  DrawPicture(picture, &fit);
  SetGWorld(indexed, nullptr);
  DrawPicture(picture, &stretched);
  // Restored before the next input so that neither world stays current between runs.
  SetGWorld(saved, device);
  platform::RGBImage image;
  (void)platform::ReadPixelPict(data, SInt64(size), &image);
  DisposeHandle(h);
  return 0;
}

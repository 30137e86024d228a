// Compressed images in pictures: frames made by libavcodec's encoders and by
// TurboJPEG play back as their source pixels; CompressPicture writes 'jpeg'
// and 'raw ' and refuses the rest; damaged records keep the grey stand-in
// and never end the picture early or read past it.
#include "platform/draw/ImageCompression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Endian.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/draw/CompressedPicturesForTests.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/draw/ImageCompareForTests.h"
#include "platform/draw/PictOpcodes.h"
#include "platform/draw/PicturePlayer.h"
#include "platform/draw/PlayedPictureForTests.h"
#include "platform/draw/QuickDraw.h"

namespace image_compression_tests {

using platform::test::Psnr;

using platform::ReadBE16;
using platform::ReadBE32;
using platform::RGBImage;
using platform::WriteBE16;
using platform::WriteBE32;
using platform::draw::ImageDescription;
using platform::draw::test::CodecTestImage;
using platform::draw::test::ImageAtDepth;
using platform::draw::test::NewEncodedPicture;
namespace pict = platform::pict;

std::string CodecName(CodecType c) { return {char(c >> 24), char(c >> 16), char(c >> 8), char(c)}; }

// The first pixel where the two images differ, as text; empty when equal.
std::string FirstDifference(const RGBImage& a, const RGBImage& b) {
  if (a.width != b.width || a.height != b.height) return "sizes differ";
  for (size_t i = 0; i < a.rgb.size(); i += 3)
    if (std::memcmp(&a.rgb[i], &b.rgb[i], 3) != 0)
      return "pixel " + std::to_string(i / 3 % size_t(a.width)) + "," +
             std::to_string(i / 3 / size_t(a.width));
  return "";
}

// A picture of one compressed image of the description and data.
PicHandle ImagePicture(const ImageDescription& desc, const std::vector<UInt8>& data) {
  Handle h = nullptr;
  EXPECT_EQ(platform::draw::WriteCompressedImagePicture(desc, data.data(), SInt64(data.size()), &h),
            noErr);
  return reinterpret_cast<PicHandle>(h);
}

// The JPEG inside a picture of one 'jpeg' image; empty when it is not one.
std::vector<UInt8> JpegOf(PicHandle p) {
  auto h = reinterpret_cast<Handle>(p);
  const UInt8* jpeg = nullptr;
  SInt64 size = 0;
  if (!platform::draw::FindJpegPictureBytes(reinterpret_cast<const UInt8*>(*h), GetHandleSize(h),
                                            &jpeg, &size))
    return {};
  return {jpeg, jpeg + size};
}

RGBImage Played(PicHandle picture) {
  RGBImage image;
  EXPECT_EQ(platform::test::PlayPicture(reinterpret_cast<Handle>(picture), &image), noErr);
  return image;
}

std::vector<UInt8> BytesOf(PicHandle p) {
  auto h = reinterpret_cast<Handle>(p);
  return {*h, *h + GetHandleSize(h)};
}

// Owns the pictures a test makes and the log lines it sees.
class ImageCompressionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetLogSink([this](platform::LogLevel, std::string_view m) { log_.emplace_back(m); });
  }
  void TearDown() override {
    platform::SetLogSink(nullptr);
    for (PicHandle p : pictures_) KillPicture(p);
  }
  PicHandle Keep(PicHandle p) {
    pictures_.push_back(p);
    return p;
  }
  PicHandle Encoded(CodecType codec, SInt16 depth, const RGBImage& image) {
    PicHandle p = nullptr;
    EXPECT_EQ(NewEncodedPicture(codec, depth, image, &p), noErr) << CodecName(codec) << depth;
    return Keep(p);
  }
  // A picture of shapes in colour, the source of the compression tests.
  PicHandle Scene(const Rect& frame) {
    CGrafPtr saved = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&saved, &device);
    CGrafPtr port = CreateNewPort();
    SetGWorld(port, nullptr);
    PicHandle p = OpenPicture(&frame);
    ClipRect(&frame);
    const RGBColor red{0xFFFF, 0x2000, 0x1000}, blue{0x1000, 0x3000, 0xE000};
    RGBForeColor(&red);
    Rect r{SInt16(frame.top + 4), SInt16(frame.left + 4), SInt16(frame.top + 30),
           SInt16(frame.left + 40)};
    PaintRect(&r);
    RGBForeColor(&blue);
    OffsetRect(&r, 20, 12);
    PaintOval(&r);
    ClosePicture();
    DisposePort(port);
    SetGWorld(saved, device);
    return Keep(p);
  }
  bool Logged(const std::string& text) const {
    for (const std::string& line : log_)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> log_;

 private:
  std::vector<PicHandle> pictures_;
};

// Every codec the player decodes through libavcodec, at the depths its
// encoder writes: lossless ones give back exactly what the depth keeps,
// lossy ones come close.
TEST_F(ImageCompressionTest, OlderMovieCodecsPlayAsTheirSourcePixels) {
  struct Case {
    CodecType codec;
    SInt16 depth;
    double minPsnr;  // 0: exact
  };
  const Case cases[] = {
      {kAnimationCodecType, 16, 0}, {kAnimationCodecType, 24, 0}, {kAnimationCodecType, 32, 0},
      {kVideoCodecType, 16, 26},    {kCinepakCodecType, 24, 22},
  };
  const RGBImage source = CodecTestImage(48, 32);
  for (const Case& c : cases) {
    SCOPED_TRACE(CodecName(c.codec) + " at " + std::to_string(c.depth));
    const RGBImage played = Played(Encoded(c.codec, c.depth, source));
    if (c.minPsnr == 0) {
      EXPECT_EQ(FirstDifference(played, ImageAtDepth(source, c.depth)), "");
    } else {
      EXPECT_GE(Psnr(played, source), c.minPsnr);
    }
  }
  EXPECT_FALSE(Logged("grey")) << "every frame decoded";
}

TEST_F(ImageCompressionTest, GraphicsCodecPlaysItsIndexesThroughTheDescriptionsColourTable) {
  const auto indexed = platform::draw::test::IndexedCodecTestImage(40, 24);
  PicHandle p = nullptr;
  ASSERT_EQ(NewEncodedPicture(indexed, &p), noErr);
  Keep(p);
  EXPECT_EQ(FirstDifference(Played(p), platform::draw::test::ImageOfIndexes(indexed)), "");
}

// The player's mapping scales a compressed image with the rest of the
// picture.
TEST_F(ImageCompressionTest, AnImageScalesWithThePicture) {
  const RGBImage source = CodecTestImage(16, 8);
  PicHandle p = Encoded(kAnimationCodecType, 24, source);
  GWorldPtr world = nullptr;
  const Rect bounds{0, 0, 16, 32};
  ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
  CGrafPtr saved = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&saved, &device);
  SetGWorld(world, nullptr);
  DrawPicture(p, &bounds);
  RGBColor c;
  for (const Point at : {Point{0, 0}, Point{3, 7}, Point{7, 15}}) {
    GetCPixel(SInt16(at.h * 2 + 1), SInt16(at.v * 2 + 1), &c);
    const UInt8* want = &source.rgb[(size_t(at.v) * 16 + size_t(at.h)) * 3];
    EXPECT_EQ(c.red >> 8, want[0]) << at.h << "," << at.v;
    EXPECT_EQ(c.green >> 8, want[1]) << at.h << "," << at.v;
    EXPECT_EQ(c.blue >> 8, want[2]) << at.h << "," << at.v;
  }
  SetGWorld(saved, device);
  DisposeGWorld(world);
}

// 'raw ' frames are read here: rows padded to an even byte count, indexed
// depths through the colour table, 16 bits as x-5-5-5.
TEST_F(ImageCompressionTest, RawFramesPlayAtEveryDepth) {
  struct Case {
    SInt16 depth;
    std::vector<UInt8> rows;   // 3 x 2 pixels
    std::vector<UInt32> want;  // red, green, blue as 0xRRGGBB
  };
  const Case cases[] = {
      {1, {0xA0, 0, 0x40, 0}, {0xFF0000, 0x00FF00, 0xFF0000, 0x00FF00, 0xFF0000, 0x00FF00}},
      {8, {1, 0, 1, 0, 0, 0, 1, 0}, {0xFF0000, 0x00FF00, 0xFF0000, 0x00FF00, 0x00FF00, 0xFF0000}},
      {16,
       {0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0x7F, 0xFF, 0x00, 0x00, 0x42, 0x10},
       {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x848484}},
      {24,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0},
       {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112}},
      {32,
       {0, 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0xFF, 10, 11, 12, 0, 13, 14, 15, 0, 16, 17, 18},
       {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    ImageDescription desc;
    desc.codecType = kRawCodecType;
    desc.width = 3;
    desc.height = 2;
    desc.depth = c.depth;
    if (c.depth <= 8) {
      // Index 0 green, 1 red: not the standard table's colours.
      desc.clutID = 0;
      desc.colorTable = {RGBColor{0, 0xFFFF, 0}, RGBColor{0xFFFF, 0, 0}};
    }
    const RGBImage played = Played(Keep(ImagePicture(desc, c.rows)));
    ASSERT_EQ(played.rgb.size(), 18u);
    for (size_t i = 0; i < 6; ++i) {
      const UInt32 got = UInt32(played.rgb[i * 3]) << 16 | UInt32(played.rgb[i * 3 + 1]) << 8 |
                         played.rgb[i * 3 + 2];
      EXPECT_EQ(got, c.want[i]) << "pixel " << i;
    }
  }
}

// 0x8201 carries the same record without mode, source rectangle, accuracy
// and mask: its whole image is copied.
TEST_F(ImageCompressionTest, AnUncompressedMovieImagePlaysItsWholeFrame) {
  const RGBImage source = CodecTestImage(16, 8);
  std::vector<UInt8> bytes = BytesOf(Encoded(kAnimationCodecType, 24, source));
  // The opcode follows the 10-byte start, version, 24-byte header and clip.
  const size_t at = 10 + 4 + 26 + 12;
  ASSERT_EQ(ReadBE16(&bytes[at]), pict::kCompressedQuickTime);
  WriteBE16(&bytes[at], pict::kUncompressedQuickTime);
  WriteBE32(&bytes[at + 2], ReadBE32(&bytes[at + 2]) - 18);
  bytes.erase(bytes.begin() + SInt64(at + 6 + 50), bytes.begin() + SInt64(at + 6 + 68));
  Handle h = nullptr;
  ASSERT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
  EXPECT_EQ(FirstDifference(Played(Keep(reinterpret_cast<PicHandle>(h))), source), "");
}

// A 32-bit pixel map's row holds 4,094 pixels: a wider image is copied in
// bands that meet without a seam.
TEST_F(ImageCompressionTest, AnImageWiderThanAPixelMapRowPlaysInBands) {
  const SInt16 width = 5000;
  ImageDescription desc;
  desc.codecType = kRawCodecType;
  desc.width = width;
  desc.height = 2;
  desc.depth = 24;
  std::vector<UInt8> rows(size_t(width) * 3 * 2, 0);
  for (SInt32 x = 0; x < width; ++x)
    for (int y = 0; y < 2; ++y) rows[(size_t(y) * width + size_t(x)) * 3 + (x % 3)] = 0xFF;
  PicHandle p = Keep(ImagePicture(desc, rows));
  // An 8-bit world holds the width; pure red, green and blue are in its table.
  GWorldPtr world = nullptr;
  const Rect bounds{0, 0, 2, width};
  ASSERT_EQ(NewGWorld(&world, 8, &bounds, nullptr, nullptr, 0), noErr);
  CGrafPtr saved = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&saved, &device);
  SetGWorld(world, nullptr);
  DrawPicture(p, &bounds);
  int wrong = 0;
  for (SInt16 x = 0; x < width; ++x) {
    RGBColor c;
    GetCPixel(x, 1, &c);
    const UInt16 want[3] = {UInt16(x % 3 == 0 ? 0xFFFF : 0), UInt16(x % 3 == 1 ? 0xFFFF : 0),
                            UInt16(x % 3 == 2 ? 0xFFFF : 0)};
    if (c.red != want[0] || c.green != want[1] || c.blue != want[2]) ++wrong;
  }
  SetGWorld(saved, device);
  DisposeGWorld(world);
  EXPECT_EQ(wrong, 0);
}

TEST_F(ImageCompressionTest, JpegQualityFollowsTheCodecQuality) {
  struct Case {
    CodecQ quality;
    int jpeg;
  };
  for (const Case& c :
       {Case{codecMinQuality, 25}, Case{codecLowQuality, 44}, Case{codecNormalQuality, 63},
        Case{codecHighQuality, 81}, Case{codecMaxQuality, 100}, Case{codecLosslessQuality, 100},
        Case{0xFFFFFFFF, 100}})
    EXPECT_EQ(platform::draw::JpegQualityOfCodecQ(c.quality), c.jpeg) << c.quality;
}

// 'jpeg' keeps the picture's frame and its look; a higher quality keeps
// more. The result is one compressed image whose data is a JPEG file.
TEST_F(ImageCompressionTest, CompressingWithJpegPlaysCloseToTheSource) {
  const Rect frame{10, 20, 74, 100};
  PicHandle scene = Scene(frame);
  const RGBImage source = Played(scene);
  std::vector<UInt8> low, high;
  double psnr[2] = {0, 0};
  for (CodecQ q : {codecMinQuality, codecMaxQuality}) {
    PicHandle dst = Keep(reinterpret_cast<PicHandle>(NewHandle(0)));
    ASSERT_EQ(CompressPicture(scene, dst, q, kJPEGCodecType), noErr);
    const std::vector<UInt8> jpeg = JpegOf(dst);
    ASSERT_GE(jpeg.size(), 4u) << "one 'jpeg' image";
    RGBImage decoded;
    ASSERT_EQ(platform::draw::DecodeJpegPixels(jpeg.data(), SInt64(jpeg.size()), &decoded), noErr);
    EXPECT_EQ(decoded.width, 80);
    EXPECT_EQ(decoded.height, 64);
    const RGBImage played = Played(dst);
    psnr[q == codecMaxQuality] = Psnr(played, source);
    (q == codecMinQuality ? low : high) = jpeg;
  }
  EXPECT_LT(low.size(), high.size());
  EXPECT_GE(psnr[1], 40);
  EXPECT_GE(psnr[0], 22);
  EXPECT_GT(psnr[1], psnr[0] + 6);
}

TEST_F(ImageCompressionTest, CompressingRawGivesOneUncompressedPixelMapOfTheSamePixels) {
  PicHandle scene = Scene(Rect{0, 0, 50, 70});
  PicHandle dst = Keep(reinterpret_cast<PicHandle>(NewHandle(0)));
  ASSERT_EQ(CompressPicture(scene, dst, codecNormalQuality, kRawCodecType), noErr);
  std::vector<UInt16> opcodes;
  platform::sim::SetPictureOpcodeTrace([&](UInt16 op, SInt64) { opcodes.push_back(op); });
  const RGBImage played = Played(dst);
  platform::sim::SetPictureOpcodeTrace(nullptr);
  EXPECT_EQ(FirstDifference(played, Played(scene)), "");
  int pixelMaps = 0;
  for (UInt16 op : opcodes) {
    pixelMaps += op == pict::kDirectBitsRect;
    EXPECT_NE(op, pict::kCompressedQuickTime);
  }
  EXPECT_EQ(pixelMaps, 1);
}

// The codecs that are only read, and any other, are refused: the
// destination keeps its bytes and the log names the codec.
TEST_F(ImageCompressionTest, CodecsThatAreNeverWrittenAreRefusedAndLeaveTheDestination) {
  PicHandle scene = Scene(Rect{0, 0, 40, 40});
  PicHandle dst = Keep(reinterpret_cast<PicHandle>(NewHandle(3)));
  std::memcpy(*reinterpret_cast<Handle>(dst), "abc", 3);
  for (CodecType codec : {kAnimationCodecType, kVideoCodecType, kGraphicsCodecType,
                          kCinepakCodecType, MakeOSType("png ")}) {
    SCOPED_TRACE(CodecName(codec));
    log_.clear();
    EXPECT_EQ(CompressPicture(scene, dst, codecHighQuality, codec), noCodecErr);
    EXPECT_EQ(BytesOf(dst), (std::vector<UInt8>{'a', 'b', 'c'}));
    EXPECT_TRUE(Logged("'" + CodecName(codec) + "' is read but never written"));
  }
}

TEST_F(ImageCompressionTest, CompressingNothingIsAParameterError) {
  PicHandle dst = Keep(reinterpret_cast<PicHandle>(NewHandle(0)));
  PicHandle empty = Keep(reinterpret_cast<PicHandle>(NewHandle(0)));
  PicHandle scene = Scene(Rect{0, 0, 8, 8});
  EXPECT_EQ(CompressPicture(nullptr, dst, 0, kJPEGCodecType), paramErr);
  EXPECT_EQ(CompressPicture(empty, dst, 0, kJPEGCodecType), paramErr);
  EXPECT_EQ(CompressPicture(scene, nullptr, 0, kRawCodecType), paramErr);
}

// Memory running out at any request of a compression answers memFullErr,
// leaves the destination as it was and keeps no handle.
TEST_F(ImageCompressionTest, RunningOutOfMemoryLeavesTheDestinationAndNoHandle) {
  PicHandle scene = Scene(Rect{0, 0, 24, 40});
  PicHandle dst = Keep(reinterpret_cast<PicHandle>(NewHandle(3)));
  std::memcpy(*reinterpret_cast<Handle>(dst), "abc", 3);
  for (CodecType codec : {kJPEGCodecType, kRawCodecType}) {
    SCOPED_TRACE(CodecName(codec));
    platform::sim::ResetMemoryHooks();
    PicHandle probe = Keep(reinterpret_cast<PicHandle>(NewHandle(0)));
    const SInt64 before = platform::sim::AllocationRequests();
    ASSERT_EQ(CompressPicture(scene, probe, codecNormalQuality, codec), noErr);
    const SInt64 requests = platform::sim::AllocationRequests() - before;
    ASSERT_GT(requests, 0);
    for (SInt64 n = 1; n <= requests; ++n) {
      const SInt32 handles = platform::sim::LiveHandleCount();
      platform::sim::FailAllocationAfter(SInt32(n));
      const OSErr err = CompressPicture(scene, dst, codecNormalQuality, codec);
      platform::sim::ResetMemoryHooks();
      EXPECT_EQ(err, memFullErr) << "request " << n;
      EXPECT_EQ(BytesOf(dst), (std::vector<UInt8>{'a', 'b', 'c'})) << "request " << n;
      EXPECT_EQ(platform::sim::LiveHandleCount(), handles) << "request " << n;
    }
  }
}

// What a picture carries is outside data. Each damaged compressed image
// below keeps the grey stand-in and lets the picture go on (the red
// rectangle after it is drawn); nothing is read past the opcode (the
// sanitizer build runs this) and a huge size allocates nothing.
TEST_F(ImageCompressionTest, DamagedCompressedImagesStandAsGreyAndThePictureGoesOn) {
  const RGBImage source = CodecTestImage(16, 8);
  std::vector<UInt8> rle;
  ASSERT_EQ(platform::draw::test::EncodeWithLibavcodec(kAnimationCodecType, 24, source, &rle),
            noErr);
  PicHandle compressed = Keep(reinterpret_cast<PicHandle>(NewHandle(0)));
  ASSERT_EQ(
      CompressPicture(Scene(Rect{0, 0, 8, 16}), compressed, codecNormalQuality, kJPEGCodecType),
      noErr);
  const std::vector<UInt8> jpeg = JpegOf(compressed);
  ASSERT_GT(jpeg.size(), 20u);
  struct Case {
    const char* name;
    CodecType codec;
    SInt16 width, height, depth;
    std::vector<UInt8> data;
    SInt32 claimedSize;  // the description's data size; -1: the data's
    bool grey;           // false: the decoder makes what it can of it
  };
  std::vector<UInt8> halfRle(rle.begin(), rle.begin() + SInt64(rle.size()) / 2);
  std::vector<UInt8> badRle = rle;
  for (size_t i = 4; i < badRle.size(); i += 3) badRle[i] ^= 0x5A;
  const Case cases[] = {
      {"a codec that is not played", MakeOSType("zzzz"), 16, 8, 24, rle, -1, true},
      {"an rle frame cut in half", kAnimationCodecType, 16, 8, 24, halfRle, -1, false},
      {"an rle frame of scrambled bytes", kAnimationCodecType, 16, 8, 24, badRle, -1, false},
      {"an rle frame claiming a larger image", kAnimationCodecType, 32000, 32000, 24, rle, -1,
       true},
      {"an rle frame at a depth it has not", kAnimationCodecType, 16, 8, 3, rle, -1, true},
      {"an rle frame at a depth past every table", kAnimationCodecType, 16, 8, 0x7FFF, rle, -1,
       true},
      {"a data size past the opcode", kAnimationCodecType, 16, 8, 24, rle, 100000, true},
      {"a jpeg cut to its header", kJPEGCodecType, 16, 8, 24,
       std::vector<UInt8>(jpeg.begin(), jpeg.begin() + 20), -1, true},
      {"raw rows shorter than the image", kRawCodecType, 16, 8, 24,
       std::vector<UInt8>(16 * 3 * 7, 0), -1, true},
      {"raw of 32767 x 32767", kRawCodecType, 32767, 32767, 32, std::vector<UInt8>(64, 0), -1,
       true},
      {"cinepak of bytes that are no frame", kCinepakCodecType, 16, 8, 24,
       std::vector<UInt8>(40, 0xEE), -1, true},
      {"smc of bytes that are no frame", kGraphicsCodecType, 16, 8, 8, std::vector<UInt8>(40, 0xEE),
       -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageDescription desc;
    desc.codecType = c.codec;
    desc.width = 16;
    desc.height = 8;
    desc.depth = c.depth;
    PicHandle p = ImagePicture(desc, c.data);
    ASSERT_NE(p, nullptr);
    // Rewrite the stored width, height and data size, then add a red
    // rectangle after the image.
    std::vector<UInt8> bytes = BytesOf(p);
    KillPicture(p);
    const size_t description = bytes.size() - 2 - c.data.size() - (c.data.size() % 2) - 86;
    WriteBE16(&bytes[description + 32], UInt16(c.width));
    WriteBE16(&bytes[description + 34], UInt16(c.height));
    if (c.claimedSize >= 0) WriteBE32(&bytes[description + 44], UInt32(c.claimedSize));
    bytes.resize(bytes.size() - 2);
    for (UInt8 b : {0x00, 0x1A, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x31,
                    0,    6,    0,    0,    0,    8,    0,    2,    0x00, 0xFF})
      bytes.push_back(b);
    Handle h = nullptr;
    ASSERT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
    const RGBImage played = Played(Keep(reinterpret_cast<PicHandle>(h)));
    ASSERT_EQ(played.width, 16);
    const UInt8* grey = &played.rgb[(5 * 16 + 10) * 3];
    if (c.grey) {
      EXPECT_EQ(grey[0], 0x80);
      EXPECT_EQ(grey[1], 0x80);
    }
    const UInt8* red = &played.rgb[(7 * 16 + 1) * 3];
    EXPECT_EQ(red[0], 0xFF) << "the picture went on after the image";
    EXPECT_EQ(red[1], 0x00);
  }
}

}  // namespace image_compression_tests

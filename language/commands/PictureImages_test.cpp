// The image importers and exporters: every format decodes to its pixels,
// and damaged or oversized images answer an error, never an abort (the
// sanitizer build runs these too).
#include "language/commands/PictureImages.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "language/commands/PictureTestSupport.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/PngImages.h"

namespace language::commands::picture_images_test {

using test::ColourGrid;
using test::GifOf;
using test::JpegOf;
using test::PictOf;
using test::PngOf;

const UInt8* Bytes(const std::string& s) { return reinterpret_cast<const UInt8*>(s.data()); }

bool IsPict(const std::string& bytes) {
  return platform::draw::RecognizeImageBytes(Bytes(bytes), SInt64(bytes.size())) ==
         MakeOSType("PICT");
}

// The pixels the picture imported from the bytes draws.
platform::RGBImage PixelsOfPicture(const std::string& bytes) {
  Handle pict = nullptr;
  EXPECT_EQ(PictureFromImageBytes(Bytes(bytes), SInt64(bytes.size()), &pict), noErr);
  platform::RGBImage image;
  if (pict == nullptr) return image;
  EXPECT_EQ(platform::draw::PictureWorldImage(reinterpret_cast<const UInt8*>(*pict),
                                              GetHandleSize(pict), &image),
            noErr);
  DisposeHandle(pict);
  return image;
}

TEST(PictureImagesTest, EveryFormatBecomesAPictureOfItsPixels) {
  const platform::RGBImage grid = ColourGrid(3, 2);
  EXPECT_EQ(PixelsOfPicture(PngOf(grid)).rgb, grid.rgb);
  const std::string pict = PictOf(grid);
  EXPECT_EQ(PixelsOfPicture(pict).rgb, grid.rgb);
  EXPECT_EQ(PixelsOfPicture(std::string(512, '\0') + pict).rgb, grid.rgb);
  const platform::RGBImage gif = PixelsOfPicture(GifOf(3, 2));
  ASSERT_EQ(gif.rgb.size(), 18u);
  // (0, 0) colour 0 red, (1, 0) colour 1 green, (0, 1) colour 1 too.
  EXPECT_EQ(std::vector<UInt8>(gif.rgb.begin(), gif.rgb.begin() + 6),
            (std::vector<UInt8>{255, 0, 0, 0, 255, 0}));
  EXPECT_EQ(std::vector<UInt8>(gif.rgb.begin() + 9, gif.rgb.begin() + 12),
            (std::vector<UInt8>{0, 255, 0}));
  // JPEG within its loss, on an image of flat halves.
  platform::RGBImage halves{16, 8, {}};
  for (int i = 0; i < 16 * 8; ++i) {
    const bool left = i % 16 < 8;
    halves.rgb.insert(halves.rgb.end(), {UInt8(left ? 200 : 30), 60, UInt8(left ? 40 : 220)});
  }
  const platform::RGBImage jpeg = PixelsOfPicture(JpegOf(halves));
  ASSERT_EQ(jpeg.rgb.size(), halves.rgb.size());
  // Away from the edge between the halves, which the loss blurs.
  for (size_t i = 0; i < jpeg.rgb.size(); ++i) {
    const size_t x = i / 3 % 16;
    if (x < 5 || x > 10) {
      EXPECT_NEAR(jpeg.rgb[i], halves.rgb[i], 24) << i;
    }
  }
}

TEST(PictureImagesTest, TransparentPngPixelsLieOnWhite) {
  // A 1 x 1 grey-alpha PNG: black at alpha 0.
  std::vector<UInt8> png;
  platform::RGBImage one{1, 1, {0, 0, 0}};
  ASSERT_EQ(platform::draw::EncodePng(one, &png), noErr);
  // Rebuild IHDR as grey + alpha and the data as one transparent pixel.
  std::string text = test::AsText(png);
  const UInt8 raw[] = {0, 0, 0};  // filter, grey, alpha
  uLongf packedSize = 64;
  Bytef packed[64];
  ASSERT_EQ(compress(packed, &packedSize, raw, sizeof raw), Z_OK);
  std::string idat = "IDAT" + std::string(reinterpret_cast<char*>(packed), packedSize);
  std::string ihdr = text.substr(12, 17);
  ihdr[13] = 4;  // colour type grey + alpha
  auto chunk = [](const std::string& body) {
    std::string c(4, '\0');
    platform::WriteBE32(c.data(), UInt32(body.size() - 4));
    c += body;
    std::string crc(4, '\0');
    platform::WriteBE32(crc.data(), UInt32(crc32(0, Bytes(body), uInt(body.size()))));
    return c + crc;
  };
  const std::string grey = text.substr(0, 8) + chunk(ihdr) + chunk(idat) + chunk("IEND");
  EXPECT_EQ(PixelsOfPicture(grey).rgb, (std::vector<UInt8>{255, 255, 255}));
}

// Damaged copies of good images of every format, cut short or with bytes
// overwritten, and headers claiming sizes past what a picture can hold:
// an error each time, never an abort and nothing allocated for the claim.
TEST(PictureImagesTest, DamagedImagesAnswerAnError) {
  const platform::RGBImage grid = ColourGrid(5, 4);
  const std::vector<std::string> goods = {PngOf(grid), JpegOf(grid), GifOf(5, 4), PictOf(grid),
                                          std::string(512, '\0') + PictOf(grid)};
  for (const std::string& good : goods) {
    for (size_t cut = 0; cut + 1 < good.size(); cut += 3) {
      SCOPED_TRACE(testing::Message() << good.size() << " cut at " << cut);
      const std::string part = good.substr(0, cut);
      Handle pict = nullptr;
      platform::RGBImage image;
      // PICT data is kept as read: a cut one still has its frame, so only
      // reading its pixels shows the damage.
      if (PictureFromImageBytes(Bytes(part), SInt64(part.size()), &pict) == noErr) {
        const auto* data = reinterpret_cast<const UInt8*>(*pict);
        const OSErr err =
            IsPict(part) ? platform::ReadPixelPict(data, GetHandleSize(pict), &image)
                         : platform::draw::PictureWorldImage(data, GetHandleSize(pict), &image);
        DisposeHandle(pict);
        // A GIF cut after its pixels is a whole image; a cut PICT never is.
        EXPECT_TRUE(err != noErr || (image.width == 5 && image.height == 4));
        EXPECT_FALSE(err == noErr && IsPict(part));
      }
    }
    // Every byte flipped in turn, past the signature: an error or some
    // pixels, never more than the header claims.
    for (size_t at = 8; at < good.size(); ++at) {
      std::string bad = good;
      bad[at] = char(bad[at] ^ 0x5A);
      Handle pict = nullptr;
      if (PictureFromImageBytes(Bytes(bad), SInt64(bad.size()), &pict) == noErr) {
        platform::RGBImage image;
        const auto* data = reinterpret_cast<const UInt8*>(*pict);
        if (IsPict(bad))
          (void)platform::ReadPixelPict(data, GetHandleSize(pict), &image);
        else
          (void)platform::draw::PictureWorldImage(data, GetHandleSize(pict), &image);
        EXPECT_LE(image.rgb.size(), size_t(platform::kLargestPixelPictWidth) * 3 *
                                        size_t(platform::kLargestPixelPictHeight));
        DisposeHandle(pict);
      }
    }
  }
  // Sizes past a picture's: a GIF screen of 65535 x 65535, a JPEG frame of
  // 65000 x 65000, a PNG of 100000 x 1 with a good checksum.
  struct Huge {
    std::string name;
    std::string bytes;
  };
  std::string gif = GifOf(2, 2);
  gif[6] = gif[7] = gif[8] = gif[9] = '\xFF';
  std::string jpeg = JpegOf(grid);
  const size_t sof = jpeg.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  jpeg[sof + 5] = jpeg[sof + 7] = '\xFD';
  std::string png = PngOf(grid);
  platform::WriteBE32(png.data() + 16, 100000);
  platform::WriteBE32(png.data() + 29, UInt32(crc32(0, Bytes(png) + 12, 17)));
  const Huge huge[] = {{"gif", gif}, {"jpeg", jpeg}, {"png", png}};
  for (const Huge& h : huge) {
    Handle picture = nullptr;
    EXPECT_EQ(PictureFromImageBytes(Bytes(h.bytes), SInt64(h.bytes.size()), &picture), paramErr)
        << h.name;
    EXPECT_EQ(picture, nullptr);
  }
  // Unknown bytes have no importer.
  Handle pict = nullptr;
  EXPECT_EQ(PictureFromImageBytes(Bytes("not an image"), 12, &pict), unimpErr);
  EXPECT_EQ(pict, nullptr);
}

TEST(PictureImagesTest, PicturesExportToEachListedFormat) {
  const platform::RGBImage grid = ColourGrid(3, 2);
  const std::string pict = PictOf(grid);
  std::vector<UInt8> out;
  ASSERT_EQ(ExportPicture(Bytes(pict), SInt64(pict.size()), MakeOSType("PICT"), &out), noErr);
  EXPECT_EQ(test::AsText(out), std::string(512, '\0') + pict);
  ASSERT_EQ(ExportPicture(Bytes(pict), SInt64(pict.size()), MakeOSType("PNGf"), &out), noErr);
  EXPECT_EQ(PixelsOfPicture(test::AsText(out)).rgb, grid.rgb);
  ASSERT_EQ(ExportPicture(Bytes(pict), SInt64(pict.size()), MakeOSType("JPEG"), &out), noErr);
  EXPECT_EQ(platform::draw::RecognizeImageBytes(out.data(), SInt64(out.size())),
            MakeOSType("JPEG"));
  ASSERT_EQ(ExportPicture(Bytes(pict), SInt64(pict.size()), MakeOSType("TIFF"), &out), noErr);
  EXPECT_EQ(PixelsOfPicture(test::AsText(out)).rgb, grid.rgb);
  EXPECT_EQ(ExportPicture(Bytes(pict), SInt64(pict.size()), MakeOSType("TPIC"), &out), unimpErr)
      << "read, never written";
  EXPECT_EQ(ExportPicture(Bytes(pict), SInt64(pict.size()), MakeOSType("WBMP"), &out), unimpErr);
  // Any other drawing is played: a version 1 picture of the grid's frame
  // that paints its left column black.
  const std::string v1 =
      pict.substr(0, 10) + std::string("\x11\x01\x31\x00\x00\x00\x00\x00\x02\x00\x01\xFF", 12);
  ASSERT_EQ(ExportPicture(Bytes(v1), SInt64(v1.size()), MakeOSType("PNGf"), &out), noErr);
  const platform::RGBImage played = PixelsOfPicture(test::AsText(out));
  ASSERT_EQ(played.width, 3);
  ASSERT_EQ(played.height, 2);
  EXPECT_EQ(played.rgb, std::vector<UInt8>({0, 0, 0, 255, 255, 255, 255, 255, 255,  //
                                            0, 0, 0, 255, 255, 255, 255, 255, 255}));
  // Data without a frame is refused.
  EXPECT_EQ(ExportPicture(Bytes(v1), 6, MakeOSType("PNGf"), &out), paramErr);
}

}  // namespace language::commands::picture_images_test

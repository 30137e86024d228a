// Picture import and export from end to end: the real server serves a
// sample made by q7sample --methods; q7cli runs methods that read a GIF, a
// TIFF and a BMP the test wrote beside it, scale, write, convert and
// recompress their pictures, and read a picture document around an 'rle '
// image. Every output is decoded by the image libraries themselves and
// compared with what it must hold and with goldens (JPEG by PSNR).
#include <gtest/gtest.h>
#include <tiffio.h>
#include <turbojpeg.h>

#include <cctype>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/MethodsServerForTests.h"
#include "platform/FileBytesForTests.h"
#include "platform/draw/CompressedPicturesForTests.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/ImageCompareForTests.h"
#include "platform/draw/ImageFilesForTests.h"
#include "platform/draw/PngImages.h"

namespace {

using platform::test::Psnr;

using platform::RGBImage;

RGBImage DecodePngFile(const std::string& path) {
  const std::vector<UInt8> bytes = platform::test::ReadFileBytes(path);
  RGBImage image;
  EXPECT_EQ(platform::draw::DecodePng(bytes.data(), SInt64(bytes.size()), 4096, 4096, &image),
            noErr)
      << path;
  return image;
}

RGBImage DecodeJpegFile(const std::string& path) {
  std::vector<UInt8> bytes = platform::test::ReadFileBytes(path);
  RGBImage image;
  tjhandle tj = tjInitDecompress();
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  if (tjDecompressHeader3(tj, bytes.data(), static_cast<unsigned long>(bytes.size()), &width,
                          &height, &subsampling, &colourspace) == 0) {
    image = RGBImage{width, height, std::vector<UInt8>(size_t(width) * size_t(height) * 3)};
    EXPECT_EQ(tjDecompress2(tj, bytes.data(), static_cast<unsigned long>(bytes.size()),
                            image.rgb.data(), width, 0, height, TJPF_RGB, 0),
              0)
        << path;
  } else {
    ADD_FAILURE() << path << " is not a JPEG";
  }
  tjDestroy(tj);
  return image;
}

RGBImage DecodeTiffFile(const std::string& path) {
  RGBImage image;
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  if (!tiff) {
    ADD_FAILURE() << path << " is not a TIFF";
    return image;
  }
  uint32_t width = 0, height = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  std::vector<uint32_t> rgba(size_t(width) * height);
  if (TIFFReadRGBAImageOriented(tiff, width, height, rgba.data(), ORIENTATION_TOPLEFT, 0)) {
    image = RGBImage{SInt32(width), SInt32(height), {}};
    for (uint32_t p : rgba)
      image.rgb.insert(image.rgb.end(),
                       {UInt8(TIFFGetR(p)), UInt8(TIFFGetG(p)), UInt8(TIFFGetB(p))});
  } else {
    ADD_FAILURE() << path << " could not be read";
  }
  TIFFClose(tiff);
  return image;
}

// Every pixel repeated twice in each direction.
RGBImage Doubled(const RGBImage& image) {
  RGBImage out{image.width * 2, image.height * 2, {}};
  for (SInt32 y = 0; y < out.height; ++y)
    for (SInt32 x = 0; x < out.width; ++x) {
      const UInt8* p = image.rgb.data() + (size_t(y / 2) * size_t(image.width) + size_t(x / 2)) * 3;
      out.rgb.insert(out.rgb.end(), p, p + 3);
    }
  return out;
}

// A diagonal ramp of colours of its own (none of the standard table's), one
// index a diagonal: smooth enough that JPEG keeps it well.
platform::test::IndexedImage RampIndexedImage(SInt32 width, SInt32 height) {
  platform::test::IndexedImage image{width, height, {}, {}};
  for (SInt32 i = 0; i < width + height - 1; ++i)
    image.rgbPalette.insert(image.rgbPalette.end(),
                            {UInt8(20 + i * 5), UInt8(90 + i * 3), UInt8(230 - i * 4)});
  for (SInt32 y = 0; y < height; ++y)
    for (SInt32 x = 0; x < width; ++x) image.indexes.push_back(UInt8(x + y));
  return image;
}

class PictureImportEndToEndTest : public apptest::MethodsServerFixture {};

TEST_F(PictureImportEndToEndTest, AMethodConvertsImageFilesThroughTheRealServer) {
  ASSERT_TRUE(apptest::GenerateFromTestMethods("picture-import-methods", "q7pictures.", &dir_));
  // The inputs, written by the libraries: a 24 x 16 GIF of a diagonal ramp,
  // a TIFF of photograph-like pixels, an 8-bit BMP, and a picture document
  // around an 'rle ' image that libavcodec's encoder made.
  const platform::test::IndexedImage gif = RampIndexedImage(24, 16);
  const RGBImage photo = platform::test::PhotographicImage(24, 16);
  const platform::test::IndexedImage bmp = platform::test::ColourfulIndexedImage(24, 16, 7);
  const RGBImage rle = platform::draw::test::CodecTestImage(24, 16);
  platform::test::WriteFileBytes(dir_ + "/in.gif", platform::test::GifOf(gif));
  platform::test::WriteFileBytes(dir_ + "/in.tif", platform::test::TiffOf(nullptr, &photo));
  platform::test::WriteFileBytes(dir_ + "/in.bmp", platform::test::Bmp8Of(bmp));
  PicHandle encoded = nullptr;
  ASSERT_EQ(platform::draw::test::NewEncodedPicture(kAnimationCodecType, 24, rle, &encoded), noErr);
  platform::test::WriteFileBytes(dir_ + "/rle.pict",
                                 platform::draw::test::PictureDocumentBytes(encoded));
  KillPicture(encoded);
  ServeFolder();
  const std::string& folder = harness_->folder();

  const apptest::CliOutcome run = Cli({"run", "ConvertPictures"});
  ASSERT_EQ(run.exit, 0) << run.out << run.err << Log();
  EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  for (const char* ok : {"<>vGifOK", "<>vTifOK", "<>vBmpOK", "<>vJpegOK", "<>vTiffOK", "<>vPngOK",
                         "<>vRleOK", "<>vRlePngOK"})
    EXPECT_EQ(Value(ok).substr(0, 2), "1\n") << ok;

  // The GIF's picture scaled by 2, as TIFF (exact) and JPEG (near it).
  const RGBImage big = Doubled(platform::test::PixelsOf(gif));
  const RGBImage bigTiff = DecodeTiffFile(folder + "/big.tif");
  ASSERT_EQ(bigTiff.width, 48);
  ASSERT_EQ(bigTiff.height, 32);
  EXPECT_EQ(bigTiff.rgb, big.rgb);
  platform::draw::test::ExpectImageMatchesGolden(bigTiff, "picture-import-gif-scaled-tiff");
  const RGBImage bigJpeg = DecodeJpegFile(folder + "/big.jpg");
  EXPECT_GE(Psnr(big, bigJpeg), 30.0);
  // The BMP's picture as a PNG BLOB written to a document: exact.
  const RGBImage png = DecodePngFile(folder + "/bmp.png");
  EXPECT_EQ(png.rgb, platform::test::PixelsOf(bmp).rgb);
  platform::draw::test::ExpectImageMatchesGolden(png, "picture-import-bmp-png");
  // The TIFF's picture recompressed with 'jpeg' plays near its pixels.
  EXPECT_NE(Value("<>vJpegSize"), Value("<>vTiffSize"));
  EXPECT_GE(Psnr(photo, DecodePngFile(folder + "/tif-jpeg.png")), 30.0);
  // The 'rle ' image plays as its source, exactly.
  const RGBImage played = DecodePngFile(folder + "/rle.png");
  EXPECT_EQ(played.rgb, rle.rgb);
  platform::draw::test::ExpectImageMatchesGolden(played, "picture-import-rle-png");

  // 'rle ' is never written: the recompression is refused and reported,
  // and the picture is unchanged.
  const apptest::CliOutcome refused = Cli({"run", "CompressWithRle"});
  EXPECT_EQ(refused.exit, 1) << refused.out << Log();
  EXPECT_NE(refused.out.find("\nerror: -8961\n"), std::string::npos) << refused.out << Log();
  EXPECT_TRUE(harness_->server().WaitFor("codec 'rle ' is read but never written")) << Log();
  const apptest::CliOutcome check = Cli({"run", "CheckTheTiffPicture"});
  ASSERT_EQ(check.exit, 0) << check.out << Log();
  EXPECT_EQ(Value("<>vTiffSizeAfter"), Value("<>vTiffSize"));
  EXPECT_EQ(Value("<>vAfterOK").substr(0, 2), "1\n");
  EXPECT_EQ(DecodePngFile(folder + "/tif-after.png").rgb, photo.rgb);

  // The server started with its default print record: no printing error.
  EXPECT_TRUE(harness_->server().WaitFor("the default print record is made for Q7 Server Printer"))
      << Log();
  std::istringstream lines(Log());
  for (std::string line; std::getline(lines, line);) {
    std::string lower = line;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("print") != std::string::npos) {
      EXPECT_TRUE(lower.find("error") == std::string::npos &&
                  lower.find("fail") == std::string::npos)
          << line;
    }
  }
}

}  // namespace

#include "server/web/pages/WebPictureImages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/runtime/PictureGifConversion.h"
#include "framework/system/PictureGifHooks.h"
#include "platform/Memory.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/draw/PixelOps.h"
#include "platform/draw/StandardColors.h"

namespace server {
namespace {

namespace draw = platform::draw;

// 6 x 4 pixels of four colours, none of them white, so a picture played
// onto white shows whether every pixel arrived.
platform::RGBImage Quarters() {
  platform::RGBImage image{6, 4, std::vector<UInt8>(6 * 4 * 3)};
  const UInt8 colours[4][3] = {{200, 0, 0}, {0, 150, 0}, {0, 0, 220}, {30, 30, 30}};
  for (SInt32 y = 0; y < 4; ++y)
    for (SInt32 x = 0; x < 6; ++x) {
      const UInt8* c = colours[(y / 2) * 2 + x / 3];
      for (int k = 0; k < 3; ++k) image.rgb[size_t(y * 6 + x) * 3 + size_t(k)] = c[k];
    }
  return image;
}

std::vector<UInt8> Encoded(OSType format) {
  std::vector<UInt8> bytes;
  EXPECT_EQ(draw::EncodeImageBytes(format, Quarters(), 90, &bytes), noErr);
  return bytes;
}

std::vector<UInt8> HandleBytes(Handle h) {
  const auto* b = reinterpret_cast<const UInt8*>(*h);
  return std::vector<UInt8>(b, b + GetHandleSize(h));
}

// The program's picture-to-GIF conversion, installed as app/ installs it,
// for the life of a test.
struct InstalledGifConversion {
  InstalledGifConversion() {
    CurrentPictureGifHooks().convertPictureToGif =
        static_cast<OSErr (*)(Handle, Handle*)>(forms::ConvertPictureToGif);
  }
  ~InstalledGifConversion() { CurrentPictureGifHooks() = PictureGifHooks{}; }
};

// Quarters in the nearest colours of the standard 8-bit table.
platform::RGBImage QuartersInStandardColours() {
  platform::RGBImage image = Quarters();
  const ColorTable& table = draw::StandardColorTable(8);
  for (size_t i = 0; i < image.rgb.size(); i += 3) {
    const RGBColor c =
        table
            .ctTable[draw::NearestIndex(
                table, RGBColor{UInt16(image.rgb[i] * 257), UInt16(image.rgb[i + 1] * 257),
                                UInt16(image.rgb[i + 2] * 257)})]
            .rgb;
    image.rgb[i] = UInt8(c.red >> 8);
    image.rgb[i + 1] = UInt8(c.green >> 8);
    image.rgb[i + 2] = UInt8(c.blue >> 8);
  }
  return image;
}

// A picture of the drawing layer goes out as the GIF of the picture-to-GIF
// conversion: every pixel in the standard colours, with or without the six
// bytes the language keeps behind a picture value, and with or without a
// document header. Without the conversion it is none.
TEST(WebPictureImagesTest, APictureIsPlayedIntoAGifOfTheStandardColours) {
  const InstalledGifConversion conversion;
  const std::vector<UInt8> png = Encoded(MakeOSType("PNGf"));
  Handle picture = nullptr;
  ASSERT_EQ(draw::ImagePictureFromBytes(png.data(), SInt64(png.size()), &picture), noErr);
  std::vector<UInt8> pict = HandleBytes(picture);
  DisposeHandle(picture);
  std::vector<UInt8> withTrailer = pict;
  withTrailer.insert(withTrailer.end(), {0, 0, 0, 0, 0, 0});
  std::vector<UInt8> document(draw::kPictDocumentHeaderSize, 0);
  document.insert(document.end(), pict.begin(), pict.end());
  for (const auto* bytes : {&pict, &withTrailer, &document}) {
    WebPictureImage image;
    ASSERT_TRUE(MakeWebPictureImage(bytes->data(), SInt32(bytes->size()), &image));
    EXPECT_STREQ(image.contentType, "image/gif");
    ASSERT_GE(image.bytes.size(), 6u);
    EXPECT_EQ(std::string(image.bytes.begin(), image.bytes.begin() + 6), "GIF89a");
    platform::RGBImage shown;
    ASSERT_EQ(draw::DecodeImagePixels(image.bytes.data(), SInt64(image.bytes.size()), &shown),
              noErr);
    EXPECT_EQ(shown.width, 6);
    EXPECT_EQ(shown.height, 4);
    EXPECT_EQ(shown.rgb, QuartersInStandardColours().rgb);
  }
  CurrentPictureGifHooks() = PictureGifHooks{};
  WebPictureImage image;
  EXPECT_FALSE(MakeWebPictureImage(pict.data(), SInt32(pict.size()), &image));
  EXPECT_EQ(image.contentType, nullptr);
}

// Data the browser reads goes as it is; a picture that is only a JPEG
// gives the JPEG back untouched; a format browsers may not read becomes
// PNG; bytes that are no picture are none.
TEST(WebPictureImagesTest, StoredImagesGoAsTheyAreAndTheRestAsPng) {
  const std::vector<UInt8> jpeg = Encoded(MakeOSType("JPEG"));
  Handle jpegPicture = nullptr;
  ASSERT_EQ(draw::WriteJpegPicture(jpeg.data(), SInt64(jpeg.size()), &jpegPicture), noErr);
  const std::vector<UInt8> wrapped = HandleBytes(jpegPicture);
  DisposeHandle(jpegPicture);
  struct Case {
    const char* what;
    std::vector<UInt8> bytes;
    const char* type;
    bool same;  // the bytes sent are those stored
  };
  const std::vector<Case> cases = {
      {"png", Encoded(MakeOSType("PNGf")), "image/png", true},
      {"jpeg", jpeg, "image/jpeg", true},
      {"gif", Encoded(MakeOSType("GIFf")), "image/gif", true},
      {"bmp", Encoded(MakeOSType("BMPf")), "image/png", false},
      {"tiff", Encoded(MakeOSType("TIFF")), "image/png", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WebPictureImage image;
    ASSERT_TRUE(MakeWebPictureImage(c.bytes.data(), SInt32(c.bytes.size()), &image));
    EXPECT_STREQ(image.contentType, c.type);
    EXPECT_EQ(image.bytes == c.bytes, c.same);
    platform::RGBImage shown;
    ASSERT_EQ(draw::DecodeImagePixels(image.bytes.data(), SInt64(image.bytes.size()), &shown),
              noErr);
    EXPECT_EQ(shown.width, 6);
  }
  WebPictureImage image;
  ASSERT_TRUE(MakeWebPictureImage(wrapped.data(), SInt32(wrapped.size()), &image));
  EXPECT_STREQ(image.contentType, "image/jpeg");
  EXPECT_EQ(image.bytes, jpeg);

  const UInt8 noise[] = {0, 1, 2, 3, 4, 5, 6, 7};
  EXPECT_FALSE(MakeWebPictureImage(noise, sizeof noise, &image));
  EXPECT_EQ(image.contentType, nullptr);
  EXPECT_FALSE(MakeWebPictureImage(nullptr, 0, &image));
}

}  // namespace
}  // namespace server

/*
 * Pins down the exact text of the picture tags, the run of unique numbers inside their URLs and
 * the kind read from a picture's bytes. A fixed seed stands in for the tick count, so the counter
 * gives known values and whole tags can be compared as strings. The counter and the hooks are
 * shared by the whole program, so the fixture resets them around each case. A case sets the seed
 * value before its first tag, because the counter reads the seed on first use.
 */
#include "server/web/pages/WebPictureTags.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/Memory.h"

namespace server {
namespace {

SInt32 gSeed = 0;
SInt32 FixedSeed() { return gSeed; }

std::string TakePictureTag(Handle h) {
  EXPECT_NE(h, nullptr);
  // EXPECT_NE does not leave the function, so nil is answered with an empty string before the
  // handle is read.
  if (h == nullptr) return {};
  std::string text(*h, size_t(GetHandleSize(h)));
  DisposeHandle(h);
  return text;
}

// Base64 of the few bytes the cases use, as the HTTP helpers would give it
// (with their line break, which the tag drops).
Handle FakeBase64(Handle bytes) {
  // The three JPEG bytes get a fixed text with a line break in it; any other length gives "?",
  // which would show in a tag expected to carry no data.
  const std::string text = GetHandleSize(bytes) == 3 ? "AQ\r\nID" : "?";
  Handle h = NewHandle(Size(text.size()));
  std::memcpy(*h, text.data(), text.size());
  return h;
}

class WebPictureTagsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWebPictureNumbers();
    // The reset clears the hooks too, so the seed function has to be installed after it.
    WebPictures().seed = &FixedSeed;
  }
  void TearDown() override { ResetWebPictureNumbers(); }
};

TEST_F(WebPictureTagsTest, UniqueNumbersArePositiveAndNeverZero) {
  struct Case {
    SInt32 seed;
    SInt32 first;
    SInt32 second;
  } cases[] = {
      {41, 41, 42},
      {-41, 41, 42},  // a negative seed sum is made positive
      {0, 1, 2},      // a counter at 0 gives 1
      {0x7FFFFFFF, 0x7FFFFFFF, 1},
  };
  for (const Case& c : cases) {
    ResetWebPictureNumbers();
    WebPictures().seed = &FixedSeed;
    gSeed = c.seed;
    EXPECT_EQ(NextUniqueNumber(), c.first) << c.seed;
    EXPECT_EQ(NextUniqueNumber(), c.second) << c.seed;
  }
}

TEST_F(WebPictureTagsTest, TagsNameThePictureAndDifferEachTime) {
  gSeed = 500;
  // With key 77, page counter 3 and 500 as the first number, the URL ends in "77.5003": the number
  // and the counter stand together without a separator.
  PictureSession off{false, 77, 3};
  PictureSession on{true, 77, 3};
  const UInt8 name[] = "\x05vPict";
  EXPECT_EQ(TakePictureTag(ImageVariableTag(name, 1, off)),
            "<IMG Src=\"/Q7img/Q7Var.vPict/%23%2377.5003\" alt=\"Image Variable\">");
  EXPECT_EQ(TakePictureTag(ImageVariableTag(name, 2, on)),
            "<IMG Src=\"Q7img/Q7Var-vPict/%23%2377/5013\" alt=\"Image Variable\">");
  EXPECT_EQ(TakePictureTag(ImageFieldTag(4, 2, 17, off)),
            "<IMG Src=\"/Q7img/Q7Field-4-2*17/%23%2377.5023\" alt=\"Image Field\">");
  EXPECT_EQ(TakePictureTag(ImageFieldTagPlain(4, 2, 17)),
            "<IMG SRC=\"/Q7ImgField/4.2.17-503\" alt=\"Image Field\">");
  const UInt8 marked[] = "\x03<b>";
  EXPECT_NE(TakePictureTag(ImageVariableTag(marked, 1, off)).find("Q7Var.&#60;b&#62;"),
            std::string::npos);
}

TEST_F(WebPictureTagsTest, OutsideASessionAVariableCarriesItsBytes) {
  const UInt8 jpeg[] = {0xFF, 0xD8, 0xFF};
  const UInt8 gif[] = {'G', 'I', 'F', '8', '9', 'a'};
  const UInt8 other[] = {0, 1, 2, 3};
  EXPECT_EQ(PictureBytesKind(jpeg, 3), OSType('JPEG'));
  EXPECT_EQ(PictureBytesKind(gif, 6), OSType('GIF '));
  EXPECT_EQ(PictureBytesKind(other, 4), OSType('PICT'));
  EXPECT_EQ(PictureBytesKind(nullptr, 0), OSType('PICT'));

  WebPictures().encodeBase64 = &FakeBase64;
  // Stored JPEG bytes go as they are; no picture, or one that neither
  // plays nor decodes, is an empty PNG.
  EXPECT_EQ(TakePictureTag(ImageDataTag(jpeg, 3)),
            "<IMG SRC=\"data:image/jpeg;base64,AQID\" alt=\"Image Variable\">");
  EXPECT_EQ(TakePictureTag(ImageDataTag(nullptr, 0)),
            "<IMG SRC=\"data:image/png;base64,\" alt=\"Image Variable\">");
  EXPECT_EQ(TakePictureTag(ImageDataTag(other, 4)),
            "<IMG SRC=\"data:image/png;base64,\" alt=\"Image Variable\">");
}

}  // namespace
}  // namespace server

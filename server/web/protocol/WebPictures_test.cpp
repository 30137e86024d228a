#include "server/web/protocol/WebPictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "forms/runtime/PictureGifConversion.h"
#include "framework/system/PictureGifHooks.h"
#include "framework/system/QuickTimePictures.h"
#include "platform/Memory.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/PixelOps.h"
#include "platform/draw/StandardColors.h"
#include "server/web/protocol/VWebContext.h"
#include "server/web/protocol/WebStreamTestSupport.h"

namespace server {
namespace {

// A GIF signature and four filler bytes: enough to be recognized by its start and compared byte
// for byte, but not an image to decode.
const std::string kGif = std::string("GIF89a") + std::string(4, '\x01');
const std::string kJpeg = "\xFF\xD8\xFF\xE0jpeg";

// Globals because the hooks are plain function pointers, which cannot carry a test's own state.
std::string gAskedName;
UInt8 gAskedScope = 0;

// Returns a new handle. The test disposes it, unless a hook handed it over, in which case the
// sending code does.
Handle PictureBytes(const std::string& bytes) {
  Handle h = NewHandle(Size(bytes.size()));
  std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

// The name is a Pascal string, its length in the first byte. It is noted before "vNone" is
// refused, so a test can see that the hook was asked even when it finds nothing.
bool GifVariable(ConstStr255Param name, UInt8 scope, LangValue* out) {
  gAskedName.assign(reinterpret_cast<const char*>(name + 1), name[0]);
  gAskedScope = scope;
  if (gAskedName == "vNone") return false;
  out->type = kPictureType;
  out->handle = PictureBytes(kGif);
  out->size = SInt32(kGif.size());
  return true;
}

// Answers for a single table, field and record, so a number misread from the URL shows up as an
// empty body.
Handle JpegField(SInt16 table, SInt16 field, SInt32 record) {
  return table == 2 && field == 3 && record == 17 ? PictureBytes(kJpeg) : nullptr;
}

class WebPicturesTest : public test::WebStreamFixture {
 protected:
  void SetUp() override {
    WebStreamFixture::SetUp();
    // A fixed time keeps the dates in the reply heads independent of when the test runs.
    clock_.SetUnixSeconds(1072947903);
    // SendWebPicture refuses a request without a context, so web_ needs one before a test uses it.
    PrepareWebContext(web_);
    InitQuickTimeVersion();
    SessionPictures() = SessionPictureHooks{};
    gAskedName.clear();
  }
  void TearDown() override {
    SessionPictures() = SessionPictureHooks{};
    WebStreamFixture::TearDown();
  }
  std::string Output() { return TakeLoopbackStreamOutput(stream_); }
  // The search starts with the line break before the name, so "Expires" cannot match inside
  // another field. The value begins name.size() + 4 further on: two bytes of line break, the name,
  // then ": ".
  static std::string Field(const std::string& reply, const std::string& name) {
    const size_t at = reply.find("\r\n" + name + ": ");
    if (at == std::string::npos) return "<none>";
    const size_t start = at + name.size() + 4;
    return reply.substr(start, reply.find("\r\n", start) - start);
  }
  static std::string Body(const std::string& reply) {
    const size_t at = reply.find("\r\n\r\n");
    return at == std::string::npos ? "<none>" : reply.substr(at + 4);
  }
};

// A picture of the drawing layer's kind: 12 x 4 pixels of one pixel opcode.
std::string PictOfPixels(const platform::RGBImage& image) {
  // A failed write gives an empty string, which the calling test turns into a failure.
  Handle h = nullptr;
  if (platform::WritePixelPict(image, &h) != noErr) return std::string();
  std::string bytes(*h, *h + GetHandleSize(h));
  DisposeHandle(h);
  return bytes;
}

TEST_F(WebPicturesTest, PicturesGoOutAsTheyAreAndPictAsGif) {
  platform::RGBImage pixels{12, 4, std::vector<UInt8>(12 * 4 * 3)};
  // Each pixel is three bytes, so i % 3 == 0 picks the red one: all 48 pixels are red 0xE0, green
  // 0x20, blue 0x20.
  for (size_t i = 0; i < pixels.rgb.size(); ++i) pixels.rgb[i] = UInt8(i % 3 == 0 ? 0xE0 : 0x20);
  const std::string pict = PictOfPixels(pixels);
  ASSERT_FALSE(pict.empty());
  struct Case {
    const char* name;
    std::string bytes;
    OSType kind;
    bool expires;
    const char* type;
    std::string body;
  } cases[] = {
      {"a JPEG", kJpeg, 'JPEG', true, "image/jpeg", kJpeg},
      {"a GIF", kGif, 'GIF ', false, "image/gif", kGif},
      {"a PICT that does not play", "\x00\x0A pict bytes", 'PICT', false, "image/png", ""},
      {"a GIF stored as a picture", kGif, 'PICT', false, "image/gif", kGif},
      {"no picture", "", 'JPEG', false, "image/jpeg", ""},
  };
  for (const Case& c : cases) {
    // Each case has its own request and stream, so no reply can contain bytes of the one before.
    WebTaskFields web;
    const SInt32 stream = Connect(&web);
    PrepareWebContext(web);
    // Empty bytes stand for no handle at all, the nil that a missing picture gives.
    Handle picture = c.bytes.empty() ? nullptr : PictureBytes(c.bytes);
    ASSERT_EQ(SendWebPicture(web, picture, c.expires, c.kind), noErr) << c.name;
    // SendWebPicture only borrows the handle, so it is still the test's to dispose.
    if (picture) DisposeHandle(picture);
    const std::string reply = TakeLoopbackStreamOutput(stream);
    EXPECT_EQ(Field(reply, "Content-Type"), c.type) << c.name;
    EXPECT_EQ(Field(reply, "Content-Length"), std::to_string(c.body.size())) << c.name;
    EXPECT_EQ(Field(reply, "Expires") != "<none>", c.expires) << c.name;
    EXPECT_NE(Field(reply, "Last-Modified"), "<none>") << c.name;
    EXPECT_EQ(Body(reply), c.body) << c.name;
  }
  // An unsupported kind is reported to the caller as an error instead of being sent as an empty
  // picture.
  EXPECT_EQ(SendWebPicture(web_, nullptr, false, 'TIFF'), fnfErr);

  // A PICT goes out as the GIF of the picture-to-GIF conversion (as app/
  // installs it), every pixel in the nearest standard colour; the picture
  // is left as it was.
  CurrentPictureGifHooks().convertPictureToGif =
      static_cast<OSErr (*)(Handle, Handle*)>(forms::ConvertPictureToGif);
  WebTaskFields web;
  const SInt32 stream = Connect(&web);
  PrepareWebContext(web);
  Handle picture = PictureBytes(pict);
  ASSERT_EQ(SendWebPicture(web, picture, true, 'PICT'), noErr);
  // Taken out as soon as the reply is sent, so that later tests do not run with the conversion
  // installed.
  CurrentPictureGifHooks() = PictureGifHooks{};
  EXPECT_EQ(std::string(*picture, *picture + GetHandleSize(picture)), pict);
  DisposeHandle(picture);
  const std::string reply = TakeLoopbackStreamOutput(stream);
  EXPECT_EQ(Field(reply, "Content-Type"), "image/gif");
  const std::string gif = Body(reply);
  EXPECT_EQ(Field(reply, "Content-Length"), std::to_string(gif.size()));
  EXPECT_EQ(gif.substr(0, 6), "GIF89a");
  platform::RGBImage decoded;
  ASSERT_EQ(platform::draw::DecodeImagePixels(reinterpret_cast<const UInt8*>(gif.data()),
                                              SInt64(gif.size()), &decoded),
            noErr);
  EXPECT_EQ(decoded.width, pixels.width);
  const ColorTable& table = platform::draw::StandardColorTable(8);
  // Colour components have 16 bits here, so 0xE0 is written 0xE0E0; the shift by 8 below brings
  // the table's colour back to one byte.
  const RGBColor nearest =
      table.ctTable[platform::draw::NearestIndex(table, RGBColor{0xE0E0, 0x2020, 0x2020})].rgb;
  // Stops the test before the loop could index mismatched pixels. With the width already equal,
  // the same byte count also settles the height.
  ASSERT_EQ(decoded.rgb.size(), pixels.rgb.size());
  for (size_t i = 0; i < decoded.rgb.size(); i += 3) {
    ASSERT_EQ(decoded.rgb[i], nearest.red >> 8) << i;
    ASSERT_EQ(decoded.rgb[i + 1], nearest.green >> 8) << i;
    ASSERT_EQ(decoded.rgb[i + 2], nearest.blue >> 8) << i;
  }
}

TEST_F(WebPicturesTest, ASessionsPictureIsFoundByItsUrl) {
  SessionPictures().sessionVariable = &GifVariable;
  SessionPictures().sessionFieldPicture = &JpegField;
  struct Case {
    const char* path;
    const char* type;
    std::string body;
    const char* name;  // the variable asked for
    UInt8 scope;
  } cases[] = {
      {"/Q7Var.vPict/%23%2377.5003", "image/gif", kGif, "vPict", 1},
      {"/Q7Var-gPict/%23%2377/5003", "image/gif", kGif, "gPict", 2},
      {"/Q7Var.vNone/%23%2377.5003", "image/jpeg", "", "vNone", 1},
      {"/Q7Field-2-3*17/%23%2377.5003", "image/jpeg", kJpeg, "", 0},
      {"/Q7Field-2-4*17/%23%2377.5003", "image/jpeg", "", "", 0},
      {"/Q7layout/3", "image/png", "", "", 0},
      {"/q7res/128", "image/png", "", "", 0},  // no structure resource here
  };
  for (const Case& c : cases) {
    WebTaskFields web;
    const SInt32 stream = Connect(&web);
    PrepareWebContext(web);
    // Cleared for each case; otherwise a name left by an earlier variable would hide that the hook
    // was not called, or was called wrongly.
    gAskedName.clear();
    gAskedScope = 0;
    size_t position = 0;
    ASSERT_EQ(SendSessionPicture(web, c.path, &position), noErr) << c.path;
    const std::string reply = TakeLoopbackStreamOutput(stream);
    EXPECT_EQ(Field(reply, "Content-Type"), c.type) << c.path;
    EXPECT_EQ(Body(reply), c.body) << c.path;
    EXPECT_EQ(gAskedName, c.name) << c.path;
    EXPECT_EQ(gAskedScope, c.scope) << c.path;
  }
  // The menu picture has a head of its own; without its file, the head alone.
  size_t position = 0;
  // menuPictureFolder is null by default, so the reply is exactly the fixed head, with no length
  // or date fields.
  ASSERT_EQ(SendSessionPicture(web_, "/Q7menupict", &position), noErr);
  EXPECT_EQ(Output(),
            "HTTP/1.0 200 OK\r\nServer: Q7_Ravelin_D/2004\r\nContent-Type: image/gif\r\n\r\n");
}

}  // namespace
}  // namespace server

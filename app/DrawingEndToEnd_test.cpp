// The drawing layer from end to end: thumbnails that a method makes through
// the real server and q7cli, compared with goldens; a picture's named font
// written as a PNG in the face of that name; and the server's screen seen
// in process while the stack-overflow dialog is up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/InProcessServerForTests.h"
#include "app/MethodsServerForTests.h"
#include "app/ServerHarnessForTests.h"
#include "client/DataRequests.h"
#include "platform/Memory.h"
#include "platform/ResponderTestSupport.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/GoldenImages.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/draw/ImageCompareForTests.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/PictOpcodes.h"
#include "platform/draw/PictureBytesForTests.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PngImages.h"
#include "platform/draw/PortImages.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"
#include "platform/ui/ScreenSnapshots.h"
#include "shell/ApplicationGlobals.h"
#include "shell/ui/Alerts.h"

namespace {

platform::RGBImage DecodePngFile(const std::string& path) {
  const std::string bytes = platform::test::ReadWholeFile(path);
  platform::RGBImage image;
  EXPECT_EQ(platform::draw::DecodePng(reinterpret_cast<const UInt8*>(bytes.data()),
                                      SInt64(bytes.size()), 2048, 2048, &image),
            noErr)
      << path;
  return image;
}

// A wireless bitmap read by the format's own rules (type 0, fixed header 0,
// the sides as multi-byte integers of 7 bits a byte, the high bit set on
// all but the last, then the rows top first, ceil(width / 8) bytes each,
// the leftmost pixel in the high bit, 1 white) as black and white pixels;
// an empty image when the bytes do not follow them.
platform::RGBImage DecodeWbmp(const std::string& bytes) {
  size_t at = 0;
  auto byte = [&](UInt8* b) {
    if (at >= bytes.size()) return false;
    *b = UInt8(bytes[at++]);
    return true;
  };
  auto multiByte = [&](SInt32* value) {
    *value = 0;
    UInt8 b = 0;
    for (int n = 0; n < 4 && byte(&b); ++n) {
      *value = (*value << 7) | (b & 0x7F);
      if ((b & 0x80) == 0) return true;
    }
    return false;
  };
  UInt8 type = 1, fixed = 1;
  SInt32 width = 0, height = 0;
  if (!byte(&type) || !byte(&fixed) || type != 0 || fixed != 0 || !multiByte(&width) ||
      !multiByte(&height))
    return {};
  const size_t rowBytes = size_t(width + 7) / 8;
  if (bytes.size() != at + rowBytes * size_t(height)) return {};
  platform::RGBImage image{width, height, {}};
  for (SInt32 y = 0; y < height; ++y)
    for (SInt32 x = 0; x < width; ++x) {
      const UInt8 b = UInt8(bytes[at + size_t(y) * rowBytes + size_t(x / 8)]);
      image.rgb.insert(image.rgb.end(), 3, (b >> (7 - x % 8)) & 1 ? 0xFF : 0);
    }
  return image;
}

// 40 x 30: four quadrants of red, green, blue and a light grey, with a black
// diagonal, so that scaling and the colour tables both show.
platform::RGBImage QuadrantImage() {
  platform::RGBImage image{40, 30, {}};
  for (SInt32 y = 0; y < 30; ++y) {
    for (SInt32 x = 0; x < 40; ++x) {
      const bool right = x >= 20, low = y >= 15;
      UInt8 r = !right && !low ? 0xFF : right && low ? 0xCC : 0;
      UInt8 g = right && !low ? 0xFF : right && low ? 0xCC : 0;
      UInt8 b = !right && low ? 0xFF : right && low ? 0xCC : 0;
      if (x == y || x == y + 10) r = g = b = 0;
      image.rgb.insert(image.rgb.end(), {r, g, b});
    }
  }
  return image;
}

class DrawingThumbnailsTest : public apptest::MethodsServerFixture {
 protected:
  void ServeMethodsFolder(const std::string& methods) {
    ASSERT_TRUE(apptest::GenerateFromTestMethods(methods, "q7methods.", &dir_));
    ServeFolder();
  }
};

// A method reads a PNG, makes thumbnails of it at 8 and 1 bits (command
// 679: a world of that depth, CopyBits scaling onto white) and writes both
// as PNG; the files are decoded and compared with goldens.
TEST_F(DrawingThumbnailsTest, AMethodMakesThumbnailsAtEightAndOneBitsThroughTheDrawingLayer) {
  ServeMethodsFolder("picture-thumbnail-methods");
  std::vector<UInt8> png;
  ASSERT_EQ(platform::draw::EncodePng(QuadrantImage(), &png), noErr);
  std::ofstream(harness_->folder() + "/in.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  const apptest::CliOutcome run = Cli({"run", "ThumbnailsOfAFile"});
  ASSERT_EQ(run.exit, 0) << run.err << Log();
  EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  const platform::RGBImage eight = DecodePngFile(harness_->folder() + "/thumb8.png");
  const platform::RGBImage one = DecodePngFile(harness_->folder() + "/thumb1.png");
  // 20 x 20, the picture scaled to 20 x 15 and centred: white above and below.
  ASSERT_EQ(eight.width, 20);
  ASSERT_EQ(eight.height, 20);
  ASSERT_EQ(one.width, 20);
  ASSERT_EQ(one.height, 20);
  platform::draw::test::ExpectImageMatchesGolden(eight, "thumbnail-679-depth-8");
  platform::draw::test::ExpectImageMatchesGolden(one, "thumbnail-679-depth-1");
  // Whatever the goldens say, a 1-bit thumbnail holds black and white only.
  for (size_t i = 0; i < one.rgb.size(); ++i)
    ASSERT_TRUE(one.rgb[i] == 0 || one.rgb[i] == 0xFF) << "byte " << i;
}

// The picture commands' conversions through q7cli and the real server: a
// picture recompressed with JPEG and a PICT document recompressed in place
// come back close to the image; thumbnails at every depth match their
// goldens; the wireless bitmap and GIF data read back; a document's icon
// and the same colour icon read as a resource are the application's
// document icon on white. Each case's method reads in.png alone and writes
// files and variables of its own, so the cases share one server.
class PictureConversionsServerTest : public DrawingThumbnailsTest {
 protected:
  static void TearDownTestSuite() { StopSuiteServer(&suite_server_); }
  void SetUp() override {
    DrawingThumbnailsTest::SetUp();
    UseSuiteServer(&suite_server_, [this] {
      ServeMethodsFolder("picture-recompress-methods");
      if (harness_ == nullptr) return;
      std::vector<UInt8> png;
      ASSERT_EQ(platform::draw::EncodePng(QuadrantImage(), &png), noErr);
      std::ofstream(harness_->folder() + "/in.png", std::ios::binary)
          .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    });
  }
  void RunMethod(const std::string& method) {
    const apptest::CliOutcome run = Cli({"run", method});
    ASSERT_EQ(run.exit, 0) << run.err << Log();
    EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  }
  std::string File(const std::string& name) {
    return platform::test::ReadWholeFile(harness_->folder() + "/" + name);
  }

  static SuiteServer suite_server_;
};
PictureConversionsServerTest::SuiteServer PictureConversionsServerTest::suite_server_;

TEST_F(PictureConversionsServerTest, RecompressedPicturesAndThumbnailsAtEveryDepth) {
  RunMethod("RecompressAndThumbnails");
  const platform::RGBImage quadrants = QuadrantImage();
  for (const char* name : {"recompressed.png", "from-file.png"}) {
    SCOPED_TRACE(name);
    const platform::RGBImage image = DecodePngFile(harness_->folder() + "/" + name);
    ASSERT_EQ(image.width, 40);
    ASSERT_EQ(image.height, 30);
    EXPECT_NE(image.rgb, quadrants.rgb) << "JPEG changes a few pixels";
    // Saturated quadrants crossed by one-pixel black lines are JPEG's worst
    // case (its colour planes are halved): about 21 dB, where a picture of
    // the wrong pixels or another size gives far less.
    EXPECT_GE(platform::test::Psnr(quadrants, image), 20.0);
  }
  // The PICT document holds the recompressed picture behind its header.
  const std::string document = File("in.pct");
  ASSERT_GT(document.size(), 512u);
  EXPECT_EQ(document.substr(0, 512), std::string(512, '\0'));
  for (const char* depth : {"0", "1", "2", "4", "8", "16", "32"}) {
    SCOPED_TRACE(depth);
    const platform::RGBImage thumbnail =
        DecodePngFile(harness_->folder() + "/thumb" + depth + ".png");
    ASSERT_EQ(thumbnail.width, 20);
    ASSERT_EQ(thumbnail.height, 20);
    platform::draw::test::ExpectImageMatchesGolden(thumbnail,
                                                   std::string("thumbnail-679-depth-") + depth);
  }
}

TEST_F(PictureConversionsServerTest, WirelessBitmapAndGifDataReadBack) {
  RunMethod("WirelessBitmapAndGif");
  EXPECT_EQ(Value("<>vWbmpOK"), "1\n");
  EXPECT_EQ(Value("<>vGifOK"), "1\n");
  // Type 0, header 0, 40 x 30, five bytes a row.
  const std::string wbmp = File("in.wbmp");
  EXPECT_EQ(wbmp.substr(0, 4), std::string("\0\0\x28\x1E", 4));
  const platform::RGBImage bits = DecodeWbmp(wbmp);
  ASSERT_EQ(bits.width, 40);
  ASSERT_EQ(bits.height, 30);
  ASSERT_EQ(wbmp.size(), 4u + 5u * 30u);
  // Each quadrant is an ordered dither of its luminance: in a 4 x 4 block
  // clear of the diagonals, red (76) is white 5 times in 16, green (150)
  // 9, blue (28) 2, the light grey (204) 13; the diagonals stay black.
  struct Block {
    SInt32 left, top, white;
  };
  for (const Block& b : {Block{16, 0, 5}, Block{32, 0, 9}, Block{0, 16, 2}, Block{36, 16, 13}}) {
    SCOPED_TRACE(b.left * 100 + b.top);
    SInt32 white = 0;
    for (SInt32 y = b.top; y < b.top + 4; ++y)
      for (SInt32 x = b.left; x < b.left + 4; ++x) white += bits.rgb[size_t(y * 40 + x) * 3] != 0;
    EXPECT_EQ(white, b.white);
  }
  for (SInt32 y = 0; y < 30; ++y) EXPECT_EQ(bits.rgb[size_t(y * 40 + y) * 3], 0) << y;
  platform::draw::test::ExpectImageMatchesGolden(bits, "wbmp-692-quadrants");
  // GIF through giflib: every colour of the image is in the standard table.
  const std::string gif = File("in.gif");
  platform::RGBImage decoded;
  ASSERT_EQ(platform::draw::DecodeImagePixels(reinterpret_cast<const UInt8*>(gif.data()),
                                              SInt64(gif.size()), &decoded),
            noErr);
  EXPECT_EQ(decoded.width, 40);
  EXPECT_EQ(decoded.rgb, QuadrantImage().rgb);
}

TEST_F(PictureConversionsServerTest, DocumentIconsAndColourIconResources) {
  RunMethod("DocumentAndResourceIcons");
  EXPECT_EQ(Value("<>vIconOK"), "1\n");
  EXPECT_EQ(Value("<>vResourceOK"), "1\n");
  EXPECT_EQ(Value("<>vMissingOK"), "0\n");
  EXPECT_EQ(Value("<>vMissingSize"), "0\n");
  const platform::RGBImage icon = DecodePngFile(harness_->folder() + "/document-icon.png");
  ASSERT_EQ(icon.width, 32);
  ASSERT_EQ(icon.height, 32);
  platform::draw::test::ExpectImageMatchesGolden(icon, "document-icon-700");
  const platform::RGBImage resource = DecodePngFile(harness_->folder() + "/icon-resource.png");
  ASSERT_EQ(resource.width, 32);
  ASSERT_EQ(resource.height, 32);
  EXPECT_EQ(resource.rgb, icon.rgb);
}

// A picture made on another system names its text's font "Courier" under
// that system's family number (22): the real server writes it as a PNG in
// the monospaced face, the same pixels as a picture in this system's
// monospaced family, and not in the sans an unknown number falls back to.
TEST_F(DrawingThumbnailsTest, APictureNamingCourierIsWrittenInTheMonospacedFace) {
  ASSERT_TRUE(apptest::GenerateFromTestMethods("picture-font-methods", "q7methods.", &dir_));
  const Rect frame{0, 0, 40, 90};
  const auto writeDocument = [&](const std::string& name, UInt16 family, bool named) {
    platform::test::PictBuilder p(frame);
    if (named) p.FontName(family, "Courier");
    p.Op(platform::pict::kTxFont).W(family).Op(platform::pict::kTxSize).W(12);
    p.Op(platform::pict::kLongText).W(16).W(4).Text("iiiiiiii");
    p.Op(platform::pict::kLongText).W(34).W(4).Text("MMMMMMMM");
    std::vector<UInt8> document(512, 0);
    const std::vector<UInt8> picture = p.Bytes();
    document.insert(document.end(), picture.begin(), picture.end());
    std::ofstream(dir_ + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(document.data()), std::streamsize(document.size()));
  };
  writeDocument("courier.pict", 22, true);
  writeDocument("mono.pict", 4, false);
  writeDocument("sans.pict", 3, false);
  ServeFolder();
  const apptest::CliOutcome run = Cli({"run", "WriteFontPictures"});
  ASSERT_EQ(run.exit, 0) << run.err << Log();
  EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  for (const char* ok : {"<>vCourierOK", "<>vCourierPngOK", "<>vMonoPngOK", "<>vSansPngOK"})
    EXPECT_EQ(Value(ok), "1\n") << ok;
  const platform::RGBImage courier = DecodePngFile(harness_->folder() + "/courier.png");
  const platform::RGBImage mono = DecodePngFile(harness_->folder() + "/mono.png");
  const platform::RGBImage sans = DecodePngFile(harness_->folder() + "/sans.png");
  ASSERT_EQ(courier.width, 90);
  ASSERT_EQ(courier.height, 40);
  EXPECT_NE(std::count(courier.rgb.begin(), courier.rgb.end(), UInt8(0)), 0) << "no text drawn";
  EXPECT_TRUE(courier.rgb == mono.rgb) << "Courier is not drawn in the monospaced face";
  EXPECT_FALSE(courier.rgb == sans.rgb) << "Courier is drawn in the sans";
}

class DrawingTextServerTest : public DrawingThumbnailsTest {};

// The method that writes into a window and asks a confirmation, run by
// q7cli on a real server: it ends without error, the daemon's policy
// cancels the confirmation (nobody can agree on the server's behalf) and
// the log says so.
TEST_F(DrawingTextServerTest, AMethodWritingIntoAWindowRunsThroughTheCliAndItsQuestionIsLogged) {
  ServeMethodsFolder("text-drawing-methods");
  const apptest::CliOutcome run = Cli({"run", "HelloInAWindow"});
  ASSERT_EQ(run.exit, 0) << run.err << Log();
  EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();
  EXPECT_TRUE(harness_->server().WaitFor("(doconfirm): Go on? / OK / Cancel -> cancelled"))
      << Log();
  EXPECT_EQ(Value("<>vConfirmed").substr(0, 2), "0\n") << Log();
}

// The method that overflows the stack, run through q7cli on the real
// server: the daemon has no one to ask, so its policy answers dialog 999
// with the default item (OK), the answer is logged, and the run ends with
// the stack-overflow error.
TEST_F(DrawingThumbnailsTest, TheStackOverflowDialogIsAnsweredByTheDaemonsPolicy) {
  ServeMethodsFolder("picture-thumbnail-methods");
  const apptest::CliOutcome run = Cli({"run", "RecurseForever"});
  EXPECT_EQ(run.exit, 1) << run.out << Log();
  EXPECT_NE(run.err.find("the method ended with language error -9996"), std::string::npos)
      << run.err << Log();
  EXPECT_TRUE(harness_->server().WaitFor(
      "dialog (DLOG 999): OK / The stack is full. The method that was running has been "
      "stopped. -> item 1 (no one to answer)"))
      << Log();
}

class DrawingInProcessTest : public apptest::InProcessServerFixture {
 protected:
  // Runs the method with a script that saves the screen when the question
  // matching `match` is asked, and answers the decoded screen.
  platform::RGBImage ScreenAtQuestion(const std::string& methods, const std::string& method,
                                      platform::QuestionKind kind, const std::string& match) {
    static std::string snapshot;
    const std::string scratch = platform::test::MakeTempFolder("q7snapshot.");
    EXPECT_FALSE(scratch.empty());
    snapshot = scratch + "/screen.png";
    platform::test::ScriptedResponder script;
    // The opening asks for a data file first; the settings create one.
    script.ExpectThenCall(platform::QuestionKind::kModalDialog, "AskForDataFile",
                          [](const platform::Question&) {});
    script.ExpectThenCall(kind, match, [](const platform::Question&) {
      EXPECT_EQ(platform::sim::SnapshotScreen(snapshot), noErr);
    });
    EXPECT_EQ(RunMethodInProcess(methods, method), 0);
    platform::RGBImage screen;
    if (std::filesystem::is_regular_file(snapshot))
      screen = DecodePngFile(snapshot);
    else
      ADD_FAILURE() << "no snapshot at the question " << match;
    platform::test::RemoveTempFolder(scratch);
    return screen;
  }
};

// A screen's pixel as 0xRRGGBB.
UInt32 ScreenPixel(const platform::RGBImage& screen, SInt32 x, SInt32 y) {
  const UInt8* p = &screen.rgb[(size_t(y) * size_t(screen.width) + size_t(x)) * 3];
  return (UInt32(p[0]) << 16) | (UInt32(p[1]) << 8) | p[2];
}

// The box holding every pixel other than white within `area` (global
// coordinates); empty when there is none.
Rect InkBounds(const platform::RGBImage& screen, const Rect& area) {
  Rect ink{32767, 32767, -32768, -32768};
  for (SInt32 y = area.top; y < area.bottom; ++y)
    for (SInt32 x = area.left; x < area.right; ++x) {
      if (ScreenPixel(screen, x, y) == 0xFFFFFF) continue;
      ink.top = std::min<SInt16>(ink.top, SInt16(y));
      ink.left = std::min<SInt16>(ink.left, SInt16(x));
      ink.bottom = std::max<SInt16>(ink.bottom, SInt16(y + 1));
      ink.right = std::max<SInt16>(ink.right, SInt16(x + 1));
    }
  if (ink.bottom < ink.top) return Rect{0, 0, 0, 0};
  return ink;
}

// A method opens a window, goes to column 2, line 3 and writes a greeting,
// then asks a confirmation. On the screen saved at that question the
// window's only ink is the greeting: it starts at the text position, spans
// the width the text measures in the window's font and lies between its
// ascent and descent around the baseline.
TEST_F(DrawingInProcessTest, MessageTextIsDrawnWhereTheWindowsTextPositionAndMeasuresSay) {
  const platform::RGBImage screen = ScreenAtQuestion("text-drawing-methods", "HelloInAWindow",
                                                     platform::QuestionKind::kAlert, "Go on?");
  ASSERT_EQ(screen.width, 1024);
  ASSERT_EQ(screen.height, 768);
  // OPEN WINDOW(20;60;420;300): the content in global coordinates.
  const Rect content{60, 20, 300, 420};
  ASSERT_EQ(ScreenPixel(screen, content.left - 1, content.top + 10), 0x000000u)
      << "the window's frame is not where it was opened";

  const std::string text = "Hello, world";
  FontInfo info{};
  platform::FontMetricsFor(shell::kWindowTextFont, shell::kWindowTextSize, normal, &info);
  const SInt32 width =
      platform::TextWidthFor(shell::kWindowTextFont, shell::kWindowTextSize, normal,
                             reinterpret_cast<const UInt8*>(text.data()), SInt32(text.size()));
  ASSERT_GT(width, 0);
  // Positions count in the widest character and the line height.
  const SInt32 left = content.left + 2 * info.widMax;
  const SInt32 baseline =
      content.top + 3 * (info.ascent + info.descent + info.leading) + info.ascent;
  const Rect ink = InkBounds(screen, content);
  ASSERT_FALSE(EmptyRect(&ink)) << "nothing was drawn in the window";
  // The glyphs' overhang: a pixel past the advances on either side.
  constexpr SInt32 kOverhang = 1;
  EXPECT_GE(ink.left, left - kOverhang);
  EXPECT_LE(ink.left, left + 2) << "the first glyph does not start at the text position";
  EXPECT_LE(ink.right, left + width + kOverhang);
  EXPECT_GE(ink.right, left + width - 3) << "the ink is narrower than the text measures";
  EXPECT_GE(ink.top, baseline - info.ascent);
  EXPECT_LE(ink.bottom, baseline + info.descent);
  // Capitals stand on the baseline and the comma goes below it.
  EXPECT_EQ(InkBounds(screen,
                      Rect{SInt16(baseline - 1), SInt16(left), SInt16(baseline), SInt16(left + 4)})
                .bottom,
            baseline)
      << "the H does not stand on the baseline";
  EXPECT_GT(ink.bottom, baseline) << "nothing below the baseline: the comma is missing";
}
// 20 x 10: a red left half and a blue right half with a black column at 5
// and a green row at 7, so that scaling, placing side by side and the
// exclusive or all show.
platform::RGBImage OperandImage() {
  platform::RGBImage image{20, 10, {}};
  for (SInt32 y = 0; y < 10; ++y)
    for (SInt32 x = 0; x < 20; ++x) {
      UInt8 r = x < 10 ? 0xFF : 0, g = 0, b = x < 10 ? 0 : 0xFF;
      if (x == 5) r = g = b = 0;
      if (y == 7) r = 0, g = 0xC0, b = 0;
      image.rgb.insert(image.rgb.end(), {r, g, b});
    }
  return image;
}

// Picture data played by the platform's player into a 32-bit world of its
// frame (white where it draws nothing).
platform::RGBImage PlayedPicture(const std::string& bytes) {
  platform::RGBImage image;
  Rect frame{};
  if (platform::ReadPictFrame(reinterpret_cast<const UInt8*>(bytes.data()), SInt64(bytes.size()),
                              &frame) != noErr) {
    ADD_FAILURE() << "no picture frame in " << bytes.size() << " bytes";
    return image;
  }
  Handle h = NewHandle(Size(bytes.size()));
  std::memcpy(*h, bytes.data(), bytes.size());
  GWorldPtr world = nullptr;
  EXPECT_EQ(NewGWorld(&world, 32, &frame, nullptr, nullptr, 0), noErr);
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  SetGWorld(world, nullptr);
  DrawPicture(reinterpret_cast<PicHandle>(h), &frame);
  SetGWorld(port, device);
  EXPECT_EQ(platform::draw::ReadPortImage(world, &image), noErr);
  DisposeGWorld(world);
  DisposeHandle(h);
  return image;
}

// A method reads a 20 x 10 PNG into $p, builds $q:=($p*2)+$p and
// $r:=$p&($p*2), keeps $q in a new customer's Photo and writes thumbnails
// of $q and $r (depth 32, mode 5) as PNG; the files match their goldens,
// and the Photo read back through the client library plays as $q's
// golden. A second method scales the empty picture: its size stays 0.
TEST_F(DrawingThumbnailsTest, PictureOperatorsThumbnailsAndAStoredPictureRoundTrip) {
  ServeMethodsFolder("picture-operator-methods");
  std::vector<UInt8> png;
  ASSERT_EQ(platform::draw::EncodePng(OperandImage(), &png), noErr);
  std::ofstream(harness_->folder() + "/in.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  const apptest::CliOutcome run = Cli({"run", "PicturesOfAFile"});
  ASSERT_EQ(run.exit, 0) << run.err << Log();
  EXPECT_NE(run.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << run.out << Log();

  // $q is 60 x 20 (the doubled picture, then the picture beside it): mode 5
  // keeps its proportions in 48 x 16. $r is 40 x 20, drawn at the full 48 x
  // 48 since it fits.
  const platform::RGBImage q = DecodePngFile(harness_->folder() + "/q.png");
  const platform::RGBImage r = DecodePngFile(harness_->folder() + "/r.png");
  EXPECT_EQ(q.width, 48);
  EXPECT_EQ(q.height, 16);
  platform::draw::test::ExpectImageMatchesGolden(q, "picture-operators-q-thumbnail");
  platform::draw::test::ExpectImageMatchesGolden(r, "picture-operators-r-thumbnail");

  const std::string record = Value("<>vPhotoRecord");
  ASSERT_FALSE(record.empty());
  auto session = harness_->ConnectAsDesigner();
  ASSERT_TRUE(session->loggedIn());
  q7client::Reply reply;
  const SInt16 table = apptest::kSampleCustomers;
  ASSERT_TRUE(session->Request(3, q7client::LoadRecordBody(std::stoi(record), table), &reply));
  ASSERT_EQ(reply.code(), 0);
  ASSERT_TRUE(session->Request(64, q7client::RelatedFieldsBody(table, {{table, 7}}), &reply));
  ASSERT_EQ(reply.code(), 0);
  std::vector<q7client::FieldValue> values;
  ASSERT_TRUE(q7client::ParseItemsWithOffsets(reply.data, 1, &values));
  const platform::RGBImage photo = PlayedPicture(values[0].text);
  EXPECT_EQ(photo.width, 60);
  EXPECT_EQ(photo.height, 20);
  platform::draw::test::ExpectImageMatchesGolden(photo, "picture-operators-q");

  const apptest::CliOutcome empty = Cli({"run", "ScaleTheEmptyPicture"});
  ASSERT_EQ(empty.exit, 0) << empty.err << Log();
  EXPECT_NE(empty.out.find("\nended: yes\nerror: 0\n"), std::string::npos) << empty.out << Log();
  EXPECT_EQ(Value("<>vEmptySize"), "0\n");
}

// A method recurses until the stack-overflow dialog is asked; the screen
// saved at that question shows dialog 999 centred on the main screen in
// the theme's frame with its active title bar and title, the OK button
// drawn by the theme at item 1 with its title centred, the default
// button's rounded outline where item 3 says, and the message wrapped
// inside item 2's box. Every family draws with the test font, so the
// goldens need no FreeType.
TEST_F(DrawingInProcessTest, TheStackOverflowDialogIsOnTheScreenWhenItIsAsked) {
  platform::sim::DrawEveryFamilyWithTestFont(true);
  static std::string snapshot;
  const std::string scratch = platform::test::MakeTempFolder("q7snapshot.");
  ASSERT_FALSE(scratch.empty());
  snapshot = scratch + "/dialog-999.png";
  platform::test::ScriptedResponder script;
  // The opening asks for a data file first; the settings create one.
  script.ExpectThenCall(platform::QuestionKind::kModalDialog, "AskForDataFile",
                        [](const platform::Question&) {});
  script.ExpectThenCall(
      platform::QuestionKind::kModalDialog, "DLOG 999", [](const platform::Question&) {
        // The outline is start-up's program-wide procedure.
        ASSERT_NE(shell::CurrentDialogDrawingProcs().defaultButtonOutline, nullptr);
        EXPECT_EQ(platform::sim::SnapshotScreen(snapshot), noErr);
      });
  EXPECT_EQ(RunMethodInProcess("picture-thumbnail-methods", "RecurseForever"), 0);
  ASSERT_TRUE(std::filesystem::is_regular_file(snapshot)) << "no snapshot at the question";

  const platform::RGBImage screen = DecodePngFile(snapshot);
  ASSERT_EQ(screen.width, 1024);
  ASSERT_EQ(screen.height, 768);
  // The dialog's content is 360 x 118, centred across and a third of the
  // way down below the menu bar; its title bar (22 high) sits above it.
  SInt32 left = 0, top = 0;
  shell::CenteredDialogOrigin(1024, 768, 360, 118, &left, &top);
  auto pixel = [&](SInt32 x, SInt32 y) { return ScreenPixel(screen, left + x, top + y); };
  struct Spot {
    const char* what;
    SInt32 x, y;  // in the dialog's content
    UInt32 rgb;
  } spots[] = {
      {"desktop", -20, -40, 0x808080},
      {"window frame (active)", -1, 10, 0x000000},
      {"window frame beside the title bar", -1, -10, 0x000000},
      {"window frame above the title bar", 10, -23, 0x000000},
      {"title bar (active)", 10, -11, 0xDCDCDC},
      {"title bar's bottom line", 10, -1, 0xA0A0A0},
      {"content", 10, 10, 0xFFFFFF},
      // Item 1 is (276, 84, 344, 104): the theme's button, its frame along
      // the edges and its face inside.
      {"button's top edge", 310, 84, 0x8C8C8C},
      {"button's bottom edge", 310, 103, 0x8C8C8C},
      {"button's left edge", 276, 94, 0x8C8C8C},
      {"button's face", 280, 94, 0xFAFAFA},
      // Item 3 is (272, 80, 348, 108): the 3-pixel outline along its edges.
      {"outline top", 310, 80, 0x000000},
      {"outline top, third row", 310, 82, 0x000000},
      {"between the outline and the button", 310, 83, 0xFFFFFF},
      {"outline bottom", 310, 107, 0x000000},
      {"outline left", 272, 94, 0x000000},
      {"outline right", 347, 94, 0x000000},
      {"above the outline", 310, 79, 0xFFFFFF},
      // The corners are rounded: the box's very corner stays white.
      {"rounded corner", 272, 80, 0xFFFFFF},
  };
  for (const Spot& s : spots) EXPECT_EQ(pixel(s.x, s.y), s.rgb) << s.what << " " << snapshot;

  // The title is centred in the title bar, in black on its shade.
  Rect titleInk{32767, 32767, -32768, -32768};
  for (SInt32 y = -21; y < -1; ++y)
    for (SInt32 x = 0; x < 360; ++x)
      if (pixel(x, y) == 0x000000) {
        titleInk.left = std::min<SInt16>(titleInk.left, SInt16(x));
        titleInk.right = std::max<SInt16>(titleInk.right, SInt16(x + 1));
      }
  ASSERT_LT(titleInk.left, titleInk.right) << "no title in the title bar";
  EXPECT_LE(std::abs((titleInk.left + titleInk.right) / 2 - 180), 2);
  // "OK" is centred in the button, in black.
  Rect okInk{32767, 32767, -32768, -32768};
  for (SInt32 y = 86; y < 102; ++y)
    for (SInt32 x = 278; x < 342; ++x)
      if (pixel(x, y) == 0x000000) {
        okInk.left = std::min<SInt16>(okInk.left, SInt16(x));
        okInk.right = std::max<SInt16>(okInk.right, SInt16(x + 1));
      }
  ASSERT_LT(okInk.left, okInk.right) << "no title on the button";
  EXPECT_LE(std::abs((okInk.left + okInk.right) / 2 - 310), 2);

  // The button's region, as a golden: item 3 and 4 pixels around it.
  platform::RGBImage outline{84, 36, {}};
  for (SInt32 y = 0; y < 36; ++y)
    for (SInt32 x = 0; x < 84; ++x) {
      const UInt8* p = &screen.rgb[(size_t(top + 76 + y) * 1024 + size_t(left + 268 + x)) * 3];
      outline.rgb.insert(outline.rgb.end(), p, p + 3);
    }
  platform::draw::test::ExpectImageMatchesGolden(outline, "dialog-999-default-outline");
  // The window's top left corner with its frame, the title bar and its
  // title, and the start of the message, as a golden.
  platform::RGBImage corner{256, 64, {}};
  for (SInt32 y = 0; y < 64; ++y) {
    const UInt8* p = &screen.rgb[(size_t(top - 25 + y) * 1024 + size_t(left - 3)) * 3];
    corner.rgb.insert(corner.rgb.end(), p, p + 256 * 3);
  }
  platform::draw::test::ExpectImageMatchesGolden(corner, "dialog-999-frame-and-title");

  // Item 2, the message, is (20, 14, 344, 70): its text is drawn there in
  // lines from the box's top left, and nowhere else between the items.
  const Rect message{SInt16(top + 14), SInt16(left + 20), SInt16(top + 70), SInt16(left + 344)};
  const Rect ink = InkBounds(screen, message);
  ASSERT_FALSE(EmptyRect(&ink)) << "no message in item 2";
  EXPECT_LE(ink.left, message.left + 2);
  EXPECT_LE(ink.top, message.top + 3);
  // The message is longer than the box is wide: it wraps to a second line.
  FontInfo info{};
  platform::FontMetricsFor(systemFont, 0, normal, &info);
  EXPECT_GE(ink.bottom - ink.top, info.ascent + info.descent + info.leading + info.ascent / 2);
  const Rect aboveItems{SInt16(top), SInt16(left), SInt16(top + 14), SInt16(left + 360)};
  const Rect leftOfItems{SInt16(top), SInt16(left), SInt16(top + 118), SInt16(left + 20)};
  const Rect betweenItems{SInt16(top + 70), SInt16(left + 20), SInt16(top + 80),
                          SInt16(left + 272)};
  for (const Rect& blank : {aboveItems, leftOfItems, betweenItems}) {
    const Rect stray = InkBounds(screen, blank);
    EXPECT_TRUE(EmptyRect(&stray))
        << "ink outside the items at " << stray.left - left << "," << stray.top - top;
  }
  // The box's left 256 columns (the largest golden), every line in them.
  platform::RGBImage text{256, 56, {}};
  for (SInt32 y = 0; y < 56; ++y) {
    const UInt8* p = &screen.rgb[(size_t(message.top + y) * 1024 + size_t(message.left)) * 3];
    text.rgb.insert(text.rgb.end(), p, p + 256 * 3);
  }
  platform::draw::test::ExpectImageMatchesGolden(text, "dialog-999-message");
  platform::sim::DrawEveryFamilyWithTestFont(false);
  platform::test::RemoveTempFolder(scratch);
}

}  // namespace

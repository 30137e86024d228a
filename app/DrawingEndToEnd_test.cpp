// The drawing layer from end to end: thumbnails that a method makes through
// the real server and q7cli, compared with goldens; and the server's screen
// seen in process while the stack-overflow dialog is up.
#include <gtest/gtest.h>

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
#include "platform/draw/GoldenImages.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PngImages.h"
#include "platform/draw/PortImages.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/ScreenSnapshots.h"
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

class DrawingInProcessTest : public apptest::InProcessServerFixture {};

// A method recurses until the stack-overflow dialog is asked; the screen
// saved at that question shows dialog 999 centred on the main screen with
// the default button's rounded outline where its item 3 says.
TEST_F(DrawingInProcessTest, TheStackOverflowDialogIsOnTheScreenWhenItIsAsked) {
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
  // The dialog is 360 x 118, centred across and a third of the way down
  // below the menu bar.
  SInt32 left = 0, top = 0;
  shell::CenteredDialogOrigin(1024, 768, 360, 118, &left, &top);
  auto pixel = [&](SInt32 x, SInt32 y) {
    const UInt8* p = &screen.rgb[(size_t(y) * 1024 + size_t(x)) * 3];
    return (UInt32(p[0]) << 16) | (UInt32(p[1]) << 8) | p[2];
  };
  struct Spot {
    const char* what;
    SInt32 x, y;  // in the dialog's content
    UInt32 rgb;
  } spots[] = {
      {"desktop", -20, -20, 0x808080},
      {"window frame", -1, 10, 0x000000},
      {"content", 10, 10, 0xFFFFFF},
      // Item 3 is (272, 80, 348, 108): the 3-pixel outline along its edges.
      {"outline top", 310, 80, 0x000000},
      {"outline top, third row", 310, 82, 0x000000},
      {"outline bottom", 310, 107, 0x000000},
      {"outline left", 272, 94, 0x000000},
      {"outline right", 347, 94, 0x000000},
      {"inside the outline", 310, 84, 0xFFFFFF},
      {"above the outline", 310, 79, 0xFFFFFF},
      // The corners are rounded: the box's very corner stays white.
      {"rounded corner", 272, 80, 0xFFFFFF},
  };
  for (const Spot& s : spots)
    EXPECT_EQ(pixel(left + s.x, top + s.y), s.rgb) << s.what << " " << snapshot;
  // The outline's region, as a golden: item 3 and 4 pixels around it.
  platform::RGBImage outline{84, 36, {}};
  for (SInt32 y = 0; y < 36; ++y)
    for (SInt32 x = 0; x < 84; ++x) {
      const UInt8* p = &screen.rgb[(size_t(top + 76 + y) * 1024 + size_t(left + 268 + x)) * 3];
      outline.rgb.insert(outline.rgb.end(), p, p + 3);
    }
  platform::draw::test::ExpectImageMatchesGolden(outline, "dialog-999-default-outline");
  platform::test::RemoveTempFolder(scratch);
}

}  // namespace

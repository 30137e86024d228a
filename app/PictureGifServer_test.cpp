// The sample with the forms and methods of app/form-loading-forms and
// app/form-loading-methods (q7sample --methods --forms), served by the real
// q7server with the C test plug-in Walk in its trusted folder; one server
// serves every case of this file.
//
// Pictures as GIF images: a method reads a PNG the test writes, hands the
// picture to Walk, which has the host convert it (selector 254, 'GIF ') and
// answers the data as a BLOB, and converts it itself with PICTURE TO GIF.
// giflib reads both files; their pixels are the picture played into an
// 8-bit world of the standard table.
//
// Arrays and a plug-in area in a form dialog: a method fills three arrays
// and runs the form "Choices", which shows them as a scrollable area, a
// pop-up menu and a combo box beside an area served by Walk's routine
// %Recorder, which records the events it is sent; the daemon accepts.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/MethodsServerForTests.h"
#include "app/SampleWithMethodsForTests.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/GifReadingForTests.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/draw/Pictures.h"
#include "platform/draw/PngImages.h"
#include "platform/draw/QuickDraw.h"

namespace {

using platform::test::SlurpedGif;

// The server the cases share, started by the first case that needs it and
// stopped when the program's cases have run (a case borrows it for its run).
struct SharedServer {
  bool tried = false;
  bool started = false;
  std::string dir;
  std::string trusted;
  std::unique_ptr<apptest::ServerHarness> harness;
};

SharedServer& Shared() {
  static SharedServer* shared = new SharedServer;
  return *shared;
}

class StopSharedServer : public ::testing::Environment {
 public:
  void TearDown() override {
    SharedServer& shared = Shared();
    if (shared.harness != nullptr && shared.started) {
      EXPECT_TRUE(shared.harness->StopWithInterrupt()) << shared.harness->server().output();
    }
    shared.harness.reset();
    if (!shared.dir.empty()) platform::test::RemoveTempFolder(shared.dir);
    shared.dir.clear();
  }
};

[[maybe_unused]] ::testing::Environment* const kStopSharedServer =
    ::testing::AddGlobalTestEnvironment(new StopSharedServer);

class FormsAndWalkServerFixture : public apptest::MethodsServerFixture {
 protected:
  void SetUp() override {
    SharedServer& shared = Shared();
    if (!shared.tried) {
      shared.tried = true;
      StartServer();
      // What was made goes with the server at the end, started or not.
      shared.dir = dir_;
      shared.trusted = trusted_;
      shared.started = !HasFatalFailure();
      if (!shared.started) return;
    } else {
      harness_ = std::move(shared.harness);
      dir_ = shared.dir;
      trusted_ = shared.trusted;
    }
    ASSERT_TRUE(shared.started && harness_ != nullptr) << "the shared server did not start";
  }
  // The server stays for the next case; the folder goes with it at the end.
  void TearDown() override {
    Shared().harness = std::move(harness_);
    dir_.clear();
  }
  std::string File(const std::string& name) {
    return platform::test::ReadWholeFile(harness_->folder() + "/" + name);
  }

 private:
  void StartServer() {
    const char* source = std::getenv("Q7_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    MakeFolderWithTrustedPlugin("q7formsgif.",
                                std::string(Q7_TEST_PLUGIN_FOLDER) + "/WalkPlugin.bundle");
    ASSERT_TRUE(apptest::RunQ7sample(
        {"--methods", std::string(source) + "/app/form-loading-methods", "--forms",
         std::string(source) + "/app/form-loading-forms", dir_ + "/db"}));
    ASSERT_NO_FATAL_FAILURE(
        ServeFolder("trusted-plugin-folder = " + trusted_ + "\n", dir_ + "/db"));
  }
};

// One image, as the conversion writes; null otherwise.
SlurpedGif SlurpServedGif(const std::string& bytes) {
  SlurpedGif gif =
      platform::test::SlurpGif(reinterpret_cast<const UInt8*>(bytes.data()), bytes.size());
  if (gif != nullptr && gif->ImageCount != 1) return nullptr;
  return gif;
}

// 24 x 16: white at the top left, bands of red, blue and black, and a
// dark teal that the standard table holds only approximately.
platform::RGBImage BandsImage() {
  static const UInt8 kColours[4][3] = {{0xFF, 0xFF, 0xFF}, {0xFF, 0, 0}, {0, 0, 0xFF}, {0, 0, 0}};
  static const UInt8 kTeal[3] = {0x12, 0x5A, 0x61};
  platform::RGBImage image{24, 16, {}};
  for (SInt32 y = 0; y < 16; ++y)
    for (SInt32 x = 0; x < 24; ++x) {
      const UInt8* c = y >= 12 ? kTeal : kColours[x / 6];
      image.rgb.insert(image.rgb.end(), {c[0], c[1], c[2]});
    }
  return image;
}

// The picture READ PICTURE FILE makes of the PNG, played into an 8-bit
// world of the standard table: its indexes, rows top first.
std::vector<UInt8> PlayedAtEightBits(const std::vector<UInt8>& png, SInt32 width, SInt32 height) {
  std::vector<UInt8> indexes;
  Handle picture = nullptr;
  EXPECT_EQ(platform::draw::ImagePictureFromBytes(png.data(), SInt64(png.size()), &picture), noErr);
  if (picture == nullptr) return indexes;
  const Rect bounds{0, 0, SInt16(height), SInt16(width)};
  GWorldPtr world = nullptr;
  EXPECT_EQ(NewGWorld(&world, 8, &bounds, nullptr, nullptr, 0), noErr);
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(world, nullptr);
  EraseRect(&bounds);
  DrawPicture(reinterpret_cast<PicHandle>(picture), &bounds);
  SetGWorld(savedPort, savedDevice);
  PixMapHandle pm = GetGWorldPixMap(world);
  const auto* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pm));
  for (SInt32 y = 0; y < height; ++y)
    indexes.insert(indexes.end(), base + SInt64(y) * GetPixRowBytes(pm),
                   base + SInt64(y) * GetPixRowBytes(pm) + width);
  DisposeGWorld(world);
  DisposeHandle(picture);
  return indexes;
}

class PictureGifServerTest : public FormsAndWalkServerFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FormsAndWalkServerFixture::SetUp());
    ASSERT_EQ(platform::draw::EncodePng(BandsImage(), &png_), noErr);
    std::ofstream(harness_->folder() + "/in.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png_.data()), std::streamsize(png_.size()));
  }
  std::vector<UInt8> png_;
};

TEST_F(PictureGifServerTest, APluginsPictureConversionAndPictureToGifReadBackThroughGiflib) {
  RunToItsEnd("PicturesAsGif");
  EXPECT_EQ(Value("<>vReadOK"), "1\n");
  EXPECT_EQ(Value("<>vGifOK"), "1\n");
  const platform::RGBImage bands = BandsImage();
  const std::vector<UInt8> played = PlayedAtEightBits(png_, bands.width, bands.height);
  ASSERT_EQ(played.size(), size_t(bands.width * bands.height));
  // The host's conversion: a GIF89a of the 8-bit world's indexes as they
  // are, white (the top-left pixel, the table's entry 0) transparent.
  const std::string plugin = File("plugin.gif");
  ASSERT_GT(plugin.size(), 6u) << Log();
  EXPECT_EQ(plugin.substr(0, 6), "GIF89a");
  const SlurpedGif fromPlugin = SlurpServedGif(plugin);
  ASSERT_NE(fromPlugin, nullptr);
  EXPECT_EQ(fromPlugin->SWidth, bands.width);
  EXPECT_EQ(fromPlugin->SHeight, bands.height);
  ASSERT_NE(fromPlugin->SColorMap, nullptr);
  EXPECT_EQ(fromPlugin->SColorMap->ColorCount, 256);
  GraphicsControlBlock control;
  ASSERT_EQ(DGifSavedExtensionToGCB(fromPlugin.get(), 0, &control), GIF_OK);
  EXPECT_EQ(control.TransparentColor, 0);
  const GifByteType* pixels = fromPlugin->SavedImages[0].RasterBits;
  EXPECT_EQ(std::vector<UInt8>(pixels, pixels + played.size()), played);
  // PICTURE TO GIF's data decodes to the same colours, pixel by pixel.
  const SlurpedGif fromCommand = SlurpServedGif(File("command.gif"));
  ASSERT_NE(fromCommand, nullptr);
  ASSERT_EQ(fromCommand->SWidth, bands.width);
  ASSERT_EQ(fromCommand->SHeight, bands.height);
  for (size_t i = 0; i < played.size(); ++i) {
    const GifColorType& a = fromPlugin->SColorMap->Colors[pixels[i]];
    const GifColorType& b =
        fromCommand->SColorMap->Colors[fromCommand->SavedImages[0].RasterBits[i]];
    ASSERT_TRUE(a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue) << "pixel " << i;
  }
}

class FormChoicesServerTest : public FormsAndWalkServerFixture {};

// The event codes of a getvar value line ("16 20 6 17\n").
std::vector<int> EventCodes(const std::string& line) {
  std::vector<int> codes;
  std::istringstream in(line);
  for (int code = 0; in >> code;) codes.push_back(code);
  return codes;
}

// ChoicesDialog (app/form-loading-methods) fills the arrays, each at its
// first element, and runs "Choices" as a dialog; the form method selects
// name 10 (below the rows the area shows at first), colour 3 and size 2
// when the form loads; the daemon's answer takes the default button. The
// scrollable area, the pop-up menu and the combo box leave those elements
// selected as they load, draw and close. Walk's %Recorder is initialised
// first (Walk asked for the extended area events when it started: 602,
// answered plainly so no 607, then 16, then 20 asking what the area takes),
// drawn (6) while the dialog shows and de-initialised (17) last, once.
TEST_F(FormChoicesServerTest, ArraysAndAPluginAreaInAFormDialogKeepTheFormsChoices) {
  RunToItsEnd("ChoicesDialog");
  EXPECT_EQ(Value("<>vChoicesOK"), "1\n") << Log();
  EXPECT_EQ(Value("<>vChosen"), "10;3;2\n") << Log();
  EXPECT_EQ(Value("<>vChosenTexts"), "Name 10;Blue;Medium\n") << Log();
  EXPECT_EQ(Value("<>vChoicesErrors"), "\n") << Log();
  EXPECT_TRUE(harness_->server().WaitFor("dialog (Choices): ")) << Log();

  const std::string line = Value("<>vAreaEvents");
  const std::vector<int> codes = EventCodes(line);
  ASSERT_GE(codes.size(), 5u) << line << Log();
  EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 3), (std::vector<int>{602, 16, 20}))
      << line;
  EXPECT_EQ(codes.back(), 17) << line;
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 16), 1) << line;
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 17), 1) << line;
  EXPECT_NE(std::find(codes.begin() + 3, codes.end() - 1, 6), codes.end() - 1)
      << "no update between the initialisation and the de-initialisation: " << line;
}

}  // namespace

/*
 * Checks the Unicode text drawing by pixels: a reference image drawn with DrawText is compared
 * with what DrawTextATSUI draws at the same baseline. The fixture makes an offscreen world the
 * current port before each test and restores the earlier port afterwards. The two-byte test also
 * restarts the framework with its own conversion file, so it has to put the language and folder
 * settings back itself.
 */
#include "framework/system/ATSUIText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/system/ConversionFilesForTests.h"
#include "framework/system/FrameworkGlobals.h"
#include "framework/system/VIntlConverterData.h"
#include "framework/system/VIntlMgr.h"
#include "platform/TestTempFolder.h"
#include "platform/draw/PictFrames.h"
#include "platform/draw/PortImages.h"
#include "platform/draw/QuickDraw.h"
#include "platform/draw/TextMetrics.h"

// DrawTextATSUI against QuickDraw's own DrawText: for Mac Roman text in the
// system script both put the same pixels at the same baseline, so the port's
// font, size, face and colour are the ones the Unicode layout took.
namespace {

class ATSUITextTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    GetGWorld(&savedPort_, &savedDevice_);
    ASSERT_EQ(NewGWorld(&world_, 32, &kBounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world_, nullptr);
  }
  void TearDown() override {
    // The earlier port becomes current again first, so the world being disposed is not the current
    // port.
    SetGWorld(savedPort_, savedDevice_);
    DisposeGWorld(world_);
    FrameworkTest::TearDown();
  }
  platform::RGBImage Image() {
    platform::RGBImage image;
    EXPECT_EQ(platform::draw::ReadPortImage(world_, &image), noErr);
    return image;
  }
  // Counts colour bytes that are not 255 rather than pixels: a black pixel adds 3, a pure red one
  // 2, a white one none.
  static size_t Inked(const platform::RGBImage& image) {
    return size_t(
        std::count_if(image.rgb.begin(), image.rgb.end(), [](UInt8 b) { return b != 255; }));
  }

  // Rect order is top, left, bottom, right, so the world is 240 wide and 40 high.
  static constexpr Rect kBounds{0, 0, 40, 240};
  GWorldPtr world_ = nullptr;
  CGrafPtr savedPort_ = nullptr;
  GDHandle savedDevice_ = nullptr;
};

TEST_F(ATSUITextTest, MacRomanTextDrawsAsDrawTextDoesInThePortsFontSizeFaceAndColour) {
  struct Row {
    const char* what;
    const char* text;  // Mac Roman
    SInt16 family, size;
    Style face;
    RGBColor color;
  };
  // One literal is split after its hex escape because the b that follows would otherwise be read
  // as another hex digit. The rows cover accents, unknown families, each face bit in use, colour,
  // and size 0, which DrawTextATSUI turns into 12.
  const Row rows[] = {
      {"the system font", "Hello, world", 0, 12, 0, {0, 0, 0}},
      {"accents, 14-point bold",
       "\x80rger \x9F"
       "ber caf\x8E",
       3,
       14,
       bold,
       {0, 0, 0}},
      {"bold in a family the fonts do not know", "unknown family", 21, 12, bold, {0, 0, 0}},
      {"10-point italic underlined in red",
       "slanted line",
       22,
       10,
       italic | underline,
       {0xFFFF, 0, 0}},
      {"the default size", "size 0", 4, 0, 0, {0, 0, 0xFFFF}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    TextFont(r.family);
    TextSize(r.size);
    TextFace(r.face);
    RGBForeColor(&r.color);
    const SInt32 n = SInt32(std::strlen(r.text));
    EraseRect(&kBounds);
    MoveTo(10, 28);
    DrawText(r.text, 0, SInt16(n));
    const platform::RGBImage byQuickDraw = Image();
    // Without ink in the reference, two blank images would match and the row would prove nothing.
    ASSERT_GT(Inked(byQuickDraw), 0u);
    EraseRect(&kBounds);
    // Parks the pen away from the baseline start, which shows that the text goes to the given
    // position and that the pen comes back here.
    MoveTo(3, 4);
    DrawTextATSUI(r.text, n, 10, 28);
    const platform::RGBImage byLayout = Image();
    size_t firstDiff = byLayout.rgb.size();
    for (size_t i = 0; i < byLayout.rgb.size() && i < byQuickDraw.rgb.size(); ++i)
      if (byLayout.rgb[i] != byQuickDraw.rgb[i]) {
        // Three bytes make a pixel, so byte 14487 is pixel 4829, reported as x 29, y 20 in rows of
        // 240. Without a difference the index stays at the image size.
        firstDiff = i / 3;
        break;
      }
    EXPECT_TRUE(byLayout.rgb == byQuickDraw.rgb)
        << "first difference at x " << firstDiff % kBounds.right << ", y "
        << firstDiff / kBounds.right << "; inked " << Inked(byLayout) << " against "
        << Inked(byQuickDraw);
    // The pen stays, and so do the port's text settings.
    Point pen{};
    GetPen(&pen);
    EXPECT_EQ(pen.h, 3);
    EXPECT_EQ(pen.v, 4);
    EXPECT_EQ(GetPortTextFont(world_), r.family);
    EXPECT_EQ(GetPortTextSize(world_), r.size);
    EXPECT_EQ(GetPortTextFace(world_), r.face);
  }
  // No text, no drawing.
  EraseRect(&kBounds);
  DrawTextATSUI("abc", 0, 10, 28);
  DrawTextATSUI(nullptr, 3, 10, 28);
  // Neither call may leave ink on the freshly erased port.
  EXPECT_EQ(Inked(Image()), 0u);
}

// In a two-byte script a lead byte and its trail byte are one character:
// the layout draws what the system script makes of the pair, where
// QuickDraw's DrawText would draw two Mac Roman characters.
TEST_F(ATSUITextTest, InATwoByteScriptALeadAndATrailByteAreOneCharacter) {
  const std::string folder = platform::test::MakeTempFolder("q7atsui-");
  ASSERT_FALSE(folder.empty());
  // Maps two pairs to e acute and u umlaut. Mac Roman has both as single bytes, 0x8E and 0x9F, so
  // DrawText can draw the expected image.
  ASSERT_TRUE(intltest::WriteConversionFile(
      folder + "/mac_japanese",
      intltest::TwoByteConversionFile(1, {{0x82A0, 0x00E9}, {0x82A2, 0x00FC}})));
  SetLanguageSupportFolder(FSRef{folder});
  TermFramework();
  // The framework starts again after the folder is set, and the next check makes sure a two-byte
  // script is really in force before anything is compared.
  ASSERT_EQ(InitFramework(&FakeHost::Callback, 1041), noErr);
  ASSERT_TRUE(VIntlMgr::IsTwoByteScript(-2));
  struct Row {
    const char* what;
    const char* twoByte;   // in the system script
    const char* macRoman;  // the same characters in Mac Roman
  };
  const Row rows[] = {
      {"one pair", "\x82\xA0", "\x8E"},
      {"pairs among single bytes",
       "a\x82\xA0"
       "b\x82\xA2",
       "a\x8E"
       "b\x9F"},
  };
  TextFont(3);
  TextSize(12);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EraseRect(&kBounds);
    MoveTo(10, 28);
    DrawText(r.macRoman, 0, SInt16(std::strlen(r.macRoman)));
    const platform::RGBImage expected = Image();
    EraseRect(&kBounds);
    MoveTo(10, 28);
    DrawText(r.twoByte, 0, SInt16(std::strlen(r.twoByte)));
    const platform::RGBImage asBytes = Image();
    EraseRect(&kBounds);
    DrawTextATSUI(r.twoByte, SInt32(std::strlen(r.twoByte)), 10, 28);
    const platform::RGBImage byLayout = Image();
    EXPECT_TRUE(byLayout.rgb == expected.rgb);
    // Drawing the pair byte by byte must give a different picture; otherwise the match above would
    // not show that the pair was joined.
    EXPECT_FALSE(asBytes.rgb == expected.rgb);
  }
  // The framework is shut down before the folder is cleared and removed, then started with the
  // default language so that the fixture's TearDown finds it running.
  TermFramework();
  ClearLanguageSupportFolder();
  platform::test::RemoveTempFolder(folder);
  ASSERT_EQ(InitFramework(&FakeHost::Callback, 0), noErr);
}

}  // namespace

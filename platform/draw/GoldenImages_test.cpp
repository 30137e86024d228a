/*
 * Tests ExpectImageMatchesGolden with small checkerboards drawn here, in a scratch folder that
 * Q7_SOURCE_DIR names. The fixture saves three environment variables before changing them and puts
 * them back afterwards, since they belong to the whole process and would leak into later tests.
 * Each test moves between update mode, which writes a golden, and plain mode, which compares, by
 * setting and clearing Q7_UPDATE_GOLDENS. Expected failures are intercepted through gtest, so that
 * their messages can be checked without failing the test.
 */
#include "platform/draw/GoldenImages.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/TestTempFolder.h"

namespace platform::draw::test {
namespace {

// The source tree is a scratch folder here, so that the update mode writes
// nowhere that matters.
class GoldenImagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_ = platform::test::MakeTempFolder("q7goldens-");
    ASSERT_FALSE(tree_.empty());
    std::filesystem::create_directories(tree_ + "/golden");
    Keep("Q7_SOURCE_DIR", &source_);
    Keep("Q7_UPDATE_GOLDENS", &update_);
    Keep("CI", &ci_);
    setenv("Q7_SOURCE_DIR", tree_.c_str(), 1);
    unsetenv("Q7_UPDATE_GOLDENS");
    unsetenv("CI");
  }
  void TearDown() override {
    Restore("Q7_SOURCE_DIR", source_);
    Restore("Q7_UPDATE_GOLDENS", update_);
    Restore("CI", ci_);
    platform::test::RemoveTempFolder(tree_);
  }
  // A leading '=' tells a variable set to nothing from one that is not set: an empty CI is kept as
  // "=", an absent one as an empty string. Restore relies on this and skips that first character.
  static void Keep(const char* name, std::string* kept) {
    const char* v = getenv(name);
    *kept = v ? std::string(1, '=') + v : std::string();
  }
  static void Restore(const char* name, const std::string& kept) {
    if (kept.empty())
      unsetenv(name);
    else
      setenv(name, kept.c_str() + 1, 1);
  }
  std::string tree_, source_, update_, ci_;
};

// Even x + y gives FF FF 7F, odd gives 00 00 00, so a test can predict the golden colour of a
// pixel from its place.
RGBImage Checker(SInt32 size) {
  RGBImage image{size, size, {}};
  for (SInt32 y = 0; y < size; ++y)
    for (SInt32 x = 0; x < size; ++x) {
      const UInt8 v = (x + y) % 2 ? 0 : 0xFF;
      image.rgb.insert(image.rgb.end(), {v, v, UInt8(v / 2)});
    }
  return image;
}

// Statements checked with EXPECT_NONFATAL_FAILURE may use no locals.
RGBImage gDrawn;

TEST_F(GoldenImagesTest, AnUpdateWritesTheGoldenWhichThenMatchesPixelForPixel) {
  setenv("Q7_UPDATE_GOLDENS", "1", 1);
  ExpectImageMatchesGolden(Checker(6), "checker", "golden");
  ASSERT_TRUE(std::filesystem::is_regular_file(tree_ + "/golden/checker.png"));
  unsetenv("Q7_UPDATE_GOLDENS");
  ExpectImageMatchesGolden(Checker(6), "checker", "golden");
}

TEST_F(GoldenImagesTest, AMismatchNamesTheCountAndFirstPixelAndKeepsActualAndDiff) {
  setenv("Q7_UPDATE_GOLDENS", "1", 1);
  ExpectImageMatchesGolden(Checker(6), "checker", "golden");
  unsetenv("Q7_UPDATE_GOLDENS");
  gDrawn = Checker(6);
  // Two pixels changed: (4, 1) first in reading order, then (2, 5).
  gDrawn.rgb[(1 * 6 + 4) * 3] = 0x12;
  // Offsets count three bytes a pixel: this one is (5 * 6 + 2) * 3 + 2 = 98, the blue byte of (2,
  // 5). Both changed pixels have an odd x + y, so their golden colour is black.
  gDrawn.rgb[(5 * 6 + 2) * 3 + 2] = 0x34;
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    ExpectImageMatchesGolden(gDrawn, "checker", "golden");
  }
  // The reporter's scope has ended, so failures from here on count against this test.
  ASSERT_EQ(results.size(), 1);
  const std::string message = results.GetTestPartResult(0).message();
  EXPECT_NE(message.find("2 pixel(s) differ"), std::string::npos) << message;
  EXPECT_NE(message.find("first (4, 1): golden 000000, drawn 120000"), std::string::npos)
      << message;
  // Both images are kept where the message says.
  const size_t actual = message.find("actual: ");
  const size_t diff = message.find("diff:   ");
  ASSERT_NE(actual, std::string::npos);
  ASSERT_NE(diff, std::string::npos);
  const std::string actualPath =
      message.substr(actual + 8, message.find('\n', actual) - actual - 8);
  // This path runs to the end of the message, so nothing may follow it there; the actual path
  // stops at its line's end.
  const std::string diffPath = message.substr(diff + 8);
  const std::string diffBytes = platform::test::ReadWholeFile(diffPath);
  RGBImage diffImage;
  ASSERT_EQ(DecodePng(reinterpret_cast<const UInt8*>(diffBytes.data()), SInt64(diffBytes.size()),
                      16, 16, &diffImage),
            noErr)
      << diffPath;
  auto at = [&](SInt32 x, SInt32 y) { return &diffImage.rgb[(size_t(y) * 6 + size_t(x)) * 3]; };
  EXPECT_EQ(at(4, 1)[0], 0xFF);
  EXPECT_EQ(at(4, 1)[1], 0);
  EXPECT_EQ(at(2, 5)[0], 0xFF);
  EXPECT_EQ(at(0, 0)[0], at(0, 0)[1]) << "unchanged pixels are grey";
  const std::string actualBytes = platform::test::ReadWholeFile(actualPath);
  RGBImage actualImage;
  ASSERT_EQ(DecodePng(reinterpret_cast<const UInt8*>(actualBytes.data()),
                      SInt64(actualBytes.size()), 16, 16, &actualImage),
            noErr);
  EXPECT_EQ(actualImage.rgb, gDrawn.rgb);
  platform::test::RemoveTempFolder(std::filesystem::path(actualPath).parent_path().string());
}

TEST_F(GoldenImagesTest, UpdatingIsRefusedUnderCiAndAMissingGoldenFails) {
  setenv("Q7_UPDATE_GOLDENS", "1", 1);
  setenv("CI", "true", 1);
  gDrawn = Checker(4);
  // A refused update is a fatal failure, a missing golden a nonfatal one; the macros used here
  // tell the two apart.
  EXPECT_FATAL_FAILURE(ExpectImageMatchesGolden(gDrawn, "ci", "golden"), "refused under CI");
  EXPECT_FALSE(std::filesystem::exists(tree_ + "/golden/ci.png"));
  unsetenv("Q7_UPDATE_GOLDENS");
  unsetenv("CI");
  EXPECT_NONFATAL_FAILURE(ExpectImageMatchesGolden(gDrawn, "ci", "golden"), "no golden");
  // Goldens stay small enough to review.
  gDrawn = Checker(257);
  EXPECT_FATAL_FAILURE(ExpectImageMatchesGolden(gDrawn, "big", "golden"), "at most 256 x 256");
}

}  // namespace
}  // namespace platform::draw::test

// The clipboard commands over the program's scrap: flavours by type, the
// picture trailer taken off and put back, the text limit, and the inline
// clear.
#include "language/commands/ClipboardCommands.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/system/ScrapFunctions.h"
#include "language/commands/BlobTestSupport.h"
#include "language/commands/CommandTestSupport.h"
#include "language/core/LangValue.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/VariableAccess.h"
#include "platform/Memory.h"
#include "platform/Scrap.h"

namespace language::commands::clipboard_test {

using language::test::MakeData;
using language::test::MakeLongint;
using language::test::MakeText;
using language::test::TextOf;

// The helpers go straight to the scrap rather than through the language, so a test can tell what a
// command did to the scrap from what another command would read back.
class ClipboardCommandsTest : public test::PackCommandFixture {
 protected:
  // The scrap is not a member of the fixture, so it is reset here, or the flavours of one test
  // would still be there for the next.
  void TearDown() override {
    platform::sim::ResetScrap();
    test::PackCommandFixture::TearDown();
  }
  // The size is passed explicitly, so zero bytes inside the text arrive too. A failed ASSERT
  // leaves only this helper; the calling test runs on.
  static void PutFlavor(OSType type, std::string bytes) {
    ASSERT_EQ(PutScrapData(SInt32(bytes.size()), type, bytes.data()), noErr);
  }
  static std::string Flavor(OSType type) {
    Handle h = NewHandle(0);
    const SInt32 read = GetScrapData(h, type);
    std::string bytes = read < 0 ? "<none>" : std::string(*h, size_t(GetHandleSize(h)));
    DisposeHandle(h);
    return bytes;
  }
  // Answers all the bytes of the variable, trailer included; a null handle counts as an empty
  // picture.
  std::string PictureOf(std::string_view name) {
    const LangValue v = Get(name);
    EXPECT_EQ(v.type, kPictureType) << name;
    return v.handle == nullptr ? "" : std::string(*v.handle, size_t(GetHandleSize(v.handle)));
  }
};

TEST_F(ClipboardCommandsTest, DataSizeNamesTheFlavourBySize) {
  PutFlavor('ABCD', "12345");
  const std::pair<std::string, double> cases[] = {
      {"ABCD", 5}, {"ABCDEF", 5},  // the first four characters are the type
      {"ABC", 0},                  // fewer than four: no type
      {"", 0},     {"WXYZ", noScrapFlavorErr},
  };
  for (const auto& [type, want] : cases) {
    SCOPED_TRACE(type);
    // Neither 99 nor 7 is an expected outcome: 99 would show that no result was assigned, and a
    // changed 7 that the command wrote OK.
    Put("n", MakeLongint(99));
    ProcessOKValue() = 7;
    ASSERT_EQ(Run("n:=CLIPBOARD DATA SIZE(\"" + type + "\")"), 0);
    EXPECT_EQ(test::LongOf("n"), want);
    EXPECT_EQ(ProcessOKValue(), 7) << "400 leaves OK";
  }
}

TEST_F(ClipboardCommandsTest, SetClipboardReplacesOnlyAFlavourOfTheSameType) {
  test::PutBlob("b", "one");
  ASSERT_EQ(Run("SET CLIPBOARD(\"AAAA\";b)"), 0);
  EXPECT_EQ(test::OK(), 1);
  test::PutBlob("b", "two");
  ASSERT_EQ(Run("SET CLIPBOARD(\"BBBB\";b)"), 0);
  EXPECT_EQ(Flavor('AAAA'), "one");
  EXPECT_EQ(Flavor('BBBB'), "two");

  // The same type again clears the clipboard before the put.
  test::PutBlob("b", "three");
  // Command403 finds BBBB present and clears the whole scrap, not just that flavour, so AAAA goes
  // as well.
  ASSERT_EQ(Run("SET CLIPBOARD(\"BBBB\";b)"), 0);
  EXPECT_EQ(Flavor('BBBB'), "three");
  EXPECT_EQ(Flavor('AAAA'), "<none>");

  // No type, or no BLOB: nothing happens.
  ASSERT_EQ(Run("SET CLIPBOARD(\"CC\";b)"), 0);
  // Two characters make no type, so the command stops before it looks at the scrap.
  EXPECT_EQ(test::OK(), 0);
  Put("t", MakeText("text"));
  ASSERT_EQ(Run("SET CLIPBOARD(\"BBBB\";t)"), 0);
  EXPECT_EQ(test::OK(), 0);
  EXPECT_EQ(Flavor('BBBB'), "three");

  // An empty BLOB is an empty flavour.
  test::PutBlob("e", "");
  // The put has size 0 and a null pointer, and still leaves a flavour that can be found.
  ASSERT_EQ(Run("SET CLIPBOARD(\"EEEE\";e)"), 0);
  EXPECT_EQ(test::OK(), 1);
  EXPECT_EQ(Flavor('EEEE'), "");
}

TEST_F(ClipboardCommandsTest, GetClipboardReadsAFlavourIntoABlob) {
  PutFlavor('DATA', std::string("a\0b", 3));
  PutFlavor('NONE', "");
  const struct {
    const char* type;
    std::string want;
    SInt32 ok;
  } cases[] = {
      {"DATA", std::string("a\0b", 3), 1},
      {"NONE", "", 1},
      {"MISS", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // For MISS the read fails but its handle is still stored, so "old" must give way to an empty
    // BLOB although OK is 0.
    test::PutBlob("b", "old");
    ASSERT_EQ(Run(std::string("GET CLIPBOARD(\"") + c.type + "\";b)"), 0);
    EXPECT_EQ(test::BlobOf("b"), c.want);
    EXPECT_EQ(test::OK(), c.ok);
  }
}

TEST_F(ClipboardCommandsTest, PicturesLeaveTheirTrailerBehindAndComeBackWithAZeroOne) {
  const std::string data = "PICTDATA";
  // Eight data bytes and six of trailer make 14, of which 14 - 6 = 8 go on the clipboard. The
  // trailer is not zero here, so the zero one that comes back is plainly a new one.
  Put("p", MakeData(kPictureType, data + std::string("\x00\x05\x00\x06\x00\x01", 6)));
  ASSERT_EQ(Run("SET PICTURE TO CLIPBOARD(p)"), 0);
  EXPECT_EQ(test::OK(), 1);
  EXPECT_EQ(Flavor('PICT'), data);

  ASSERT_EQ(Run("GET PICTURE FROM CLIPBOARD(q)"), 0);
  EXPECT_EQ(test::OK(), 1);
  EXPECT_EQ(PictureOf("q"), data + std::string(6, '\0'));

  // A picture of the trailer alone puts nothing, and clears the clipboard.
  PutFlavor('TEXT', "x");
  // Six bytes are not more than the trailer's size, so there is no data to put; the clearing has
  // already happened by then.
  Put("p", MakeData(kPictureType, std::string(6, '\0')));
  ASSERT_EQ(Run("SET PICTURE TO CLIPBOARD(p)"), 0);
  EXPECT_EQ(test::OK(), 0);
  EXPECT_EQ(Flavor('PICT'), "<none>");
  EXPECT_EQ(Flavor('TEXT'), "<none>");

  // An empty clipboard gives an empty picture.
  Put("q", MakeData(kPictureType, "old picture"));
  ASSERT_EQ(Run("GET PICTURE FROM CLIPBOARD(q)"), 0);
  EXPECT_EQ(test::OK(), 0);
  EXPECT_EQ(PictureOf("q"), "");
}

TEST_F(ClipboardCommandsTest, TextsGoOnTheClipboardAndComeBackWithinTheLimit) {
  Put("t", MakeText("hello"));
  ASSERT_EQ(Run("SET TEXT TO CLIPBOARD(t)"), 0);
  EXPECT_EQ(test::OK(), 1);
  EXPECT_EQ(Flavor('TEXT'), "hello");
  ASSERT_EQ(Run("r:=CLIPBOARD TEXT"), 0);
  EXPECT_EQ(TextOf(Get("r")), "hello");
  EXPECT_EQ(test::OK(), 1);

  // Text past the limit is not cut but refused as a whole. Empty text also gives OK 0, unlike GET
  // CLIPBOARD, which takes an empty flavour as a success.
  const struct {
    const char* what;
    std::string text;
    std::string want;
    SInt32 ok;
  } cases[] = {
      {"at the limit", std::string(32000, 'a'), std::string(32000, 'a'), 1},
      {"past the limit", std::string(40000, 'a'), "", 0},
      {"empty", "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the text of the step before, so that the read can only find this case's own.
    ClearScrap();
    PutFlavor('TEXT', c.text);
    Put("r", MakeText("old"));
    ASSERT_EQ(Run("r:=CLIPBOARD TEXT"), 0);
    EXPECT_EQ(TextOf(Get("r")), c.want);
    EXPECT_EQ(test::OK(), c.ok);
  }

  // A value that is no text clears the clipboard and puts nothing.
  PutFlavor('DATA', "x");
  // The command clears first and asks for the text afterwards, so a number, which yields no text
  // handle, still costs the clipboard its DATA flavour.
  ASSERT_EQ(Run("SET TEXT TO CLIPBOARD(12)"), 0);
  EXPECT_EQ(test::OK(), 0);
  EXPECT_EQ(Flavor('TEXT'), "<none>");
  EXPECT_EQ(Flavor('DATA'), "<none>");
}

TEST_F(ClipboardCommandsTest, ClearClipboardEmptiesIt) {
  PutFlavor('TEXT', "x");
  PutFlavor('DATA', "y");
  ASSERT_EQ(Run("CLEAR CLIPBOARD"), 0);
  EXPECT_FALSE(ScrapHasFlavor('TEXT'));
  EXPECT_FALSE(ScrapHasFlavor('DATA'));
}

}  // namespace language::commands::clipboard_test

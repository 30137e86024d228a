/*
 * Checks string list fetching against both the application's resources and small list files that
 * the tests write themselves. OpenList puts a new file with 'STR#' 500 on top of the resource
 * chain, so a test can change what the same id finds. The count of skipped strings makes the
 * otherwise invisible cache position observable. The later tests cover the character search over a
 * table held in the shared TextSettings, and the conversions between text, numbers and booleans.
 */
#include "framework/system/StringLists.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "framework/system/AppResourcesFixture.h"
#include "framework/system/NumberText.h"
#include "framework/system/TextSettings.h"
#include "platform/Memory.h"
#include "platform/TestTempFolder.h"

namespace {

// Takes the length from byte 0 of the Pascal string, so no terminating zero is needed.
std::string S(ConstStr255Param p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// A resource file holding 'STR#' 500 with the given items, opened on top of
// the chain.
class StringListsTest : public AppResourcesTest {
 protected:
  SInt16 OpenList(const std::vector<std::string>& items) {
    std::string tmpl = platform::test::TempRoot() + "/q7str-XXXXXX";
    int fd = mkstemp(tmpl.data());
    // mkstemp is used only to obtain a unique name. The file it made is removed again so that
    // CreateResFileAtPath can create the path itself.
    close(fd);
    unlink(tmpl.c_str());
    paths_.push_back(tmpl);
    EXPECT_EQ(platform::CreateResFileAtPath(tmpl), noErr);
    SInt16 ref = platform::OpenResFileAtPath(tmpl, fsRdWrPerm);
    // The list data is a big-endian 16-bit count followed by Pascal strings: {"one", "two"}
    // becomes 00 02 03 'one' 03 'two'. The length is a single byte, so items may have at most 255
    // bytes.
    std::string data(2, '\0');
    data[0] = char(items.size() >> 8);
    data[1] = char(items.size());
    for (auto& s : items) data += char(s.size()) + s;
    Handle h = nullptr;
    PtrToHand(data.data(), &h, Size(data.size()));
    // The handle belongs to the resource file from here on, so it is not disposed here.
    AddResource(h, MakeOSType("STR#"), 500, nullptr);
    UpdateResFile(ref);
    return ref;
  }
  void TearDown() override {
    AppResourcesTest::TearDown();
    for (auto& p : paths_) unlink(p.c_str());
  }
  std::vector<std::string> paths_;
};

TEST_F(StringListsTest, ItemsComeFromTheApplicationResources) {
  Str255 s;
  GetIndStringText(s, 149, 7);
  EXPECT_EQ(S(s), ":");
  BooleanToText(true, s);
  EXPECT_EQ(S(s), "True");
  BooleanToText(false, s);
  EXPECT_EQ(S(s), "False");
  GetIndStringText(s, 8, 69);
  EXPECT_EQ(S(s), "") << "an empty item (a command number without a routine)";
  GetIndStringText(s, 149, 0);
  EXPECT_EQ(S(s), "") << "item 0";
  GetIndStringText(s, 149, 11);
  EXPECT_EQ(S(s), "") << "an item above the count";
  // No list handle is found for this id, so the call goes on to GetIndString.
  GetIndStringText(s, 9999, 1);
  EXPECT_EQ(S(s), "") << "a missing list";
}

TEST_F(StringListsTest, ConsecutiveItemsContinueWhereTheLastEnded) {
  OpenList({"one", "two", "three", "four", "five", "six"});
  Str255 s;
  // Clears the counter as well as the cache, so the counts below start from 0.
  ResetStringListCache();
  GetIndStringText(s, 500, 3);
  EXPECT_EQ(S(s), "three");
  EXPECT_EQ(StringListStringsSkipped(), 2);
  // Item 3 left the cache at item 2 with the offset of "three". Item 4 therefore skips 4 - 2 - 1 =
  // 1 string, and item 5 again one, giving 2 + 1 + 1 = 4.
  GetIndStringText(s, 500, 4);
  GetIndStringText(s, 500, 5);
  EXPECT_EQ(S(s), "five");
  EXPECT_EQ(StringListStringsSkipped(), 4) << "each later item steps over one string";
  GetIndStringText(s, 500, 5);
  EXPECT_EQ(StringListStringsSkipped(), 4) << "the same item again reads nothing more";
  // Item 2 is not above the cached item 4, so the walk restarts at offset 2 and skips "one".
  GetIndStringText(s, 500, 2);
  EXPECT_EQ(S(s), "two");
  EXPECT_EQ(StringListStringsSkipped(), 5) << "an earlier item starts again from the start";
}

TEST_F(StringListsTest, SwitchingTheCurrentFileReloadsTheList) {
  SInt16 first = OpenList({"first file"});
  SInt16 second = OpenList({"second file"});
  Str255 s;
  GetIndStringText(s, 500, 1);
  EXPECT_EQ(S(s), "second file");
  // The list id stays 500; only the current file differs from the one noted in the cache, and that
  // alone must force a new fetch.
  UseResFile(first);
  GetIndStringText(s, 500, 1);
  EXPECT_EQ(S(s), "first file");
  UseResFile(second);
  GetIndStringText(s, 500, 1);
  EXPECT_EQ(S(s), "second file");

  // A list released behind the cache's back is fetched again, never read stale.
  Handle list = GetResource(MakeOSType("STR#"), 500);
  ReleaseResource(list);
  GetIndStringText(s, 500, 1);
  EXPECT_EQ(S(s), "second file");
}

TEST_F(StringListsTest, SpecialCharItemsAreFoundByBinarySearch) {
  // 'STR#' 104 stands in for the command names: items whose first characters
  // have the codes 0x8140, 0x8150, 0x8160, 0x8170, 0x8180 in a double-byte script.
  std::vector<std::string> names;
  for (int k = 0; k < 5; ++k) names.push_back(std::string("\x81") + char(0x40 + 16 * k) + "x");
  SInt16 ref = OpenList(names);
  Handle h = Get1Resource(MakeOSType("STR#"), 500);
  SetResInfo(h, kCommandNamesListID, nullptr);
  UpdateResFile(ref);
  TextSettings().doubleByteScriptActive = 1;
  platform::sim::SetDoubleByteScript(true);
  // The table lists item numbers in ascending order of character code. Here that is also the item
  // order, so code k is found as item k + 1.
  SInt16 order[] = {1, 2, 3, 4, 5};
  Handle table = nullptr;
  PtrToHand(order, &table, sizeof order);
  TextSettings().commandNameCharTable = table;
  TextSettings().commandNameCharCount = 5;
  for (int k = 0; k < 5; ++k) EXPECT_EQ(FindSpecialCharItem(0x8140u + 16u * UInt32(k)), k + 1) << k;
  // Probes positions 3, 1 and 2, then stops with step 1 at 0x8150, which is above the code sought.
  EXPECT_EQ(FindSpecialCharItem(0x8145), 0);
  // Probes 3 and 5; the next step to 6 is clamped to 5, where no higher neighbour is left to try.
  EXPECT_EQ(FindSpecialCharItem(0x9000), 0);
  TextSettings().commandNameCharCount = 0;
  EXPECT_EQ(FindSpecialCharItem(0x8140), 0) << "an empty table";
  // The settings outlive the test, so the pointer is cleared before its handle is disposed.
  TextSettings().commandNameCharTable = nullptr;
  DisposeHandle(table);
}

TEST_F(StringListsTest, NumbersAndBooleansAsText) {
  Str255 s;
  NumToPString(-42, s);
  EXPECT_EQ(S(s), "-42");
  PStringFromNum(s, 7);
  EXPECT_EQ(S(s), "7");
  struct Case {
    UInt32 value;
    bool pad;
    const char* text;
  } cases[] = {
      {0x1F, false, "1F"}, {0x1F, true, "0x001F"}, {0x12345, true, "0x00012345"}, {0, false, "0"}};
  for (const Case& c : cases) {
    LongToHexText(c.value, s, c.pad);
    EXPECT_EQ(S(s), c.text);
  }
  // The G is passed over and the digits around it join up: 7, f, 1 gives 0x7F1.
  const unsigned char hex[] =
      "\x06"
      "0x7fG1";
  EXPECT_EQ(HexTextToLong(hex), 0x7F1u);

  // Starts as neither 0 nor 1, so both results below prove that the flag was written.
  SInt16 flag = -1;
  const unsigned char yes[] =
      "\x04"
      "TRUE",
                      no[] =
                          "\x05"
                          "False";
  TextToBoolean(yes, &flag);
  EXPECT_EQ(flag, 1) << "compared by the sort order";
  TextToBoolean(no, &flag);
  EXPECT_EQ(flag, 0);
}

}  // namespace

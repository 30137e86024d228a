// The looks' own resources as the application's file holds them: the
// boolean field labels, the sample item lists and the Platinum icons.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "forms/looks/ui/VIObj.h"
#include "forms/looks/ui/VI_Handler.h"
#include "platform/Endian.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/draw/ColorIcons.h"
#include "platform/draw/Regions.h"

namespace forms {
namespace {

// Turns a Pascal string, a length byte followed by that many characters, into a std::string.
std::string Text(ConstStr255Param s) {
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// Opens the resource file named by the environment for each test. GoogleTest runs TearDown even
// when an assertion in SetUp fails, so file_ starts at 0 and only a positive number is closed.
class LookResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("Q7_RESOURCE_FILE");
    ASSERT_NE(path, nullptr) << "CTest names the compiled application resources";
    file_ = platform::OpenResFileAtPath(path, fsRdPerm);
    ASSERT_GT(file_, 0) << path;
  }
  void TearDown() override {
    if (file_ > 0) CloseResFile(file_);
  }
  SInt16 file_ = 0;
};

TEST_F(LookResourcesTest, AnEmptyBooleanTitleTakesTheApplicationsTwoLabels) {
  VIObj field(kLookBooleanField, Rect{0, 0, 20, 100});
  static const unsigned char kEmpty[] = {0};
  // A null title and one of length zero must behave alike.
  for (ConstStringPtr title :
       {static_cast<ConstStringPtr>(nullptr), static_cast<ConstStringPtr>(kEmpty)}) {
    field.title = title;
    Str63 one, two;
    // The second label is the first argument.
    EXPECT_TRUE(field.SplitBooleanLabels(two, one));
    EXPECT_EQ(Text(one), "Yes");
    EXPECT_EQ(Text(two), "No");
  }
}

TEST_F(LookResourcesTest, TheSampleItemListsHoldTheirItems) {
  // The zero ends the list and is not an item, so five are expected.
  static const SInt16 kItems[] = {27, 28, 29, 25, 26, 0};
  Handle list = VI_BuildItemList(kItems);
  ASSERT_NE(list, nullptr);
  const UInt8* bytes = reinterpret_cast<const UInt8*>(*list);
  EXPECT_EQ(platform::ReadBE16(bytes), 5);
  std::string all;
  // The items are Pascal strings after the two-byte count. Their sizes are 5, 6, 5, 6 and 6 bytes,
  // so at ends at 2 + 28 = 30, which must also be the size of the handle.
  Size at = 2;
  for (int i = 0; i < 5; ++i) {
    all += Text(bytes + at) + "|";
    at += 1 + bytes[at];
  }
  EXPECT_EQ(all, "Text|Field|Area|Frame|Shape|");
  EXPECT_EQ(GetHandleSize(list), at) << "shrunk to its contents";
  DisposeHandle(list);

  VI_Handler base(3);
  VIObj area(kLookArea, Rect{});
  // Set beforehand to show that SetDefaultItems clears it.
  area.notDrawn = 1;
  base.SetDefaultItems(area);
  EXPECT_EQ(area.notDrawn, 0);
  ASSERT_NE(area.items, nullptr);
  VIObj button(kLookPushButton, Rect{});
  base.SetDefaultItems(button);
  EXPECT_NE(button.items, area.items) << "another list";
  VIObj other(kLookPushButton, Rect{});
  base.SetDefaultItems(other);
  EXPECT_EQ(other.items, button.items) << "built once, shared";
  VIObj tabs(kLookTabControl, Rect{});
  base.SetDefaultItems(tabs);
  EXPECT_EQ(tabs.items, nullptr) << "keeps its items";
}

TEST_F(LookResourcesTest, ThePlatinumRadioButtonsAndCheckBoxesAre12By12) {
  // Both ends of the range count, so 18 icons are checked.
  for (SInt16 id = 880; id <= 897; ++id) {
    CIconHandle icon = GetCIcon(id);
    ASSERT_NE(icon, nullptr) << id;
    const Rect& bounds = (**icon).iconPMap.bounds;
    EXPECT_EQ(bounds.right - bounds.left, 12) << id;
    EXPECT_EQ(bounds.bottom - bounds.top, 12) << id;
    DisposeCIcon(icon);
  }
}

}  // namespace
}  // namespace forms

// Choice lists written as text: their items, stored by the forms' writer of
// choice lists as q7sample stores them, are what the entry checks' reader
// takes back item for item, short and long texts alike.
#include "tools/form/ChoiceListText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/entry/ChoiceListItems.h"
#include "forms/entry/ChoiceLists.h"
#include "forms/entry/HListTestSupport.h"
#include "platform/Memory.h"

namespace toolsform {
namespace {

// The 'List' bytes of the items as one level of a live list.
std::vector<UInt8> ListBytes(const std::vector<std::string>& items) {
  forms::HListRecord list;
  forms::InitHList(&list, 255);
  for (const std::string& item : items) {
    EXPECT_NE(forms::testing::AppendTop(&list, item, 0), nullptr);
  }
  OSErr err = noErr;
  Handle data = forms::NewChoiceListData(&list, &err);
  forms::DisposeHList(&list);
  EXPECT_EQ(err, noErr);
  std::vector<UInt8> bytes;
  if (data != nullptr) {
    const auto* p = reinterpret_cast<const UInt8*>(*data);
    bytes.assign(p, p + GetHandleSize(data));
    DisposeHandle(data);
  }
  return bytes;
}

TEST(ChoiceListText, ItemsAreTheTextsLinesAndReadBackAsWritten) {
  const std::string longItem(40, 'x');
  std::vector<std::string> items;
  std::string error;
  ASSERT_TRUE(ParseChoiceListText("# directions\nNorth\n  South  \n\n10..20\n" + longItem + "\n",
                                  "d.list", &items, &error))
      << error;
  EXPECT_EQ(items, (std::vector<std::string>{"North", "South", "10..20", longItem}));

  const std::vector<UInt8> bytes = ListBytes(items);
  std::vector<forms::ChoiceListItem> read;
  ASSERT_EQ(forms::ReadChoiceListItems(bytes.data(), Size(bytes.size()), &read), noErr);
  ASSERT_EQ(read.size(), items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(read[i].text, items[i]);
    EXPECT_TRUE(read[i].children.empty());
  }
  // The 31-character text is the longest kept inside its block.
  for (size_t length : {31u, 32u}) {
    const std::vector<UInt8> one = ListBytes({std::string(length, 'a')});
    EXPECT_EQ(one.size(), 44u + 2 + 50 + (length > 31 ? 1 + length : 0) + 2) << length;
    ASSERT_EQ(forms::ReadChoiceListItems(one.data(), Size(one.size()), &read), noErr);
    EXPECT_EQ(read.at(0).text, std::string(length, 'a'));
  }
}

TEST(ChoiceListText, AnItemPastTheLimitNamesItsLine) {
  std::vector<std::string> items;
  std::string error;
  EXPECT_FALSE(ParseChoiceListText("a\n" + std::string(256, 'b') + "\n", "d.list", &items, &error));
  EXPECT_NE(error.find("d.list:2: an item is at most 255 characters"), std::string::npos) << error;
}

}  // namespace
}  // namespace toolsform

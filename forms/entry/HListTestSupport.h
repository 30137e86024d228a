// Building hierarchical lists in tests: items by text and reference at the
// top level or under an item, the texts of a list's rows, and a fixture that
// checks every list and item handle a test made is gone at its end.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/entry/HListModel.h"
#include "forms/entry/HListRows.h"
#include "platform/Memory.h"

namespace forms::testing {

inline std::string HListText(HListItemHandle item) {
  Str255 text;
  GetHListItemText(item, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

inline void ToPascal(const std::string& text, Str255 out) {
  const size_t length = text.size() > 255 ? 255 : text.size();
  out[0] = static_cast<UInt8>(length);
  for (size_t i = 0; i < length; ++i) out[i + 1] = static_cast<UInt8>(text[i]);
}

// Appends a top-level item with the language's reference and key.
inline HListItemHandle AppendTop(HListRecord* list, const std::string& text, SInt32 reference) {
  Str255 p;
  ToPascal(text, p);
  HListItemHandle item =
      AppendHListItem(list, p, static_cast<SInt16>(reference & 0xFFFF), 0, 0, nullptr, false, false,
                      0, &list->firstItem, &list->lastItem);
  if (item) (**item).reference = reference;
  return item;
}

// Appends a child after the item's last child (its own chain, no sublist).
inline HListItemHandle AppendChild(HListRecord* list, HListItemHandle parent,
                                   const std::string& text, SInt32 reference) {
  Str255 p;
  ToPascal(text, p);
  HListItemHandle last = (**parent).firstChild;
  while (last && (**last).next) last = (**last).next;
  HListItemHandle item = AppendHListItem(list, p, static_cast<SInt16>(reference & 0xFFFF), 0, 0,
                                         nullptr, false, false, 0, &(**parent).firstChild, &last);
  if (item) (**item).reference = reference;
  return item;
}

// The rows' texts after a rebuild when dirty.
inline std::vector<std::string> RowTexts(HListRecord* list) {
  UpdateHListIfDirty(list);
  std::vector<std::string> texts;
  for (SInt32 row = 1; row <= list->rowCount; ++row)
    texts.push_back(HListText(GetHListRowItem(list, row)));
  return texts;
}

// Every handle and pointer a test makes is freed by its end: a list
// disposed twice, or an item freed twice, fails under the sanitizer, and a
// leaked one fails here.
class HListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::sim::ResetMemoryHooks();
    handlesBefore_ = platform::sim::LiveHandleCount();
    ptrsBefore_ = platform::sim::LivePtrCount();
  }
  void TearDown() override {
    // A sublist freed with its parent is no longer live (and its block may
    // since hold another of the test's lists, which stays live once).
    for (HListRecord* list : lists_)
      if (IsHListValid(list)) FreeHList(list);
    lists_.clear();
    HListView() = HListViewHooks();
    platform::sim::ResetMemoryHooks();
    EXPECT_EQ(platform::sim::LiveHandleCount(), handlesBefore_) << "item or row handles leaked";
    EXPECT_EQ(platform::sim::LivePtrCount(), ptrsBefore_) << "list blocks leaked";
  }
  // A list freed at the end of the test unless it died before.
  HListRecord* MakeList(SInt16 maxTextLength = 255) {
    HListRecord* list = NewHList(maxTextLength);
    lists_.push_back(list);
    return list;
  }
  void Forget(HListRecord* list) { std::erase(lists_, list); }

 private:
  std::vector<HListRecord*> lists_;
  SInt32 handlesBefore_ = 0;
  SInt32 ptrsBefore_ = 0;
};

}  // namespace forms::testing

// The hierarchical list model: item sizes and cut texts, searching by
// reference and key, deleting and inserting inside attached sublists,
// disposing lists whose sublists died first, copying, counting, refusing a
// sublist that would make the tree loop, and references that are not live
// lists refused without being read.
#include "forms/entry/HListModel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "forms/entry/HListTestSupport.h"
#include "framework/system/TextSettings.h"
#include "language/core/InlineCommands.h"
#include "platform/Memory.h"
#include "platform/Script.h"

namespace forms::testing {
namespace {

std::vector<std::string> ChainTexts(HListItemHandle chain) {
  std::vector<std::string> texts;
  for (HListItemHandle item = chain; item; item = (**item).next) texts.push_back(HListText(item));
  return texts;
}

struct DoubleByteScript {
  explicit DoubleByteScript(bool on) : on_(on) {
    if (!on_) return;
    TextSettings().doubleByteScriptActive = 1;
    platform::sim::SetDoubleByteScript(true);
  }
  ~DoubleByteScript() {
    if (!on_) return;
    TextSettings().doubleByteScriptActive = 0;
    platform::sim::SetDoubleByteScript(false);
  }
  bool on_;
};

TEST_F(HListTest, ItemSizeAndCutText) {
  struct Case {
    const char* name;
    std::string text;
    SInt16 maxTextLength;
    bool doubleByte;
    std::string kept;
    Size size;  // beyond the fixed part
  };
  const std::string dbcs = std::string("ab\x82\xA0", 4);  // byte 3 opens a double-byte character
  const Case cases[] = {
      {"empty text has room for 35", "", 255, false, "", 36},
      {"35 characters still fit the minimum", std::string(35, 'a'), 255, false,
       std::string(35, 'a'), 36},
      {"36 characters grow the item by one", std::string(36, 'a'), 255, false, std::string(36, 'a'),
       37},
      {"255 characters", std::string(255, 'z'), 255, false, std::string(255, 'z'), 256},
      {"cut to maxTextLength", "abcdefghij", 4, false, "abcd", 36},
      {"a Roman cut may end on any byte", dbcs, 3, false, std::string("ab\x82", 3), 36},
      {"a cut never splits a double-byte character", dbcs, 3, true, "ab", 36},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoubleByteScript script(c.doubleByte);
    HListRecord* list = MakeList(c.maxTextLength);
    HListItemHandle item = AppendTop(list, c.text, 1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(HListText(item), c.kept);
    EXPECT_EQ(GetHandleSize(reinterpret_cast<Handle>(item)), kHListItemFixedBytes + c.size);
  }
  // A resize follows the same rule both ways.
  HListRecord* list = MakeList();
  HListItemHandle item = AppendTop(list, "short", 1);
  Str255 longText;
  ToPascal(std::string(40, 'q'), longText);
  ASSERT_EQ(SetHListItemText(list, item, longText), noErr);
  EXPECT_EQ(GetHandleSize(reinterpret_cast<Handle>(item)), kHListItemFixedBytes + 41);
  Str255 shortText;
  ToPascal("tiny", shortText);
  ASSERT_EQ(SetHListItemText(list, item, shortText), noErr);
  EXPECT_EQ(GetHandleSize(reinterpret_cast<Handle>(item)), kHListItemFixedBytes + 36);
  EXPECT_EQ(HListText(item), "tiny");
}

TEST_F(HListTest, MemoryShortLinksNothingAndKeepsTexts) {
  HListRecord* list = MakeList();
  HListItemHandle first = AppendTop(list, "first", 1);
  ASSERT_EQ(UpdateHListRows(list), noErr);
  ASSERT_EQ(list->dirty, 0);

  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(AppendTop(list, "second", 2), nullptr);
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(list->dirty, 1) << "the list is marked dirty even when the item could not be made";
  EXPECT_EQ(list->firstItem, first);
  EXPECT_EQ(list->lastItem, first);
  EXPECT_EQ((**first).next, nullptr);

  Str255 longText;
  ToPascal(std::string(80, 'x'), longText);
  platform::sim::FailAllocationAfter(1);
  EXPECT_EQ(SetHListItemText(list, first, longText), memFullErr);
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(HListText(first), "first") << "a failed resize keeps the former text";
}

// A: 1 (children 11, 12 with 121 under 12), 2, 3; the sublist S of item 2
// holds 21 and 22 (22 with 221 under it).
struct SampleTree {
  HListRecord* list = nullptr;
  HListRecord* sublist = nullptr;
  HListItemHandle one = nullptr, two = nullptr, three = nullptr;
  HListItemHandle twoOne = nullptr, twoTwo = nullptr, twoTwoOne = nullptr;
};

SampleTree BuildSample(HListRecord* list, HListRecord* sublist) {
  SampleTree t{list, sublist};
  t.one = AppendTop(list, "one", 1);
  AppendChild(list, t.one, "one-one", 11);
  HListItemHandle oneTwo = AppendChild(list, t.one, "one-two", 12);
  AppendChild(list, oneTwo, "one-two-one", 121);
  t.two = AppendTop(list, "two", 2);
  t.three = AppendTop(list, "three", 3);
  t.twoOne = AppendTop(sublist, "two-one", 21);
  t.twoTwo = AppendTop(sublist, "two-two", 22);
  t.twoTwoOne = AppendChild(sublist, t.twoTwo, "two-two-one", 221);
  EXPECT_TRUE(AttachHListSublist(list, t.two, sublist, true));
  return t;
}

TEST_F(HListTest, FindingByReferenceAndKey) {
  SampleTree t = BuildSample(MakeList(), MakeList());
  struct Case {
    SInt32 reference;
    bool search;
    const char* found;  // null: none
  };
  const Case cases[] = {
      {0, false, "three"},  // the last top-level item, not the last in pre-order
      {0, true, nullptr},          {121, false, "one-two-one"},
      {221, false, "two-two-one"},  // third level, inside the sublist
      {22, true, "two-two"},       {999, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    HListItemHandle item = FindHListItem(t.list, c.reference, c.search);
    if (c.found) {
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(HListText(item), c.found);
    } else {
      EXPECT_EQ(item, nullptr);
    }
  }
  (**t.twoTwoOne).data = 7;
  EXPECT_EQ(FindHListItemByKey(t.list, 7, kHListAnyKey), t.twoTwoOne);
  EXPECT_EQ(FindHListItemByKey(t.list, 7, 221), t.twoTwoOne);
  EXPECT_EQ(FindHListItemByKey(t.list, 7, 5), nullptr);
  EXPECT_EQ(FindHListItem(nullptr, 1, true), nullptr);
}

TEST_F(HListTest, DeletingAndInsertingInsideAnAttachedSublist) {
  SampleTree t = BuildSample(MakeList(), MakeList());
  UpdateHListRows(t.sublist);
  t.sublist->dirty = 0;

  // Deleting the sublist's first item through the parent list.
  DeleteHListItem(t.list, t.twoOne, true);
  EXPECT_EQ(t.sublist->firstItem, t.twoTwo);
  EXPECT_EQ(t.sublist->dirty, 1);
  EXPECT_EQ(GetHListItemChildren(t.two), t.twoTwo);
  EXPECT_EQ(RowTexts(t.list), (std::vector<std::string>{"one", "two", "two-two", "three"}));

  // The sublist's last item deleted: appending to it links after a live one.
  DeleteHListItem(t.list, t.twoTwo, true);
  EXPECT_EQ(t.sublist->firstItem, nullptr);
  EXPECT_EQ(t.sublist->lastItem, nullptr);
  HListItemHandle fresh = AppendTop(t.sublist, "fresh", 23);
  EXPECT_EQ(t.sublist->firstItem, fresh);
  EXPECT_EQ(RowTexts(t.list), (std::vector<std::string>{"one", "two", "fresh", "three"}));

  // Inserting before the sublist's first item makes it the first.
  Str255 text;
  ToPascal("before", text);
  HListItemHandle before = NewHListItem(t.list, text, 0, 0, 0, nullptr, false, false, 0);
  ASSERT_TRUE(InsertHListItemBefore(t.list, fresh, before));
  EXPECT_EQ(t.sublist->firstItem, before);
  EXPECT_EQ(ChainTexts(t.sublist->firstItem), (std::vector<std::string>{"before", "fresh"}));

  // An item of no chain of the list is refused and linked nowhere.
  HListItemHandle stray = NewHListItem(t.list, text, 0, 0, 0, nullptr, false, false, 0);
  HListRecord* other = MakeList();
  HListItemHandle elsewhere = AppendTop(other, "elsewhere", 9);
  EXPECT_FALSE(InsertHListItemBefore(t.list, elsewhere, stray));
  EXPECT_EQ((**stray).next, nullptr);
  DisposeHListItems(t.list, stray);

  // Deleting the top level's last item moves lastItem back.
  DeleteHListItem(t.list, t.three, true);
  EXPECT_EQ(t.list->lastItem, t.two);
}

TEST_F(HListTest, DisposingWhenSublistsAreGoneOrKept) {
  struct Case {
    const char* name;
    bool disposeSublistFirst;
    bool keepSublists;
    bool sublistLiveAfter;
  };
  const Case cases[] = {
      {"a sublist disposed first is forgotten, never freed again", true, false, false},
      {"deep disposal takes the sublist with it", false, false, false},
      {"keepSublists leaves the sublist alive with its items", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HListRecord* list = MakeList();
    HListRecord* sublist = MakeList();
    SampleTree t = BuildSample(list, sublist);
    const SInt32 sublistReference = HListReference(sublist);
    if (c.disposeSublistFirst) {
      FreeHList(sublist);
      Forget(sublist);
      EXPECT_EQ(CountHListItems(list), 6) << "a dead sublist's items are not counted";
      EXPECT_EQ(GetHListItemChildren(t.two), nullptr);
    }
    list->keepSublists = c.keepSublists ? 1 : 0;
    FreeHList(list);
    Forget(list);
    if (!c.disposeSublistFirst && !c.keepSublists) Forget(sublist);  // freed with its parent
    EXPECT_EQ(HListForReference(sublistReference) != nullptr, c.sublistLiveAfter);
    if (c.sublistLiveAfter) {
      EXPECT_EQ(ChainTexts(sublist->firstItem), (std::vector<std::string>{"two-one", "two-two"}));
    }
  }
}

TEST_F(HListTest, CopyingAndCounting) {
  SampleTree t = BuildSample(MakeList(), MakeList());
  EXPECT_EQ(CountHListItems(t.list), 9);
  EXPECT_EQ(CountHListItems(t.sublist), 3);

  HListRecord* target = MakeList();
  AppendTop(target, "old", 5);
  ASSERT_EQ(CopyHListItems(t.list, target), noErr);
  EXPECT_EQ(CountHListItems(target), 9);
  EXPECT_EQ(ChainTexts(target->firstItem), (std::vector<std::string>{"one", "two", "three"}));
  HListItemHandle copiedTwo = FindHListItem(target, 2, true);
  ASSERT_NE(copiedTwo, nullptr);
  EXPECT_EQ((**copiedTwo).sublist, nullptr) << "attached sublists become plain children";
  EXPECT_EQ(ChainTexts((**copiedTwo).firstChild), (std::vector<std::string>{"two-one", "two-two"}));
  EXPECT_NE((**copiedTwo).firstChild, t.twoOne);
  EXPECT_EQ(target->lastItem, FindHListItem(target, 3, true));

  // A list copied onto itself keeps its items as plain children; clearing
  // it disposed the attached sublist, which the copy no longer needs.
  const SInt32 sublistReference = HListReference(t.sublist);
  ASSERT_EQ(CopyHListItems(t.list, t.list), noErr);
  Forget(t.sublist);
  EXPECT_EQ(CountHListItems(t.list), 9);
  EXPECT_EQ(HListForReference(sublistReference), nullptr);
  EXPECT_EQ(RowTexts(t.list),
            (std::vector<std::string>{"one", "two", "two-one", "two-two", "three"}));

  // A failed duplicate leaves that item (and its children) out.
  platform::sim::FailAllocationAfter(2);
  EXPECT_EQ(CopyHListItems(t.list, target), memFullErr);
  platform::sim::FailAllocationAfter(0);
  EXPECT_LT(CountHListItems(target), 9);
}

TEST_F(HListTest, SublistsThatWouldLoopAreRefused) {
  HListRecord* a = MakeList();
  HListRecord* b = MakeList();
  HListRecord* c = MakeList();
  HListItemHandle a1 = AppendTop(a, "a1", 1);
  HListItemHandle b1 = AppendTop(b, "b1", 2);
  HListItemHandle c1 = AppendTop(c, "c1", 3);
  ASSERT_TRUE(AttachHListSublist(a, a1, b, true));  // a > b
  ASSERT_TRUE(AttachHListSublist(b, b1, c, true));  // a > b > c
  struct Case {
    const char* name;
    HListRecord* list;
    HListItemHandle item;
    HListRecord* sublist;
    bool attached;
  };
  const Case cases[] = {
      {"a list as its own sublist", c, c1, c, false},
      {"the parent under its child", b, b1, a, false},
      {"the grandparent under its grandchild", c, c1, a, false},
      {"a sublist attached a second time elsewhere", a, AppendTop(a, "a2", 4), c, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    HListRecord* before = (**k.item).sublist;
    EXPECT_EQ(AttachHListSublist(k.list, k.item, k.sublist, true), k.attached);
    if (!k.attached) {
      EXPECT_EQ((**k.item).sublist, before);
    }
  }
  // Every walk ends: c's items are reached twice, never forever.
  EXPECT_EQ(CountHListItems(a), 5);
  EXPECT_EQ(RowTexts(a), (std::vector<std::string>{"a1", "b1", "c1", "a2", "c1"}));
  HListRecord* copy = MakeList();
  EXPECT_EQ(CopyHListItems(a, copy), noErr);
  EXPECT_EQ(CountHListItems(copy), 5);
  // Disposing a frees c once: the second item finds it gone.
  FreeHList(a);
  Forget(a);
  Forget(b);
  Forget(c);
}

TEST_F(HListTest, ReferencesThatNameNoLiveList) {
  HListRecord* list = MakeList();
  const SInt32 reference = HListReference(list);
  ASSERT_NE(reference, 0);
  EXPECT_EQ(HListForReference(reference), list);
  EXPECT_TRUE(IsHListValid(list));

  // Another kind of registered object, whose memory is gone: refused
  // without being read (the sanitizer sees any read of it).
  void* block = std::malloc(16);
  const SInt32 other = language::RegisterObjectId(block);
  std::free(block);
  EXPECT_EQ(HListForReference(other), nullptr);
  language::ReleaseObjectId(other);

  EXPECT_EQ(HListForReference(0), nullptr);
  EXPECT_EQ(HListForReference(0x7FFF0001), nullptr);  // never given
  EXPECT_FALSE(IsHListValid(reinterpret_cast<void*>(0x1234)));

  HListRecord kept;
  InitHList(&kept, 255);
  const SInt32 keptReference = HListReference(&kept);
  DisposeHList(&kept);
  EXPECT_FALSE(IsHListValid(&kept));
  EXPECT_EQ(kept.tag, 0u);
  EXPECT_EQ(HListForReference(keptReference), nullptr);
  // The same block made a list again gets a new reference: the old one
  // stays dead.
  InitHList(&kept, 255);
  EXPECT_EQ(HListForReference(keptReference), nullptr);
  EXPECT_NE(HListReference(&kept), keptReference);
  DisposeHList(&kept);
}

TEST_F(HListTest, ASublistBlockReusedIsNotTakenForTheOldOne) {
  HListRecord* list = MakeList();
  HListItemHandle item = AppendTop(list, "parent", 1);
  HListRecord block;
  InitHList(&block, 255);
  AppendTop(&block, "child", 2);
  ASSERT_TRUE(AttachHListSublist(list, item, &block, true));
  DisposeHList(&block);
  InitHList(&block, 255);  // a new list at the old address
  AppendTop(&block, "stranger", 3);
  EXPECT_EQ(LiveHListSublist(item), nullptr);
  EXPECT_EQ(CountHListItems(list), 1);
  EXPECT_EQ(RowTexts(list), (std::vector<std::string>{"parent"}));
  DisposeHList(&block);
}

}  // namespace
}  // namespace forms::testing

/*
 * Checks the table of drag and drop flavours: how entries are added, merged, removed and found,
 * and how blocks from outside are taken in or refused. Tests build a table through the Add helper
 * and compare it as text from TableEntries. Those about outside blocks write the raw bytes with
 * MakeTableBlock, whose count, capacity and name lengths can be made to disagree with the bytes
 * really there. The block is a 26-byte header followed by entries of 70 bytes, so 96 bytes hold
 * one entry.
 */
#include "framework/ui/views/VDragDropProperties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/FrameworkTestFixture.h"
#include "framework/core/VUniString.h"
#include "platform/Memory.h"

namespace {

using TableName = VStr<80>;

// Means that an entry's length field is taken from its name. At 1048576 it lies outside the 16-bit
// range of that field, so it cannot clash with a length a test states, such as -2.
constexpr SInt32 kTableOwnNameLength = 1 << 20;

// One entry of a block made by hand.
struct TableBlockEntry {
  UInt8 drag = 0;
  UInt8 drop = 0;
  std::u16string name;
  SInt32 statedLength = kTableOwnNameLength;
};

// A table block as a plug-in would hand it over, in host order.
Handle MakeTableBlock(const std::vector<TableBlockEntry>& entries, SInt16 capacity, SInt16 count,
                      SInt32 entryRoom, SInt16 version = 1, UInt32 actions = 0,
                      const SInt32 margins[4] = nullptr) {
  // Bytes that are not written stay zero. The size follows entryRoom alone, so capacity and count
  // may claim entries the handle does not hold: room for 1 gives 96 bytes even with a count of 5.
  Handle h = NewHandleClear(26 + entryRoom * 70);
  auto* bytes = reinterpret_cast<UInt8*>(*h);
  // The fields are copied bytewise because the layout is packed: the 32-bit actions start at
  // offset 18, which is no multiple of 4.
  std::memcpy(bytes, &version, 2);
  if (margins) std::memcpy(bytes + 2, margins, 16);
  std::memcpy(bytes + 18, &actions, 4);
  std::memcpy(bytes + 22, &capacity, 2);
  std::memcpy(bytes + 24, &count, 2);
  for (size_t i = 0; i < entries.size() && SInt32(i) < entryRoom; ++i) {
    UInt8* e = bytes + 26 + 70 * i;
    e[0] = entries[i].drag;
    e[1] = entries[i].drop;
    const SInt16 length = entries[i].statedLength != kTableOwnNameLength
                              ? SInt16(entries[i].statedLength)
                              : SInt16(entries[i].name.size());
    std::memcpy(e + 2, &length, 2);
    // At most 32 units are written, so a name of 33 puts 33 in the length field without running
    // past its 70-byte entry.
    std::memcpy(e + 4, entries[i].name.data(), std::min<size_t>(entries[i].name.size(), 32) * 2);
  }
  return h;
}

// Version 1 and nothing else: 20 bytes, short of the header.
Handle ShortTableBlock() {
  // The block ends inside the actions field at offset 18, so the capacity at 22 and the count at
  // 24 cannot be read at all.
  Handle h = NewHandleClear(20);
  const SInt16 version = 1;
  std::memcpy(*h, &version, 2);
  return h;
}

// "NAME:drag,drop" for every entry, in order.
std::vector<std::string> TableEntries(const VDragDropProperties& table) {
  std::vector<std::string> out;
  TableName name;
  for (SInt32 n = 1; n <= table.GetCount(); ++n) {
    table.GetFlavorName(n, name);
    char text[100];
    name.ToCString(text, sizeof text, kCharSetMacRoman);
    out.push_back(std::string(text) + ":" + std::to_string(table.GetDragFlag(n)) + "," +
                  std::to_string(table.GetDropFlag(n)));
  }
  return out;
}

class DragDropPropertiesTest : public FrameworkTest {
 protected:
  void TearDown() override {
    // The hooks are reset first, so an allocation failure armed by a test cannot reach the base
    // class's teardown or the next test.
    platform::sim::ResetMemoryHooks();
    FrameworkTest::TearDown();
  }
  static void Add(VDragDropProperties& table, UInt8 drag, UInt8 drop, const char* name) {
    // A failed assertion here leaves this helper and not the calling test, which runs on with the
    // entry missing.
    ASSERT_TRUE(table.AddFlavor(drag, drop, TableName(name)));
  }
};

TEST_F(DragDropPropertiesTest, AnEmptyTableHasRoomForOneEntry) {
  VDragDropProperties table;
  ASSERT_NE(table.GetBlock(), nullptr);
  EXPECT_EQ(GetHandleSize(table.GetBlock()), 96);
  EXPECT_EQ(table.GetCapacity(), 1);
  EXPECT_EQ(table.GetCount(), 0);
  EXPECT_TRUE(VDragDropProperties::IsReadableBlock(table.GetBlock()));
  EXPECT_EQ(table.FindFlavor(TableName("TEXT")), 0);
  EXPECT_EQ(table.IsDropFlavor(TableName("TEXT")), 0);
}

TEST_F(DragDropPropertiesTest, AddingANameTwiceOrsItsFlags) {
  VDragDropProperties table;
  Add(table, 1, 0, "TEXT");
  Add(table, 0, 1, "TEXT");
  // The collation ignores case and accents; '@' is no wildcard here.
  Add(table, 0, 0, "t\x8Ext");  // e acute in Mac Roman
  Add(table, 1, 0, "TEX@");
  EXPECT_EQ(TableEntries(table), (std::vector<std::string>{"TEXT:1,1", "TEX@:1,0"}));
  EXPECT_EQ(table.FindFlavor(TableName("text")), 1);
  EXPECT_EQ(table.FindFlavor(TableName("TEX@")), 2);
  EXPECT_EQ(table.IsDragFlavor(TableName("TEX@")), 1);
  // TEXT carries both flags and TEX@ drag alone. Asked for either side, TEXT counts once, giving 2
  // and not 3.
  EXPECT_EQ(table.CountFlavors(true, false), 2);
  EXPECT_EQ(table.CountFlavors(false, true), 1);
  EXPECT_EQ(table.CountFlavors(true, true), 2);
  // Grown one entry at a time.
  EXPECT_EQ(table.GetCapacity(), 2);
  EXPECT_EQ(GetHandleSize(table.GetBlock()), 26 + 2 * 70);
}

TEST_F(DragDropPropertiesTest, RemovingOneSideKeepsTheOtherFlag) {
  struct {
    const char* what;
    bool dragSide;
    std::vector<std::string> want;
  } cases[] = {
      {"drop side", false, {"BOTH:1,0", "DRAG:1,0"}},
      {"drag side", true, {"BOTH:0,1", "DROP:0,1", "DROP2:0,1"}},
  };
  // Clearing one side drops an entry left with no flag, and later entries move up. On the drop
  // side DROP and DROP2 go, and DRAG moves from 3 to 2.
  for (const auto& c : cases) {
    VDragDropProperties table;
    Add(table, 1, 1, "BOTH");
    Add(table, 0, 1, "DROP");
    Add(table, 1, 0, "DRAG");
    Add(table, 0, 1, "DROP2");
    if (c.dragSide)
      table.RemoveAllDragFlavors();
    else
      table.RemoveAllFlavors();
    EXPECT_EQ(TableEntries(table), c.want) << c.what;
    EXPECT_EQ(table.GetCapacity(), 4) << c.what;
    // The freed entries are zero: nothing stale after the count.
    const auto* bytes = reinterpret_cast<const UInt8*>(*table.GetBlock());
    for (SInt32 i = 26 + 70 * table.GetCount(); i < 26 + 4 * 70; ++i)
      ASSERT_EQ(bytes[i], 0) << c.what << " byte " << i;
  }
  VDragDropProperties table;
  Add(table, 1, 1, "A");
  table.RemoveFlavorAt(0);
  table.RemoveFlavorAt(2);
  EXPECT_EQ(table.GetCount(), 1);
  table.RemoveFlavorAt(1);
  EXPECT_EQ(table.GetCount(), 0);
}

TEST_F(DragDropPropertiesTest, ACopiedBlockHasNoSpareRoomAndGrowsFromZero) {
  const SInt32 margins[4] = {-3, 4, 5, 70000};
  // The margin 70000 does not fit 16 bits and -3 needs its sign, so both would show up a narrowed
  // copy.
  Handle block = MakeTableBlock({{1, 0, u"PICT"}, {0, 1, u"utxt"}}, 3, 2, 3, 1, 6, margins);
  VDragDropProperties table(block);
  DisposeHandle(block);
  EXPECT_EQ(table.GetCapacity(), 2);
  EXPECT_EQ(GetHandleSize(table.GetBlock()), 26 + 2 * 70);
  EXPECT_EQ(TableEntries(table), (std::vector<std::string>{"PICT:1,0", "utxt:0,1"}));
  EXPECT_EQ(table.GetActions(), 6u);
  SInt32 l, t, r, b;
  table.GetMargins(&l, &t, &r, &b);
  EXPECT_EQ(std::vector<SInt32>({l, t, r, b}), std::vector<SInt32>({-3, 4, 5, 70000}));

  Handle empty = MakeTableBlock({}, 0, 0, 0);
  table.SetBlock(empty);
  DisposeHandle(empty);
  EXPECT_EQ(table.GetCapacity(), 0);
  EXPECT_EQ(GetHandleSize(table.GetBlock()), 26);
  // Growth has to add an entry: multiplying a capacity of 0 would leave it at 0.
  Add(table, 1, 0, "TEXT");
  EXPECT_EQ(table.GetCapacity(), 1);
  EXPECT_EQ(GetHandleSize(table.GetBlock()), 96);
  EXPECT_EQ(TableEntries(table), (std::vector<std::string>{"TEXT:1,0"}));
}

TEST_F(DragDropPropertiesTest, ATableThatCannotGrowKeepsItsEntries) {
  VDragDropProperties table;
  Add(table, 1, 0, "TEXT");
  platform::sim::FailAllocationAfter(1);
  EXPECT_FALSE(table.AddFlavor(0, 1, TableName("PICT")));
  platform::sim::FailAllocationAfter(0);
  EXPECT_EQ(TableEntries(table), (std::vector<std::string>{"TEXT:1,0"}));
  // An existing name needs no room.
  platform::sim::FailAllocationAfter(1);
  EXPECT_TRUE(table.AddFlavor(0, 1, TableName("TEXT")));
  EXPECT_EQ(TableEntries(table), (std::vector<std::string>{"TEXT:1,1"}));
}

TEST_F(DragDropPropertiesTest, BlocksThatClaimMoreThanTheyHoldAreRefused) {
  const std::u16string name33(33, u'x');
  struct {
    const char* what;
    Handle block;
  } cases[] = {
      {"capacity beyond the bytes", MakeTableBlock({{1, 1, u"TEXT"}}, 2, 1, 1)},
      {"count beyond the bytes", MakeTableBlock({{1, 1, u"TEXT"}}, 1, 5, 1)},
      {"count above the capacity", MakeTableBlock({{1, 1, u"TEXT"}, {1, 1, u"PICT"}}, 1, 2, 2)},
      {"negative count", MakeTableBlock({}, 1, -1, 1)},
      {"name longer than 32", MakeTableBlock({{1, 1, name33}}, 1, 1, 1)},
      {"negative name length", MakeTableBlock({{1, 1, u"TEXT", -2}}, 1, 1, 1)},
      {"another version", MakeTableBlock({{1, 1, u"TEXT"}}, 1, 1, 1, 2)},
      {"shorter than the header", ShortTableBlock()},
      {"no block", nullptr},
  };
  for (const auto& c : cases) {
    VDragDropProperties table(c.block);
    EXPECT_FALSE(VDragDropProperties::IsWellFormedBlock(c.block)) << c.what;
    EXPECT_EQ(table.GetCount(), 0) << c.what;
    EXPECT_EQ(table.GetCapacity(), 1) << c.what;
    ASSERT_NE(table.GetBlock(), nullptr) << c.what;
    EXPECT_EQ(GetHandleSize(table.GetBlock()), 96) << c.what;
    if (c.block) DisposeHandle(c.block);
  }
  // A name of exactly 32 is fine; a longer one added by the program is cut.
  Handle full = MakeTableBlock({{1, 0, std::u16string(32, u'y')}}, 1, 1, 1);
  VDragDropProperties table(full);
  DisposeHandle(full);
  EXPECT_EQ(table.GetCount(), 1);
  TableName longName;
  for (int i = 0; i < 40; ++i) longName.AppendUniChar(u'z');
  ASSERT_TRUE(table.AddFlavor(0, 1, longName));
  longName.KeepSubString(1, 32);
  EXPECT_EQ(table.FindFlavor(longName), 2);
}

TEST_F(DragDropPropertiesTest, ABlockSpoiledThroughGetBlockIsReadWithinItsBytes) {
  VDragDropProperties table;
  Add(table, 1, 1, "TEXT");
  auto* bytes = reinterpret_cast<UInt8*>(*table.GetBlock());
  const SInt16 huge = 30000;
  // Capacity and count both claim 30000, but 96 bytes hold (96 - 26) / 70 = 1 entry, which is what
  // the getters must give.
  std::memcpy(bytes + 22, &huge, 2);
  std::memcpy(bytes + 24, &huge, 2);
  const SInt16 longName = 500;
  // Offset 28 is the length field of the first name; 500 units would run far past the block.
  std::memcpy(bytes + 28, &longName, 2);
  EXPECT_EQ(table.GetCapacity(), 1);
  EXPECT_EQ(table.GetCount(), 1);
  EXPECT_EQ(table.CountFlavors(true, true), 1);
  EXPECT_EQ(table.FindFlavor(TableName("PICT")), 0);
  // TEXT loses its drop flag and keeps its drag flag, so the entry stays.
  table.RemoveAllFlavors();
  EXPECT_EQ(table.GetCount(), 1);
}

TEST_F(DragDropPropertiesTest, ADropNeedsASharedFlavourAndASharedAction) {
  VDragDropProperties target;
  Add(target, 0, 1, "TEXT");
  Add(target, 1, 0, "PICT");
  target.AddActions(1);
  target.AddActions(16);
  EXPECT_EQ(target.GetActions(), 17u);
  // The actions are bits: 1 and 16 make 17, 21 shares both of them, and 2 shares none.
  EXPECT_TRUE(target.AcceptsAction(21));
  EXPECT_FALSE(target.AcceptsAction(2));

  struct {
    const char* what;
    UInt8 drag;
    UInt8 drop;
    const char* name;
    UInt32 actions;
    bool accepted;
  } cases[] = {
      {"shared flavour and action", 1, 0, "text", 16, true},
      {"shared flavour, no shared action", 1, 0, "TEXT", 2, false},
      {"the drag only accepts the flavour", 0, 1, "TEXT", 16, false},
      {"the target only drags the flavour", 1, 0, "PICT", 16, false},
      {"no common name", 1, 1, "utxt", 21, false},
  };
  // The drag's drag flag has to meet the target's drop flag under one name, and the actions have
  // to share a bit with 17: 16 does, 2 does not.
  for (const auto& c : cases) {
    VDragDropProperties drag;
    Add(drag, c.drag, c.drop, c.name);
    EXPECT_EQ(target.AcceptsTable(&drag, c.actions), c.accepted) << c.what;
  }
  EXPECT_FALSE(target.AcceptsTable(nullptr, 21));
  target.ClearActions();
  EXPECT_EQ(target.GetActions(), 0u);
}

}  // namespace

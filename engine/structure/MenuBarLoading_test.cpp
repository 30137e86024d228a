// The menu bars at opening: the bar list and its bars, the missing list that
// stops the opening, and the conversion of an old structure's all-in-one
// menu resource, byte for byte.
#include "engine/structure/MenuBarLoading.h"

#include <string>

#include "engine/data/base/EngineErrorHooks.h"
#include "engine/data/base/ResetForTests.h"
#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/ResetForTests.h"
#include "engine/structure/TableStructureLoading.h"
#include "framework/system/HandleUtilities.h"

using namespace pseudorestest;

namespace {

// Builds menu resources byte by byte, loads them with LoadMenuBars and checks the bar table, the
// hooks' calls and the resources left in the file. The Append helpers grow a big-endian buffer in
// the order the old layout is read, and OldMenuBars joins them into a whole 'MEQ7' 0. The fixture
// creates a fresh structure file for each test and records published tables and shown errors in
// globals. Because the loader's table, count and abort mark are globals too, set-up and tear-down
// put them back.
void Put16(std::vector<UInt8>& b, size_t at, SInt16 v) {
  b[at] = UInt8(UInt16(v) >> 8);
  b[at + 1] = UInt8(v);
}
void Append16(std::vector<UInt8>& b, SInt16 v) {
  b.resize(b.size() + 2);
  Put16(b, b.size() - 2, v);
}
// The length byte says the whole text; the field holds what fits.
void AppendPString(std::vector<UInt8>& b, const std::string& s, size_t room) {
  // "An overlong menu title" stores length 22 in a 16-byte field that has room for 15 characters,
  // so the conversion has to clamp the length itself.
  std::vector<UInt8> field(room, 0);
  field[0] = UInt8(s.size());
  std::memcpy(field.data() + 1, s.data(), std::min(s.size(), room - 1));
  b.insert(b.end(), field.begin(), field.end());
}
SInt16 Get16(const UInt8* p) { return SInt16(platform::ReadBE16(p)); }
std::vector<UInt8> Bytes(Handle h) {
  return std::vector<UInt8>(reinterpret_cast<UInt8*>(*h),
                            reinterpret_cast<UInt8*>(*h) + GetHandleSize(h));
}

// The numbers in the names are the offsets within the 70-byte old item.
struct OldItem {
  std::string text, second;
  SInt16 w48, w50;
  UInt8 b52, b53;
  SInt16 w54, w56;
  UInt32 l58;
};
struct OldMenu {
  std::string title;
  std::vector<OldItem> items;
};

void AppendOldMenu(std::vector<UInt8>& b, const OldMenu& m) {
  Append16(b, SInt16(m.items.size()));
  AppendPString(b, m.title, 16);
  if (m.items.empty()) return;
  // The 0xEE filler would show up in the converted bytes if the reader took its items from the
  // wrong offset.
  b.resize(b.size() + 18, 0xEE);  // not read
  for (const OldItem& it : m.items) {
    const size_t at = b.size();
    b.resize(at + 70, 0);
    b[at] = UInt8(it.text.size());
    std::memcpy(&b[at + 1], it.text.data(), it.text.size());
    b[at + 32] = UInt8(it.second.size());
    std::memcpy(&b[at + 33], it.second.data(), it.second.size());
    Put16(b, at + 48, it.w48);
    Put16(b, at + 50, it.w50);
    b[at + 52] = it.b52;
    b[at + 53] = it.b53;
    Put16(b, at + 54, it.w54);
    Put16(b, at + 56, it.w56);
    platform::WriteBE32(&b[at + 58], it.l58);
  }
  b.resize(b.size() + 70, 0xEE);  // trailer, not read
}

// 'MEQ7' 0: an optional count word, then the bars with their menus.
std::vector<UInt8> OldMenuBars(const std::vector<std::vector<OldMenu>>& bars, bool countWord) {
  std::vector<UInt8> b;
  // Two bars give -1002. The sign is what tells this word from a first bar's menu count, which is
  // not negative.
  if (countWord) Append16(b, SInt16(-(1000 + SInt16(bars.size()))));
  for (const auto& bar : bars) {
    Append16(b, SInt16(bar.size()));
    b.resize(b.size() + 8, 0);
    for (const OldMenu& m : bar) AppendOldMenu(b, m);
  }
  return b;
}

// What the hooks received: every published table, every error shown.
std::vector<std::vector<MenuBarEntry>> gPublished;
// The hooks are plain function pointers, so their lambdas can capture nothing and have to record
// into globals.
std::vector<std::pair<SInt16, SInt16>> gShown;

class MenuBarLoadingTest : public PseudoResTest {
 protected:
  void SetUp() override {
    PseudoResTest::SetUp();
    ref_ = CreatePseudoResFile(kPath, 'Q706', 'BAS5');
    ASSERT_NE(ref_, 0);
    OpeningAbortMark() = false;
    MenuBarCount() = 0;
    gPublished.clear();
    gShown.clear();
    MenuBarHooks().publishMenuBars = [](const std::vector<MenuBarEntry>& bars) {
      // Stores a copy, because the loader clears and refills the same vector after publishing it.
      gPublished.push_back(bars);
    };
    ErrorMessageHooks().showErrorMessage = [](SInt16 kind, SInt16 code) {
      gShown.emplace_back(kind, code);
    };
  }
  void TearDown() override {
    // Comes first, while the hooks and the file are still there: it publishes an empty table and
    // drops the handles the file owns.
    ForgetMenuBars();
    OpeningAbortMark() = false;
    engine_structure::ResetForTests();
    engine_base::ResetForTests();
    PseudoResTest::TearDown();
  }
  void Add(ResType type, SInt16 id, const std::vector<UInt8>& bytes) {
    AddPseudoResource(NewHandleWith(bytes), type, id);
    ASSERT_EQ(PseudoResError(), noErr);
  }
  // Closes the file and opens it again from the volume.
  void Reopen() {
    // The bar table holds handles owned by the file, so it is emptied before the file closes. This
    // also sets MenuBarCount to 0, so a later load has to take its count from the stored list.
    ForgetMenuBars();
    ClosePseudoResFile(ref_, true);
    ref_ = OpenPseudoResFile(kPath, false);
    ASSERT_NE(ref_, 0);
  }
  static constexpr const char* kPath = "Disk:Base.Q7B";
  SInt16 ref_ = 0;
};

TEST_F(MenuBarLoadingTest, TheBarListLoadsEveryBar) {
  std::vector<UInt8> bar(18, 0);
  Add(kMenuBarResourceType, 200, bar);
  // Count 3, then the ids 200, -1 and 201. No 'BAQ7' 201 is added, so the third place has an id
  // but no handle.
  Add(kMenuBarListType, 0, {0, 3, 0, 200, 0xFF, 0xFF, 0, 201});
  ASSERT_EQ(LoadMenuBars(), noErr);
  ASSERT_EQ(LoadedMenuBars().size(), 3u);
  EXPECT_EQ(LoadedMenuBars()[0].resourceId, 200);
  EXPECT_EQ(LoadedMenuBars()[0].loaded, GetPseudoResource(kMenuBarResourceType, 200, false));
  EXPECT_EQ(LoadedMenuBars()[1].resourceId, -1);
  EXPECT_EQ(LoadedMenuBars()[1].loaded, nullptr);
  EXPECT_EQ(LoadedMenuBars()[2].resourceId, 201) << "a missing bar keeps its place";
  EXPECT_EQ(LoadedMenuBars()[2].loaded, nullptr);
  EXPECT_EQ(MenuBarCount(), 3);
  EXPECT_FALSE(OpeningAbortMark());
  // A load publishes twice, first the emptied table and then the full one, so the last record is
  // the one to check.
  ASSERT_FALSE(gPublished.empty());
  ASSERT_EQ(gPublished.back().size(), 3u) << "the whole table is handed on once loaded";
  EXPECT_EQ(gPublished.back()[0].loaded, LoadedMenuBars()[0].loaded);
  EXPECT_EQ(gPublished.back()[2].resourceId, 201);
  EXPECT_TRUE(gShown.empty());

  ForgetMenuBars();
  EXPECT_TRUE(gPublished.back().empty()) << "a closed structure leaves no bars to serve";
}

TEST_F(MenuBarLoadingTest, BrokenBarListsStopTheOpening) {
  struct Case {
    const char* name;
    bool present;
    std::vector<UInt8> list;
    OSErr expected;
    size_t bars;
  };
  // The third list has 4 bytes, room for (4 - 2) / 2 = 1 id, so its count of 9 becomes 1. The
  // fourth count reads as -2 and is raised to 0.
  const Case cases[] = {
      {"no list and no old menus", false, {}, -5, 0},
      {"a list of one byte", true, {0}, kErrDamagedTableStructure, 0},
      {"a count beyond the ids is cut", true, {0, 9, 0xFF, 0xFF}, noErr, 1},
      {"a negative count is no bar", true, {0xFF, 0xFE}, noErr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes away the list an earlier case left, so that each case sees only its own.
    RemovePseudoResourceById(kMenuBarListType, 0, true);
    if (c.present) Add(kMenuBarListType, 0, c.list);
    // Loading raises the mark on failure but does not lower it on success, so a mark from the case
    // before would spoil the check.
    OpeningAbortMark() = false;
    EXPECT_EQ(LoadMenuBars(), c.expected);
    EXPECT_EQ(OpeningAbortMark(), c.expected != noErr);
    EXPECT_EQ(LoadedMenuBars().size(), c.bars);
    if (c.expected != noErr) {
      EXPECT_EQ(LastFileError(), c.expected);
      ASSERT_FALSE(gShown.empty());
      EXPECT_EQ(gShown.back(), (std::pair<SInt16, SInt16>{5, c.expected}));
      // A failed load ends by publishing the emptied table, so whoever serves the bars keeps no
      // released handles.
      EXPECT_TRUE(gPublished.back().empty());
    }
  }
}

TEST_F(MenuBarLoadingTest, AnOldStructuresMenusBecomeBarsAndMenus) {
  // The word 77 at offset 54 is non-zero on purpose, to show that the conversion clears it.
  const OldItem open{"Open", "O", 0x0105, 12, 'O', '*', 77, 0x0203, 0xA1B2C3D4};
  const OldItem quit{"Quit", "", 0x0001, 0, 'Q', 0, 5, 0, 0};
  // The second menu has no items, so it ends right after its title, without the 18-byte block or
  // the trailer. The next bar is read correctly only if the reader skips neither.
  const std::vector<std::vector<OldMenu>> bars = {
      {{"File", {open, quit}}, {"An overlong menu title", {}}},
      {{"Edit", {quit}}},
  };
  Add(kOldMenuBarsType, 0, OldMenuBars(bars, true));
  Add('WLQ7', 0, {1, 2, 3});
  ASSERT_EQ(LoadMenuBars(), noErr);
  Reopen();  // everything reached the disk

  EXPECT_EQ(GetPseudoResource(kOldMenuBarsType, 0, true), nullptr);
  EXPECT_EQ(GetPseudoResource('WLQ7', 0, true), nullptr);
  Handle list = GetPseudoResource(kMenuBarListType, 0, false);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(GetHandleSize(list), 6) << "an old count of -1002 is two bars";
  EXPECT_EQ(Get16(reinterpret_cast<UInt8*>(*list)), 2);

  const SInt16 bar1 = Get16(reinterpret_cast<UInt8*>(*list) + 2);
  const SInt16 bar2 = Get16(reinterpret_cast<UInt8*>(*list) + 4);
  Handle b1 = GetPseudoResource(kMenuBarResourceType, bar1, false);
  Handle b2 = GetPseudoResource(kMenuBarResourceType, bar2, false);
  ASSERT_NE(b1, nullptr);
  ASSERT_NE(b2, nullptr);
  ASSERT_EQ(GetHandleSize(b1), 18 + 6 * 2);
  ASSERT_EQ(GetHandleSize(b2), 18 + 6);
  const std::vector<UInt8> bar1Bytes = Bytes(b1);
  EXPECT_EQ(Get16(&bar1Bytes[0]), 2);
  EXPECT_EQ(Get16(&bar1Bytes[2]), 0);

  // Entries are 6 bytes apart from offset 12, so the second menu's id is at 18.
  Handle file = GetPseudoResource(kMenuResourceType, Get16(&bar1Bytes[12]), false);
  Handle empty = GetPseudoResource(kMenuResourceType, Get16(&bar1Bytes[18]), false);
  ASSERT_NE(file, nullptr);
  ASSERT_NE(empty, nullptr);
  // The fixed 110 bytes are the 24-byte head plus one spare 86-byte record. Two items fill offsets
  // 24 to 195, and the spare stays zero up to 281.
  ASSERT_EQ(GetHandleSize(file), 110 + 86 * 2);
  EXPECT_EQ(GetHandleSize(empty), 110);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(*empty) + 3, size_t(UInt8((*empty)[2]))),
            "An overlong men")
      << "titles keep at most 15 characters";

  // Starting from zeros also checks the bytes the conversion does not fill, such as 48 to 63 and
  // 74 to 77 of each item.
  std::vector<UInt8> expected(110 + 86 * 2, 0);
  Put16(expected, 0, 2);
  expected[2] = 4;
  std::memcpy(&expected[3], "File", 4);
  UInt8* item = &expected[24];
  item[0] = 4;
  std::memcpy(item + 1, "Open", 4);
  item[32] = 1;
  item[33] = 'O';
  item[64] = 0x01;
  item[65] = 0x04;  // 0x0105 with bit 0x01 of its low byte cleared
  item[66] = 0;
  item[67] = 12;
  item[68] = 'O';
  item[69] = '*';
  item[72] = 0x02;  // the old word at 56
  item[73] = 0x03;
  platform::WriteBE32(item + 78, 0xA1B2C3D4);
  item = &expected[24 + 86];
  item[0] = 4;
  std::memcpy(item + 1, "Quit", 4);
  item[64] = 0x00;
  // The old word 0x0001 held only the bit that is cleared, so nothing of it remains.
  item[65] = 0x00;
  item[68] = 'Q';
  EXPECT_EQ(Bytes(file), expected);

  // With 'MEQ7' 0 gone, this load takes the path through 'LIBA' 0 and does not convert again.
  ASSERT_EQ(LoadMenuBars(), noErr) << "the converted structure loads as a current one";
  ASSERT_EQ(LoadedMenuBars().size(), 2u);
  EXPECT_EQ(LoadedMenuBars()[1].resourceId, bar2);
}

TEST_F(MenuBarLoadingTest, WithoutACountWordTheKnownNumberOfBarsIsRead) {
  // The resource starts with the bar's menu count, 1, which is not negative and so is not consumed
  // as a bar count. Left at 0, the count would make the conversion read no bars at all.
  MenuBarCount() = 1;
  Add(kOldMenuBarsType, 0, OldMenuBars({{{"Edit", {}}}}, false));
  ASSERT_EQ(LoadMenuBars(), noErr);
  ASSERT_EQ(LoadedMenuBars().size(), 1u);
  EXPECT_NE(LoadedMenuBars()[0].loaded, nullptr);
}

TEST_F(MenuBarLoadingTest, ACutOldMenuResourceFailsAndKeepsIt) {
  std::vector<UInt8> old = OldMenuBars({{{"File", {{"Open", "", 0, 0, 0, 0, 0, 0, 0}}}}}, true);
  // The whole resource is 188 bytes: 2 for the count, 10 for the bar, 18 for the menu head and 158
  // for its one item with the blocks around it. Cut to 88, it leaves 58 of those 158, so the menu
  // is refused after the list and the bar were already added, and the failure has to take both
  // back.
  old.resize(old.size() - 100);
  Add(kOldMenuBarsType, 0, old);
  EXPECT_EQ(LoadMenuBars(), kErrDamagedTableStructure);
  EXPECT_TRUE(OpeningAbortMark());
  EXPECT_TRUE(LoadedMenuBars().empty());
  EXPECT_NE(GetPseudoResource(kOldMenuBarsType, 0, false), nullptr) << "the old menus are not lost";
  EXPECT_EQ(CountPseudoResources(kMenuBarListType, true), 0) << "nothing half converted is kept";
  EXPECT_EQ(CountPseudoResources(kMenuBarResourceType, true), 0);
  EXPECT_EQ(CountPseudoResources(kMenuResourceType, true), 0);
}

}  // namespace

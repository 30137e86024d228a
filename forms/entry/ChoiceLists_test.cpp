// Choice lists kept in a structure: the bytes a saved list takes (short and
// long texts, children), the round trip of a three-level list with its item
// properties, the free ids of new lists, damaged and truncated lists read as
// far as they go, a failed save that leaves the stored list as it was, the
// notice of a saved list, and the older lists taken in by the upgrade.
#include "forms/entry/ChoiceLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/structure/PseudoResTestSupport.h"
#include "engine/structure/PseudoResources.h"
#include "engine/structure/StructureUpgrade.h"
#include "forms/entry/ChoiceListItems.h"
#include "forms/entry/HListRows.h"
#include "forms/entry/HListTestSupport.h"
#include "framework/core/VUniString.h"
#include "language/core/LanguageTestSupport.h"
#include "language/core/StructureLookups.h"
#include "platform/Endian.h"
#include "platform/Memory.h"

namespace forms {
namespace {

using testing::AppendChild;
using testing::AppendTop;
using testing::HListText;

// Saved-list ids in the order the notices came. RecordNotice gets nothing but an id, so what it
// records has to live outside the fixture; SetUp clears it, or ids from an earlier test would be
// counted in the next.
std::vector<SInt16> gNotices;
void RecordNotice(SInt16 id) { gNotices.push_back(id); }

// An item of a tree the tests build and compare.
struct Node {
  // The defaults let a test name just the leading properties: {"Red", 21} is a plain leaf with
  // reference 21. The argument order is text, reference, style, icon, enterable, children, and the
  // brace lists below depend on it.
  Node(std::string t, SInt32 r = 0, UInt8 s = 0, PictureRef i = 0, UInt8 e = 0,
       std::vector<Node> c = {})
      : text(std::move(t)), reference(r), style(s), icon(i), enterable(e), children(std::move(c)) {}
  std::string text;
  SInt32 reference = 0;
  UInt8 style = 0;
  PictureRef icon = 0;
  UInt8 enterable = 0;
  std::vector<Node> children;
};

// Walks the tree depth first, so items are created in the order in which they are stored. A null
// parent means the top level. The ASSERT leaves just the current call: after a failure the callers
// up the recursion still go on with their remaining nodes.
void AppendNodes(HListRecord* list, HListItemHandle parent, const std::vector<Node>& nodes) {
  for (const Node& node : nodes) {
    HListItemHandle item = parent == nullptr ? AppendTop(list, node.text, node.reference)
                                             : AppendChild(list, parent, node.text, node.reference);
    ASSERT_NE(item, nullptr);
    (**item).style = node.style;
    (**item).iconRef = node.icon;
    (**item).enterable = node.enterable;
    (**item).expanded = node.children.empty() ? 0 : 1;
    AppendNodes(list, item, node.children);
  }
}

// The tree under a chain, every property of every item, and whether any
// item is expanded or carries a sublist.
std::string Describe(HListItemHandle chain, bool* expandedSeen) {
  std::string out;
  for (HListItemHandle item = chain; item != nullptr; item = (**item).next) {
    out += HListText(item) + "/" + std::to_string((**item).reference) + "/" +
           std::to_string((**item).key) + "/" + std::to_string((**item).style) + "/" +
           std::to_string((**item).iconRef) + "/" + std::to_string((**item).enterable);
    if ((**item).expanded != 0 || (**item).sublist != nullptr) *expandedSeen = true;
    if (HListItemHandle children = GetHListItemChildren(item))
      out += "[" + Describe(children, expandedSeen) + "]";
    out += ";";
  }
  return out;
}

// Texts and references only, children in brackets.
std::string Brief(HListItemHandle chain) {
  std::string out;
  for (HListItemHandle item = chain; item != nullptr; item = (**item).next) {
    out += HListText(item) + "/" + std::to_string((**item).reference);
    if (HListItemHandle children = GetHListItemChildren(item)) out += "[" + Brief(children) + "]";
    out += ";";
  }
  return out;
}

std::vector<UInt8> HandleBytes(Handle h) {
  // A missing resource and an empty one both give an empty vector, so tests that expect nothing
  // stored compare with an empty vector or call empty().
  if (h == nullptr || *h == nullptr) return {};
  const auto* p = reinterpret_cast<const UInt8*>(*h);
  return std::vector<UInt8>(p, p + GetHandleSize(h));
}

// The stored bytes of a level, written by hand: each item its marker, its
// block (a short text inside, a long one after) and its children.
void PutLevel(std::vector<UInt8>& out, const std::vector<Node>& nodes) {
  for (const Node& node : nodes) {
    // The pair 0, 1 opens an item; the pair 0, 0 after the loop closes the level. An empty level
    // is therefore just its two closing bytes.
    out.push_back(0);
    out.push_back(1);
    UInt8 block[50] = {};
    platform::WriteBE32(block, UInt32(node.icon));
    platform::WriteBE32(block + 4, UInt32(node.reference));
    block[8] = node.style;
    block[9] = node.enterable;
    // The limit is written out here instead of being taken from the tested code, so a change of
    // the stored format shows up as a difference. A 31-character text fills bytes 11 to 41 of the
    // block; one of 32 goes after it.
    const bool longText = node.text.size() >= 32;
    if (!longText) {
      block[10] = UInt8(node.text.size());
      std::memcpy(block + 11, node.text.data(), node.text.size());
    }
    // Byte 46 says whether a level follows this item. A leaf writes 0 and gets no closing pair of
    // its own, so a reader has to go by this byte to tell a child from the next sibling.
    block[46] = node.children.empty() ? 0 : 1;
    block[47] = longText ? 1 : 0;
    out.insert(out.end(), block, block + 50);
    if (longText) {
      // One length byte comes before the long text, so the texts given here must not pass 255
      // characters. The text precedes the children: an item's own bytes are complete before the
      // next level begins.
      out.push_back(UInt8(node.text.size()));
      out.insert(out.end(), node.text.begin(), node.text.end());
    }
    if (!node.children.empty()) PutLevel(out, node.children);
  }
  out.push_back(0);
  out.push_back(0);
}

// A 44-byte header, then the top level. The header is zero but for byte 36; tests that set list
// properties patch their bytes afterwards. One item with a short text takes 44 + 52 + 2 = 98
// bytes.
std::vector<UInt8> ChoiceBytes(const std::vector<Node>& nodes) {
  std::vector<UInt8> out(44, 0);
  out[36] = 255;
  PutLevel(out, nodes);
  return out;
}

// A chain of `depth` levels, one item each.
Node Nested(int depth) {
  Node top{"level 1"};
  Node* at = &top;
  for (int d = 2; d <= depth; ++d) {
    at->children.push_back(Node{"level " + std::to_string(d)});
    // The pointer stays good because each children vector gets a single element and is not touched
    // again; a second push_back to the same vector could move the node that `at` points to.
    at = &at->children.back();
  }
  return top;
}

class ChoiceListTest : public pseudorestest::PseudoResTest {
 protected:
  void SetUp() override {
    PseudoResTest::SetUp();
    structure_ = CreatePseudoResFile("Disk:Base.Q7B", 'Q706', 'BAS5');
    ASSERT_NE(structure_, 0);
    // The cleared table reads as no entries and stamp 0, which is why the first list added later
    // gets index 1 and four additions leave a stamp of 4.
    Handle table = NewHandleClear(50);
    ASSERT_NE(table, nullptr);
    AddPseudoResource(table, 'LEQ7', 0);
    ASSERT_EQ(PseudoResError(), noErr);
    gNotices.clear();
    ChoiceListNotices().listSaved = RecordNotice;
  }
  void TearDown() override {
    // Lists go first, while the fixture they were made in still stands, and the base class comes
    // last. The hooks and memory settings are global: a test that stops at a failed ASSERT would
    // otherwise hand its fault or its recorder to the next one.
    for (HListRecord* list : lists_) FreeHList(list);
    ChoiceListNotices() = ChoiceListHooks();
    CurrentChoiceListUpgradeHooks() = ChoiceListUpgradeHooks();
    platform::sim::ResetMemoryHooks();
    language::ResetForTests();
    PseudoResTest::TearDown();
  }
  // The fixture owns what it hands out: TearDown frees each list, so a test must not free one
  // itself or let another list free it.
  HListRecord* MakeList(SInt16 maxTextLength = 255) {
    HListRecord* list = NewHList(maxTextLength);
    lists_.push_back(list);
    return list;
  }
  HListRecord* ListOf(const std::vector<Node>& nodes) {
    HListRecord* list = MakeList();
    AppendNodes(list, nullptr, nodes);
    return list;
  }
  // Adds a new resource and doesn't replace one, so a test that wants to change a stored resource
  // has to remove it first. The handle isn't disposed here, since it becomes the resource's data.
  void Store(SInt16 id, const std::vector<UInt8>& bytes, ResType type = kChoiceListResType) {
    Handle h = nullptr;
    ASSERT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
    AddPseudoResource(h, type, id);
    ASSERT_EQ(PseudoResError(), noErr);
  }
  static std::vector<UInt8> Stored(SInt16 id, ResType type = kChoiceListResType) {
    return HandleBytes(Get1PseudoResource(type, id));
  }

  SInt16 structure_ = 0;
  std::vector<HListRecord*> lists_;
};

TEST_F(ChoiceListTest, TextsOfFewerThan32CharactersStayInTheBlock) {
  struct Case {
    size_t length;
    UInt8 longFlag;    // byte 47 of the block
    size_t itemBytes;  // marker, block and long text
  };
  // The pairs sit on both sides of the limit and at the two ends. A 32-character text costs 33
  // bytes more than the 52 of marker and block, one being its length; with 255 characters the
  // whole resource is 44 + 308 + 2 = 354 bytes.
  const Case cases[] = {{0, 0, 52}, {31, 0, 52}, {32, 1, 52 + 33}, {255, 1, 52 + 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // The same id is saved in each round, with sizes that grow from 98 to 354 bytes, so the later
    // rounds also check that a save replaces the stored bytes.
    HListRecord* list = ListOf({{std::string(c.length, 'x'), 7}});
    ASSERT_EQ(SaveChoiceList(3, list), noErr);
    const std::vector<UInt8> bytes = Stored(3);
    ASSERT_EQ(bytes.size(), 44 + c.itemBytes + 2);
    EXPECT_EQ(bytes[44 + 2 + 47], c.longFlag);
    EXPECT_EQ(bytes[44 + 2 + 10], c.longFlag ? 0 : c.length) << "the block's short text";
    if (c.longFlag) {
      EXPECT_EQ(bytes[44 + 52], c.length) << "the long text's length byte";
    }
    EXPECT_EQ(bytes, ChoiceBytes({{std::string(c.length, 'x'), 7}}));
  }
}

// The bytes made for a list to be added (as q7sample adds the lists of its
// forms) are the ones a save stores; a list that is not live gives none.
TEST_F(ChoiceListTest, AListsBytesAreTheOnesASaveStores) {
  const std::vector<Node> tree = {{"North", 1}, {std::string(40, 'y'), 2, 1, 0, 1, {{"Near", 3}}}};
  HListRecord* list = ListOf(tree);
  // The error starts at the opposite of what is expected, here and again below with noErr, so the
  // check fails if the call never writes it.
  OSErr err = paramErr;
  Handle data = NewChoiceListData(list, &err);
  ASSERT_EQ(err, noErr);
  ASSERT_NE(data, nullptr);
  const std::vector<UInt8> made = HandleBytes(data);
  DisposeHandle(data);
  EXPECT_EQ(made, ChoiceBytes(tree));
  ASSERT_EQ(SaveChoiceList(4, list), noErr);
  EXPECT_EQ(Stored(4), made);

  // This record didn't come from NewHList, which is what makes it not live. It is left out of
  // lists_ because FreeHList must not be given it.
  HListRecord dead;
  err = noErr;
  EXPECT_EQ(NewChoiceListData(&dead, &err), nullptr);
  EXPECT_EQ(err, paramErr);
}

TEST_F(ChoiceListTest, AThreeLevelListRoundTripsAllCollapsedWithRowOneSelected) {
  // Chosen so that narrowed or mixed-up fields show: 70000 doesn't fit 16 bits, -3 needs its sign,
  // the icons use both halves of the 32-bit value, and the 47-character text on the third level
  // takes the long form.
  const std::vector<Node> tree = {
      {"Fruit",
       10,
       1,
       0x00010005,
       1,
       {{"Apple", 11, 0, 5, 1, {{std::string(40, 'g') + " Granny", 111, 2, 0, 0, {}}}},
        {"Pear", 12, 4, 0x00020005, 0, {}}}},
      {"Vegetables", 70000, 0, 0, 1, {{"Leek", -3, 64, 0, 1, {}}}},
      {"Nuts", 0, 0, 0, 0, {}}};
  HListRecord* saved = ListOf(tree);
  saved->expandIconRef = 0x00010100;
  saved->minRowHeight = 22;
  saved->editable = 1;
  ASSERT_EQ(SaveChoiceList(9, saved), noErr);
  // The list's own properties sit in the header: the expand icon at 32, the editable flag at 37
  // and the least row height as 16 bits at 38. The rest must equal the header ChoiceBytes writes.
  EXPECT_EQ(Stored(9), [&] {
    std::vector<UInt8> bytes = ChoiceBytes(tree);
    platform::WriteBE32(bytes.data() + 32, 0x00010100);
    bytes[37] = 1;
    platform::WriteBE16(bytes.data() + 38, 22);
    return bytes;
  }());

  // The stored editable flag is 1 in both rounds. With takeEditable false the loaded list must
  // still answer 0, so the flag is left aside and not merely copied.
  for (bool takeEditable : {true, false}) {
    SCOPED_TRACE(takeEditable);
    HListRecord* loaded = MakeList();
    // Set to the other value first, so the 1 expected below can't be a leftover from the new list.
    loaded->triangleStyle = 0;
    ASSERT_EQ(LoadChoiceList(9, loaded, takeEditable), noErr);
    bool expandedSeen = false;
    bool savedExpanded = false;
    EXPECT_EQ(Describe(loaded->firstItem, &expandedSeen),
              Describe(saved->firstItem, &savedExpanded));
    EXPECT_FALSE(expandedSeen) << "every item comes in collapsed";
    EXPECT_EQ(HListText(loaded->lastItem), "Nuts");
    // Collapsed items hide their children from the rows but not from the count: three top items
    // make three rows, while the tree holds seven items, 3 + 3 + 1 by level.
    EXPECT_EQ(loaded->rowCount, 3);
    EXPECT_EQ(loaded->selectedRow, 1);
    EXPECT_EQ((**GetHListRowItem(loaded, 1)).marked, 1);
    EXPECT_EQ(loaded->expandIconRef, 0x00010100);
    EXPECT_EQ(loaded->minRowHeight, 22);
    EXPECT_EQ(loaded->triangleStyle, 1);
    EXPECT_EQ(loaded->editable, takeEditable ? 1 : 0);
    EXPECT_EQ(CountHListItems(loaded), 7);
  }
}

TEST_F(ChoiceListTest, AnAttachedSublistIsStoredAsItsItemsChildren) {
  HListRecord* list = ListOf({{"Colours", 1}, {"Shapes", 2}});
  // Both lists are in lists_, so without this flag the sublist would be freed with its owner and
  // then once more by TearDown.
  list->keepSublists = 1;  // the sublist is the test's to free
  HListRecord* sublist = ListOf({{"Red", 21}, {"Green", 22}});
  ASSERT_TRUE(AttachHListSublist(list, list->firstItem, sublist, true));
  ASSERT_EQ(SaveChoiceList(4, list), noErr);
  EXPECT_EQ(Stored(4),
            ChoiceBytes({{"Colours", 1, 0, 0, 0, {{"Red", 21}, {"Green", 22}}}, {"Shapes", 2}}));
  HListRecord* loaded = MakeList();
  ASSERT_EQ(LoadChoiceList(4, loaded, false), noErr);
  bool expanded = false;
  // The figures are reference, key, style, icon and enterable. The key has no place in the stored
  // block; the expected text shows a loaded item keyed by its reference, as 21/21 for Red.
  EXPECT_EQ(Describe(loaded->firstItem, &expanded),
            "Colours/1/1/0/0/0[Red/21/21/0/0/0;Green/22/22/0/0/0;];Shapes/2/2/0/0/0;");
  EXPECT_EQ((**loaded->firstItem).sublist, nullptr);
}

TEST_F(ChoiceListTest, NewListsTakeAFreeIdWhenAskedForNoneOrForAUsedOne) {
  // Stored straight as a resource, without a table entry. Id 5 therefore counts as used because
  // the resource exists, and the first list added below still gets index 1.
  Store(5, ChoiceBytes({{"kept", 1}}));
  struct Case {
    const char* what;
    SInt16 asked;
    bool free;  // a free id rather than the asked one
  };
  const Case cases[] = {
      {"id 0", 0, true}, {"id -1", -1, true}, {"a used id", 5, true}, {"an unused id", 12, false}};
  SInt16 count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<UInt8> bytes = ChoiceBytes({{c.what, 2}});
    Handle h = nullptr;
    ASSERT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
    const Str255 name = {36,  'A', ' ', 'n', 'a', 'm', 'e', ' ', 'l', 'o', 'n', 'g', 'e',
                         'r', ' ', 't', 'h', 'a', 'n', ' ', 't', 'h', 'i', 'r', 't', 'y',
                         '-', 'o', 'n', 'e', ' ', 'c', 'h', 'a', 'r', 's', '!'};
    SInt16 id = c.asked;
    SInt16 index = 0;
    ASSERT_EQ(AddChoiceList(h, name, &id, &index), noErr);
    // The index is the new entry's place in the table, counted from 1; entries are appended, so it
    // rises by one with each round.
    EXPECT_EQ(index, ++count);
    if (c.free) {
      EXPECT_NE(id, c.asked);
      EXPECT_GT(id, 0);
    } else {
      EXPECT_EQ(id, c.asked);
    }
    EXPECT_EQ(Stored(id), bytes);
    EXPECT_EQ(Stored(5), ChoiceBytes({{"kept", 1}})) << "the list of a used id stays";
    EXPECT_EQ(language::FindChoiceListIndexById(id), index);
    Str255 entry;
    language::GetChoiceListNameAt(entry, index);
    // The name given has 36 characters. An entry leaves 32 bytes for it, the length byte and 31
    // characters, so the last five are cut off.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry + 1), entry[0]),
              "A name longer than thirty-one c");
  }
  // No memory for the table's new entry: nothing is added.
  const std::vector<UInt8> tableBefore = Stored(0, 'LEQ7');
  const std::vector<UInt8> bytes = ChoiceBytes({{"no room", 2}});
  Handle h = nullptr;
  ASSERT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
  const SInt32 lists = CountPseudoResources(kChoiceListResType, true);
  SInt16 id = 0;
  // Every resize makes a new block, so the table's growth asks for memory.
  platform::sim::SetMoveOnResize(true);
  platform::sim::FailAllocationAfter(1);
  const Str255 none = {4, 'n', 'o', 'n', 'e'};
  EXPECT_EQ(AddChoiceList(h, none, &id, nullptr), memFullErr);
  platform::sim::ResetMemoryHooks();
  // A failed AddChoiceList leaves the handle with the caller, which has to dispose it. After a
  // success it belongs to the resource, and the rounds above don't touch it again.
  DisposeHandle(h);
  EXPECT_EQ(CountPseudoResources(kChoiceListResType, true), lists);
  EXPECT_EQ(Stored(0, 'LEQ7'), tableBefore);

  const std::vector<UInt8> table = Stored(0, 'LEQ7');
  // The table is a 16-bit count, a 32-bit stamp at 2 and 34-byte entries from 6, closed by four
  // more bytes: 4 * 34 + 10 = 146 with four entries. The failed addition changed neither count nor
  // stamp.
  EXPECT_EQ(platform::ReadBE16(table.data()), 4);
  EXPECT_EQ(platform::ReadBE32(table.data() + 2), 4u) << "the stamp counts the lists added";
  EXPECT_EQ(table.size(), size_t(4 * 34 + 10));
}

TEST_F(ChoiceListTest, ListsAreFoundByNameOrById) {
  const std::vector<UInt8> bytes = ChoiceBytes({{"S", 1}, {"M", 2}});
  Handle h = nullptr;
  ASSERT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
  SInt16 id = 0;
  const Str255 sizes = {5, 'S', 'i', 'z', 'e', 's'};
  ASSERT_EQ(AddChoiceList(h, sizes, &id, nullptr), noErr);
  struct Case {
    const char* what;
    std::string name;
    SInt16 id;
    bool found;
    SInt16 idAfter;
    std::string nameAfter;
  };
  // A name that isn't empty decides the search and the id is an output: an unknown name turns 5
  // into 0. An empty name searches by id and fills the name in. A name found in another case stays
  // as the caller wrote it.
  const Case cases[] = {
      {"by name", "Sizes", 0, true, id, "Sizes"},
      {"by name, another case", "SIZES", 0, true, id, "SIZES"},
      {"an unknown name", "Colours", 5, false, 0, "Colours"},
      {"by id", "", id, true, id, "Sizes"},
      {"an id without an entry", "", 99, false, 99, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Str255 name;
    name[0] = UInt8(c.name.size());
    std::memcpy(name + 1, c.name.data(), c.name.size());
    SInt16 asked = c.id;
    OSErr error = 1;
    Handle found = GetChoiceListResource(name, &asked, &error);
    EXPECT_EQ(found != nullptr, c.found);
    if (c.found) {
      EXPECT_EQ(HandleBytes(found), bytes);
    }
    EXPECT_EQ(asked, c.idAfter);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), c.nameAfter);
    // A list that isn't found is no error: the null handle alone tells it. The 1 set before the
    // call shows that the error is written in those rounds too.
    EXPECT_EQ(error, noErr);
  }
}

TEST_F(ChoiceListTest, ADamagedOrTruncatedListKeepsTheItemsReadAndAnswersTheError) {
  const std::string fifty(50, 'b');
  const std::vector<Node> tree = {{"A", 1, 0, 0, 0, {{"A1", 2}, {fifty, 3}}}, {"C", 4}};
  const std::vector<UInt8> whole = ChoiceBytes(tree);
  // Drops bytes from the end. The last two are the closing pair of the top level, so cut(2) loses
  // no item, while cut(2 + 20) leaves just 30 of the 50 bytes of C's block.
  auto cut = [&](size_t drop) { return std::vector<UInt8>(whole.begin(), whole.end() - drop); };
  std::vector<UInt8> longTextPastTheEnd = ChoiceBytes({{"A", 1}, {std::string(40, 'z'), 2}});
  // The length byte still says 40, but 20 characters remain. The load must give up this item
  // instead of reading past the end, and keep the A before it.
  longTextPastTheEnd.resize(longTextPastTheEnd.size() - 2 - 20);  // the end and half the text
  std::vector<UInt8> damagedShortText = ChoiceBytes({{"A", 1}});
  // The field runs from byte 11 to 45 of the block, 35 bytes. A length of 200 is held to that,
  // giving the A and 34 zero bytes, and the load goes on without an error.
  damagedShortText[44 + 2 + 10] = 200;  // more than the block's field holds
  struct Case {
    const char* what;
    std::vector<UInt8> bytes;
    OSErr result;
    std::string items;
    SInt32 rows;
  };
  // Items are kept up to the first one that can't be read whole. Cutting at 44 + 3 * 52 + 10
  // leaves three blocks but just nine characters of the long text, so A and A1 stay and the third
  // item is dropped.
  const Case cases[] = {
      {"whole", whole, noErr, "A/1[A1/2;" + fifty + "/3;];C/4;", 2},
      {"the end marker missing", cut(2), -1, "A/1[A1/2;" + fifty + "/3;];C/4;", 2},
      {"the last block cut", cut(2 + 20), -1, "A/1[A1/2;" + fifty + "/3;];", 1},
      {"a long text cut", std::vector<UInt8>(whole.begin(), whole.begin() + 44 + 3 * 52 + 10), -1,
       "A/1[A1/2;];", 1},
      {"a long text's length past the end", longTextPastTheEnd, -1, "A/1;", 1},
      {"a short text's length past its field", damagedShortText, noErr,
       "A" + std::string(34, '\0') + "/1;", 1},
      {"the header cut", std::vector<UInt8>(whole.begin(), whole.begin() + 43), -1, "", 0},
      {"32 levels", ChoiceBytes({Nested(32)}), noErr, "", 1},
      {"33 levels", ChoiceBytes({Nested(33)}), kChoiceListTooDeep, "", 1},
  };
  SInt16 id = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store(++id, c.bytes);
    HListRecord* list = MakeList();
    EXPECT_EQ(LoadChoiceList(id, list, true), c.result);
    // An empty string here means the items are not compared: the 32 and 33 level cases have items
    // but are judged by the result and the row count.
    if (!c.items.empty()) {
      EXPECT_EQ(Brief(list->firstItem), c.items);
    }
    EXPECT_EQ(list->rowCount, c.rows);
    EXPECT_EQ(list->selectedRow, c.rows > 0 ? 1 : 0);
  }
  // The id is still that of the last case, the 33 levels, so that case must stay at the end of the
  // table.
  HListRecord* deep = MakeList();
  EXPECT_EQ(LoadChoiceList(id, deep, true), kChoiceListTooDeep);
  EXPECT_EQ(CountHListItems(deep), 32) << "the levels read before the one too deep stay";
}

// Items are found by text (as variable names compare) or by the reference
// their block stores, depth first, the first match winning; a long text
// and a reference above 16 bits come back whole.
TEST_F(ChoiceListTest, ItemsAreFoundByTextOrByReferenceAtAnyLevel) {
  const std::string longText = std::string(40, 'g') + " Granny";
  Store(5, ChoiceBytes({{"Fruit", 10, 0, 0, 0, {{"Apple", 11, 0, 0, 0, {{longText, 111}}}}},
                        {"Vegetables", 70000, 0, 0, 0, {{"Leek", -3}}},
                        {"Apple", 12},
                        {"Nuts", 0}}));
  const struct {
    const char* text;
    bool found;
    SInt32 reference;
  } byText[] = {{"Apple", true, 11}, {"Leek", true, -3},  {"Vegetables", true, 70000},
                {"Nuts", true, 0},   {"Pear", false, 99}, {"", false, 99},
                {"Appl", false, 99}};
  for (const auto& c : byText) {
    SInt32 reference = 99;
    EXPECT_EQ(FindChoiceItemByText(5, VStr<80>(c.text), &reference), c.found) << c.text;
    EXPECT_EQ(reference, c.reference) << c.text;
  }
  SInt32 reference = 99;
  EXPECT_TRUE(FindChoiceItemByText(5, VStr<80>(longText.c_str()), &reference));
  EXPECT_EQ(reference, 111);

  const struct {
    SInt32 reference;
    bool found;
    std::string text;
  } byReference[] = {
      {111, true, longText}, {70000, true, "Vegetables"},          {-3, true, "Leek"},
      {12, true, "Apple"},   {70000 & 0xFFFF, false, "unchanged"}, {13, false, "unchanged"}};
  for (const auto& c : byReference) {
    VStr<255> text("unchanged");
    EXPECT_EQ(FindChoiceItemByRef(5, c.reference, &text), c.found) << c.reference;
    char out[256];
    text.ToCString(out, sizeof out, kCharSetMacRoman);
    EXPECT_EQ(std::string(out), c.text) << c.reference;
  }

  // A list the structure lacks has no item.
  reference = 99;
  EXPECT_FALSE(FindChoiceItemByText(77, VStr<80>("Apple"), &reference));
  EXPECT_EQ(reference, 99);
  VStr<80> none("unchanged");
  EXPECT_FALSE(FindChoiceItemByRef(77, 11, &none));
}

TEST_F(ChoiceListTest, AMissingListLeavesTheListEmptyWithTheResourceError) {
  // The old item is there to show that the load empties the list even when it then finds nothing
  // to read.
  HListRecord* list = ListOf({{"old", 1}});
  EXPECT_NE(LoadChoiceList(77, list, true), noErr);
  EXPECT_EQ(list->firstItem, nullptr);
  EXPECT_EQ(CountHListItems(list), 0);
}

TEST_F(ChoiceListTest, AFailedSaveLeavesTheStoredListAsItWasAndTellsNobody) {
  const std::vector<UInt8> before = ChoiceBytes({{"before", 1}});
  enum Fault { kNoMemory, kNoWrite };
  struct Case {
    const char* what;
    bool storedBefore;
    Fault fault;
  };
  const Case cases[] = {
      {"no memory for the bytes", true, kNoMemory},
      {"the file cannot be written", true, kNoWrite},
      {"the file cannot be written, a new list", false, kNoWrite},
  };
  // The rounds use ids 41, 42 and 43; the checks after the loop name them, and 43 is the one that
  // was never stored.
  SInt16 id = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++id;
    if (c.storedBefore) Store(id, before);
    // Puts the earlier list on the disk before the fault is set, so the failure belongs to the
    // save under test and not to changes still waiting to be written.
    UpdatePseudoResFile(structure_);
    HListRecord* list = ListOf({{"after", 2}, {std::string(200, 'l'), 3}});
    if (c.fault == kNoMemory)
      platform::sim::FailAllocationAfter(1);
    else
      volume_.FailWritesAfter(1);
    EXPECT_NE(SaveChoiceList(id, list), noErr);
    platform::sim::ResetMemoryHooks();
    // Lifts the fault; the file has to be writable again for the update after the loop and for the
    // next round.
    volume_.FailWritesAfter(0);
    EXPECT_EQ(Stored(id), c.storedBefore ? before : std::vector<UInt8>());
    EXPECT_TRUE(gNotices.empty());
  }
  // What the file holds once written again and read back from the disk.
  UpdatePseudoResFile(structure_);
  // Reopening drops what was in memory, so the checks below see the file itself: a failed save
  // mustn't leave its bytes behind to be written by a later update.
  ClosePseudoResFile(structure_, true);
  structure_ = OpenPseudoResFile("Disk:Base.Q7B", false);
  ASSERT_GT(structure_, 0);
  EXPECT_EQ(Stored(41), before);
  EXPECT_EQ(Stored(42), before);
  EXPECT_TRUE(Stored(43).empty());
  HListRecord* list = ListOf({{"after", 2}});
  ASSERT_EQ(SaveChoiceList(id, list), noErr);
  EXPECT_EQ(Stored(id), ChoiceBytes({{"after", 2}}));
  EXPECT_EQ(gNotices, std::vector<SInt16>{id}) << "one notice, with the list's id";
  // The test calls no UpdatePseudoResFile between the save and this close, so the bytes found
  // after reopening must have been written by the save.
  ClosePseudoResFile(structure_, false);
  structure_ = OpenPseudoResFile("Disk:Base.Q7B", false);
  EXPECT_EQ(Stored(id), ChoiceBytes({{"after", 2}})) << "a saved list is on the disk";
}

TEST_F(ChoiceListTest, AListTooDeepToReadBackIsNotSaved) {
  HListRecord* list = MakeList();
  AppendNodes(list, nullptr, {Nested(33)});
  // The refusal is paramErr, not the kChoiceListTooDeep of a load. Both draw the line at the same
  // depth, 32 levels, so that what was saved can be read back.
  EXPECT_EQ(SaveChoiceList(6, list), paramErr);
  EXPECT_TRUE(Stored(6).empty());
  HListRecord* fits = MakeList();
  AppendNodes(fits, nullptr, {Nested(32)});
  ASSERT_EQ(SaveChoiceList(6, fits), noErr);
  HListRecord* loaded = MakeList();
  ASSERT_EQ(LoadChoiceList(6, loaded, false), noErr);
  EXPECT_EQ(CountHListItems(loaded), 32);
}

// An older list: a count, an unused word, then 34-byte slots of texts.
std::vector<UInt8> OldListBytes(SInt16 count, const std::vector<std::string>& texts) {
  std::vector<UInt8> out(4, 0);
  platform::WriteBE16(out.data(), UInt16(count));
  for (const std::string& text : texts) {
    UInt8 slot[34] = {};
    slot[0] = UInt8(text.size());
    std::memcpy(slot + 1, text.data(), std::min<size_t>(text.size(), 33));
    out.insert(out.end(), slot, slot + 34);
  }
  return out;
}

TEST_F(ChoiceListTest, TheUpgradeTurnsOlderListsIntoListsOfTheSameId) {
  const std::string long33(33, 'q');
  Store(3, OldListBytes(5, {"One", long33, "Three"}), kOldChoiceListResType);  // 5 stated, 3 there
  Store(4, OldListBytes(1, {"Alone"}), kOldChoiceListResType);
  // Gives both older lists an entry in the table: a one-character name, d for 3 and e for 4, with
  // the id at byte 32 of the entry. The sizes are 34 + 10 = 44 and then 78 bytes.
  for (SInt16 id : {3, 4}) {
    std::vector<UInt8> table = Stored(0, 'LEQ7');
    const SInt16 count = SInt16(platform::ReadBE16(table.data()));
    table.resize(size_t(count + 1) * 34 + 10, 0);
    platform::WriteBE16(table.data(), UInt16(count + 1));
    table[6 + 34 * count] = 1;
    table[6 + 34 * count + 1] = UInt8('a' + id);
    platform::WriteBE16(table.data() + 6 + 34 * count + 32, UInt16(id));
    // Stored answers a copy, so the changed table has to go back as a resource, and the old one
    // must leave first because Store adds and doesn't replace.
    RemovePseudoResourceById('LEQ7', 0, true);
    Store(0, table, 'LEQ7');
  }
  InstallChoiceListLayer();
  ConvertOldChoiceLists();
  EXPECT_EQ(CountPseudoResources(kOldChoiceListResType, true), 0);
  // The stated count of 5 is held to the three slots present. References are the places from 1,
  // the items are enterable, and the 33-character text is cut to 31, so it fits the block and
  // needs no long form.
  EXPECT_EQ(Stored(3),
            ChoiceBytes(
                {{"One", 1, 0, 0, 1}, {std::string(31, 'q'), 2, 0, 0, 1}, {"Three", 3, 0, 0, 1}}));
  EXPECT_EQ(Stored(4), ChoiceBytes({{"Alone", 1, 0, 0, 1}}));
  EXPECT_EQ(gNotices.size(), 2u);
}

}  // namespace
}  // namespace forms
